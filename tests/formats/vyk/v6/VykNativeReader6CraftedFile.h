// Writes small VYK 6 files by hand for the reader tests: the document name,
// the "Definitions" of the record names used, the "Objects", "Connections"
// and further top-level fields the caller writes, and an optional summary
// in a section of its own.
#pragma once
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"

#include "tests/formats/vyk/common/VykCraftedFields.h"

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

    static void Connect(VykFieldIO& io, std::initializer_list<const char*> values)
    {
        vyk_crafted_fields::Connect(io, values);
    }

    void Write(const std::string& path) const
    {
        VykStatus status;
        VykFieldIO io(false, &status);
        ASSERT_TRUE(vyk_crafted_fields::OpenCrafted(io, path, 6100, binary));
        if (!password.empty()) {
            ASSERT_TRUE(io.WritePassword(password.c_str()));
        }
        io.BeginWriteField("Document");
        io.BeginWriteBlock();
        io.WriteStringField("Name", documentName.c_str());
        io.EndWriteBlockAndField();
        vyk_crafted_fields::Definitions(io, types, 1, 100);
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
