// The writer's geometry bodies: mesh, the two NURBS surface kinds, patch,
// NURBS curve, trimmed surface, boundary and line, each after the record's
// property block, with the layer records every kind shares.
#include "vyksdk/formats/vyk/v7/VykGeometryRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/common/VykSharedWriteFields.h"

#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/formats/vyk/v7/VykGeometryRecordCoding.h"
#include "vyksdk/formats/vyk/v7/VykMeshArraysAhead.h"
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykBoundary.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vyk_native_writer7_geometry_detail {

// Turns the geometry held by scene objects into the fields of a geometry record, with one method
// for each kind of geometry. Apart from the subdivision method, each kind's method first checks
// that there is something to write, and otherwise adds no field. Kinds with points send them
// through WriteGeometryPoints, which picks the pivot, and WriteControlPoints, which emits the
// numbers. Layers and shapes go through WriteGeometryCommon, whose place among the fields differs
// by kind. All output goes to the one field writer held by mRecords, so the order of calls is the
// order of fields in the record.
const char* PatchTypeText(int type)
{
    static const char* const kTexts[] = {"Bezier", "BezierQuadric", "Cardinal", "BSpline", "Linear"};
    return type >= 0 && type <= 4 ? kTexts[type] : nullptr;
}

// Writes one knot vector as a list of doubles. With no knots or a null array the field is left out
// altogether, not written empty, so callers can pass what the geometry returns without a check of
// their own.
void WriteKnots(VykFieldIO& io, const char* field, const double* knots, int count)
{
    if (count <= 0 || !knots)
        return;
    io.BeginWriteField(field);
    VykWriteDoubleList(io, count, knots);
    io.EndWriteField();
}

} // namespace vyk_native_writer7_geometry_detail

// Writes points as a flat list of 3 or 4 doubles each: 5 points give 15 values without weight and
// 20 with it. A pivot that differs from a default-constructed matrix is baked into the written
// positions through a temporary array, and the geometry's own points stay unchanged.
void VykGeometryRecordWriter::WriteControlPoints(const char* field, int count, const VykVector4* points,
                                              const VykAffineMatrix& pivot, bool withWeight)
{
    if (count <= 0 || !points)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    const int components = withWeight ? 4 : 3;
    io.BeginWriteField(field);
    if (pivot != VykAffineMatrix()) {
        std::vector<double> values(static_cast<size_t>(count) * components);
        for (int i = 0; i < count; ++i) {
            const VykVector4 moved = pivot.MultT(points[i]);
            double* out = &values[static_cast<size_t>(i) * components];
            out[0] = moved[0];
            out[1] = moved[1];
            out[2] = moved[2];
            // The weight comes from the source point and not from the transformed one, so the
            // pivot moves positions but leaves rational weights as they were.
            if (withWeight)
                out[3] = points[i][3];
        }
        VykWriteDoubleList(io, count * components, values.data());
    } else {
        // Without a pivot no copy is made. The list is read straight from the point array, taking
        // the first components of each VykVector4 and stepping by its full size, so with 3
        // components the fourth value is skipped.
        VykWriteDoubleList(io, count, &points[0][0], components, static_cast<int32_t>(sizeof(VykVector4)));
    }
    io.EndWriteField();
}

// Only a VykGeometry has a pivot to ask for. For another class the matrix keeps its default value,
// which sends WriteControlPoints down its direct path.
void VykGeometryRecordWriter::WriteGeometryPoints(VykGeometryBase* geometry, const char* field, bool withWeight)
{
    VykAffineMatrix pivot;
    if (geometry->GetClassId().Is(VykGeometry::ClassId))
        static_cast<VykGeometry*>(geometry)->GetPivot(pivot);
    WriteControlPoints(field, geometry->GetControlPointsCount(), geometry->GetControlPoints(), pivot, withWeight);
}

// Writes what the kinds share: the version, layer elements, layers and shapes. The same index set
// is passed to WriteLayerElements and then to WriteLayers, so those two calls must stay in this
// order and share the set. Shapes take exactly one of two forms, chosen by the layout.
void VykGeometryRecordWriter::WriteGeometryCommon(VykGeometryBase* geometry)
{
    mRecords.fieldIO->WriteIntField("GeometryVersion", 124);
    VykLayerRecordWriter::IndexSet set;
    mRecords.layerRecords.WriteLayerElements(geometry, set, geometry->GetAttributeType() == 4);
    mRecords.layerRecords.WriteLayers(geometry, set);
    if (mRecords.layout.WritesVersion6Geometry())
        mRecords.shapeRecords.WriteTargetShapes6(geometry);
    else
        mRecords.shapeRecords.WriteNestedShapes(geometry);
}

void VykGeometryRecordWriter::WriteMesh(VykGeometryBase* geometry)
{
    auto* mesh = static_cast<VykMesh*>(geometry);
    if (mesh->GetControlPointsCount() <= 0)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    // A smoothness of 0 or 1 leaves out all eight fields of this block, the "Smoothness" value
    // itself included, so the record then does not tell 0 from 1.
    if (mesh->GetSmoothness() > 1) {
        io.WriteIntField("Smoothness", mesh->GetSmoothness());
        io.WriteIntField("PreviewDivisionLevels", mesh->GetPreviewDivisionLevels());
        io.WriteIntField("RenderDivisionLevels", mesh->GetRenderDivisionLevels());
        io.WriteIntField("DisplaySubdivisions", mesh->GetDisplaySubdivisions() ? 1 : 0);
        io.WriteIntField("BoundaryRule", mesh->GetBoundaryRule());
        io.WriteIntField("PreserveBorders", mesh->GetPreserveBorders() ? 1 : 0);
        io.WriteIntField("PreserveHardEdges", mesh->GetPreserveHardEdges() ? 1 : 0);
        io.WriteIntField("PropagateEdgeHardness", mesh->GetPropagateEdgeHardness() ? 1 : 0);
    }
    WriteGeometryPoints(mesh, "Vertices", false);
    // Encoded ahead with the arrays compressed on workers, or here.
    std::vector<int32_t> own;
    // There are two ways to end up encoding here: no ahead object exists, or it returns null for
    // this mesh. In both cases values points at the local vector, which therefore has to outlive
    // the write below.
    VykMeshArraysAhead* ahead = mRecords.meshArraysAhead;
    const std::vector<int32_t>* values = ahead ? ahead->GetPolygonVertexIndex(mesh) : nullptr;
    if (!values) {
        VykEncodePolygonVertexIndex(*mesh, own);
        values = &own;
    }
    if (!values->empty()) {
        io.BeginWriteField("PolygonVertexIndex");
        VykWriteIntList(io, static_cast<int>(values->size()), values->data());
        io.EndWriteField();
    }
    if (mesh->GetMeshEdgeCount() > 0) {
        io.BeginWriteField("Edges");
        VykWriteIntList(io, mesh->GetMeshEdgeCount(), mesh->GetEdges());
        io.EndWriteField();
    }
    WriteGeometryCommon(mesh);
}

// With neither swap flag set, the source is written directly. If the converter returns null, the
// source is written too, unswapped. The body reads its arrays from whichever object was chosen, so
// the copy can be destroyed only after WriteNurbsBody returns.
void VykGeometryRecordWriter::WriteNurbs(VykGeometryBase* geometry)
{
    using namespace vyk_native_writer7_geometry_detail;
    auto* source = static_cast<VykNurbs*>(geometry);
    // A NURBS asking for a swap is written from a swapped copy, its knot
    // counts included; the copy goes after the record.
    VykNurbs* swapped = nullptr;
    if (source->GetSwapUV() || source->GetSwapClusters())
        swapped = VykGeometryConverter(mRecords.manager)
                      .SwapNurbsUV(source, source->GetSwapUV(), source->GetSwapClusters());
    VykNurbs* nurbs = swapped ? swapped : source;
    if (nurbs->GetControlPointsCount() > 0)
        WriteNurbsBody(nurbs);
    VykDestroySwappedGeometry(swapped);
}

void VykGeometryRecordWriter::WriteNurbsBody(VykNurbs* nurbs)
{
    using namespace vyk_native_writer7_geometry_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    io.WriteIntField("NurbVersion", 200);
    VykWriteNurbsGridHeader(io, *nurbs, "NurbOrder");
    WriteGeometryPoints(nurbs, "Points", true);
    // Multiplicities are written per direction, one entry for each of the GetUCount or GetVCount
    // points, and a direction without a vector gets no field.
    if (nurbs->GetUCount() > 0 && nurbs->GetUMultiplicityVector()) {
        io.BeginWriteField("MultiplicityU");
        VykWriteIntList(io, nurbs->GetUCount(), nurbs->GetUMultiplicityVector());
        io.EndWriteField();
    }
    if (nurbs->GetVCount() > 0 && nurbs->GetVMultiplicityVector()) {
        io.BeginWriteField("MultiplicityV");
        VykWriteIntList(io, nurbs->GetVCount(), nurbs->GetVMultiplicityVector());
        io.EndWriteField();
    }
    WriteKnots(io, "KnotVectorU", nurbs->GetUKnotVector(), nurbs->GetUUsableKnotCount());
    WriteKnots(io, "KnotVectorV", nurbs->GetVKnotVector(), nurbs->GetVUsableKnotCount());
    WriteGeometryCommon(nurbs);
}

// Follows the same swap, write and destroy sequence as WriteNurbs, with the converter call for
// this surface class.
void VykGeometryRecordWriter::WriteNurbsSurface(VykGeometryBase* geometry)
{
    using namespace vyk_native_writer7_geometry_detail;
    auto* source = static_cast<VykNurbsSurface*>(geometry);
    VykNurbsSurface* swapped = nullptr;
    if (source->GetSwapUV() || source->GetSwapClusters())
        swapped = VykGeometryConverter(mRecords.manager)
                      .SwapNurbsSurfaceUV(source, source->GetSwapUV(), source->GetSwapClusters());
    VykNurbsSurface* surface = swapped ? swapped : source;
    if (surface->GetControlPointsCount() > 0)
        WriteNurbsSurfaceBody(surface);
    VykDestroySwappedGeometry(swapped);
}

// Unlike WriteNurbsBody, this writes a type name and no multiplicity fields, and it puts the
// normal flip after the shared layer and shape records.
void VykGeometryRecordWriter::WriteNurbsSurfaceBody(VykNurbsSurface* surface)
{
    using namespace vyk_native_writer7_geometry_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    io.WriteStringField("Type", "NurbsSurface");
    io.WriteIntField("NurbsSurfaceVersion", 100);
    VykWriteNurbsGridHeader(io, *surface, "NurbsSurfaceOrder");
    WriteGeometryPoints(surface, "Points", true);
    WriteKnots(io, "KnotVectorU", surface->GetUKnotVector(), surface->GetUUsableKnotCount());
    WriteKnots(io, "KnotVectorV", surface->GetVKnotVector(), surface->GetVUsableKnotCount());
    WriteGeometryCommon(surface);
    io.WriteIntField("FlipNormals", surface->GetFlipNormals() ? 1 : 0);
}

void VykGeometryRecordWriter::WritePatch(VykGeometryBase* geometry)
{
    using namespace vyk_native_writer7_geometry_detail;
    auto* patch = static_cast<VykPatch*>(geometry);
    if (patch->GetControlPointsCount() <= 0)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    VykWritePatchDisplayFields(io, *patch);
    io.BeginWriteField("PatchType");
    // U is handled before V, and the two names are told apart only by their position in the field.
    // With U type 7 and V type 3, a layout that names every type gets "Linear", "BSpline"; another
    // layout gets "BSpline" alone.
    for (int type : {static_cast<int>(patch->GetPatchUType()), static_cast<int>(patch->GetPatchVType())}) {
        if (const char* text = PatchTypeText(type))
            io.WriteString(text);
        else if (mRecords.layout.NamesEveryPatchType())
            io.WriteString("Linear"); // a name left out would shift the V name into U

    }
    io.EndWriteField();
    VykWritePatchExtentFields(io, *patch);
    WriteGeometryPoints(patch, "Points", false);
    WriteGeometryCommon(patch);
}

// The shared layer and shape records come first here, ahead of the type and points, whereas the
// mesh, surface and patch bodies write their points before them.
void VykGeometryRecordWriter::WriteNurbsCurve(VykGeometryBase* geometry)
{
    auto* curve = static_cast<VykNurbsCurve*>(geometry);
    const int count = curve->GetControlPointsCount();
    if (count <= 0)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    WriteGeometryCommon(curve);
    io.WriteStringField("Type", "NurbsCurve");
    io.WriteIntField("NurbsCurveVersion", 100);
    io.WriteIntField("Order", curve->GetOrder());
    io.WriteIntField("Dimension", curve->GetDimension());
    const int type = curve->GetType();
    io.WriteStringField("Form", type == 2 ? "Periodic" : type == 1 ? "Closed" : "Open");
    // The curve counts as rational as soon as one weight is more than 1e-6 away from 1: a weight
    // of 1.01 sets the flag, 1.0000005 does not. The flag does not change the point layout, since
    // four values per point are written either way.
    bool rational = false;
    const VykVector4* points = curve->GetControlPoints();
    for (int i = 0; i < count && !rational; ++i)
        rational = std::fabs(points[i][3] - 1.0) > 1e-6;
    io.WriteIntField("Rational", rational ? 1 : 0);
    WriteGeometryPoints(curve, "Points", true);
    // Taking the smaller of the two counts keeps the list from reading past the knots that are
    // allocated.
    const int knots = std::min(curve->GetKnotCount(), curve->GetAllocatedKnotCount());
    vyk_native_writer7_geometry_detail::WriteKnots(io, "KnotVector", curve->GetKnotVector(), knots);
}

// Nothing is written unless there is a surface and the first boundary of the first region has at
// least one curve. Other boundaries are not examined, and neither the surface nor the curves are
// written in this body.
void VykGeometryRecordWriter::WriteTrimNurbsSurface(VykGeometryBase* geometry)
{
    auto* trimmed = static_cast<VykTrimNurbsSurface*>(geometry);
    if (!trimmed->GetNurbsSurface() || trimmed->GetBoundaryCount(0) <= 0)
        return;
    const VykBoundary* boundary = trimmed->GetBoundary(0, 0);
    if (!boundary || boundary->GetCurveCount() <= 0)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    io.WriteIntField("TrimmedNurbVersion", 100);
    io.WriteStringField("Type", "TrimNurbsSurface");
    io.WriteIntField("FlipNormals", trimmed->GetFlipNormals() ? 1 : 0);
    WriteGeometryCommon(trimmed);
}

// Only the shared records and two identifying fields are written; the curves are counted to decide
// whether to write, but their data is not emitted here.
void VykGeometryRecordWriter::WriteBoundary(VykGeometryBase* geometry)
{
    auto* boundary = static_cast<VykBoundary*>(geometry);
    if (boundary->GetCurveCount() <= 0)
        return;
    WriteGeometryCommon(boundary);
    mRecords.fieldIO->WriteStringField("Type", "Boundary");
    mRecords.fieldIO->WriteIntField("BoundaryVersion", 100);
}

void VykGeometryRecordWriter::WriteLine(VykGeometryBase* geometry)
{
    auto* line = static_cast<VykLine*>(geometry);
    if (line->GetControlPointsCount() <= 0)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    WriteGeometryCommon(line);
    io.WriteStringField("Type", "Line");
    io.WriteIntField("LineVersion", 100);
    WriteGeometryPoints(line, "Points", false);
    const int positions = line->GetIndexArraySize();
    if (positions > 0) {
        std::vector<int32_t> values(static_cast<size_t>(positions));
        for (int p = 0; p < positions; ++p)
            values[static_cast<size_t>(p)] = line->GetPointIndexAt(p);
        // End points are positions in the index list, not point indices. The entry at such a
        // position is stored as its bitwise complement, so indices 0, 1, 2, 3, 4 with ends at
        // positions 2 and 4 become 0, 1, -3, 3, -5. Complement rather than negation lets index 0
        // be marked too, as -1.
        for (int e = 0; e < line->GetEndPointCount(); ++e) {
            const int p = line->GetEndPointAt(e);
            // Positions outside the list are ignored. The test for a non-negative value keeps a
            // position listed twice from being complemented back into an ordinary index.
            if (p >= 0 && p < positions && values[static_cast<size_t>(p)] >= 0)
                values[static_cast<size_t>(p)] = ~values[static_cast<size_t>(p)];
        }
        io.BeginWriteField("PointsIndex");
        VykWriteIntList(io, positions, values.data());
        io.EndWriteField();
    }
}

// Writes four integers with no check for content, and adds no points, layers or shapes.
void VykGeometryRecordWriter::WriteSubdivision6(VykNodeAttribute* attribute)
{
    auto* subdiv = static_cast<VykSubDiv*>(attribute);
    VykFieldIO& io = *mRecords.fieldIO;
    io.WriteIntField("GeometryVersion", 100);
    io.WriteIntField("LevelCount", subdiv->GetLevelCount());
    io.WriteIntField("CurrentLevel", subdiv->GetCurrentLevel());
    io.WriteIntField("Smoothness", subdiv->GetSmoothness());
}
