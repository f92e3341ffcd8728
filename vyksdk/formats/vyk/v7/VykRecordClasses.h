// Record names and the classes a VYK read makes their objects of.
#pragma once
#include <cstddef>
#include <cstring>

class VykClassId;

struct VykRecordClass
{
    const char* record;
    const VykClassId* classId;
};

// The class of the record name among the rows; null for none.
template <size_t N>
const VykClassId* VykFindRecordClass(const VykRecordClass (&rows)[N], const char* recordName)
{
    for (const VykRecordClass& row : rows) {
        if (std::strcmp(row.record, recordName) == 0)
            return row.classId;
    }
    return nullptr;
}
