// A step that a name passes through on its own: VykUniqueNamer appends a
// plain number to a name met before; VykConversionRenamer (its own header)
// is the parameterised strategy of the scene renamer.
#pragma once

#include "vyksdk/io/VykRenamingStrategy.h"

class VykNameRecord;

class VykNameProcessor
{
public:
    virtual ~VykNameProcessor();
    virtual void Reset() = 0;
    // True when the record's current name was changed.
    virtual bool Process(VykNameRecord& record) = 0;
    // A new processor of the same kind, or null.
    virtual VykNameProcessor* Clone() = 0;
};

class VykUniqueNamer : public VykNameProcessor
{
public:
    VykUniqueNamer() = default;

    void Reset() override;
    // A name met before becomes that name followed by its new count (Box1,
    // Box2); the generated name is not remembered. A new name is remembered
    // and left as it is (false).
    bool Process(VykNameRecord& record) override;
    // As Process, for a name that no later name given to this namer repeats
    // exactly: a new name is left as it is without being remembered, so a
    // caller naming many distinct things last (after those whose names may
    // repeat) does not fill the table with them.
    bool ProcessUnrepeated(VykNameRecord& record);
    // Whether the name was met before: ProcessUnrepeated leaves any other
    // name as it is.
    bool Remembers(const char* name) const;
    // A new, empty namer (the caller deletes it).
    VykNameProcessor* Clone() override;

private:
    // Renames the record after the entry's name and its new count; true.
    bool Number(VykNameRecord& record, int entry);

    // The remembered names with their counts; looked up by the exact text only.
    VykClashTable mEntries{false};
};
