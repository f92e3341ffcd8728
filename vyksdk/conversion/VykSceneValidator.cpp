/*
 * Walks a scene's node hierarchy, geometries, animation data and global settings, turns what it
 * finds into messages, and can empty layer elements whose data is bad. Validate runs the cycle
 * check and then CheckCategories, which hands geometries to CheckGeometry and from there to the
 * mesh, NURBS and line checks; ValidateGeometry enters at CheckGeometry directly. The Check
 * methods return true for a failure, the reverse of the two public calls. They share mRepair,
 * which Validate sets before it runs a check, and mMessage, which Report overwrites and the
 * geometry checks reset.
 */
#include "vyksdk/conversion/VykSceneValidator.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstdio>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vyk_scene_validator_detail {

using Rule = VykSceneValidator::ReferenceRule;

// One kind of layer element in checking order: its slot type (0 for the UV
// sets of all texture channels), prefix format, element word and reference rule.
struct ElementKind
{
    // CheckLayerElements compares this with 0 to choose the UV calls, so no other row may use 0.
    int type;
    // Needs exactly one %d, which WithIndex fills with the element's index among those of its
    // kind.
    const char* prefixFormat;
    const char* word;
    Rule rule;
};

// The row order is the order in which findings are reported. Polygon groups have no row because
// CheckMesh checks them itself, against the polygon count.
constexpr ElementKind kElementKinds[] = {
    {eVykLayerElementMaterial, "[LayerElementMaterial(%d)]: ", "material", Rule::Indexed},
    {eVykLayerElementNormal, "[LayerElementNormal(%d)]: ", "normals", Rule::Any},
    {eVykLayerElementVertexColor, "[LayerElementVertexColor(%d)]: ", "vertex color", Rule::Any},
    {0, "[LayerElementUV(%d)]: ", "uv", Rule::Any},
    {eVykLayerElementTangent, "[LayerElementTangent(%d)]: ", "tangent", Rule::Any},
    {eVykLayerElementBinormal, "[LayerElementBinormal(%d)]: ", "binormal", Rule::Any},
    {eVykLayerElementVisibility, "[LayerElementVisibility(%d)]: ", "visibility", Rule::Any},
    {eVykLayerElementSmoothing, "[LayerElementSmoothing(%d)]: ", "smoothing", Rule::DirectOnly},
    {eVykLayerElementVertexCrease, "[LayerElementVertexCrease(%d)]: ", "vertexcrease", Rule::DirectOnly},
    {eVykLayerElementEdgeCrease, "[LayerElementEdgeCrease(%d)]: ", "edgecrease", Rule::DirectOnly},
    {eVykLayerElementHole, "[LayerElementHole(%d)]: ", "hole", Rule::DirectOnly},
};

// prefix followed by the format filled with index (the formatted part kept
// within 255 characters).
VykString WithIndex(const VykString& prefix, const char* format, int index)
{
    char text[256];
    std::snprintf(text, sizeof text, format, index);
    // Only the formatted part passes through the fixed buffer, so a long geometry or node name in
    // the prefix is not cut.
    return prefix + text;
}

// A null object counts as having no sources, so a geometry without a node gets a material count of
// 0 instead of needing its own case.
int CountSources(const VykObject* object, const VykClassId& classId)
{
    return object ? object->GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(classId)) : 0;
}

// Selects by the same criteria as CountSources, so an index below that count addresses the same
// list.
VykObject* GetSource(const VykObject* object, const VykClassId& classId, int index)
{
    return object ? object->GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(classId), index)
                  : nullptr;
}

// Appends a heap copy of text made as the status makes its history copies,
// so that VykStatus::DeleteHistoryCopies frees the details too.
void AddDetail(VykArray<VykString*>* details, const char* text)
{
    if (!details)
        return;
    VykString* copy = new (VykMalloc(sizeof(VykString))) VykString(text);
    try {
        // Until Add returns, nothing else refers to the copy. If it throws, the handler has to
        // undo the placement new in two steps, destructor first and then VykFree, before passing
        // the exception on.
        details->Add(copy);
    } catch (...) {
        copy->~VykString();
        VykFree(copy);
        throw;
    }
}

// Guards the casts to VykMesh in this file: callers cast only after this has returned true.
bool IsMesh(const VykGeometryBase* geometry)
{
    return geometry && geometry->GetClassId().Is(VykMesh::ClassId);
}

} // namespace vyk_scene_validator_detail

VykSceneValidator::VykSceneValidator(VykScene* scene, VykStatus* status, VykArray<VykString*>* details)
    : mScene(scene), mStatus(status), mDetails(details)
{
}

void VykSceneValidator::Report(const VykString& text, StatusPost status, bool details)
{
    // The message is kept even when there is neither a status nor a details array, so GetMessage
    // works without them.
    mMessage = text;
    if (mStatus && status == StatusPost::Text)
        mStatus->SetCodeMessage(VykStatus::MalformedScene, "%s", text.Buffer());
    else if (mStatus && status == StatusPost::Code)
        mStatus->SetCode(VykStatus::MalformedScene);
    if (details)
        vyk_scene_validator_detail::AddDetail(mDetails, text.Buffer());
}

bool VykSceneValidator::Validate(uint32_t flags, bool repair)
{
    // Stored before the checks run because CheckLayerElement and CheckSkins read it, and kept
    // afterwards for later ValidateGeometry calls.
    mRepair = repair;
    bool ok = true;
    if (flags & kCycles)
        ok = !CheckCycles();
    if (flags & kCategories) {
        // The call stands on its own line so that a cycle found above cannot short-circuit it;
        // both results are then combined.
        const bool failed = CheckCategories(flags);
        ok = ok && !failed;
    }
    return ok;
}

bool VykSceneValidator::ValidateGeometry(VykGeometryBase* geometry, uint32_t flags)
{
    if (!geometry)
        return false;
    if (!(flags & kGeometryWalk))
        return true;
    // The geometry checks do not use mScene, so this also works on a validator built with a null
    // scene.
    return !CheckGeometry(flags, geometry, VykString(geometry->GetName()));
}

int VykSceneValidator::GetExpectedElementCount(VykGeometryBase* geometry, int mappingMode)
{
    using vyk_scene_validator_detail::IsMesh;
    // The 0 for an invalid mode matters to CheckLayerElement: no direct array is shorter than 0,
    // and a bound of 0 switches the upper index test off.
    if (!geometry || !IsValidMappingMode(mappingMode))
        return 0;
    // A closed cube mesh with 8 control points and 6 quads gives 8 by control point, 24 by polygon
    // vertex, 6 by polygon and 12 by edge.
    switch (mappingMode) {
    case eVykByControlPoint: return geometry->GetControlPointsCount();
    case eVykByPolygonVertex:
        return IsMesh(geometry) ? static_cast<VykMesh*>(geometry)->GetPolygonVertexCount() : 1;
    case eVykByPolygon: return IsMesh(geometry) ? static_cast<VykMesh*>(geometry)->GetPolygonCount() : 1;
    case eVykByEdge: return IsMesh(geometry) ? static_cast<VykMesh*>(geometry)->GetMeshEdgeCount() : 1;
    default: return 1;
    }
}

// Depth-first walk from the root node that stops at the first cycle, so at most one message is
// reported however many cycles there are. Nodes that cannot be reached from the root are not
// visited.
bool VykSceneValidator::CheckCycles()
{
    if (!mScene || !mScene->GetRootNode())
        return false;
    // Nodes on the current path and finished ones; a child reached again while
    // on the path closes a cycle. The path is an explicit stack of (node,
    // next child), so the depth of the hierarchy costs no call stack.
    enum class State : uint8_t { OnPath, Finished };
    std::unordered_map<const VykNode*, State> states;
    std::vector<std::pair<VykNode*, int>> path;
    bool cycle = false;
    const auto visit = [&](VykNode* node) {
        if (!node)
            return;
        // try_emplace leaves an existing entry alone, so the state found is the one from the
        // earlier visit. OnPath means the node is its own ancestor: for A, B, A the second A is
        // still on the path. Finished means it was merely reached by a second route, which is no
        // cycle, and its children are not walked again.
        const auto [entry, inserted] = states.try_emplace(node, State::OnPath);
        if (!inserted) {
            cycle = entry->second == State::OnPath;
            return;
        }
        path.emplace_back(node, 0);
    };
    visit(mScene->GetRootNode());
    while (!path.empty() && !cycle) {
        auto& [node, next] = path.back();
        if (next < node->GetChildCount()) {
            // The child index is advanced before visit is called, because visit may grow the path
            // vector and leave the references node and next dangling. Neither may be used after
            // that call in this pass.
            VykNode* child = node->GetChild(next++);
            visit(child);
            continue;
        }
        // Must come before pop_back, since node refers into the entry that is removed.
        states[node] = State::Finished;
        path.pop_back();
    }
    if (cycle)
        Report(VykString("Cycle(s) detected in the scene graph"), StatusPost::Text, false);
    return cycle;
}

bool VykSceneValidator::CheckCategories(uint32_t flags)
{
    using namespace vyk_scene_validator_detail;
    if (!mScene)
        return false;
    bool failed = false;
    // The check is the left operand here and below, so it runs even when an earlier one has failed
    // and its findings are still reported.
    if (flags & kAnimLayers)
        failed = CheckAnimLayers() || failed;
    if (flags & kAnimCurves)
        failed = CheckAnimCurves() || failed;
    if (flags & kGeometryWalk) {
        for (int i = 0; i < CountSources(mScene, VykGeometry::ClassId); ++i) {
            auto* geometry = static_cast<VykGeometry*>(GetSource(mScene, VykGeometry::ClassId, i));
            if (!geometry)
                continue;
            // The label is chosen in rising priority: the first node's name, then that name with
            // the number of nodes sharing the geometry, then the geometry's own name if it has
            // one. An unnamed geometry on three nodes, the first called Box, is reported as "Box
            // (3) references".
            VykString prefix;
            if (const VykNode* node = geometry->GetNode(0))
                prefix = node->GetName();
            const int nodes = geometry->GetNodeCount();
            if (nodes > 1)
                prefix = prefix + " (" + nodes + ") references";
            if (*geometry->GetName())
                prefix = geometry->GetName();
            failed = CheckGeometry(flags, geometry, prefix) || failed;
        }
    }
    // Either animation flag is enough, and with both set the settings are still checked just once.
    if (flags & (kAnimLayers | kAnimCurves))
        failed = CheckGlobalSettings() || failed;
    return failed;
}

bool VykSceneValidator::CheckGeometry(uint32_t flags, VykGeometryBase* geometry, const VykString& prefix)
{
    using vyk_scene_validator_detail::IsMesh;
    if (IsMesh(geometry))
        return CheckMesh(flags, *static_cast<VykMesh*>(geometry), prefix);
    // Both checks test the class themselves and return false for other types, so they can be
    // called in turn without a case distinction. CheckLine is the left operand below and therefore
    // runs even after a NURBS failure.
    const bool nurbs = CheckNurbs(flags, *geometry, prefix);
    return CheckLine(flags, *geometry, prefix) || nurbs;
}

bool VykSceneValidator::CheckMesh(uint32_t flags, VykMesh& mesh, const VykString& prefix)
{
    using vyk_scene_validator_detail::WithIndex;
    const VykString p = "Mesh(" + prefix + ") ";
    // Clears the text left by the previous geometry, so that GetMessage does not attribute it to
    // this mesh.
    mMessage = "";
    bool failed = CheckLayerElements(flags, mesh, p);
    if (flags & kPolygonVertices) {
        const int* vertices = mesh.GetPolygonVertices();
        // A null vertex array gives a count of 0, which skips the loop.
        const int count = vertices ? mesh.GetPolygonVertexCount() : 0;
        const int points = mesh.GetControlPointsCount();
        for (int i = 0; i < count; ++i) {
            // Indices refer to control points, so with 8 points 0 to 7 pass while -1 and 8 fail.
            // The first bad one ends the loop: a mesh gets one message, not one per index.
            if (vertices[i] < 0 || vertices[i] >= points) {
                Report(p + "[PolygonVertices]: Bad value in index array", StatusPost::Text, true);
                failed = true;
                break;
            }
        }
    }
    if (flags & kLayerElements) {
        const int groups = mesh.GetElementOfTypeCount(eVykLayerElementPolygonGroup);
        for (int i = 0; i < groups; ++i) {
            auto* element =
                static_cast<VykLayerElementArraysBase*>(mesh.GetElementOfType(eVykLayerElementPolygonGroup, i));
            if (!element)
                continue;
            const VykString elementPrefix = WithIndex(p, "[LayerElementPolygonGroup(%d)]: ", i);
            // The polygon count is expected whatever the element's mapping mode is, unlike the
            // kinds in the table, which use GetExpectedElementCount or the material count.
            failed = CheckLayerElement(*element, mesh.GetPolygonCount(), "polygongroup", elementPrefix,
                                       ReferenceRule::Any) ||
                     failed;
        }
    }
    return failed;
}

bool VykSceneValidator::CheckLayerElements(uint32_t flags, VykGeometryBase& geometry, const VykString& prefix)
{
    using namespace vyk_scene_validator_detail;
    // The skin check has its own flag, so it has to be reached on this early exit as well as at
    // the end of the method.
    if (!(flags & kLayerElements))
        return (flags & kSkinClusters) && CheckSkins(geometry, prefix);
    // Only the first node's materials are counted, even when several nodes share the geometry.
    const int materials = CountSources(geometry.GetNode(0), VykSurfaceMaterial::ClassId);
    bool failed = false;
    for (const ElementKind& kind : kElementKinds) {
        const bool uv = kind.type == 0;
        const int count = uv ? geometry.GetElementUVCount(0) : geometry.GetElementOfTypeCount(kind.type);
        for (int i = 0; i < count; ++i) {
            VykLayerElement* element = uv ? geometry.GetElementUV(i, 0) : geometry.GetElementOfType(kind.type, i);
            if (!element)
                continue;
            auto& arrays = static_cast<VykLayerElementArraysBase&>(*element);
            // Material indices select among the node's materials, so their limit is that count
            // rather than a number of mesh components.
            const int expected = kind.type == eVykLayerElementMaterial
                                     ? materials
                                     : GetExpectedElementCount(&geometry, arrays.GetMappingMode());
            failed = CheckLayerElement(arrays, expected, kind.word, WithIndex(prefix, kind.prefixFormat, i),
                                       kind.rule) ||
                     failed;
        }
    }
    if (flags & kSkinClusters)
        failed = CheckSkins(geometry, prefix) || failed;
    return failed;
}

// Returns true only for bad data that was left in place. At most one failure text is built; an
// invalid mapping or reference mode is reported separately and does not by itself make the result
// true.
bool VykSceneValidator::CheckLayerElement(VykLayerElementArraysBase& element, int expected, const char* word,
                                          const VykString& prefix, ReferenceRule rule)
{
    const int mapping = element.GetMappingMode();
    if (!IsValidMappingMode(mapping))
        Report(prefix + "Invalid mapping mode(" + mapping + ")", StatusPost::Text, true);
    if (mapping == eVykNoMappingInformation)
        return false;
    // -1 is accepted as an index when mapping by polygon vertex, polygon or edge; in the other
    // modes the lowest index is 0.
    const int lowest = mapping == eVykByPolygonVertex || mapping == eVykByPolygon || mapping == eVykByEdge ? -1 : 0;
    const int reference = element.GetReferenceMode();
    const bool referenceValid = IsValidReferenceMode(reference);
    if (!referenceValid)
        Report(prefix + "Invalid reference mode(" + reference + ")", StatusPost::Text, true);

    // An empty string means that nothing has failed yet; the steps below test it to decide whether
    // to look at the arrays at all.
    VykString failure;
    bool checkDirect = false;
    switch (rule) {
    case ReferenceRule::DirectOnly:
        if (reference != eVykDirect)
            failure = prefix + "Reference mode is not eDirect.";
        else
            checkDirect = true;
        break;
    case ReferenceRule::Indexed:
        if (reference == eVykDirect)
            failure = prefix + "Reference mode is not eIndexToDirect.";
        break;
    case ReferenceRule::Any: checkDirect = reference == eVykDirect; break;
    }

    if (failure.IsEmpty() && checkDirect) {
        const int count = element.GetDirectArrayBase().GetCount();
        // An empty direct array passes as an element without data. With 24 expected, counts of 0,
        // 24 and 30 pass and 20 fails.
        if (count == 0 || count >= expected)
            return false;
        failure = prefix + "Reference mode is eDirect but " + word + " number of elements in the DirectArray (" +
                  count + ") is less than expected (" + expected + ").";
    } else if (failure.IsEmpty()) {
        // The invalid mode was reported above, and without a known mode there is no limit to hold
        // the indices against.
        if (!referenceValid)
            return false;
        // With index-to-direct the indices point into the element's own direct array; otherwise
        // they are held against the expected count.
        const int bound = reference == eVykIndexToDirect ? element.GetDirectArrayBase().GetCount() : expected;
        VykLayerElementArrayTemplate<int>& indices = element.GetIndexArray();
        const int count = indices.GetCount();
        int* values = count > 0 ? indices.GetLocked() : nullptr;
        bool bad = false;
        // A bound of 0 leaves only the lower limit in force. With a bound of 3 and mapping by
        // polygon, -1 to 2 pass while -2 and 3 are bad.
        for (int i = 0; values && i < count && !bad; ++i)
            bad = values[i] < lowest || (bound > 0 && values[i] >= bound);
        // The lock is given back before the return below and before the repair clears the array.
        if (values)
            indices.Release(&values);
        if (!bad)
            return false;
        failure = prefix + "Bad value in index array";
    }

    bool failed = true;
    // Emptying both arrays removes the bad data but keeps the element itself. The finding is still
    // reported, with the repair added to its text, yet it no longer counts as a failure.
    if (mRepair) {
        element.GetDirectArrayBase().Clear();
        element.GetIndexArray().Clear();
        failure += " LayerElement has been emptied because of unexpected bad data.";
        failed = false;
    }
    Report(failure, StatusPost::Text, true);
    return failed;
}

bool VykSceneValidator::CheckAnimLayers()
{
    using namespace vyk_scene_validator_detail;
    bool found = false;
    for (int i = 0; i < CountSources(mScene, VykAnimStack::ClassId); ++i) {
        const VykObject* stack = GetSource(mScene, VykAnimStack::ClassId, i);
        const int layers = CountSources(stack, VykAnimLayer::ClassId);
        // An empty layer counts as a finding only where the stack has others beside it; a single
        // empty layer is accepted.
        if (layers <= 1)
            continue;
        for (int j = 0; j < layers; ++j) {
            const VykObject* layer = GetSource(stack, VykAnimLayer::ClassId, j);
            if (!layer || layer->GetRootProperty().GetSrcObjectCount() != 0)
                continue;
            char text[1024];
            std::snprintf(text, sizeof text, "Empty AnimLayer %d on AnimStack(%d) [%s]", j, i, stack->GetName());
            // Goes to the details alone: neither the status nor mMessage learns of an empty layer,
            // though the check still returns true.
            AddDetail(mDetails, text);
            found = true;
        }
    }
    return found;
}

bool VykSceneValidator::CheckAnimCurves()
{
    using namespace vyk_scene_validator_detail;
    bool failed = false;
    for (int i = 0; i < CountSources(mScene, VykAnimCurve::ClassId); ++i) {
        const auto* curve = static_cast<const VykAnimCurve*>(GetSource(mScene, VykAnimCurve::ClassId, i));
        if (!curve)
            continue;
        const VykString prefix = VykString("[Animation Curve (") + i + ")]: ";
        const int n = curve->GetKeyCount();
        // Starting from the first key's own time lets that key pass the order test without a
        // special case.
        VykTime previous = n > 0 ? curve->GetKeyTime(0) : VykTime(0);
        const char* failure = nullptr;
        for (int k = 0; k < n && !failure; ++k) {
            const VykTime time = curve->GetKeyTime(k);
            const int32_t interpolation = curve->GetKeyInterpolation(k);
            // Only a step backwards fails; two keys at the same time pass here. The loop ends at
            // the first failure, so a curve yields one message.
            if (time < previous)
                failure = "Time value of key is not incremental";
            else if ((interpolation & (eVykKeyConstant | eVykKeyLinear | eVykKeyCubic)) == 0)
                failure = "Unknown Interpolation flag";
            else if ((interpolation & eVykKeyCubic) != 0 && (curve->GetKeyTangentMode(k, false) & 0xF00) == 0)
                failure = "Unknown TangentMode flag";
            else
                previous = time;
        }
        // The keys are known to be in order at this point, so equal first and last times mean that
        // all keys share one time.
        if (!failure && !failed && n > 1 && curve->GetKeyTime(n - 1) - curve->GetKeyTime(0) == VykTime(0))
            failure = "Duration is zero";
        if (failure) {
            // The status receives just the code; the text with the curve's index goes to the
            // details and mMessage.
            Report(prefix + failure, StatusPost::Code, true);
            failed = true;
        }
    }
    return failed;
}

bool VykSceneValidator::CheckGlobalSettings()
{
    // mScene is not tested because CheckCategories, the caller, has already returned for a null
    // scene.
    const VykGlobalSettings* settings = mScene->GetGlobalSettings();
    if (!settings)
        return false;
    const struct {
        const char* text;
        int value;
        unsigned highest;
    } checks[] = {
        {"[GlobalSettings]: Invalid TimeMode value", settings->GetTimeMode(), 18},
        {"[GlobalSettings]: Invalid TimeProtocol value", settings->GetTimeProtocol(), 2},
        {"[GlobalSettings]: Invalid SnapOnFrameMode value", settings->GetSnapOnFrameMode(), 3},
    };
    bool failed = false;
    for (const auto& check : checks) {
        // The cast turns negative values into very large ones, so one comparison covers both ends:
        // for the time mode 0 to 18 pass, while 19 and -1 are reported.
        if (static_cast<unsigned>(check.value) <= check.highest)
            continue;
        Report(VykString(check.text) + "(" + check.value + ")", StatusPost::Code, true);
        failed = true;
    }
    return failed;
}

