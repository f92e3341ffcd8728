// The geometry bodies of a VYK read: mesh, the two NURBS surface kinds,
// patch, NURBS curve, trimmed surface, boundary, line and the "Cache"
// record. A reader that returns false has its object destroyed by the
// dispatcher. Counts and dimensions are checked against the values the file
// holds before anything is sized from them.
#include "vyksdk/formats/vyk/v7/VykGeometryRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/common/VykSurfaceFields.h"

#include "vyksdk/conversion/VykSceneValidator.h"
#include "vyksdk/formats/vyk/v7/VykFieldValueLists.h"
#include "vyksdk/formats/vyk/v7/VykGeometryRecordCoding.h"
#include "vyksdk/formats/vyk/v7/VykStraightArrays.h"
#include "vyksdk/iocore/field/VykBinaryRecord.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykBoundary.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vyk_native_reader7_geometry_detail {

// The surface form of a text: periodic 0, closed 1, open 2; -1 unknown.
int SurfaceForm(const char* text, bool closedIsPeriodic)
{
    if (VykCompareNoCase(text, "Periodic") == 0)
        return eVykNurbsPeriodic;
    if (VykCompareNoCase(text, "Closed") == 0)
        return closedIsPeriodic ? eVykNurbsPeriodic : eVykNurbsClosed;
    if (VykCompareNoCase(text, "Open") == 0)
        return eVykNurbsOpen;
    return -1;
}

// Two int32 values of a field; false when the field is absent.
bool ReadPair(VykFieldIO& io, const char* field, int32_t& a, int32_t& b)
{
    if (!io.BeginReadFieldInstance(field, 0))
        return false;
    a = io.GetRemainingValueCount() > 0 ? io.ReadInt() : 0;
    b = io.GetRemainingValueCount() > 0 ? io.ReadInt() : 0;
    io.EndReadField();
    return true;
}

// Gathers the polygon sizes of count file corners: a negative value closes
// a polygon, and corners after the last one make a final polygon of their
// own. Each corner's control point goes to decoded[i] when decoded is not
// null (it may be values itself). False at the first control point at or past
// pointLimit, when that is not negative.
bool GatherPolygonSizes(const int32_t* values, int32_t count, int32_t pointLimit, std::vector<int32_t>& sizes,
                        int32_t* decoded)
{
    sizes.clear();
    int32_t size = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = values[i];
        const int32_t point = VykDecodePolygonVertex(v);
        if (pointLimit >= 0 && point >= pointLimit)
            return false;
        if (decoded)
            decoded[i] = point;
        ++size;
        if (v < 0) {
            sizes.push_back(size);
            size = 0;
        }
    }
    if (size > 0)
        sizes.push_back(size);
    return true;
}

// What reading the mesh's corner array came to.
enum class CornerRead { kNotTaken, kRead, kDamaged, kOutOfRange, kNoRoom };

// Reads the binary corner array of count values (as GetArrayCountAhead
// gives it) at the cursor straight into the mesh's corners and decodes them
// in place, the polygon sizes gathered in sizes.
// A control point at or past pointLimit (when not negative) fails the whole
// array. Nothing is appended unless all of it is read; kNotTaken leaves the
// value for the list reader.
CornerRead ReadCornersStraight(VykFieldIO& io, VykMesh* mesh, int32_t count, int32_t pointLimit,
                               std::vector<int32_t>& sizes)
{
    if (count <= 0)
        return CornerRead::kNotTaken;
    CornerRead outcome = CornerRead::kNotTaken;
    const auto fill = [&](int32_t* corners, const int32_t** polygonSizes, int* polygons) {
        outcome = CornerRead::kDamaged;
        if (!io.ReadArrayInto(corners, count, VykValueCode::kInt32Array))
            return false;
        if (!GatherPolygonSizes(corners, count, pointLimit, sizes, corners)) {
            outcome = CornerRead::kOutOfRange;
            return false;
        }
        // Read and sound: only the polygon records can still fail.
        outcome = CornerRead::kNoRoom;
        *polygonSizes = sizes.data();
        *polygons = static_cast<int>(sizes.size());
        return true;
    };
    if (mesh->AppendPolygonsFromCorners(count, fill))
        return CornerRead::kRead;
    return outcome;
}

// Reads the corner array at the cursor from a list: the polygon sizes first,
// with the same point limit, then the polygons in one step or, when layer 0
// is indexed by polygon, one by one.
CornerRead ReadCornerList(VykFieldIO& io, VykMesh* mesh, int32_t pointLimit, bool indexed, std::vector<int32_t>& sizes)
{
    int32_t count = 0;
    const int32_t* values = VykReadIntList(io, &count);
    if (!values || count < 0)
        count = 0;
    if (!GatherPolygonSizes(values, count, pointLimit, sizes, nullptr))
        return CornerRead::kOutOfRange;
    const int polygons = static_cast<int>(sizes.size());
    const VykLayer* first = mesh->GetLayer(0);
    // Room for polygons added one by one; in one step they take exactly theirs.
    if (polygons > 0 && mesh->GetPolygonCount() == 0 && mesh->GetPolygonVertexCount() == 0)
        mesh->ClearPolygons(indexed ? polygons : 0, indexed ? count : 0);
    if (polygons > 0 && !first)
        mesh->CreateLayer();
    // Every corner is written below: the sizes add up to the count.
    int32_t* corners = indexed ? nullptr : mesh->AppendPolygonsForOverwrite(sizes.data(), polygons);
    if (corners) {
        for (int32_t i = 0; i < count; ++i)
            corners[i] = VykDecodePolygonVertex(values[i]);
        return CornerRead::kRead;
    }
    const int32_t* next = values;
    for (const int32_t polygonSize : sizes) {
        mesh->BeginPolygon(-1, -1, -1, true);
        for (int32_t c = 0; c < polygonSize; ++c)
            mesh->AddPolygon(VykDecodePolygonVertex(*next++));
        mesh->EndPolygon();
    }
    return CornerRead::kRead;
}

} // namespace vyk_native_reader7_geometry_detail

bool VykGeometryRecordReader::ValidateReadGeometry(VykGeometryBase* geometry)
{
    if (!mRecords.strictCheck || !mRecords.scene)
        return true;
    VykSceneValidator validator(mRecords.scene, mRecords.status, nullptr);
    return validator.ValidateGeometry(geometry, 0xF0000u);
}

bool VykGeometryRecordReader::ReadMeshSmoothness(VykMesh* mesh)
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (io.GetFieldInstanceCount("Smoothness") == 0)
        return true;
    mesh->SetSmoothness(io.ReadIntField("Smoothness", mesh->GetSmoothness()));
    mesh->SetPreviewDivisionLevels(io.ReadIntField("PreviewDivisionLevels", mesh->GetPreviewDivisionLevels()));
    mesh->SetRenderDivisionLevels(io.ReadIntField("RenderDivisionLevels", mesh->GetRenderDivisionLevels()));
    mesh->SetDisplaySubdivisions(io.ReadIntField("DisplaySubdivisions", mesh->GetDisplaySubdivisions()) != 0);
    mesh->SetBoundaryRule(io.ReadIntField("BoundaryRule", mesh->GetBoundaryRule()));
    mesh->SetPreserveBorders(io.ReadIntField("PreserveBorders", mesh->GetPreserveBorders()) != 0);
    mesh->SetPreserveHardEdges(io.ReadIntField("PreserveHardEdges", mesh->GetPreserveHardEdges()) != 0);
    mesh->SetPropagateEdgeHardness(io.ReadIntField("PropagateEdgeHardness", mesh->GetPropagateEdgeHardness()) != 0);
    return true;
}

// Resizes the geometry's control points to the file's points of components
// values each and copies x, y, z (and w); the count read.
int VykGeometryRecordReader::ReadPointArray(VykGeometryBase* geometry, const char* field, int components)
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadFieldInstance(field, 0))
        return -1;
    // A geometry without points takes a binary array straight into its
    // control points (w as the zero a new point has).
    const int32_t tuples = VykStraightTupleCount(io, components);
    if (tuples > 0 && geometry->GetControlPointsCount() == 0) {
        VykVector4* points = geometry->InitControlPointsForOverwrite(tuples);
        static_assert(sizeof(VykVector4) == 4 * sizeof(double), "control points are four packed doubles");
        static const double kNoWeight = 0.0;
        const bool read = points && VykReadDoubleTuplesInto(io, &points[0][0], tuples, components, 4, &kNoWeight);
        if (!read)
            geometry->SetControlPointCount(0);
        io.EndReadField();
        return read ? tuples * components : 0;
    }
    int32_t count = 0;
    const double* values = VykReadDoubleList(io, &count);
    if (!values || count < 0)
        count = 0;
    const int points = count / components;
    // A geometry without points gets them unset, every value written below
    // (w as the zero a new point has); one with points keeps what it has.
    const bool fresh = points > 0 && geometry->GetControlPointsCount() == 0;
    VykVector4* out = nullptr;
    if (fresh) {
        out = geometry->InitControlPointsForOverwrite(points);
    } else {
        geometry->SetControlPointCount(points);
        out = geometry->GetControlPoints();
    }
    if (out) {
        for (int i = 0; i < points; ++i) {
            const double* in = values + static_cast<size_t>(i) * components;
            out[i][0] = in[0];
            out[i][1] = in[1];
            out[i][2] = in[2];
            if (components == 4)
                out[i][3] = in[3];
            else if (fresh)
                out[i][3] = 0.0;
        }
    }
    io.EndReadField();
    return count;
}

bool VykGeometryRecordReader::ReadMesh(VykMesh* mesh)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.ReadIntField("GeometryVersion", 0);
    // A VYK 6 mesh body leaves its property block to the record around it.
    if (mRecords.layout.geometryBodyProperties)
        mRecords.propertyBlocks.ReadObjectProperties(mesh);
    ReadMeshSmoothness(mesh);
    ReadPointArray(mesh, "Vertices", 3);
    const int points = mesh->GetControlPointsCount();
    if (io.BeginReadFieldInstance("PolygonVertexIndex", 0)) {
        using namespace vyk_native_reader7_geometry_detail;
        // All polygons in one step, unless layer 0 already holds material or
        // diffuse texture indices by polygon, which take an entry per polygon
        // (a layer made here holds none).
        const VykLayer* first = mesh->GetLayer(0);
        const bool indexed = first && (first->GetMaterials() || first->GetTextures(eVykTextureDiffuse));
        // A binary array goes straight into the mesh's corners (an empty mesh
        // cleared first, as for a list); any other, from a list.
        const int32_t pointLimit = mRecords.strictCheck ? points : -1;
        CornerRead read = CornerRead::kNotTaken;
        const int32_t count = indexed ? -1 : io.GetArrayCountAhead(VykValueCode::kInt32Array);
        if (count > 0) {
            if (mesh->GetPolygonCount() == 0 && mesh->GetPolygonVertexCount() == 0)
                mesh->ClearPolygons();
            read = ReadCornersStraight(io, mesh, count, pointLimit, mPolygonSizes);
            if (read == CornerRead::kRead && !first)
                mesh->CreateLayer();
        }
        if (read == CornerRead::kNotTaken)
            read = ReadCornerList(io, mesh, pointLimit, indexed, mPolygonSizes);
        io.EndReadField();
        if (read == CornerRead::kOutOfRange) {
            mRecords.ReportRecord(VykStatus::IndexOutOfRange,
                                  "[Mesh] Bad value in array (PolygonVertexIndex) would cause an out of bounds access");
            return false;
        }
        if (read == CornerRead::kNoRoom) {
            mRecords.ReportRecord(VykStatus::InsufficientMemory,
                                  "[Mesh] No room for the polygons (PolygonVertexIndex)");
            return false;
        }
    }
    if (io.BeginReadFieldInstance("Edges", 0)) {
        int32_t count = 0;
        const int32_t* values = VykReadIntList(io, &count);
        if (!values || count < 0)
            count = 0;
        mesh->SetEdgeCount(count);
        const int corners = mesh->GetPolygonVertexCount();
        int32_t* edges = mesh->GetEdges();
        bool bad = false;
        for (int32_t p = 0; p < count && p < mesh->GetMeshEdgeCount(); ++p) {
            if (values[p] >= 0 && values[p] < corners)
                edges[p] = values[p];
            else
                bad = true;
        }
        io.EndReadField();
        if (bad)
            mRecords.ReportRecord(VykStatus::IndexOutOfRange,
                                  "[Mesh] Bad value in array (Edges) would cause an out of bounds access");
    }
    mRecords.layerRecords.ReadLayers(mesh);
    mRecords.deformerRecords.ReadGeometryLinks(mesh);
    mRecords.shapeRecords.ReadGeometryShapes(mesh);
    return true;
}

// The shared body of both NURBS surface kinds. kind: 0 "Nurb", 1 "NurbsSurface".
template <typename Surface>
bool VykGeometryRecordReader::ReadSurfaceBody(Surface* surface, int kind)
{
    using namespace vyk_native_reader7_geometry_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    const bool old = kind == 0;
    const char* tag = old ? "[Nurbs] " : "[NurbsSurface] ";
    const int32_t version = io.ReadIntField(old ? "NurbVersion" : "NurbsSurfaceVersion", 0);
    if (!old || mRecords.layout.geometryBodyProperties)
        mRecords.propertyBlocks.ReadObjectProperties(surface);
    bool failed = false;
    const auto fail = [&](const char* what) {
        VykString message(tag);
        message += what;
        mRecords.ReportRecord(VykStatus::UnknownError, message.Buffer());
        failed = true;
    };
    int32_t uOrder = surface->GetUOrder();
    int32_t vOrder = surface->GetVOrder();
    if (ReadPair(io, old ? "NurbOrder" : "NurbsSurfaceOrder", uOrder, vOrder))
        surface->SetOrder(uOrder, vOrder);
    // The VYK 6 layout: both kinds periodic without "Form", an unknown name
    // periodic too, and its own messages.
    int uType = old || mRecords.layout.olderNurbsForms ? eVykNurbsPeriodic : 0xFF00;
    int vType = uType;
    if (io.BeginReadFieldInstance("Form", 0)) {
        const bool closedIsPeriodic = old && version <= 100 && !mRecords.layout.olderNurbsForms;
        const VykString uText = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        const VykString vText = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        const int u = SurfaceForm(uText.Buffer(), closedIsPeriodic);
        const int v = SurfaceForm(vText.Buffer(), closedIsPeriodic);
        if (u < 0) {
            // The older kind's messages name their class twice over.
            mRecords.ReportRecord(VykStatus::UnknownError,
                                  old ? "[Nurbs] Unknown U Type" : "[NurbsSurface] Unknown U Type");
            failed = true;
            if (old || mRecords.layout.olderNurbsForms)
                uType = 0;
        } else {
            uType = u;
        }
        if (v < 0) {
            const char* unknownV = !old                              ? "[NurbsSurface] Unknown V Type"
                                   : mRecords.layout.olderNurbsForms ? "[Nurbs] Unknown V Type"
                                                                     : "[Nurb] Unknown V Type";
            mRecords.ReportRecord(VykStatus::UnknownError, unknownV);
            failed = true;
            if (old || mRecords.layout.olderNurbsForms)
                vType = 0;
        } else {
            vType = v;
        }
        io.EndReadField();
    }
    VykReadSurfaceDisplay(io, *surface);
    int32_t uStep = 0;
    int32_t vStep = 0;
    if (ReadPair(io, "Step", uStep, vStep))
        surface->SetStep(uStep, vStep);

    // Dimensions and orders are checked against the points and knots the
    // file holds before the grid is sized from them.
    int32_t uCount = 0;
    int32_t vCount = 0;
    const bool dimensions = ReadPair(io, "Dimensions", uCount, vCount);
    int32_t pointValues = -1;
    if (io.BeginReadFieldInstance("Points", 0)) {
        int32_t n = 0;
        pointValues = VykReadDoubleList(io, &n) && n > 0 ? n : 0;
        io.EndReadField();
    }
    const auto knotsPresent = [&](const char* field) -> int64_t {
        int64_t count = -1;
        if (io.BeginReadFieldInstance(field, 0)) {
            int32_t n = 0;
            count = VykReadDoubleList(io, &n) && n > 0 ? n : 0;
            io.EndReadField();
        }
        return count;
    };
    const int64_t expectedValues = static_cast<int64_t>(uCount) * vCount * 4;
    const char* pointsWhat = mRecords.layout.olderNurbsForms && old ? "Unknown ControlPoints Type"
                                                           : "Bad number of elements in array (ControlPoints)";
    const char* vKnotsWhat = old && !mRecords.layout.olderNurbsForms ? "Bad number of elements in array (V Knots)"
                                                            : "Bad number of elements in array (V Knot)";
    // "Nurb" records of the VYK 6 layout may hold more knots than needed.
    const bool knotsAtLeast = mRecords.layout.olderNurbsForms && old;
    bool initialised = false;
    if (dimensions) {
        // A grid empty in one direction holds no point to bound the other
        // direction's knots by: it is refused rather than sized.
        if (uCount < 0 || vCount < 0 || (uCount == 0) != (vCount == 0) ||
            (pointValues >= 0 && expectedValues != pointValues) || (pointValues < 0 && expectedValues > 0)) {
            fail(pointsWhat);
        } else {
            const int64_t uKnots = VykNurbsDirection::KnotCountOf(uCount, uOrder, uType);
            const int64_t vKnots = VykNurbsDirection::KnotCountOf(vCount, vOrder, vType);
            // A knot vector sized far past what the file holds is never made.
            const bool uFits = uOrder >= 0 && uKnots <= std::max<int64_t>(knotsPresent("KnotVectorU"), uCount + 64);
            const bool vFits = vOrder >= 0 && vKnots <= std::max<int64_t>(knotsPresent("KnotVectorV"), vCount + 64);
            if (!uFits)
                fail("Bad number of elements in array (U Knot)");
            else if (!vFits)
                fail(vKnotsWhat);
            else
                initialised = surface->InitControlPoints(uCount, static_cast<VykNurbsType>(uType), vCount,
                                                         static_cast<VykNurbsType>(vType));
        }
    }
    if (io.BeginReadFieldInstance("Points", 0)) {
        int32_t n = 0;
        const double* points = VykReadDoubleList(io, &n);
        const int count = surface->GetControlPointsCount();
        if (!initialised || !points || static_cast<int64_t>(n) != static_cast<int64_t>(count) * 4) {
            if (!failed)
                fail(pointsWhat);
        } else {
            VykVector4* out = surface->GetControlPoints();
            bool weightBad = false;
            for (int i = 0; i < count && out; ++i) {
                const double* in = points + static_cast<size_t>(i) * 4;
                out[i] = VykVector4(in[0], in[1], in[2], in[3]);
                if (in[3] <= 1e-5)
                    weightBad = true;
            }
            if (weightBad)
                fail("Invalid ControlPoint Weight component value");
        }
        io.EndReadField();
    }
    if (old && initialised) {
        const auto multiplicity = [&](const char* field, int expected, int* out, const char* what) {
            if (!io.BeginReadFieldInstance(field, 0))
                return;
            int32_t n = 0;
            const int32_t* values = VykReadIntList(io, &n);
            if (!values || n != expected || !out)
                fail(what);
            else
                std::copy(values, values + n, out);
            io.EndReadField();
        };
        auto* nurbs = reinterpret_cast<VykNurbs*>(surface);
        multiplicity("MultiplicityU", uCount, nurbs->GetUMultiplicityVector(),
                     "Bad number of elements in array (Multiplicity U)");
        multiplicity("MultiplicityV", vCount, nurbs->GetVMultiplicityVector(),
                     "Bad number of elements in array (Multiplicity V)");
    }
    const auto knots = [&](const char* field, int expected, int allocated, double* out, const char* what) {
        if (!io.BeginReadFieldInstance(field, 0))
            return;
        int32_t n = 0;
        const double* values = VykReadDoubleList(io, &n);
        const bool countOk = knotsAtLeast ? n >= expected : n == expected;
        if (!values || !countOk || !out || expected > allocated)
            fail(what);
        else
            std::copy(values, values + expected, out);
        io.EndReadField();
    };
    if (initialised) {
        knots("KnotVectorU", surface->GetUKnotCount(), surface->GetUUsableKnotCount(), surface->GetUKnotVector(),
              "Bad number of elements in array (U Knot)");
        knots("KnotVectorV", surface->GetVKnotCount(), surface->GetVUsableKnotCount(), surface->GetVKnotVector(),
              vKnotsWhat);
    }
    return !failed;
}

bool VykGeometryRecordReader::ReadNurbs(VykNurbs* nurbs)
{
    const bool ok = ReadSurfaceBody(nurbs, 0);
    mRecords.layerRecords.ReadLayers(nurbs);
    mRecords.deformerRecords.ReadGeometryLinks(nurbs);
    mRecords.shapeRecords.ReadGeometryShapes(nurbs);
    return ok && ValidateReadGeometry(nurbs);
}

bool VykGeometryRecordReader::ReadNurbsSurface(VykNurbsSurface* surface)
{
    const bool ok = ReadSurfaceBody(surface, 1);
    surface->SetFlipNormals(mRecords.fieldIO->ReadIntField("FlipNormals", 0) != 0);
    mRecords.layerRecords.ReadLayers(surface);
    mRecords.deformerRecords.ReadGeometryLinks(surface);
    mRecords.shapeRecords.ReadGeometryShapes(surface);
    return ok && ValidateReadGeometry(surface);
}

bool VykGeometryRecordReader::ReadPatch(VykPatch* patch)
{
    using namespace vyk_native_reader7_geometry_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    io.ReadIntField("PatchVersion", 100);
    if (mRecords.layout.geometryBodyProperties)
        mRecords.propertyBlocks.ReadObjectProperties(patch);
    int uType = eVykPatchLinear;
    int vType = eVykPatchLinear;
    VykReadPatchTypes(io, uType, vType);
    bool ok = true;
    int32_t pointValues = 0;
    if (io.BeginReadFieldInstance("Points", 0)) {
        int32_t n = 0;
        if (VykReadDoubleList(io, &n) && n > 0)
            pointValues = n;
        io.EndReadField();
    }
    int32_t uCount = 0;
    int32_t vCount = 0;
    if (ReadPair(io, "Dimensions", uCount, vCount)) {
        // Fewer points than the grid are allowed (the rest stay at the
        // origin), but never a grid far past what the file holds.
        const int64_t grid = static_cast<int64_t>(uCount) * vCount;
        if (uCount < 0 || vCount < 0 || grid > std::max<int64_t>(pointValues / 3, 65536)) {
            mRecords.ReportRecord(VykStatus::UnknownError,
                                  "[Patch] Bad number of elements in array (ControlPoints)");
            ok = false;
        } else {
            patch->InitControlPoints(uCount, static_cast<VykPatchType>(uType), vCount, static_cast<VykPatchType>(vType));
        }
    }
    VykReadSurfaceDisplay(io, *patch);
    int32_t a = 0;
    int32_t b = 0;
    if (ReadPair(io, "Step", a, b))
        patch->SetStep(a, b);
    if (ReadPair(io, "Closed", a, b))
        patch->SetClosed(a != 0, b != 0);
    if (ReadPair(io, "UCapped", a, b))
        patch->SetUCapped(a != 0, b != 0);
    if (ReadPair(io, "VCapped", a, b))
        patch->SetVCapped(a != 0, b != 0);
    if (io.BeginReadFieldInstance("Points", 0)) {
        int32_t n = 0;
        const double* values = VykReadDoubleList(io, &n);
        if (!values || n < 0)
            n = 0;
        const int count = patch->GetControlPointsCount();
        const int given = std::min(n / 3, count);
        VykVector4* out = patch->GetControlPoints();
        for (int i = 0; i < count && out; ++i) {
            out[i] = i < given ? VykVector4(values[i * 3], values[i * 3 + 1], values[i * 3 + 2], 1.0)
                               : VykVector4(0.0, 0.0, 0.0, 1.0);
        }
        io.EndReadField();
    }
    mRecords.layerRecords.ReadLayers(patch);
    mRecords.deformerRecords.ReadGeometryLinks(patch);
    mRecords.shapeRecords.ReadGeometryShapes(patch);
    return ok && ValidateReadGeometry(patch);
}

bool VykGeometryRecordReader::ReadNurbsCurve(VykNurbsCurve* curve)
{
    using namespace vyk_native_reader7_geometry_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    io.ReadIntField("NurbsCurveVersion", 0);
    mRecords.propertyBlocks.ReadObjectProperties(curve);
    bool failed = false;
    curve->SetOrder(io.ReadIntField("Order", curve->GetOrder()));
    curve->SetDimension(io.ReadIntField("Dimension", curve->GetDimension()));
    curve->SetRational(io.ReadIntField("Rational", curve->GetRational()) != 0);
    int type = -1;
    if (io.BeginReadFieldInstance("Form", 0)) {
        const VykString text = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        if (VykCompareNoCase(text.Buffer(), "Periodic") == 0)
            type = eVykCurvePeriodic;
        else if (VykCompareNoCase(text.Buffer(), "Closed") == 0)
            type = eVykCurveClosed;
        else if (VykCompareNoCase(text.Buffer(), "Open") == 0)
            type = eVykCurveOpen;
        else {
            mRecords.ReportRecord(VykStatus::UnknownError, "[NurbsCurve] Unknown Type");
            failed = true;
        }
        io.EndReadField();
    }
    if (!failed && io.BeginReadFieldInstance("Points", 0)) {
        int32_t n = 0;
        const double* values = VykReadDoubleList(io, &n);
        if (!values || n < 0)
            n = 0;
        // The knot vector is sized from the order: an order far past the
        // points and knots the file holds is refused before it is made.
        const int64_t order = curve->GetOrder();
        if (n % 4 != 0 || order < 0 || order > n / 4 + 64) {
            mRecords.ReportRecord(VykStatus::UnknownError,
                                  "[NurbsCurve] Bad number of elements in array (ControlPoints)");
            failed = true;
        } else {
            curve->InitControlPoints(n / 4, static_cast<VykNurbsCurveType>(type));
            VykVector4* out = curve->GetControlPoints();
            bool weightBad = false;
            for (int i = 0; i < n / 4 && out; ++i) {
                out[i] = VykVector4(values[i * 4], values[i * 4 + 1], values[i * 4 + 2], values[i * 4 + 3]);
                if (values[i * 4 + 3] <= 1e-5)
                    weightBad = true;
            }
            if (weightBad) {
                mRecords.ReportRecord(VykStatus::UnknownError,
                                      "[NurbsCurve] Invalid ControlPoint Weight component value");
                failed = true;
            }
        }
        io.EndReadField();
    }
    if (!failed && io.BeginReadFieldInstance("KnotVector", 0)) {
        int32_t n = 0;
        const double* values = VykReadDoubleList(io, &n);
        if (!values || n != curve->GetKnotCount() || n > curve->GetAllocatedKnotCount() || !curve->GetKnotVector()) {
            mRecords.ReportRecord(VykStatus::UnknownError, "[NurbsCurve] Bad number of elements in array (KnotVector)");
            failed = true;
        } else {
            std::copy(values, values + n, curve->GetKnotVector());
        }
        io.EndReadField();
    }
    return !failed && ValidateReadGeometry(curve);
}

bool VykGeometryRecordReader::ReadTrimNurbsSurface(VykTrimNurbsSurface* trimmed)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.ReadIntField("TrimmedNurbVersion", 0);
    if (mRecords.layout.geometryBodyProperties)
        mRecords.propertyBlocks.ReadObjectProperties(trimmed);
    const bool flip = io.GetFieldInstanceCount("FlipNormals") > 0;
    if (flip)
        trimmed->SetFlipNormals(io.ReadIntField("FlipNormals", 0) != 0);
    mRecords.layerRecords.ReadLayers(trimmed);
    return flip;
}

bool VykGeometryRecordReader::ReadBoundary(VykBoundary* boundary)
{
    mRecords.fieldIO->ReadIntField("BoundaryVersion", 0);
    mRecords.propertyBlocks.ReadObjectProperties(boundary);
    return true;
}

bool VykGeometryRecordReader::ReadLine(VykLine* line)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.ReadIntField("LineVersion", 0);
    bool ok = true;
    if (io.BeginReadFieldInstance("Points", 0)) {
        int32_t n = 0;
        const double* values = VykReadDoubleList(io, &n);
        if (!values || n < 0)
            n = 0;
        if (n % 3 != 0) {
            mRecords.ReportRecord(VykStatus::UnknownError, "[Line] Bad number of elements in array (ControlPoints)");
            io.EndReadField();
            mRecords.propertyBlocks.ReadObjectProperties(line);
            return false;
        }
        line->SetControlPointCount(n / 3);
        VykVector4* out = line->GetControlPoints();
        for (int i = 0; i < n / 3 && out; ++i) {
            out[i][0] = values[i * 3];
            out[i][1] = values[i * 3 + 1];
            out[i][2] = values[i * 3 + 2];
        }
        io.EndReadField();
    }
    if (io.BeginReadFieldInstance("PointsIndex", 0)) {
        int32_t n = 0;
        const int32_t* values = VykReadIntList(io, &n);
        if (!values || n < 0)
            n = 0;
        line->SetIndexArraySize(0);
        if (n > 0) {
            line->SetIndexArraySize(n);
            const int points = line->GetControlPointsCount();
            for (int32_t p = 0; p < n; ++p) {
                const int32_t v = values[p];
                const int32_t index = v >= 0 ? v : (v == INT32_MIN ? 2147483646 : -(v + 1));
                if (mRecords.strictCheck && (index < 0 || index >= points)) {
                    mRecords.ReportRecord(VykStatus::IndexOutOfRange,
                                          "[Line] Bad value in array (IndexArray) would cause an out of bounds access");
                    continue;
                }
                if (v < 0)
                    line->AddEndPoint(p);
                line->SetPointIndexAt(index, p, false);
            }
        }
        io.EndReadField();
    }
    mRecords.propertyBlocks.ReadObjectProperties(line);
    return ok;
}

bool VykGeometryRecordReader::ReadCache(VykCache* cache)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.ReadIntField("Version", 100);
    mRecords.propertyBlocks.ReadObjectProperties(cache);
    // A cache file missing under its absolute name is looked for beside the
    // file being read.
    VykString relativeName;
    VykString absoluteName;
    cache->GetCacheFileName(relativeName, absoluteName);
    if ((!absoluteName.IsEmpty() && VykFileUtils::Exist(absoluteName.Buffer())) || relativeName.IsEmpty())
        return true;
    VykString candidate = VykPathUtils::GetFolderName(VykPathUtils::GetFullPath(io.GetFullPath()).Buffer());
    candidate += "/";
    candidate += relativeName;
    candidate = VykPathUtils::Clean(candidate.Buffer());
    if (VykFileUtils::Exist(candidate.Buffer()))
        cache->SetCacheFileName(relativeName.Buffer(), candidate.Buffer());
    return true;
}

int VykGeometryRecordReader::ReadGeometryBody(VykObject* geometry)
{
    const VykClassId classId = geometry->GetClassId();
    if (classId.Is(VykMesh::ClassId))
        return ReadMesh(static_cast<VykMesh*>(geometry)) ? 1 : 0;
    if (classId.Is(VykNurbs::ClassId))
        return ReadNurbs(static_cast<VykNurbs*>(geometry)) ? 1 : 0;
    if (classId.Is(VykNurbsSurface::ClassId))
        return ReadNurbsSurface(static_cast<VykNurbsSurface*>(geometry)) ? 1 : 0;
    if (classId.Is(VykPatch::ClassId))
        return ReadPatch(static_cast<VykPatch*>(geometry)) ? 1 : 0;
    if (classId.Is(VykNurbsCurve::ClassId))
        return ReadNurbsCurve(static_cast<VykNurbsCurve*>(geometry)) ? 1 : 0;
    if (classId.Is(VykTrimNurbsSurface::ClassId))
        return ReadTrimNurbsSurface(static_cast<VykTrimNurbsSurface*>(geometry)) ? 1 : 0;
    if (classId.Is(VykBoundary::ClassId))
        return ReadBoundary(static_cast<VykBoundary*>(geometry)) ? 1 : 0;
    if (classId.Is(VykLine::ClassId))
        return ReadLine(static_cast<VykLine*>(geometry)) ? 1 : 0;
    if (classId.Is(VykShape::ClassId))
        return mRecords.shapeRecords.ReadShape(static_cast<VykShape*>(geometry)) ? 1 : 0;
    return -1;
}
