/*
 * Turns geometry data into the forms its records store, and takes apart the temporary copy of a
 * surface. Polygon corners become a flat list whose negative values end the polygons, which
 * VykDecodePolygonVertex undoes value by value. The grid header is written as a fixed series of
 * fields, each closed before the next is begun.
 */
#include "vyksdk/formats/vyk/v7/VykGeometryRecordCoding.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbsDirection.h"
#include "vyksdk/scene/geometry/VykShape.h"

void VykEncodePolygonVertexIndex(const VykMesh& mesh, std::vector<int32_t>& values)
{
    VykEncodePolygonVertexIndex(mesh.GetPolygonVertices(), mesh.GetPolygonVertexCount(), mesh.GetPolygons(),
                                mesh.GetPolygonCount(), values);
}

void VykEncodePolygonVertexIndex(const int32_t* vertices, int32_t corners, const VykMeshPolygon* table,
                                 int32_t polygons, std::vector<int32_t>& values)
{
    // Cleared before the checks, so a mesh without polygons or corners gives an empty list and not
    // the caller's earlier values.
    values.clear();
    if (polygons <= 0 || corners <= 0 || !vertices)
        return;
    values.assign(vertices, vertices + corners);
    // Each polygon ends on the corner before the next one's first; the
    // scan only moves forward, so a polygon starting at or before a corner
    // already passed (or past the corners) ends no further polygon, the
    // last one included.
    int64_t position = 0;
    for (int next = 1; next < polygons; ++next) {
        // Widened before the subtraction so that the smallest int32 start cannot overflow.
        const int64_t end = static_cast<int64_t>(table[next].first) - 1;
        if (end < position || end >= corners)
            return;
        // The complement marks vertex 0 as well, as -1, where a plain minus would leave it 0.
        // Vertices 0 1 2 2 1 3 with polygons starting at 0 and 3 become 0 1 -3 2 1 -4.
        values[static_cast<size_t>(end)] = ~values[static_cast<size_t>(end)];
        position = end + 1;
    }
    // Skipped when the last end found was already the final corner, since a second complement
    // would turn it positive again.
    if (position < corners)
        values[static_cast<size_t>(corners - 1)] = ~values[static_cast<size_t>(corners - 1)];
}

namespace vyk_geometry_record_coding_detail {

const char* SurfaceFormText(int type)
{
    if (type == eVykNurbsPeriodic)
        return "Periodic";
    if (type == eVykNurbsClosed)
        return "Closed";
    // Any type other than the two above is written as open.
    return "Open";
}

} // namespace vyk_geometry_record_coding_detail

// The caller names the order field because the surface kinds differ in it: ReadSurfaceBody looks
// for "NurbOrder" or "NurbsSurfaceOrder". U goes before V in each pair, as the reader takes them
// in that order.
void VykWriteNurbsGridHeader(VykFieldIO& io, const VykNurbsGrid& grid, const char* orderField)
{
    io.BeginWriteField("SurfaceDisplay");
    io.WriteInt(grid.GetSurfaceMode());
    io.WriteInt(grid.GetUStep());
    io.WriteInt(grid.GetVStep());
    io.EndWriteField();
    io.BeginWriteField(orderField);
    io.WriteInt(grid.GetUOrder());
    io.WriteInt(grid.GetVOrder());
    io.EndWriteField();
    io.BeginWriteField("Dimensions");
    io.WriteInt(grid.GetUCount());
    io.WriteInt(grid.GetVCount());
    io.EndWriteField();
    io.BeginWriteField("Step");
    io.WriteInt(grid.GetUStep());
    io.WriteInt(grid.GetVStep());
    io.EndWriteField();
    io.BeginWriteField("Form");
    io.WriteString(vyk_geometry_record_coding_detail::SurfaceFormText(grid.GetNurbsUType()));
    io.WriteString(vyk_geometry_record_coding_detail::SurfaceFormText(grid.GetNurbsVType()));
    io.EndWriteField();
}

void VykDestroySwappedGeometry(VykGeometry* copy)
{
    if (!copy)
        return;
    for (int d = 0; d < copy->GetDeformerCount(2); ++d) {
        auto* blendShape = static_cast<VykBlendShape*>(copy->GetDeformer(d, 2));
        // Channel 0 is taken until none is left, so the loop relies on each removal lowering the
        // count.
        while (blendShape && blendShape->GetBlendShapeChannelCount() > 0) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(0);
            blendShape->RemoveBlendShapeChannel(channel);
            while (channel && channel->GetTargetShapeCount() > 0) {
                VykShape* shape = channel->GetTargetShape(0);
                channel->RemoveTargetShape(shape);
                shape->Destroy();
            }
            if (channel)
                channel->Destroy();
        }
    }
    // Comes last because the blend shapes are reached through the geometry, which takes its
    // deformers with it.
    copy->Destroy();
}
