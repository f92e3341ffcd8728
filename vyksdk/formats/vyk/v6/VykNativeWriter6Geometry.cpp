// The VYK 6 writer's geometry records: the geometry bodies inside "Model" and
// "Geometry" records, and the deformer and weighted-map records.
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>
#include <vector>

namespace vyk_native_writer6_geometry_detail {

// The export version tags whose smoothing is by edge, as bools.
bool IsBoolSmoothingTarget(const char* tag)
{
    static const char* const kTags[] = {"VYK60_CM60", "VYK200508_CM70", "VYK200602_CM75", "VYK200608",
                                        "VYK200611"};
    for (const char* known : kTags) {
        // The null test comes first because strcmp needs a valid string; a null tag matches no
        // entry and gives false. Matching is exact, so a tag that merely begins like a known one
        // does not count.
        if (tag && std::strcmp(tag, known) == 0)
            return true;
    }
    return false;
}

} // namespace vyk_native_writer6_geometry_detail

// Picks the record writer by the attribute's type number and tells the caller whether there was
// one: WriteNodeAttribute adds the name fields after a body only when this returns true. The
// attribute must not be null, as it is read without a test.
bool VykNativeWriter6::WriteGeometryBody(VykNodeAttribute* attribute)
{
    using namespace vyk_native_writer6_geometry_detail;
    VykNativeWriter7Impl& records = *mRecords;
    // Only geometry types reach the casts below.
    const auto geometryOf = [attribute] { return static_cast<VykGeometryBase*>(attribute); };
    // The node is lent to the layout for this one body and set back to null on both ways out, so a
    // later body cannot pick up a stale node. It is null when the attribute is written outside a
    // "Model" record.
    records.layout.node = mWritingNode;
    records.layout.boolSmoothing = IsBoolSmoothingTarget(GetFileExportVersion().Buffer());
    switch (attribute->GetAttributeType()) {
    case 4: {
        // Edge smoothing for the older targets needs the mesh's edges.
        auto* mesh = static_cast<VykMesh*>(attribute);
        // Edges a mesh already has are kept; they are built only when the count is 0 and the
        // target stores smoothing as bools.
        if (mesh->GetMeshEdgeCount() == 0 && records.layout.boolSmoothing) {
            for (int l = 0; l < mesh->GetLayerCount(); ++l) {
                const VykLayerElementSmoothing* smoothing = mesh->GetLayer(l)->GetSmoothing();
                // One layer with direct by-polygon smoothing is enough. With such smoothing on
                // layers 1 and 2, layer 0 is passed over, layer 1 builds the edges and the loop
                // ends before layer 2.
                if (smoothing && smoothing->GetMappingMode() == eVykByPolygon &&
                    smoothing->GetReferenceMode() == eVykDirect) {
                    mesh->BuildEdges();
                    break;
                }
            }
        }
        // Has to follow the edge step above, so that the record is written from a mesh that has
        // its edges.
        records.geometryRecords.WriteMesh(geometryOf());
        break;
    }
    case 5: records.geometryRecords.WriteNurbs(geometryOf()); break;
    case 6: records.geometryRecords.WritePatch(geometryOf()); break;
    case 13: records.geometryRecords.WriteNurbsCurve(geometryOf()); break;
    case 14: records.geometryRecords.WriteTrimNurbsSurface(geometryOf()); break;
    case 15: records.geometryRecords.WriteBoundary(geometryOf()); break;
    case 16: records.geometryRecords.WriteNurbsSurface(geometryOf()); break;
    case 19: records.geometryRecords.WriteSubdivision6(attribute); break;
    // A type without a case writes nothing here, and false keeps the caller from adding name
    // fields.
    default: records.layout.node = nullptr; return false;
    }
    records.layout.node = nullptr;
    return true;
}

// Writes skins first, then clusters, then vertex caches, each list in the order the walk found it.
// The indexes 0, 1 and 2 below depend on the order of the class ids passed to VykSourcesOfClasses,
// so the two must be changed together.
void VykNativeWriter6::WriteDeformerRecords(VykDocument* document)
{
    VykNativeWriter7Impl& records = *mRecords;
    // The three kinds in one walk: writing a record changes no connection.
    const std::vector<std::vector<VykObject*>> lists = VykSourcesOfClasses(
        *document, {VykSkin::ClassId, VykCluster::ClassId, VykVertexCacheDeformer::ClassId});
    const auto each = [&](size_t list, auto&& write) {
        for (VykObject* object : lists[list]) {
            // Checked ahead of each object, so a record already begun is finished. The return
            // leaves just this list, but the calls for the later lists stop at their first object
            // in the same way.
            if (records.cancelled)
                return;
            // Objects that the pre-pass excluded have lost this flag and are passed over.
            if (object->GetObjectFlags(eVykObjectSavable))
                write(object);
        }
    };
    each(0, [&](VykObject* object) { records.deformerRecords.WriteSkin(static_cast<VykSkin*>(object)); });
    each(1, [&](VykObject* object) { records.deformerRecords.WriteCluster(static_cast<VykCluster*>(object)); });
    each(2, [&](VykObject* object) {
        // The begin call leaves a block and its field open; the line after it closes both. Nothing
        // is added in between, so this kind of deformer has no body of its own.
        records.deformerRecords.BeginDeformerRecord(object, 100);
        records.fieldIO->EndWriteBlockAndField();
    });
}
