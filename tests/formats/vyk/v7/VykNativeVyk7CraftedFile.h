// Writes small VYK 7 files by hand for the record tests: a scene document,
// the "Definitions" of the record names used, the "Objects" the caller
// writes, and optional further top-level fields after them.
#pragma once
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"

#include "tests/formats/vyk/common/VykCraftedFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vyk7_test {

struct CraftedFile
{
    std::vector<std::string> types;
    std::function<void(VykFieldIO&)> objects;
    std::function<void(VykFieldIO&)> after;
    bool binary = true;
    int countPerType = 1;

    // Begins a record with id, prefixed name and subtype, and opens its block.
    static void BeginRecord(VykFieldIO& io, const char* record, int64_t id, const char* name, const char* subtype)
    {
        io.BeginWriteField(record);
        io.WriteInt64(id);
        io.WriteString(name);
        io.WriteString(subtype);
        io.BeginWriteBlock();
    }

    void Write(const std::string& path) const
    {
        VykStatus status;
        VykFieldIO io(true, &status);
        ASSERT_TRUE(vyk_crafted_fields::OpenCrafted(io, path, 7700, binary));
        vyk_crafted_fields::SceneDocument(io, 5, "crafted");
        vyk_crafted_fields::Definitions(io, types, countPerType);
        io.BeginWriteField("Objects");
        io.BeginWriteBlock();
        if (objects)
            objects(io);
        io.EndWriteBlockAndField();
        if (after)
            after(io);
        ASSERT_TRUE(vyk_crafted_fields::CloseCrafted(io, status));
    }
};

} // namespace vyk7_test
