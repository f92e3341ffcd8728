// Finds, row after row, the root children that an object's DefineProperties
// names from a fixed table (a static array whose names never change). A pass
// over the whole table that finds every row on an object page defining
// nothing itself leaves the ids with the class page it reads; the next
// objects reading that class page, its definitions unchanged, take them
// without a lookup by name. The first instance, filling the class page,
// leaves the ids it found or made for the push of its definitions to hand up.
#pragma once

#include "vyksdk/objectmodel/VykProperty.h"
#include "vyksdk/objectmodel/VykPropertyPage.h"

#include <cstdint>

class VykObject;

class VykDefineTableLookup
{
public:
    // table identifies the row table (its address); rowCount rows are asked.
    VykDefineTableLookup(VykObject* object, const void* table, int rowCount);
    ~VykDefineTableLookup();
    VykDefineTableLookup(const VykDefineTableLookup&) = delete;
    VykDefineTableLookup& operator=(const VykDefineTableLookup&) = delete;

    // What VykProperty::CreateOnObject(object, VykGetStandardDataType(type),
    // name, nullptr, true, found) gives; rows are asked in order, each once.
    VykProperty CreateOnObject(int row, VykStandardDataType type, const char* name, bool* found)
    {
        if (mRecorded && row == mNextRow && ReadsClassPageAsAtStart()) {
            ++mNextRow;
            if (found)
                *found = true;
            ++mUncountedLookups;
            mReplayedRow = row;
            return VykProperty(VykPropertyHandle(mPage, mRecorded[row]));
        }
        return LookUp(row, type, name, found);
    }

    // The rest of a row's definition once CreateOnObject gave its property:
    // the defined flag, the names of a static enum table, a limit range. Each
    // does what the property's own call does; for a row just replayed, whose
    // class page entry already reads as asked while the object page holds
    // nothing of its own, that is nothing, and it returns at once.
    void MarkDefined(int row, VykProperty& property);
    void AddStaticEnumNames(int row, VykProperty& property, const char* const* names, int count);
    void SetLimits(int row, VykProperty& property, double minimum, double maximum);

private:
    // The class page's entry for the row CreateOnObject replayed last, while
    // the object page still reads the class page as at the start and holds
    // no entry of its own for it; null otherwise.
    const VykPageEntry* ReplayedClassEntry(int row);

    // Tables up to this many rows are recorded.
    static constexpr int kMaxRows = 160;

    // The object page still defines nothing and reads the class page at the
    // definitions the pass started with.
    bool ReadsClassPageAsAtStart() const
    {
        return mPage->GetInstancedFrom() == mClassPage && !mPage->HoldsOwnDefinitions() &&
               mClassPage->GetDefinitionStamp() == mStamp;
    }
    // Counts the replayed rows as the lookups Find would have counted.
    void CountReplayedLookups();
    // The lookup by name, recording its result while the pass records.
    VykProperty LookUp(int row, VykStandardDataType type, const char* name, bool* found);

    // Whether the page is the first instance filling its class page: rows
    // are made on it, and their ids wait on it for its push.
    static bool FillsClassPage(const VykPropertyPage* page, const VykPropertyPage* classPage)
    {
        return classPage->GetEntryCount() == 1 && classPage->GetInstancedPageCount() == 1 &&
               classPage->GetInstancedPage(0) == page;
    }

    VykObject* mObject;
    const void* mTable;
    int mRowCount;
    VykPropertyPage* mPage = nullptr;
    const VykPropertyPage* mClassPage = nullptr;
    // The class page's definition stamp; while filling, the object page's
    // non-addition stamp.
    uint64_t mStamp = 0;
    const int32_t* mRecorded = nullptr;
    bool mRecording = false;
    bool mFilling = false;
    int mNextRow = 0;
    int mReplayedRow = -1;
    // The row whose class page entry mEntry holds (-1: none yet).
    int mEntryRow = -1;
    const VykPageEntry* mEntry = nullptr;
    // While the object page's shape stays at mBareShape, it holds no entry
    // but perhaps its root's (-1 when it held others at the start).
    int64_t mBareShape = -1;
    int mUncountedLookups = 0;
    int32_t mIds[kMaxRows];
};
