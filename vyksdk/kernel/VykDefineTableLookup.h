// Finds, row after row, the root children that an object's DefineProperties
// names from a fixed table (a static array whose names never change). A pass
// over the whole table that finds every row on an object page defining
// nothing itself leaves the ids with the class page it reads; the next
// objects reading that class page, its definitions unchanged, take them
// without a lookup by name. The first instance, filling the class page,
// leaves the ids it found or made for the push of its definitions to hand up.
#pragma once

#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/kernel/VykPropertyPage.h"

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
    // name, label, true, found) gives; rows are asked in order, each once.
    VykProperty CreateOnObject(int row, VykStandardDataType type, const char* name, bool* found,
                               const char* label = nullptr)
    {
        if (mRecorded && row == mNextRow && ReadsClassPageAsAtStart()) {
            ++mNextRow;
            if (found)
                *found = true;
            ++mUncountedLookups;
            mReplayedRow = row;
            return VykProperty(VykPropertyHandle(mPage, mRecorded[row]));
        }
        return LookUp(row, type, name, found, label);
    }

    // What VykProperty::DefineOnObject(object, VykGetStandardDataType(type),
    // name, value, valueType, forceSet) gives, the row asked through
    // CreateOnObject; a row found settled (see RowIsSettled) keeps its flags
    // as they read.
    VykProperty DefineOnObject(int row, VykStandardDataType type, const char* name, const void* value,
                               VykType valueType, bool forceSet);

    // Whether the rest of a row's definition, once CreateOnObject gave its
    // property, would store nothing: the row was just replayed on an object
    // page holding nothing of its own, and the class page's entry defines
    // the defined flag set, names the very static table of count enum names
    // as a single-choice enum (count 0: no names) and, when limited, holds
    // the very limits of a double property. False means: make the calls.
    // A full pass of such rows is noted on the class page, and while nothing
    // that could change the answer happens, the next passes over the table
    // take every replayed row as settled at once.
    bool RowIsSettled(int row, const char* const* names, int count, bool limited = false, double minimum = 0.0,
                      double maximum = 0.0)
    {
        if (mPassSettled && row == mReplayedRow && mPage->GetShapeStamp() == mBareShape)
            return true;
        return CheckRowSettled(row, names, count, limited, minimum, maximum);
    }

    // For a row whose definition does nothing more once CreateOnObject gave
    // its property: counts it toward a settled pass (see RowIsSettled) when
    // it was just replayed on a page holding nothing of its own.
    bool RowIsBare(int row)
    {
        if (mPassSettled && row == mReplayedRow && mPage->GetShapeStamp() == mBareShape)
            return true;
        if (!ReplayedClassEntry(row))
            return false;
        ++mSettledRows;
        return true;
    }

    // The ids of the whole table when, asked before any row, every row
    // would replay as settled (see RowIsSettled): the rows count as asked,
    // and the caller takes each row's property as {GetPage(), id}, with
    // nothing else to do for it. Null otherwise.
    const int32_t* TakeSettledPass()
    {
        if (!mPassSettled || mNextRow != 0 || !mRecorded || mPage->GetShapeStamp() != mBareShape ||
            !ReadsClassPageAsAtStart())
            return nullptr;
        mNextRow = mRowCount;
        mReplayedRow = mRowCount - 1;
        mUncountedLookups += mRowCount;
        return mRecorded;
    }
    VykPropertyPage* GetPage() const { return mPage; }

private:
    // The class page's entry for the row CreateOnObject replayed last, while
    // the object page still reads the class page as at the start and holds
    // no entry of its own for it; null otherwise.
    const VykPageEntry* ReplayedClassEntry(int row) const;
    bool CheckRowSettled(int row, const char* const* names, int count, bool limited, double minimum, double maximum);
    // The key of the class page record that notes a settled pass.
    const void* SettledKey() const { return static_cast<const char*>(mTable) + 1; }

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
    VykProperty LookUp(int row, VykStandardDataType type, const char* name, bool* found, const char* label);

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
    // While the object page's shape stays at mBareShape, it holds no entry
    // but perhaps its root's (-1 when it held others at the start).
    int64_t mBareShape = -1;
    // The class page notes this pass as settled at the current generation.
    bool mPassSettled = false;
    // Rows CheckRowSettled found settled, and the generation at the start.
    int mSettledRows = 0;
    uint64_t mGeneration = 0;
    int mUncountedLookups = 0;
    int32_t mIds[kMaxRows];
};
