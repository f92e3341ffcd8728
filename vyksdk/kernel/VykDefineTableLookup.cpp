#include "vyksdk/kernel/VykDefineTableLookup.h"

#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykPropertyInfo.h"

#include <cstring>

VykDefineTableLookup::VykDefineTableLookup(VykObject* object, const void* table, int rowCount)
    : mObject(object), mTable(table), mRowCount(rowCount)
{
    if (!object || rowCount <= 0 || rowCount > kMaxRows)
        return;
    const VykPropertyHandle root = object->GetRootProperty().GetHandle();
    if (!root.IsValid() || root.GetId() != 0)
        return;
    // Only a page reading a root class page and defining nothing itself finds
    // by name exactly what every such page reading that class page finds (with
    // its name index open or not).
    VykPropertyPage* page = root.GetPage();
    const VykPropertyPage* classPage = page->GetInstancedFrom();
    if (!classPage || classPage->GetInstancedFrom())
        return;
    if (FillsClassPage(page, classPage)) {
        mPage = page;
        mClassPage = classPage;
        mFilling = true;
        mRecording = true;
        mStamp = page->GetNonAdditionStamp();
        return;
    }
    if (page->HoldsOwnDefinitions())
        return;
    mPage = page;
    mClassPage = classPage;
    mStamp = classPage->GetDefinitionStamp();
    mRecorded = classPage->FindTableIds(table, rowCount);
    mRecording = !mRecorded;
    if (mRecorded && (page->GetEntryCount() == 0 || (page->GetEntryCount() == 1 && page->FindLocal(0)))) {
        mBareShape = page->GetShapeStamp();
        mGeneration = VykPropertyInfo::GetSettledGeneration();
        const int32_t* noted = classPage->FindTableIds(SettledKey(), 2);
        mPassSettled = noted && (static_cast<uint64_t>(static_cast<uint32_t>(noted[0])) |
                                 static_cast<uint64_t>(static_cast<uint32_t>(noted[1])) << 32) == mGeneration;
    }
}

VykDefineTableLookup::~VykDefineTableLookup()
{
    CountReplayedLookups();
    // Every row replayed and found settled, with nothing changed meanwhile.
    if (!mPassSettled && mSettledRows == mRowCount && mRecorded && ReadsClassPageAsAtStart() &&
        mGeneration == VykPropertyInfo::GetSettledGeneration()) {
        const int32_t noted[2] = {static_cast<int32_t>(static_cast<uint32_t>(mGeneration)),
                                  static_cast<int32_t>(static_cast<uint32_t>(mGeneration >> 32))};
        mClassPage->RecordTableIds(SettledKey(), noted, 2);
    }
    if (!mRecording || mNextRow != mRowCount)
        return;
    // Rows made while filling hold while the page's definitions only grew.
    if (mFilling) {
        if (mPage->GetNonAdditionStamp() == mStamp)
            mPage->RecordFillingTableIds(mTable, mIds, mRowCount);
    }
    else if (ReadsClassPageAsAtStart())
        mClassPage->RecordTableIds(mTable, mIds, mRowCount);
}

void VykDefineTableLookup::CountReplayedLookups()
{
    if (mUncountedLookups > 0)
        mPage->CountReplayedLookups(mUncountedLookups);
    mUncountedLookups = 0;
}

VykProperty VykDefineTableLookup::LookUp(int row, VykStandardDataType type, const char* name, bool* found,
                                         const char* label)
{
    // A row asked out of order, or one the page no longer lets replay, ends
    // both the replay and the recording.
    if (mPage && row == mNextRow)
        ++mNextRow;
    else
        mRecording = false;
    mRecorded = nullptr;
    CountReplayedLookups();
    bool wasFound = false;
    VykProperty property = VykProperty::CreateOnObject(mObject, VykGetStandardDataType(type), name, label, true, &wasFound);
    if (found)
        *found = wasFound;
    if (mRecording) {
        // Only a row found on the object page, with the page still as it was,
        // is recorded; while filling, any row found or made on it.
        const VykPropertyHandle& handle = property.GetHandle();
        const bool onPage = handle.IsValid() && handle.GetPage() == mPage;
        if (onPage && (mFilling || (wasFound && ReadsClassPageAsAtStart())))
            mIds[row] = handle.GetId();
        else
            mRecording = false;
    }
    return property;
}

VykProperty VykDefineTableLookup::DefineOnObject(int row, VykStandardDataType type, const char* name,
                                                 const void* value, VykType valueType, bool forceSet)
{
    bool found = false;
    VykProperty property = CreateOnObject(row, type, name, &found);
    if (!property.IsValid() || !value)
        return property;
    if (forceSet || !found)
        property.Set(value, valueType, true);
    if (!RowIsSettled(row, nullptr, 0))
        property.ModifyFlag(eVykPropertyDefined, true);
    return property;
}

const VykPageEntry* VykDefineTableLookup::ReplayedClassEntry(int row) const
{
    // Replayed rows are root children: a page holding at most its root's
    // entry holds none of theirs.
    if (row != mReplayedRow || !mRecorded || mPage->GetShapeStamp() != mBareShape || !ReadsClassPageAsAtStart())
        return nullptr;
    return mClassPage->FindLocal(mRecorded[row]);
}

bool VykDefineTableLookup::CheckRowSettled(int row, const char* const* names, int count, bool limited,
                                           double minimum, double maximum)
{
    const VykPageEntry* entry = ReplayedClassEntry(row);
    if (!entry || !entry->definition)
        return false;
    // The object page reads the class page's record as it is.
    if (!entry->flags.Defines(eVykPropertyDefined) || (entry->flags.value & eVykPropertyDefined) == 0)
        return false;
    const VykPropertyInfo* definition = entry->definition;
    int type = -1;
    if (count > 0) {
        // A single-choice enum already naming the very table keeps its names.
        if (!definition->HoldsStaticEnumValues(names, count))
            return false;
        type = definition->GetType();
        if (type != eVykEnum)
            return false;
    }
    if (limited) {
        // A double property holding these very limits keeps them.
        const void* low = definition->GetLimitBlock(0);
        const void* high = definition->GetLimitBlock(2);
        if (!low || !high || std::memcmp(low, &minimum, sizeof(double)) != 0 ||
            std::memcmp(high, &maximum, sizeof(double)) != 0)
            return false;
        if (type < 0)
            type = definition->GetType();
        if (type != eVykDouble)
            return false;
    }
    ++mSettledRows;
    return true;
}
