// Writes small VYK 6 files by hand for the reader tests: the document name,
// the "Definitions" of the record names used, the "Objects", "Connections"
// and further top-level fields the caller writes, and an optional summary
// in a section of its own.
#pragma once
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykHeaderInfo.h"
#include "vyksdk/foundation/VykStatus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vyk6_test {

struct CraftedFile6
{
    std::vector<std::string> types;
    std::function<void(VykFieldIO&)> objects;
    std::function<void(VykFieldIO&)> connections;
    // Top-level fields after "Connections" ("Takes", "Version5", ...).
    std::function<void(VykFieldIO&)> after;
    // The body of a "Summary" block in a section of its own.
    std::function<void(VykFieldIO&)> summary;
    std::string documentName = "crafted";
    std::string password;
    bool binary = true;

    // Begins a record with its full name and subtype, and opens its block.
    static void BeginRecord(VykFieldIO& io, const char* record, const char* fullName, const char* subtype)
    {
        io.BeginWriteField(record);
        io.WriteString(fullName);
        io.WriteString(subtype);
        io.BeginWriteBlock();
    }

    // One "Property" entry: name, type name, flags, then the values.
    template <typename Values>
    static void Property(VykFieldIO& io, const char* name, const char* type, const char* flags, Values values)
    {
        io.BeginWriteField("Property");
        io.WriteString(name);
        io.WriteString(type);
        io.WriteString(flags);
        values(io);
        io.EndWriteField();
    }

    static void Connect(VykFieldIO& io, const std::vector<const char*>& values)
    {
        io.BeginWriteField("Connect");
        for (const char* value : values)
            io.WriteString(value);
        io.EndWriteField();
    }

    void Write(const std::string& path) const
    {
        VykStatus status;
        VykFieldIO io(false, &status);
        VykHeaderInfo info;
        info.fileVersion = 6100;
        ASSERT_TRUE(io.OpenFileForWriting(path.c_str(), nullptr, 6100, binary, false));
        ASSERT_TRUE(io.WriteHeader(&info));
        if (!password.empty()) {
            ASSERT_TRUE(io.WritePassword(password.c_str()));
        }
        io.BeginWriteField("Document");
        io.BeginWriteBlock();
        io.WriteStringField("Name", documentName.c_str());
        io.EndWriteBlockAndField();
        io.BeginWriteField("Definitions");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 100);
        for (const std::string& type : types) {
            io.BeginWriteField("ObjectType");
            io.WriteString(type.c_str());
            io.BeginWriteBlock();
            io.WriteIntField("Count", 1);
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
        io.BeginWriteField("Objects");
        io.BeginWriteBlock();
        if (objects)
            objects(io);
        io.EndWriteBlockAndField();
        io.BeginWriteField("Connections");
        io.BeginWriteBlock();
        if (connections)
            connections(io);
        io.EndWriteBlockAndField();
        if (after)
            after(io);
        io.CloseSection();
        if (summary) {
            ASSERT_TRUE(io.AppendSection(false));
            io.BeginWriteField("Summary");
            io.BeginWriteBlock();
            summary(io);
            io.EndWriteBlockAndField();
            io.CloseSection();
        }
        io.Close();
        ASSERT_EQ(status.GetCode(), 0) << status.GetErrorString();
    }
};

} // namespace vyk6_test
