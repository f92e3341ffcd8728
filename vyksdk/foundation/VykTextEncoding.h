// Conversions between UTF-8, 16-bit wide (UTF-16) and the "ANSI" code page,
// which is UTF-8 on this platform, and VykAutoFree, which frees their results.
//
// Each conversion sets out to null first and leaves it null for a null input;
// otherwise out receives a VykMalloc block, always NUL-terminated, that the
// caller frees with VykFree. The optional outSize receives the block's size in
// units of its element type. Invalid input (malformed UTF-8, unpaired
// surrogates) converts to U+FFFD; the conversions never write past the block.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"

#include <cstddef>

// Block of length + 1 wide characters, zero-filled.
void VykUTF8ToWide(const char* text, char16_t*& out, size_t* outSize = nullptr);
// Block of 8 x (wide length + 1) bytes.
void VykWideToUTF8(const char16_t* text, char*& out, size_t* outSize = nullptr);
// Block of length + 1 wide characters, zero-filled.
void VykAnsiToWide(const char* text, char16_t*& out, size_t* outSize = nullptr);
// Block of 3 x (wide length + 1) bytes, enough for the UTF-8 form of any text.
void VykWideToAnsi(const char16_t* text, char*& out, size_t* outSize = nullptr);
// Copies: block of exactly length + 1 bytes.
void VykAnsiToUTF8(const char* text, char*& out, size_t* outSize = nullptr);
void VykUTF8ToAnsi(const char* text, char*& out, size_t* outSize = nullptr);

// Number of 16-bit units before the terminating NUL; 0 for null.
size_t VykWideLength(const char16_t* text);

// Holds one VykMalloc block and frees it with VykFree when it goes out of scope.
template <typename T>
class VykAutoFree
{
public:
    VykAutoFree() = default;
    explicit VykAutoFree(T* pointer) : mPointer(pointer) {}
    VykAutoFree(const VykAutoFree&) = delete;
    VykAutoFree& operator=(const VykAutoFree&) = delete;
    VykAutoFree(VykAutoFree&& other) noexcept : mPointer(other.mPointer) { other.mPointer = nullptr; }
    VykAutoFree& operator=(VykAutoFree&& other) noexcept
    {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    ~VykAutoFree() { Reset(); }

    T* Get() const { return mPointer; }
    operator T*() const { return mPointer; }
    // Frees the held block and gives the slot to an out parameter, e.g.
    // VykUTF8ToWide(text, holder.Out()).
    T*& Out()
    {
        Reset();
        return mPointer;
    }
    // Gives up ownership without freeing.
    T* Release()
    {
        T* pointer = mPointer;
        mPointer = nullptr;
        return pointer;
    }
    void Reset(T* pointer = nullptr)
    {
        if (mPointer && mPointer != pointer)
            VykFree(mPointer);
        mPointer = pointer;
    }

private:
    T* mPointer = nullptr;
};
