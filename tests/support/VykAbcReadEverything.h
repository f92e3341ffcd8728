// Reads everything an Alembic archive holds through the archive handles:
// every object, property and sample, and every schema value (transforms,
// meshes with their parameters, timed schemas, materials and assignments).
// Shared by the archive tests and the fuzz target; header only.
#pragma once

#include "components/alembic/abc/VykAbcFactory.h"
#include "components/alembic/geom/VykAbcMaterial.h"
#include "components/alembic/geom/VykAbcPolyMesh.h"
#include "components/alembic/geom/VykAbcTimedSchemas.h"
#include "components/alembic/geom/VykAbcXform.h"

#include <functional>
#include <map>
#include <string>

// Walks an archive downwards from the object given to VykAbcReadObject, reading each object's raw
// properties first, then its typed schema values, then its children. The walks share one
// VykAbcReadCounts, passed by reference and never reset here, so the counts of several archives
// can add up in one. A failed read is counted and the walk goes on; nothing is asserted, so the
// caller has to judge the bad and invalid counts.
struct VykAbcReadCounts {
    int objects = 0;
    int invalidObjects = 0;
    int properties = 0;
    int invalidProperties = 0;
    int samples = 0;
    int badSamples = 0;
    int schemaSamples = 0;
    int badSchemaSamples = 0;
    std::map<std::string, std::string> schemas;
    // Called with every sample read (to check keys, for instance).
    std::function<void(const VykAbcSample&)> onSample;
};

inline void VykAbcReadCompound(const vykabc::ICompoundProperty& compound, VykAbcReadCounts& counts)
{
    using namespace vykabc;
    for (size_t i = 0; i < compound.getNumProperties(); ++i) {
        const VykAbcPropertyHeader* header = compound.getPropertyHeader(i);
        ++counts.properties;
        if (header->IsCompound()) {
            ICompoundProperty child(compound, header->name);
            counts.invalidProperties += !child.valid();
            VykAbcReadCompound(child, counts);
            continue;
        }
        // Generic because scalar and array properties are separate handle types that take the same
        // calls.
        const auto readAll = [&](const auto& property) {
            counts.invalidProperties += !property.valid();
            VykAbcSample sample;
            for (size_t s = 0; s < property.getNumSamples(); ++s) {
                ++counts.samples;
                if (!property.get(sample, ISampleSelector(static_cast<index_t>(s)))) {
                    ++counts.badSamples;
                    continue;
                }
                // Only samples that were read get here. An empty std::function would throw when
                // called, hence the test.
                if (counts.onSample)
                    counts.onSample(sample);
            }
        };
        if (header->IsScalar())
            readAll(IScalarProperty(compound, header->name));
        else
            readAll(IArrayProperty(compound, header->name));
    }
}

inline void VykAbcReadSchemas(const vykabc::IObject& object, VykAbcReadCounts& counts)
{
    using namespace vykabc;
    // Counts schema reads, not time samples: a mesh with 2 samples, normals and UVs adds 2 * (1 +
    // 1 + 2) = 8.
    const auto count = [&](bool ok) {
        ++counts.schemaSamples;
        counts.badSchemaSamples += !ok;
    };
    if (IXform xform(object); xform.valid()) {
        const IXformSchema& schema = xform.getSchema();
        XformSample sample;
        // The test for s == 0 runs the body once even when the schema has no samples, so index 0
        // is still asked for and its result counted. The mesh loop below has no such pass.
        for (size_t s = 0; s < schema.getNumSamples() || s == 0; ++s) {
            count(schema.get(sample, ISampleSelector(static_cast<index_t>(s))));
            (void)sample.getMatrix();
            (void)sample.getXRotation();
        }
        (void)schema.isConstant();
    }
    if (IPolyMesh mesh(object); mesh.valid()) {
        const IPolyMeshSchema& schema = mesh.getSchema();
        IPolyMeshSchema::Sample sample;
        const IN3fGeomParam normals = schema.getNormalsParam();
        const IV2fGeomParam uvs = schema.getUVsParam();
        IN3fGeomParam::Sample normalSample;
        IV2fGeomParam::Sample uvSample;
        for (size_t s = 0; s < schema.getNumSamples(); ++s) {
            const ISampleSelector selector(static_cast<index_t>(s));
            count(schema.get(sample, selector));
            if (normals.valid())
                count(normals.getExpanded(normalSample, selector));
            if (uvs.valid()) {
                count(uvs.getIndexed(uvSample, selector));
                count(uvs.getExpanded(uvSample, selector));
            }
        }
        (void)schema.getTopologyVariance();
    }
    // These three schemas are asked for their topology variance only, which leaves schemaSamples
    // as it is.
    if (ISubD subd(object); subd.valid())
        (void)subd.getSchema().getTopologyVariance();
    if (ICurves curves(object); curves.valid())
        (void)curves.getSchema().getTopologyVariance();
    if (INuPatch patch(object); patch.valid())
        (void)patch.getSchema().getTopologyVariance();
    if (IMaterial material(object); material.valid()) {
        const IMaterialSchema& schema = material.getSchema();
        for (size_t n = 0; n < schema.getNumNetworkNodes(); ++n) {
            IMaterialSchema::NetworkNode node = schema.getNetworkNode(n);
            std::string type, input, target, output;
            node.getNodeType(type);
            // Node parameters are walked like an object's properties: they add to properties and
            // samples, not to schemaSamples, and reach onSample too.
            VykAbcReadCompound(node.getParameters(), counts);
            for (size_t c = 0; c < node.getNumConnections(); ++c)
                node.getConnection(c, input, target, output);
        }
    }
    std::string assigned;
    getMaterialAssignmentPath(object, assigned);
}

inline void VykAbcReadObject(const vykabc::IObject& object, VykAbcReadCounts& counts, int depth = 0)
{
    ++counts.objects;
    // Keyed by full name: a name met twice keeps the later schema, while objects counts both.
    counts.schemas[object.getFullName()] = object.getMetaData().Get("schema");
    VykAbcReadCompound(object.getProperties(), counts);
    VykAbcReadSchemas(object, counts);
    // With the first object at depth 0, objects at depth 300 are still read but their children are
    // not visited, which bounds the recursion. The children left out appear in no count.
    for (size_t i = 0; i < object.getNumChildren() && depth < 300; ++i) {
        vykabc::IObject child = object.getChild(i);
        if (!child.valid()) {
            ++counts.invalidObjects;
            continue;
        }
        VykAbcReadObject(child, counts, depth + 1);
    }
}
