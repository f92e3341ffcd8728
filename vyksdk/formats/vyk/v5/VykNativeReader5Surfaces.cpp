// The VYK 5 reader's NURBS ("Nurb") and patch records: the surface
// description in both layouts, then the per-geometry data of the layout.
// The grid's dimensions and order are checked against the values the file
// holds before anything is sized from them.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"

#include "vyksdk/formats/vyk/common/VykSurfaceFields.h"
#include "vyksdk/formats/vyk/v5/VykNative5FieldValues.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykPatch.h"

#include <algorithm>

namespace vyk_native_reader5_surfaces_detail {

// Two ints of a field (missing values keep a and b); false without it.
bool ReadPair(VykFieldIO& io, const char* field, int32_t& a, int32_t& b)
{
    // A field with a single value changes only a: "Step" holding just 4 sets the U step and keeps
    // the V step.
    if (!io.BeginReadFieldInstance(field, 0))
        return false;
    if (io.GetRemainingValueCount() > 0)
        a = io.ReadInt();
    if (io.GetRemainingValueCount() > 0)
        b = io.ReadInt();
    io.EndReadField();
    return true;
}

// The values a field holds; -1 without the field.
int32_t ValueCount(VykFieldIO& io, const char* field)
{
    // The field is begun only to be counted and ended again, so the caller can begin it afresh to
    // read it. An empty field gives 0, which stays distinct from the -1 of an absent one.
    if (!io.BeginReadFieldInstance(field, 0))
        return -1;
    const int32_t count = io.GetValueCount();
    io.EndReadField();
    return count;
}

} // namespace vyk_native_reader5_surfaces_detail

// Order and form are read before the dimensions, because the knot counts checked there depend on
// them. Errors are noted through fail and reading goes on, so the result is false if any step
// failed while the other fields are still taken.
bool VykNativeReader5::ReadNurbs(VykNurbs* nurbs)
{
    using namespace vyk_native_reader5_surfaces_detail;
    VykFieldIO& io = *mFieldIO;
    bool result = true;
    const auto fail = [&](int code, const char* message) {
        if (mStatus)
            mStatus->SetCodeMessage(code, "%s", message);
        result = false;
    };
    const int32_t version = io.ReadIntField("NurbVersion", 0);
    int32_t uOrder = nurbs->GetUOrder();
    int32_t vOrder = nurbs->GetVOrder();
    if (ReadPair(io, "NurbOrder", uOrder, vOrder))
        nurbs->SetOrder(uOrder, vOrder);
    // Both directions stay periodic when the record has no "Form" field.
    int types[2] = {eVykNurbsPeriodic, eVykNurbsPeriodic};
    if (io.BeginReadFieldInstance("Form", 0)) {
        for (int& type : types) {
            // A missing second word becomes an empty string, which matches no type and so counts
            // as an unknown one: V then stays periodic and the read fails.
            const VykString word = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
            if (VykCompareNoCase(word.Buffer(), "Periodic") == 0) {
                type = eVykNurbsPeriodic;
            } else if (VykCompareNoCase(word.Buffer(), "Closed") == 0) {
                // Up to version 100, and also when "NurbVersion" is absent and reads as 0, the
                // word "Closed" stands for a periodic surface.
                type = version > 100 ? eVykNurbsClosed : eVykNurbsPeriodic;
            } else if (VykCompareNoCase(word.Buffer(), "Open") == 0) {
                type = eVykNurbsOpen;
            } else {
                type = eVykNurbsPeriodic;
                fail(VykStatus::InvalidParameter, "Type of nurb unknown");
            }
        }
        io.EndReadField();
    }
    VykReadSurfaceDisplay(io, *nurbs);
    int32_t uStep = nurbs->GetUStep();
    int32_t vStep = nurbs->GetVStep();
    if (ReadPair(io, "Step", uStep, vStep))
        nurbs->SetStep(uStep, vStep);
    int32_t uCount = 0;
    int32_t vCount = 0;
    // Gate for everything below that writes into the surface's arrays: it turns true only when the
    // grid passed the checks and was made.
    bool sized = false;
    if (ReadPair(io, "Dimensions", uCount, vCount)) {
        // The grid must match the points the file holds, counted in 64 bits,
        // and its knot vectors the knots it holds (or a few more), before
        // anything is made.
        const int64_t values = static_cast<int64_t>(uCount) * vCount * 4;
        // Four doubles per point, so a 4 by 5 grid needs exactly 80 values. Without a "Points"
        // field this is -1, which no valid grid matches, not even an empty one.
        const int32_t present = ValueCount(io, "Points");
        const int64_t uKnots = VykNurbsDirection::KnotCountOf(uCount, uOrder, types[0]);
        const int64_t vKnots = VykNurbsDirection::KnotCountOf(vCount, vOrder, types[1]);
        // The limit is the larger of the knots stored and the point count plus 64. With 10 points
        // and no knot field, up to 74 knots still pass.
        const auto knotsFit = [&](const char* field, int64_t knots, int32_t count) {
            return knots <= std::max<int64_t>(ValueCount(io, field), static_cast<int64_t>(count) + 64);
        };
        // Negative counts are refused before the knot checks, since two negative dimensions would
        // multiply to a positive number of values.
        if (uCount < 0 || vCount < 0 || values != present || uOrder < 0 || vOrder < 0) {
            fail(VykStatus::UnknownError, "Control point definition error (wrong number of data)");
        } else if (!knotsFit("KnotVectorU", uKnots, uCount)) {
            fail(VykStatus::UnknownError, "U knot vector definition error (wrong number of data)");
        } else if (!knotsFit("KnotVectorV", vKnots, vCount)) {
            fail(VykStatus::UnknownError, "V knot vector definition error (wrong number of data)");
        } else {
            // InitControlPoints has the last word: if it refuses, the vectors below are not filled
            // either.
            sized = nurbs->InitControlPoints(uCount, static_cast<VykNurbsType>(types[0]), vCount,
                                             static_cast<VykNurbsType>(types[1]));
        }
    }
    if (sized && io.BeginReadFieldInstance("Points", 0)) {
        const std::vector<double> read = VykReadDoubleValues(io);
        const int32_t n = static_cast<int32_t>(read.size());
        const double* values = read.empty() ? nullptr : read.data();
        const int count = nurbs->GetControlPointsCount();
        VykVector4* out = nurbs->GetControlPoints();
        // The values are compared again with the size the surface really has, because the loop
        // writes through its own pointer for that many points.
        if (!values || !out || static_cast<int64_t>(n) != static_cast<int64_t>(count) * 4) {
            fail(VykStatus::UnknownError, "Control point definition error (wrong number of data)");
        } else {
            bool weightBad = false;
            for (int i = 0; i < count; ++i) {
                const double* in = values + static_cast<size_t>(i) * 4;
                out[i] = VykVector4(in[0], in[1], in[2], in[3]);
                // A weight at or below 0.00001 is still stored; the error is raised once after the
                // loop, however many points have one.
                weightBad = weightBad || in[3] <= 0.00001;
            }
            if (weightBad)
                fail(VykStatus::UnknownError, "Weight must be greater than 0 (invalid data)");
        }
        io.EndReadField();
    }
    // Without a grid (refused above) the vectors have nothing to fill.
    const auto ints = [&](const char* field, int expected, int* out, const char* message) {
        // The field is looked up only for a surface that was sized, since expected and out
        // describe arrays that exist only then.
        if (!sized || !io.BeginReadFieldInstance(field, 0))
            return;
        const std::vector<int32_t> read = VykReadIntValues(io);
        const int32_t n = static_cast<int32_t>(read.size());
        const int32_t* values = read.empty() ? nullptr : read.data();
        // The count must match exactly. Otherwise nothing is copied and the vector keeps the
        // contents it had.
        if (!values || !out || n != expected)
            fail(VykStatus::UnknownError, message);
        else
            std::copy(values, values + n, out);
        io.EndReadField();
    };
    // One multiplicity is expected for each control point in the direction.
    ints("MultiplicityU", uCount, nurbs->GetUMultiplicityVector(),
         "Multiplicity U definition error (wrong number of data)");
    ints("MultiplicityV", vCount, nurbs->GetVMultiplicityVector(),
         "Multiplicity V definition error (wrong number of data)");
    const auto knots = [&](const char* field, int expected, int usable, double* out, const char* message) {
        if (!sized || !io.BeginReadFieldInstance(field, 0))
            return;
        const std::vector<double> read = VykReadDoubleValues(io);
        const int32_t n = static_cast<int32_t>(read.size());
        const double* values = read.empty() ? nullptr : read.data();
        // The file must hold exactly the expected number of knots, and that number must also stay
        // within the usable count, before anything is copied.
        if (!values || !out || n != expected || n > usable)
            fail(VykStatus::UnknownError, message);
        else
            std::copy(values, values + n, out);
        io.EndReadField();
    };
    knots("KnotVectorU", nurbs->GetUKnotCount(), nurbs->GetUUsableKnotCount(), nurbs->GetUKnotVector(),
          "U knot vector definition error (wrong number of data)");
    knots("KnotVectorV", nurbs->GetVKnotCount(), nurbs->GetVUsableKnotCount(), nurbs->GetVKnotVector(),
          "V knot vector definition error (wrong number of data)");
    // Read even after an error above, so a surface with a refused grid still gets its layers or
    // includes.
    ReadSurfaceContent(nurbs);
    return result;
}

// More lenient than ReadNurbs: a grid that is refused or points that are missing raise no error,
// and the result is always true.
bool VykNativeReader5::ReadPatch(VykPatch* patch)
{
    using namespace vyk_native_reader5_surfaces_detail;
    VykFieldIO& io = *mFieldIO;
    io.ReadIntField("PatchVersion", 100);
    int uType = eVykPatchLinear;
    int vType = eVykPatchLinear;
    VykReadPatchTypes(io, uType, vType);
    int32_t uCount = 0;
    int32_t vCount = 0;
    if (ReadPair(io, "Dimensions", uCount, vCount)) {
        // A grid is made only as large as the points the file holds (missing
        // points stay at the origin), never far past them.
        const int64_t grid = static_cast<int64_t>(uCount) * vCount;
        // An absent field counts as no points instead of -1.
        const int32_t present = std::max(ValueCount(io, "Points"), 0);
        // Patch points take three values each. A 200 by 200 grid (40000 points) is made even
        // without stored points, but 300 by 300 (90000) needs at least 270000 values in the file.
        if (uCount >= 0 && vCount >= 0 && grid <= std::max<int64_t>(present / 3, 65536))
            patch->InitControlPoints(uCount, static_cast<VykPatchType>(uType), vCount, static_cast<VykPatchType>(vType));
    }
    VykReadSurfaceDisplay(io, *patch);
    int32_t uStep = patch->GetUStep();
    int32_t vStep = patch->GetVStep();
    if (ReadPair(io, "Step", uStep, vStep))
        patch->SetStep(uStep, vStep);
    int32_t a = 0;
    int32_t b = 0;
    if (ReadPair(io, "Closed", a, b))
        patch->SetClosed(a != 0, b != 0);
    // Cleared before each pair, because ReadPair leaves a missing value alone and a short field
    // would otherwise inherit the flag of the previous one.
    a = b = 0;
    if (ReadPair(io, "UCapped", a, b))
        patch->SetUCapped(a != 0, b != 0);
    a = b = 0;
    if (ReadPair(io, "VCapped", a, b))
        patch->SetVCapped(a != 0, b != 0);
    if (io.BeginReadFieldInstance("Points", 0)) {
        const std::vector<double> read = VykReadDoubleValues(io);
        const int32_t n = static_cast<int32_t>(read.size());
        const double* values = read.empty() ? nullptr : read.data();
        // The loop is bound by the patch's own point count, not by the file's dimensions, so
        // surplus values in the file are ignored.
        const int count = patch->GetControlPointsCount();
        VykVector4* out = patch->GetControlPoints();
        for (int i = 0; i < count && out; ++i) {
            double point[3] = {0.0, 0.0, 0.0};
            for (int c = 0; c < 3; ++c) {
                // Point 2, component 1 is read from value 7. The index is 64-bit so that a large
                // grid cannot overflow it.
                const int64_t at = static_cast<int64_t>(i) * 3 + c;
                if (values && at < n)
                    point[c] = values[at];
            }
            // Patch points are stored without a weight, so each gets 1.0.
            out[i] = VykVector4(point[0], point[1], point[2], 1.0);
        }
        io.EndReadField();
    }
    ReadSurfaceContent(patch);
    return true;
}

// Shared end of ReadNurbs and ReadPatch. The newer layout has layers, links and shapes in the
// record; the old one has only includes, so a layer is set up here to carry them.
void VykNativeReader5::ReadSurfaceContent(VykGeometry* geometry)
{
    if (!mFieldIO->IsOldLayout()) {
        ReadLayers(geometry);
        ReadLinks(geometry);
        ReadShapes(geometry);
        return;
    }
    ReadGeometryIncludes(geometry);
    geometry->CreateLayer();
    VykLayer* layer = geometry->GetLayer(0);
    if (!layer)
        return;
    // One material applies to the whole surface, and it is referred to directly instead of through
    // an index list.
    if (VykLayerElementMaterial* materials = layer->GetMaterials()) {
        materials->SetMappingMode(eVykAllSame);
        materials->SetReferenceMode(eVykDirect);
    }
    if (VykLayerElementTexture* textures = layer->GetTextures(14)) {
        textures->SetMappingMode(eVykAllSame);
        textures->SetReferenceMode(eVykDirect);
    }
}
