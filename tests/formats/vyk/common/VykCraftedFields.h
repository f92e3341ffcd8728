// Pieces of the VYK files that the hostile-input tests of every version
// write field by field: opening and closing such a file, the "Definitions"
// of the record names used, VYK 7's scene document entry, connections and
// the entries of a geometry's "Layer".
#pragma once
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykHeaderInfo.h"
#include "vyksdk/foundation/VykStatus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vyk_crafted_fields {

// Opens path for writing at the file version, in the VYK 7 layout from
// version 7000 on, and writes the header.
inline ::testing::AssertionResult OpenCrafted(VykFieldIO& io, const std::string& path, int fileVersion,
                                              bool binary = true)
{
    if (fileVersion >= 7000)
        io.SetVersion7Mode(true);
    VykHeaderInfo info;
    info.fileVersion = fileVersion;
    if (!io.OpenFileForWriting(path.c_str(), nullptr, fileVersion, binary, false))
        return ::testing::AssertionFailure() << "cannot open " << path;
    if (!io.WriteHeader(&info))
        return ::testing::AssertionFailure() << "cannot write the header of " << path;
    return ::testing::AssertionSuccess();
}

// Closes the section and the file; a failure when writing reported one.
inline ::testing::AssertionResult CloseCrafted(VykFieldIO& io, const VykStatus& status)
{
    io.CloseSection();
    io.Close();
    if (status.GetCode() != 0)
        return ::testing::AssertionFailure() << status.GetErrorString();
    return ::testing::AssertionSuccess();
}

// The "Definitions" block: a "Version" field unless version is 0, then one
// "ObjectType" block per record name holding its count.
inline void Definitions(VykFieldIO& io, const std::vector<std::string>& types, int countPerType = 1,
                        int version = 0)
{
    io.BeginWriteField("Definitions");
    io.BeginWriteBlock();
    if (version != 0)
        io.WriteIntField("Version", version);
    for (const std::string& type : types) {
        io.BeginWriteField("ObjectType");
        io.WriteString(type.c_str());
        io.BeginWriteBlock();
        io.WriteIntField("Count", countPerType);
        io.EndWriteBlockAndField();
    }
    io.EndWriteBlockAndField();
}

// The pre-7 "Definitions" block of 5.8 files: a "Version" field unless
// version is 0, then one bare "ObjectType" field per record name.
inline void BareDefinitions(VykFieldIO& io, std::initializer_list<const char*> types, int version = 0)
{
    io.BeginWriteField("Definitions");
    io.BeginWriteBlock();
    if (version != 0)
        io.WriteIntField("Version", version);
    for (const char* type : types)
        io.WriteStringField("ObjectType", type);
    io.EndWriteBlockAndField();
}

// VYK 7's "Documents" block holding one scene document entry, its root node 0.
inline void SceneDocument(VykFieldIO& io, int64_t id, const char* name)
{
    io.BeginWriteField("Documents");
    io.BeginWriteBlock();
    io.WriteIntField("Count", 1);
    io.BeginWriteField("Document");
    io.WriteInt64(id);
    io.WriteString(name);
    io.WriteString("Scene");
    io.BeginWriteBlock();
    io.WriteInt64Field("RootNode", 0);
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
}

// One "Connect" field holding the values.
inline void Connect(VykFieldIO& io, std::initializer_list<const char*> values)
{
    io.BeginWriteField("Connect");
    for (const char* value : values)
        io.WriteString(value);
    io.EndWriteField();
}

// A "Connections" block of object-to-object links, source before destination.
inline void ObjectConnections(VykFieldIO& io, const std::vector<std::pair<const char*, const char*>>& links)
{
    io.BeginWriteField("Connections");
    io.BeginWriteBlock();
    for (const auto& [source, destination] : links)
        Connect(io, {"OO", source, destination});
    io.EndWriteBlockAndField();
}

// One "LayerElement" entry of a geometry's "Layer": the element's record
// name and its index among the elements of that name.
inline void LayerEntry(VykFieldIO& io, const char* type, int typedIndex)
{
    io.BeginWriteField("LayerElement");
    io.BeginWriteBlock();
    io.WriteStringField("Type", type);
    io.WriteIntField("TypedIndex", typedIndex);
    io.EndWriteBlockAndField();
}

} // namespace vyk_crafted_fields
