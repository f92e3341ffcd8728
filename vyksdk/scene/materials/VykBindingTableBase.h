// The base of binding tables and binding operators: an ordered table of
// entries, each pairing a source text with a destination text and naming for
// each side the kind of thing the text denotes. Entry views read and write one
// side of an entry under a given kind.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstddef>
#include <cstdint>

// The entry-kind texts, compared byte by byte.
inline constexpr const char* kVykUnknownEntry = "VykUnknownEntry";
inline constexpr const char* kVykConstantEntry = "VykConstantEntry";
inline constexpr const char* kVykOperatorEntry = "VykOperatorEntry";
inline constexpr const char* kVykPropertyEntry = "VykPropertyEntry";
inline constexpr const char* kVykSemanticEntry = "VykSemanticEntry";

// One entry; a default entry has empty texts and "VykUnknownEntry" on both sides.
class VykBindingTableEntry
{
public:
    VykBindingTableEntry();

    void SetSource(const char* source) { mSource = source ? source : ""; }
    const char* GetSource() const { return mSource.Buffer(); }
    void SetDestination(const char* destination) { mDestination = destination ? destination : ""; }
    const char* GetDestination() const { return mDestination.Buffer(); }
    void SetEntryType(const char* type, bool isSource);
    const char* GetEntryType(bool isSource) const;
    void SetUserData(int64_t data) { mUserData = data; }
    int64_t GetUserData() const { return mUserData; }

private:
    VykString mSource;
    VykString mDestination;
    VykString mSourceType;
    VykString mDestinationType;
    int64_t mUserData = 0;
};

class VykBindingTableBase : public VykObject
{
    VYK_OBJECT_DECLARE(VykBindingTableBase, VykObject)

    // Appends a default entry. References to entries stay valid only until
    // the next AddNewEntry.
    VykBindingTableEntry& AddNewEntry();
    size_t GetEntryCount() const { return mCount; }
    size_t GetEntryCapacity() const { return mCapacity; }
    // An index at or beyond the count gives a default entry of the table's
    // own, never an element outside the array.
    VykBindingTableEntry& GetEntry(size_t index);
    const VykBindingTableEntry& GetEntry(size_t index) const;
    // The first entry whose source (destination) equals name byte for byte.
    VykBindingTableEntry* GetEntryForSource(const char* name);
    VykBindingTableEntry* GetEntryForDestination(const char* name);
    const VykBindingTableEntry* GetEntryForDestination(const char* name) const;

    // From another table of the same class: the object part and copies of its
    // entries, each with user data 0.
    VykObject& Copy(const VykObject& other) override;

protected:
    VykBindingTableBase(VykManager* manager, const char* name);
    ~VykBindingTableBase() override;

private:
    void Reserve(size_t capacity);
    void ClearEntries();

    VykBindingTableEntry* mEntries = nullptr;
    size_t mCapacity = 0;
    size_t mCount = 0;
    mutable VykBindingTableEntry mOutOfRange;
};

// The view of one side of an entry under the kind "VykUnknownEntry"; the
// subclasses view it under their own kind. Views never own the entry.
class VykEntryView
{
public:
    // With create, a non-null entry's side is typed as this view's kind.
    VykEntryView(VykBindingTableEntry* entry, bool isSource, bool create);
    virtual ~VykEntryView() = default;
    // True when the entry exists and its side holds this view's kind.
    virtual bool IsValid() const;
    // Types the side as this view's kind; false without an entry.
    virtual bool Create();
    virtual const char* EntryType() const { return kVykUnknownEntry; }

protected:
    // The side text whatever its kind; empty without an entry.
    const char* GetSideText() const;
    // The side text when the view is valid, else an empty text.
    const char* GetText() const;
    // Writes the side text when the view is valid.
    void SetText(const char* text);
    // Subclass constructors: retype the side when asked and it holds another kind.
    void CreateIfAsked(bool create);

    VykBindingTableEntry* mEntry;
    bool mIsSource;
};

class VykConstantEntry : public VykEntryView
{
public:
    VykConstantEntry(VykBindingTableEntry* entry, bool isSource, bool create);
    const char* EntryType() const override { return kVykConstantEntry; }
    const char* GetConstantName() const { return GetText(); }
    void SetConstantName(const char* name) { SetText(name); }
};

class VykOperatorEntry : public VykEntryView
{
public:
    VykOperatorEntry(VykBindingTableEntry* entry, bool isSource, bool create);
    const char* EntryType() const override { return kVykOperatorEntry; }
    const char* GetOperatorName() const { return GetText(); }
    void SetOperatorName(const char* name) { SetText(name); }
};

class VykPropertyEntry : public VykEntryView
{
public:
    VykPropertyEntry(VykBindingTableEntry* entry, bool isSource, bool create);
    const char* EntryType() const override { return kVykPropertyEntry; }
    const char* GetPropertyName() const { return GetText(); }
    void SetPropertyName(const char* name) { SetText(name); }
};

class VykSemanticEntry : public VykEntryView
{
public:
    VykSemanticEntry(VykBindingTableEntry* entry, bool isSource, bool create);
    const char* EntryType() const override { return kVykSemanticEntry; }
    // Writes the side text whatever kind the side holds.
    void SetSemantic(const char* semantic);
    // The side text; unless keepIndex, trailing digits are cut when a
    // non-digit stands before them at index 1 or later (TEXCOORD1 ->
    // TEXCOORD, T1 and 12 stay whole).
    VykString GetSemantic(bool keepIndex) const;
    // The number that GetSemantic(false) cut off; 0 when none.
    int GetSemanticIndex() const;
};
