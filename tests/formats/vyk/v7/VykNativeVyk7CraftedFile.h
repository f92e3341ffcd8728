// Writes small VYK 7 files by hand for the record tests: a scene document,
// the "Definitions" of the record names used, the "Objects" the caller
// writes, and optional further top-level fields after them.
#pragma once
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykHeaderInfo.h"
#include "vyksdk/foundation/VykStatus.h"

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
        io.SetVersion7Mode(true);
        VykHeaderInfo info;
        info.fileVersion = 7700;
        ASSERT_TRUE(io.OpenFileForWriting(path.c_str(), nullptr, 7700, binary, false));
        ASSERT_TRUE(io.WriteHeader(&info));
        io.BeginWriteField("Documents");
        io.BeginWriteBlock();
        io.WriteIntField("Count", 1);
        io.BeginWriteField("Document");
        io.WriteInt64(5);
        io.WriteString("crafted");
        io.WriteString("Scene");
        io.BeginWriteBlock();
        io.WriteInt64Field("RootNode", 0);
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
        io.BeginWriteField("Definitions");
        io.BeginWriteBlock();
        for (const std::string& type : types) {
            io.BeginWriteField("ObjectType");
            io.WriteString(type.c_str());
            io.BeginWriteBlock();
            io.WriteIntField("Count", countPerType);
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
        io.BeginWriteField("Objects");
        io.BeginWriteBlock();
        if (objects)
            objects(io);
        io.EndWriteBlockAndField();
        if (after)
            after(io);
        io.CloseSection();
        io.Close();
        ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
    }
};

} // namespace vyk7_test
