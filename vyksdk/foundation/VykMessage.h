// A heap message carrying named text attributes, the base of log messages.
// Attribute values are stored base64-encoded; a text keeps its terminating NUL.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/foundation/VykString.h"

#include <cstddef>
#include <cstdint>

class VykMessage
{
public:
    // Messages live on the heap through the allocation hooks; Destroy ends them.
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    // No attributes at all, not even the class name.
    VykMessage();
    // "VykMessageClass" set to the class name.
    explicit VykMessage(const char* className);
    VykMessage(const VykMessage&) = delete;
    VykMessage& operator=(const VykMessage&) = delete;

    // Runs the destructor and releases the memory; the way every message ends.
    virtual void Destroy();
    virtual ~VykMessage();
    virtual const char* GetTypeName() const;

    static VykMessage* Create(const char* className);

    // Stores the value unless the name is present already (the first value
    // stays). Returns this message so that calls chain. A null text stores "".
    // A value that cannot be held is not stored, so the name stays absent: a
    // negative size, null data with a positive size, or a value above about
    // 1.6 GB, whose encoding would not fit a text.
    VykMessage* SetAttribute(const char* name, const char* text);
    VykMessage* SetAttributeBytes(const char* name, const void* data, int size);

    // False, with the output unchanged, when the name is absent.
    bool GetAttribute(const char* name, VykString& text) const;
    bool GetAttributeInt(const char* name, int& value) const;
    bool GetAttributeDouble(const char* name, double& value) const;
    bool GetAttributeBool(const char* name, bool& value) const;
    // A new block from VykMalloc (the caller frees it with VykFree) and its size.
    bool GetAttributeBytes(const char* name, void*& data, int& size) const;
    bool HasAttribute(const char* name) const;

    // The value of "VykMessageClass"; "" when the message has none.
    VykString GetClassName() const;

    // True when the class name equals the kind or one of its ":"-separated
    // pieces does (exact comparisons).
    bool IsA(const char* kind) const;

    static VykString EncodeValue(const char* text);
    static VykString EncodeValue(int value);
    static VykString EncodeValue(double value);
    static VykString EncodeValue(uint8_t value);
    static VykString EncodeValue(const void* data, int size);

    // The reverse of EncodeValue; false for malformed input or a value of the
    // wrong size. The text form stops at the first NUL of the decoded bytes.
    static bool DecodeValue(const char* encoded, VykString& text);
    static bool DecodeValue(const char* encoded, int& value);
    static bool DecodeValue(const char* encoded, double& value);
    static bool DecodeValue(const char* encoded, intptr_t& value);
    static bool DecodeValue(const char* encoded, uint8_t& value);
    // A new block from VykMalloc in block (null on failure); returns the decoded
    // size, -1 for malformed input.
    static int DecodeValue(const char* encoded, void*& block);

protected:
    // The encoded value of an attribute; null when absent.
    const char* FindEncoded(const char* name) const;

private:
    VykMap<VykString, VykString> mAttributes;
};
