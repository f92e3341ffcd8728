// The classic axis conversion of a scene: only the top level of the node tree
// (or a "Vyk_Root" wrapper above it) is re-oriented; the values below that
// are global (camera vectors, cluster matrices, global pose entries) follow
// the conversion matrix.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/conversion/VykAxisConversionValues.h"
#include "vyksdk/conversion/VykAxisConverter.h"
#include "vyksdk/conversion/VykNodeCollector.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykAxisSystem.h"

namespace vyk_axis_scene_conversion_detail {

constexpr int kSkinDeformer = 1;

using vyk_axis_conversion_values::AffineOf;
using vyk_axis_conversion_values::CheckedAxisSystem;

// v . C for a vector (the translation row of C is zero).
VykVector4 Times(const VykVector4& v, const VykMatrix& c)
{
    // The fourth component is handed through as it came. With row 1 of C equal to (0, 0, 1), v =
    // (0, 5, 0) becomes (0, 0, 5).
    VykVector4 out(0.0, 0.0, 0.0, v[3]);
    for (int k = 0; k < 3; ++k)
        out[k] = v[0] * c[0][k] + v[1] * c[1][k] + v[2] * c[2][k];
    return out;
}

// Where row j of a signed permutation lands and whether it turns around.
void RowTarget(const VykMatrix& c, int row, int32_t& column, bool& negated)
{
    // A row without a nonzero entry maps to itself, not turned around. The first entry that
    // differs from exactly zero decides, so C has to hold exact zeros beside its 1 or -1. Row (0,
    // -1, 0) gives column 1, negated.
    column = row;
    negated = false;
    for (int k = 0; k < 3; ++k) {
        if (c[row][k] != 0.0) {
            column = k;
            negated = c[row][k] < 0.0;
            return;
        }
    }
}

// The sign products, per target axis, of the three roles.
void AxisFactors(const VykAxisSystem& source, const VykAxisSystem& target, float factor[3])
{
    // The factors are indexed by target axis, so they apply to a value after its components have
    // been moved. Equal signs give 1, opposite signs -1.
    factor[target.GetUpAxis()] = static_cast<float>(source.GetUpSign() * target.GetUpSign());
    factor[target.GetFrontAxis()] = static_cast<float>(source.GetFrontSign() * target.GetFrontSign());
    factor[target.GetCoordAxis()] = static_cast<float>(source.GetCoordSign() * target.GetCoordSign());
}

// Re-expressed components: w[target axis] = v[source axis] for each role.
VykVector4 Permuted(const VykVector4& v, const VykAxisSystem& source, const VykAxisSystem& target)
{
    // Source up 1, front 2, coordinate 0 and target up 2, front 1, coordinate 0 turn (1, 2, 3)
    // into (1, 3, 2). If only the front signs differ, AxisFactors gives (1, -1, 1) and the final
    // value is (1, -3, 2).
    VykVector4 w(0.0, 0.0, 0.0, v[3]);
    w[target.GetUpAxis()] = v[source.GetUpAxis()];
    w[target.GetFrontAxis()] = v[source.GetFrontAxis()];
    w[target.GetCoordAxis()] = v[source.GetCoordAxis()];
    return w;
}

using vyk_axis_conversion_values::NegateCurve;
using vyk_axis_conversion_values::SetTripleOf;
using vyk_axis_conversion_values::TripleOf;

// Systems of different handedness differ by a mirror, which no rotation or
// pre-rotation can carry.
bool Mirrors(const VykAxisSystem& source, const VykAxisSystem& target)
{
    return CheckedAxisSystem(source).GetHandedness() != CheckedAxisSystem(target).GetHandedness();
}

} // namespace vyk_axis_scene_conversion_detail

// Puts the conversion into the nodes directly under the root and into the global values further
// down. The settings are written last, as the record of the system the scene is now in. A scene
// already in this system counts as converted and stays untouched; a null scene or missing settings
// give false.
bool VykAxisSystem::ConvertSceneAxes(VykScene* scene) const
{
    namespace detail = vyk_axis_scene_conversion_detail;
    VykGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings)
        return false;
    const VykAxisSystem source = settings->GetAxisSystem();
    if (source == *this)
        return true;
    // Asked before the first change, so a refused conversion leaves the scene as it was.
    if (detail::Mirrors(source, *this))
        return false;
    ConvertNodeTree(scene->GetRootNode(), source, false);
    VykMatrix c;
    // Poses belong to the scene and not to the node tree, so ConvertNodeTree does not reach them
    // and C is computed here for them.
    detail::CheckedAxisSystem(*this).ComputeConversionMatrix(detail::CheckedAxisSystem(source), c);
    ConvertPoses(scene, c);
    settings->SetAxisSystem(*this);
    return true;
}

// Puts the conversion on the wrapper node alone: its local rotation takes C, and the nodes below
// inherit it while keeping their own local values. A node that IsVykRootNode rejects gives false
// before anything is changed.
bool VykAxisSystem::ConvertSceneAxesWithRoot(VykScene* scene, VykNode* vykRoot) const
{
    namespace detail = vyk_axis_scene_conversion_detail;
    VykGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
    if (!settings || !IsVykRootNode(vykRoot))
        return false;
    const VykAxisSystem source = settings->GetAxisSystem();
    if (source == *this)
        return true;
    if (detail::Mirrors(source, *this))
        return false;
    VykMatrix c;
    detail::CheckedAxisSystem(*this).ComputeConversionMatrix(detail::CheckedAxisSystem(source), c);
    // C can be expressed as rotation angles here because the mirrored case has already been turned
    // away.
    detail::SetTripleOf(vykRoot->GetNodeProperties()[VykNodeProperty::LclRotation], detail::AffineOf(c).GetR());
    // The last argument keeps the top-level nodes out of it. They already get C from the wrapper,
    // and converting them as well would apply it twice.
    ConvertNodeTree(vykRoot, source, true);
    ConvertPoses(scene, c);
    settings->SetAxisSystem(*this);
    return true;
}

// The part shared by both scene conversions. It touches neither the settings nor the poses, so a
// direct caller has to handle those, and it relies on sourceSystem being the system the tree is
// really in.
bool VykAxisSystem::ConvertNodeTree(VykNode* start, const VykAxisSystem& sourceSystem, bool rootOnly) const
{
    namespace detail = vyk_axis_scene_conversion_detail;
    if (!start)
        return false;
    if (sourceSystem == *this)
        return true;
    if (detail::Mirrors(sourceSystem, *this))
        return false;
    VykMatrix c;
    detail::CheckedAxisSystem(*this).ComputeConversionMatrix(detail::CheckedAxisSystem(sourceSystem), c);
    if (!rootOnly)
        ConvertTopLevelNodes(start, sourceSystem);
    // Camera and cluster values are global at every depth, so the walk goes below the top level.
    // It needs no curve nodes, since translation curves are handled in ConvertTopLevelNodes.
    VykNodeCollector everyNode;
    everyNode.gatherCurveNodes = false;
    everyNode.Collect(start, VykNodeCollector::eAllBelow, nullptr);
    for (VykNode* node : everyNode.nodes) {
        ConvertCameraVectors(node, c);
        ConvertClusterMatrices(node, c);
    }
    return true;
}

// Only direct children are rewritten: each takes the change into its translation, pre-rotation,
// rotation offset and translation limits, and its descendants inherit it. Animated translations
// live in curve nodes and static ones in the property, so both are converted.
bool VykAxisSystem::ConvertTopLevelNodes(VykNode* start, const VykAxisSystem& sourceSystem) const
{
    namespace detail = vyk_axis_scene_conversion_detail;
    if (!start)
        return false;
    if (sourceSystem == *this)
        return true;
    if (detail::Mirrors(sourceSystem, *this))
        return false;
    VykMatrix c;
    detail::CheckedAxisSystem(*this).ComputeConversionMatrix(detail::CheckedAxisSystem(sourceSystem), c);
    VykNodeCollector children;
    children.Collect(start, VykNodeCollector::eChildren, nullptr);
    ConvertTranslationCurveNodes(children.translationCurveNodes, sourceSystem);
    ConvertNodeTranslations(children.nodes, sourceSystem);
    for (VykNode* child : children.nodes) {
        // The pre-rotation set below must take part in the node's transform, so the rotation
        // settings are switched on. What the node held while they were inactive is reset first, or
        // switching them on would bring those old values into effect.
        if (!child->GetRotationActive()) {
            child->SetPreRotation(0, VykVector4());
            child->SetPostRotation(0, VykVector4());
            child->SetRotationOrder(0, 0);
            child->SetRotationActive(true);
        }
        ConvertPreRotation(child, c);
        ConvertRotationOffset(child, c);
        ConvertNodeTranslationLimits(child, c);
    }
    return true;
}

void VykAxisSystem::ConvertNodeTranslations(VykArray<VykNode*>& nodes, const VykAxisSystem& sourceSystem) const
{
    namespace detail = vyk_axis_scene_conversion_detail;
    const VykAxisSystem& source = detail::CheckedAxisSystem(sourceSystem);
    const VykAxisSystem& target = detail::CheckedAxisSystem(*this);
    float factor[3];
    detail::AxisFactors(source, target, factor);
    for (VykNode* node : nodes) {
        if (!node)
            continue;
        VykProperty translation = node->GetNodeProperties()[VykNodeProperty::LclTranslation];
        // Components move first and signs follow, because the factors are indexed by target axis.
        VykVector4 value = detail::Permuted(detail::TripleOf(translation), source, target);
        for (int k = 0; k < 3; ++k)
            value[k] *= factor[k];
        detail::SetTripleOf(translation, value);
    }
}

// Applies the same mapping as ConvertNodeTranslations to the channel values and then to the
// curves, so that keyed and unkeyed channels agree.
void VykAxisSystem::ConvertTranslationCurveNodes(VykArray<VykAnimCurveNode*>& curveNodes,
                                                 const VykAxisSystem& sourceSystem) const
{
    namespace detail = vyk_axis_scene_conversion_detail;
    const VykAxisSystem& source = detail::CheckedAxisSystem(sourceSystem);
    const VykAxisSystem& target = detail::CheckedAxisSystem(*this);
    float factor[3];
    detail::AxisFactors(source, target, factor);
    for (VykAnimCurveNode* curveNode : curveNodes) {
        if (!curveNode)
            continue;
        const int channels = curveNode->GetChannelCount();
        VykVector4 v(0.0, 0.0, 0.0, 0.0);
        // Channels the node does not have count as zero when read and are passed over when
        // written.
        for (int i = 0; i < 3 && i < channels; ++i)
            v[i] = curveNode->GetChannelValue(i);
        const VykVector4 w = detail::Permuted(v, source, target);
        for (int k = 0; k < 3 && k < channels; ++k)
            curveNode->SetChannelValue(k, w[k] * factor[k]);
        // All curves come off before one is put back. In a swap of channels 1 and 2, connecting
        // the first curve straight away would leave two on channel 2, and fetching curve 0 there
        // could then return the one just moved.
        VykAnimCurve* taken[3] = {nullptr, nullptr, nullptr};
        for (int i = 0; i < 3 && i < channels; ++i) {
            taken[i] = curveNode->GetCurve(i, 0);
            if (taken[i])
                curveNode->DisconnectCurveFromChannel(taken[i], i);
        }
        // Up, then front, then the coordinate axis; each curve stays the
        // first (evaluated) curve of its new channel.
        const int32_t roles[3][2] = {{source.GetUpAxis(), target.GetUpAxis()},
                                     {source.GetFrontAxis(), target.GetFrontAxis()},
                                     {source.GetCoordAxis(), target.GetCoordAxis()}};
        for (const auto& role : roles) {
            VykAnimCurve* curve = taken[role[0]];
            if (!curve || role[1] >= channels)
                continue;
            // The keys need the same change of sign as the channel value above.
            if (factor[role[1]] < 0.0f)
                detail::NegateCurve(curve);
            curveNode->ConnectCurveToChannel(curve, role[1], true);
        }
    }
}

// C goes into the pre-rotation so that the local rotation and its curves can stay as they are: the
// pre-rotation acts outside them, on the parent's side.
void VykAxisSystem::ConvertPreRotation(VykNode* node, const VykMatrix& c) const
{
    namespace detail = vyk_axis_scene_conversion_detail;
    if (!node)
        return;
    const VykAffineMatrix pre(VykVector4(), node->GetPreRotation(0), VykVector4(1.0, 1.0, 1.0, 0.0));
    // R(pre) first, then C.
    node->SetPreRotation(0, (detail::AffineOf(c) * pre).GetR());
}

// The rotation pivot is kept and the offset makes up for it. Offset plus pivot is a point on the
// parent's side and must become (offset + pivot) . C, so the new offset is that sum less the old
// pivot.
void VykAxisSystem::ConvertRotationOffset(VykNode* node, const VykMatrix& c) const
{
    namespace detail = vyk_axis_scene_conversion_detail;
    if (!node)
        return;
    const VykVector4 pivot = node->GetRotationPivot(0);
    const VykVector4 offset = node->GetRotationOffset(0);
    // With offset (0, 0, 0), pivot (0, 1, 0) and a C that takes axis 1 to axis 2, p is (0, 0, 1)
    // and the new offset (0, -1, 1). Adding the pivot gives (0, 0, 1), the converted point.
    const VykVector4 o = detail::Times(offset, c);
    const VykVector4 p = detail::Times(pivot, c);
    node->SetRotationOffset(0, VykVector4(o[0] + p[0] - pivot[0], o[1] + p[1] - pivot[1], o[2] + p[2] - pivot[2],
                                          offset[3]));
}

// Limits follow the axis they were set on. If row 2 of C is (0, -1, 0), the map sends the limits
// of axis 2 to axis 1 and marks them as negated.
void VykAxisSystem::ConvertNodeTranslationLimits(VykNode* node, const VykMatrix& c) const
{
    if (!node)
        return;
    VykAxisMap map;
    for (int j = 0; j < 3; ++j)
        vyk_axis_scene_conversion_detail::RowTarget(c, j, map.targetIndex[j], map.negated[j]);
    VykAxisConverter::RemapLimits(node->GetTranslationLimits(), map);
}

void VykAxisSystem::ConvertCameraVectors(VykNode* node, const VykMatrix& c) const
{
    namespace detail = vyk_axis_scene_conversion_detail;
    VykCamera* camera = node ? node->GetCamera() : nullptr;
    if (!camera)
        return;
    // Two of these are points and one is a direction, yet the same product serves all three
    // because C has no translation.
    for (VykProperty* property : {&camera->Position, &camera->UpVector, &camera->InterestPosition})
        detail::SetTripleOf(*property, detail::Times(detail::TripleOf(*property), c));
}

// All three matrices have to take C together. The link matrix inverse times the transform matrix
// is then unchanged, since C cancels out between them, and the binding of the skin to its links is
// kept.
void VykAxisSystem::ConvertClusterMatrices(VykNode* node, const VykMatrix& c) const
{
    namespace detail = vyk_axis_scene_conversion_detail;
    VykGeometry* geometry = node ? node->GetGeometry() : nullptr;
    if (!geometry)
        return;
    const VykAffineMatrix conversion = detail::AffineOf(c);
    for (int d = 0; d < geometry->GetDeformerCount(detail::kSkinDeformer); ++d) {
        auto* skin = static_cast<VykSkin*>(geometry->GetDeformer(d, detail::kSkinDeformer));
        // The test of skin inside the loop condition makes a null deformer count as one without
        // clusters.
        for (int i = 0; skin && i < skin->GetClusterCount(); ++i) {
            VykCluster* cluster = skin->GetCluster(i);
            // X first, then C.
            cluster->SetTransformMatrix(conversion * cluster->GetTransformMatrix());
            cluster->SetTransformLinkMatrix(conversion * cluster->GetTransformLinkMatrix());
            cluster->SetTransformAssociateModelMatrix(conversion * cluster->GetTransformAssociateModelMatrix());
        }
    }
}

// C is applied on the global side only, unlike the two-sided product of the deep conversion: an
// identity entry becomes C here, while there it would stay the identity.
void VykAxisSystem::ConvertPoses(VykScene* scene, const VykMatrix& c) const
{
    if (!scene)
        return;
    for (int p = 0; p < scene->GetPoseCount(); ++p) {
        VykPose* pose = scene->GetPose(p);
        if (!pose)
            continue;
        VykArray<int> positions;
        VykArray<VykMatrix> matrices;
        for (int i = 0; i < pose->GetCount(); ++i) {
            // Entries marked as local are not global transforms and keep their matrix.
            if (pose->IsLocalMatrix(i))
                continue;
            positions.Add(i);
            matrices.Add(c * pose->GetMatrix(i));
        }
        // The two arrays run in parallel, matrices[k] belonging to entry positions[k], and the
        // pose is rewritten in one call after all its entries have been read.
        if (positions.GetCount() > 0)
            pose->ReplaceEntries(positions, matrices);
    }
}
