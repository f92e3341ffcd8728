// Builders of schema objects on the tests' archive writer: transforms of
// matrix samples, polygon meshes with optional normals and texture
// coordinates, material networks; and the archive of bytes in memory.
#pragma once

#include "tests/support/alembic/VykAbcTestWriter.h"

#include "components/alembic/abc/VykAbcFactory.h"

#include <Imath/ImathMatrix.h>

#include <string>
#include <vector>

namespace vyk_alembic_builders {

using Writer = VykAbcTestWriter;

// Repeats the title in both metadata keys, so "AbcGeom_Xform_v3" with ".xform" gives
// "schema=AbcGeom_Xform_v3;schemaObjTitle=AbcGeom_Xform_v3:.xform". The compound is added here,
// before anything else, because SchemaCompound looks for it at index 0.
inline Writer::Object SchemaObject(const std::string& name, const std::string& title, const std::string& compound)
{
    Writer::Object object{name, "schema=" + title + ";schemaObjTitle=" + title + ":" + compound, {}, {}};
    object.properties.Add(Writer::Compound(compound, "schema=" + title));
    return object;
}

// The object must already have a child, as those from SchemaObject do. The result refers into the
// object itself, so properties added through it become part of that object.
inline Writer::Property& SchemaCompound(Writer::Object& object)
{
    return object.properties.children[0];
}

// A transform of one matrix operation, one sample per matrix.
inline Writer::Object Xform(const std::string& name, const std::vector<Imath::M44d>& matrices, uint32_t sampling = 0)
{
    Writer::Object object = SchemaObject(name, "AbcGeom_Xform_v3", ".xform");
    Writer::Property& xform = SchemaCompound(object);
    std::vector<std::string> inherits, vals;
    for (const Imath::M44d& m : matrices) {
        // One flag byte goes in per matrix, which keeps .inherits and .vals at the same number of
        // samples.
        inherits.push_back(Writer::Pack(std::vector<uint8_t>{1}));
        std::vector<double> values(16);
        // Flattens row by row: element 6 is m[1][2]. Imath keeps the translation in the last row,
        // so Translation(1, 2, 3) puts 1, 2, 3 in elements 12 to 14.
        for (int i = 0; i < 16; ++i)
            values[size_t(i)] = m[i / 4][i % 4];
        vals.push_back(Writer::Pack(values));
    }
    xform.Add(Writer::Scalar(".inherits", VykAbcPod::Boolean, 1, inherits, "", sampling));
    // The operation list is the same for every matrix, so it is stored as a single sample, while
    // .inherits and .vals follow the sampling passed in.
    xform.Add(Writer::Scalar(".ops", VykAbcPod::Uint8, 1, {Writer::Pack(std::vector<uint8_t>{0x30})}));
    xform.Add(Writer::Scalar(".vals", VykAbcPod::Float64, 16, vals, "", sampling));
    return object;
}

inline Imath::M44d Translation(double x, double y, double z)
{
    // A default Imath matrix is the identity, and setTranslation changes only the translation
    // part.
    Imath::M44d m;
    m.setTranslation(Imath::V3d(x, y, z));
    return m;
}

// A polygon mesh with one point sample per entry of points.
inline Writer::Object Mesh(const std::string& name, const std::vector<std::vector<float>>& points,
                           const std::vector<int32_t>& counts, const std::vector<int32_t>& indices,
                           uint32_t sampling = 0)
{
    // The vectors are flat: a single quad has 12 floats in each entry of points, counts {4} and
    // indices {0, 1, 2, 3}.
    Writer::Object object = SchemaObject(name, "AbcGeom_PolyMesh_v1", ".geom");
    Writer::Property& geom = SchemaCompound(object);
    std::vector<std::string> samples;
    for (const std::vector<float>& p : points)
        samples.push_back(Writer::Pack(p));
    geom.Add(Writer::Array("P", VykAbcPod::Float32, 3, samples, "geoScope=vtx;interpretation=point", sampling));
    // The topology is written once while P may have many samples, so the indices must be valid for
    // the points of each sample.
    geom.Add(Writer::Array(".faceIndices", VykAbcPod::Int32, 1, {Writer::Pack(indices)}));
    geom.Add(Writer::Array(".faceCounts", VykAbcPod::Int32, 1, {Writer::Pack(counts)}));
    return object;
}

// Stores one sample of flat x, y, z triples. The scope sets how many are expected: "vtx" means one
// normal per point, "fvr" one per face corner.
inline void AddNormals(Writer::Object& mesh, const std::vector<float>& normals, const std::string& scope)
{
    SchemaCompound(mesh).Add(Writer::Array("N", VykAbcPod::Float32, 3, {Writer::Pack(normals)},
                                           "geoScope=" + scope + ";interpretation=normal;isGeomParam=true"));
}

// Writes an indexed parameter: each index selects a pair in .vals, so indices {0, 1, 2, 0} need
// only three pairs (six floats) to cover four corners.
inline void AddUVs(Writer::Object& mesh, const std::vector<float>& values, const std::vector<uint32_t>& indices,
                   const std::string& scope = "fvr")
{
    Writer::Property& uv = SchemaCompound(mesh).Add(Writer::Compound("uv", "geoScope=" + scope + ";isGeomParam=true"));
    uv.Add(Writer::Array(".vals", VykAbcPod::Float32, 2, {Writer::Pack(values)}, "geoScope=" + scope));
    uv.Add(Writer::Array(".indices", VykAbcPod::Uint32, 1, {Writer::Pack(indices)}));
}

// A network node of a material: type, float parameters and connections
// (input, "node.output" pairs).
struct NetworkNode {
    std::string name;
    std::string type;
    std::vector<Writer::Property> parameters;
    // A flat list with input and source alternating, so its length must be even.
    std::vector<std::string> connections;
};

inline Writer::Object Material(const std::string& name, const std::vector<NetworkNode>& nodes)
{
    Writer::Object object = SchemaObject(name, "AbcMaterial_Material_v1", ".material");
    Writer::Property& list = SchemaCompound(object).Add(Writer::Compound(".nodes"));
    for (const NetworkNode& node : nodes) {
        Writer::Property& compound = list.Add(Writer::Compound(node.name));
        compound.Add(Writer::Scalar("type", VykAbcPod::String, 1, {Writer::Strings({node.type})}));
        // The params compound is written even for a node without parameters, whereas .connections
        // is left out when the node has none.
        Writer::Property& params = compound.Add(Writer::Compound("params"));
        for (const Writer::Property& parameter : node.parameters)
            params.Add(parameter);
        if (!node.connections.empty())
            compound.Add(Writer::Array(".connections", VykAbcPod::String, 1, {Writer::Strings(node.connections)}));
    }
    return object;
}

inline Writer::Property FloatParameter(const std::string& name, std::vector<float> values)
{
    // The extent is stored in eight bits, so values may hold at most 255 floats. Three floats make
    // one sample of extent 3, not three samples.
    const uint8_t extent = static_cast<uint8_t>(values.size());
    return Writer::Scalar(name, VykAbcPod::Float32, extent, {Writer::Pack(values)});
}

// The archive of bytes held by the caller.
inline vykabc::IArchive OpenBytes(const std::string& bytes)
{
    vykabc::IFactory factory;
    // Filled in by getArchive and then dropped; callers receive just the archive.
    vykabc::IFactory::CoreType type;
    return factory.getArchive(bytes.data(), bytes.size(), type);
}

} // namespace vyk_alembic_builders
