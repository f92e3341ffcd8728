// The scene checker's skin-cluster, NURBS-family and line checks.
#include "vyksdk/conversion/VykSceneValidator.h"

#include "vyksdk/conversion/geometry/VykGeometryValidity.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykSkin.h"

#include <cstdio>
#include <vector>

// This and the next two only forward to the free functions, which gives CheckNurbs and outside
// callers one entry point per type.
bool VykSceneValidator::IsValidNurbs(const VykNurbs* nurbs) { return VykIsValidNurbs(nurbs); }

bool VykSceneValidator::IsValidNurbsSurface(const VykNurbsSurface* surface) { return VykIsValidNurbsSurface(surface); }

bool VykSceneValidator::IsValidNurbsCurve(const VykNurbsCurve* curve) { return VykIsValidNurbsCurve(curve); }

// Looks for negative control point indices in each cluster of each skin and reports at most one
// per cluster. The result is true whenever one was found, even if the repair then destroys the
// skin.
bool VykSceneValidator::CheckSkins(VykGeometryBase& base, const VykString& prefix)
{
    if (!base.GetClassId().Is(VykGeometry::ClassId))
        return false;
    auto& geometry = static_cast<VykGeometry&>(base);
    bool failed = false;
    std::vector<VykSkin*> bad;
    // The same type value 1 is passed to GetDeformer below, whose result is cast to VykSkin; the
    // two must stay in step.
    const int skins = geometry.GetDeformerCount(1);
    for (int s = 0; s < skins; ++s) {
        auto* skin = static_cast<VykSkin*>(geometry.GetDeformer(s, 1));
        if (!skin)
            continue;
        for (int c = 0; c < skin->GetClusterCount(); ++c) {
            const VykCluster* cluster = skin->GetCluster(c);
            // A missing cluster or index array gives a count of 0 and so passes.
            const int* indices = cluster ? cluster->GetControlPointIndices() : nullptr;
            const int count = indices ? cluster->GetControlPointIndicesCount() : 0;
            for (int i = 0; i < count; ++i) {
                if (indices[i] >= 0)
                    continue;
                char text[64];
                std::snprintf(text, sizeof text, "[Skin(%d) Cluster(%d)]: ", s, c);
                Report(prefix + text + "Bad value in index array", StatusPost::Text, true);
                failed = true;
                // A skin's clusters are visited in a row, so comparing with the last entry is
                // enough to list a skin with several bad clusters once. Listing it twice would
                // destroy it twice.
                if (bad.empty() || bad.back() != skin)
                    bad.push_back(skin);
                // Leaves only the index loop; the skin's remaining clusters are still checked.
                break;
            }
        }
    }
    // Destruction waits until the loops are over, because they still read the skins' clusters and
    // rely on a deformer count taken beforehand.
    if (mRepair) {
        for (VykSkin* skin : bad)
            skin->Destroy(false);
    }
    return failed;
}

// Covers four geometry types, told apart by the class id that also supplies the message prefix;
// other types return false untouched. A patch gets only the layer element and skin checks, so its
// valid flag stays true.
bool VykSceneValidator::CheckNurbs(uint32_t flags, VykGeometryBase& geometry, const VykString& prefix)
{
    const VykClassId classId = geometry.GetClassId();
    const char* head = classId.Is(VykNurbs::ClassId)          ? "Nurbs("
                       : classId.Is(VykNurbsSurface::ClassId) ? "NurbsSurface("
                       : classId.Is(VykNurbsCurve::ClassId)   ? "NurbsCurve("
                       : classId.Is(VykPatch::ClassId)        ? "Patch("
                                                              : nullptr;
    if (!head)
        return false;
    const VykString p = VykString(head) + prefix + ") ";
    mMessage = "";
    bool failed = CheckLayerElements(flags, geometry, p);
    bool valid = true;
    // Shared by VykNurbs and VykNurbsSurface, which both convert to VykNurbsGrid. It sets failed
    // through the capture, and its three tests are independent, so one surface can produce three
    // messages.
    const auto grid = [&](const VykNurbsGrid& surface) {
        if (!IsValidSurfaceMode(surface.GetSurfaceMode())) {
            Report(p + "Invalid surface mode(" + surface.GetSurfaceMode() + ")", StatusPost::Text, true);
            failed = true;
        }
        // As unsigned, a negative type becomes a large number, so only 0 to 2 pass.
        if (static_cast<unsigned>(surface.GetNurbsUType()) > 2) {
            Report(p + "Invalid NURBS U type (" + static_cast<int>(surface.GetNurbsUType()) + ")", StatusPost::Text,
                   true);
            failed = true;
        }
        if (static_cast<unsigned>(surface.GetNurbsVType()) > 2) {
            Report(p + "Invalid NURBS V type (" + static_cast<int>(surface.GetNurbsVType()) + ")", StatusPost::Text,
                   true);
            failed = true;
        }
    };
    if (classId.Is(VykNurbs::ClassId)) {
        auto& nurbs = static_cast<VykNurbs&>(geometry);
        grid(nurbs);
        valid = IsValidNurbs(&nurbs);
    } else if (classId.Is(VykNurbsSurface::ClassId)) {
        auto& surface = static_cast<VykNurbsSurface&>(geometry);
        grid(surface);
        valid = IsValidNurbsSurface(&surface);
    } else if (classId.Is(VykNurbsCurve::ClassId)) {
        auto& curve = static_cast<VykNurbsCurve&>(geometry);
        if (static_cast<unsigned>(curve.GetType()) > 2) {
            Report(p + "Invalid NURBS  type (" + static_cast<int>(curve.GetType()) + ")", StatusPost::Text, true);
            failed = true;
        }
        valid = IsValidNurbsCurve(&curve);
    }
    // This closing message follows the specific ones and is therefore what GetMessage returns.
    // When only the validity test failed, for instance on a knot count, it is the sole message, as
    // that test reports nothing itself.
    if (!valid || failed) {
        Report(p + " contains unexpected data values", StatusPost::Text, true);
        return true;
    }
    return false;
}

// Checks the layer elements and skins first, then the point indices and the end points, with at
// most one message for each of the two arrays.
bool VykSceneValidator::CheckLine(uint32_t flags, VykGeometryBase& geometry, const VykString& prefix)
{
    if (!geometry.GetClassId().Is(VykLine::ClassId))
        return false;
    auto& line = static_cast<VykLine&>(geometry);
    const VykString p = "Line(" + prefix + ") ";
    mMessage = "";
    bool failed = CheckLayerElements(flags, line, p);
    const int points = line.GetControlPointsCount();
    bool bad = false;
    for (int i = 0; i < line.GetIndexArraySize(); ++i) {
        const int index = line.GetPointIndexAt(i);
        // The flag stays set once an index is bad. With 4 control points, 0 to 3 pass while -1 and
        // 4 are bad.
        bad = bad || index < 0 || index >= points;
    }
    if (bad) {
        Report(p + "[PointIndex]: Bad value in index array", StatusPost::Text, true);
        failed = true;
    }
    // Reset so that a bad point index is not reported again as a bad end point.
    bad = false;
    for (int i = 0; i < line.GetEndPointCount(); ++i) {
        const int position = line.GetEndPointAt(i);
        // The limit is one higher than for point indices: with 4 control points an end point of 4
        // passes and 5 is bad.
        bad = bad || position < 0 || position > points;
    }
    if (bad) {
        Report(p + "[EndPointIndex]: Bad value in index array", StatusPost::Text, true);
        failed = true;
    }
    return failed;
}
