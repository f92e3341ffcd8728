/*
 * Numbers repeated names through one table of remembered names and counts. The processing methods
 * look up the record's current name, and a repeat goes to a shared helper that raises the count
 * and rewrites the record. Counts run on from record to record until a reset empties the table.
 */
#include "vyksdk/io/VykNameProcessor.h"

#include "vyksdk/kernel/VykNameRecord.h"

VykNameProcessor::~VykNameProcessor() = default;

void VykUniqueNamer::Reset()
{
    mEntries.Clear();
}

bool VykUniqueNamer::Process(VykNameRecord& record)
{
    const int entry = mEntries.FindExact(record.GetCurrentName());
    if (entry < 0) {
        mEntries.Add(record.GetCurrentName());
        return false;
    }
    return Number(record, entry);
}

bool VykUniqueNamer::ProcessUnrepeated(VykNameRecord& record)
{
    const int entry = mEntries.FindExact(record.GetCurrentName());
    // The test on entry must come first: a negative index means the name was not found, and Number
    // would use it to address the table.
    return entry >= 0 && Number(record, entry);
}

bool VykUniqueNamer::Remembers(const char* name) const
{
    return mEntries.FindExact(name) >= 0;
}

bool VykUniqueNamer::Number(VykNameRecord& record, int entry)
{
    const int32_t count = mEntries.IncrementCount(entry);
    // Built from the remembered name, so a third Box becomes Box2.
    record.SetCurrentName(VykString(mEntries.GetName(entry)) + count);
    return true;
}

VykNameProcessor* VykUniqueNamer::Clone()
{
    return new VykUniqueNamer();
}
