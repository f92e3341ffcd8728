// The VYK 5 writer's records at the head of a geometry that name other
// objects: a skin cluster's "Link" (named after its link node, with the
// cluster's matrices) and a blend-shape target's "Shape" (the changed
// control points and their normal offsets against the base geometry).
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"
#include "vyksdk/formats/vyk/common/VykSharedWriteFields.h"

#include "vyksdk/formats/vyk/v5/VykNative5FieldValues.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <stdexcept>
#include <vector>

namespace vyk_native_writer5_links_detail {

void WriteMatrix(VykFieldIO& io, const char* field, const VykAffineMatrix& matrix)
{
    double values[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            values[r * 4 + c] = matrix[r][c];
    VykWriteDoubleValues(io, field, values, 16);
}

// The normals of layer 0's normal element when it maps by control point
// through Direct with one normal per control point; null otherwise.
VykLayerElementArrayTemplate<VykVector4>* PointNormals(VykGeometryBase* geometry)
{
    VykLayer* layer = geometry->GetLayerOfType(0, eVykLayerElementNormal);
    VykLayerElementNormal* normals = layer ? layer->GetNormals() : nullptr;
    if (!normals || normals->GetMappingMode() != eVykByControlPoint || normals->GetReferenceMode() != eVykDirect)
        return nullptr;
    try {
        VykLayerElementArrayTemplate<VykVector4>& array = normals->GetDirectArray();
        return array.GetCount() == geometry->GetControlPointsCount() ? &array : nullptr;
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

} // namespace vyk_native_writer5_links_detail

bool VykNativeWriter5::WriteLink(VykCluster* cluster)
{
    using namespace vyk_native_writer5_links_detail;
    VykNode* link = cluster->GetLink();
    if (!link)
        return false;
    // Named after the node's current name, as its model record is; the
    // cluster itself is left as the caller has it.
    VykFieldIO& io = *mRecords->fieldIO;
    io.BeginWriteField("Link");
    io.WriteString(link->GetName());
    io.BeginWriteBlock();
    VykWriteClusterModeFields(io, *cluster);
    const int count = cluster->GetControlPointIndicesCount();
    const size_t stored = count > 0 ? static_cast<size_t>(count) : 0;
    VykWriteIntValues(io, "Indexes", cluster->GetControlPointIndices(), stored);
    VykWriteDoubleValues(io, "Weights", cluster->GetControlPointWeights(), stored);
    const VykAffineMatrix linkMatrix = cluster->GetTransformLinkMatrix();
    const VykAffineMatrix linkInverse = linkMatrix.Inverse();
    WriteMatrix(io, "Transform", linkInverse * cluster->GetTransformMatrix());
    WriteMatrix(io, "TransformLink", linkMatrix);
    if (VykNode* associate = cluster->GetAssociateModel()) {
        io.BeginWriteField("AssociateModel");
        io.WriteString(cluster->GetAssociateModelName()[0] ? cluster->GetAssociateModelName() : associate->GetName());
        io.BeginWriteBlock();
        WriteMatrix(io, "Transform", linkInverse * cluster->GetTransformAssociateModelMatrix());
        io.EndWriteBlockAndField();
    }
    if (cluster->mIsTransformParentSet)
        WriteMatrix(io, "TransformParent", cluster->GetTransformParentMatrix());
    io.EndWriteBlockAndField();
    return true;
}

bool VykNativeWriter5::WriteShape(VykShape* shape, const char* name, VykGeometry* base)
{
    using namespace vyk_native_writer5_links_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    std::vector<int32_t> indices;
    VykShapeRecordWriter::CollectChangedPoints(base, shape, indices);
    io.BeginWriteField("Shape");
    io.WriteString(name ? name : "");
    io.BeginWriteBlock();
    // No changed point (or another point count): index 0 with a zero offset.
    const bool changed = !indices.empty();
    if (!changed)
        indices.push_back(0);
    VykAffineMatrix pivot;
    base->GetPivot(pivot);
    std::vector<double> offsets(indices.size() * 3, 0.0);
    for (size_t k = 0; changed && k < indices.size(); ++k) {
        const VykVector4 to = pivot.MultT(shape->GetControlPointAt(indices[k]));
        const VykVector4 from = pivot.MultT(base->GetControlPointAt(indices[k]));
        for (int c = 0; c < 3; ++c)
            offsets[k * 3 + c] = to[c] - from[c];
    }
    VykWriteIntValues(io, "Indexes", indices.data(), indices.size());
    VykWriteDoubleValues(io, "Vertices", offsets.data(), offsets.size());
    if (base->GetAttributeType() == 4) {
        std::vector<double> values(indices.size() * 3, 0.0);
        VykLayerElementArrayTemplate<VykVector4>* from = PointNormals(base);
        VykLayerElementArrayTemplate<VykVector4>* to = PointNormals(shape);
        if (from && to && shape->GetControlPointsCount() == base->GetControlPointsCount()) {
            for (size_t k = 0; k < indices.size(); ++k) {
                const VykVector4 a = to->GetAt(indices[k]);
                const VykVector4 b = from->GetAt(indices[k]);
                for (int c = 0; c < 3; ++c)
                    values[k * 3 + c] = a[c] - b[c];
            }
        }
        VykWriteDoubleValues(io, "Normals", values.data(), values.size());
    }
    io.EndWriteBlockAndField();
    return true;
}
