/*
 * Decides what a native write leaves out and how its switches combine with the general ones.
 * VykLeaveOutExcludedContent turns the switches that are off into class lists, walks the scene's
 * objects once against them, then judges the nodes that held left-out attributes, then curve
 * nodes, and last curves. Those stages must stay in this order, because the animation stages test
 * against the set that the earlier ones filled. What is left out goes both to the caller's record
 * and to the returned set.
 */
#include "vyksdk/formats/vyk/v7/VykNativeExportIncludes.h"
#include "vyksdk/formats/vyk/v7/VykSceneDowngrade.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionPaths.h"
#include "vyksdk/io/VykStandardOptionPaths.h"
#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <cstring>
#include <vector>

namespace vyk_export_includes_detail {

// A VYK writer switch and the general switch it is read with.
struct Counterpart
{
    const char* own;
    const char* general;
    // True: both must be on; false: either one turns it on.
    bool both;
};

constexpr Counterpart kCounterparts[] = {
    {kVykExportVykAnimation, kVykExportAnimation, true},
    {kVykExportVykAudio, kVykExportAudio, true},
    {kVykExportVykEmbedded, kVykExportEmbedMedia, false},
};

// A null object counts as not savable, so callers can pass an attribute slot without testing it
// first.
bool IsSavable(const VykObject* object)
{
    return object && object->GetObjectFlags(eVykObjectSavable);
}

// Whether the object has destination properties and every one of them
// belongs to an object left out.
bool AnimatesOnlyLeftOut(const VykObject& object, const std::unordered_set<const VykObject*>& leftOut)
{
    const VykProperty root = object.GetRootProperty();
    const int count = root.GetDstPropertyCount();
    for (int i = 0; i < count; ++i) {
        // One destination owned by something still written is enough to keep the object: a curve
        // node driving a left-out light and a kept node returns false here.
        if (!leftOut.count(root.GetDstProperty(i).GetOwner()))
            return false;
    }
    // With no destinations the loop proves nothing, so an unconnected curve or curve node is kept
    // rather than taken for animation of left-out content.
    return count > 0;
}

} // namespace vyk_export_includes_detail

bool VykReadNativeWriterOption(const VykIOSettings* settings, const char* path, bool fallback)
{
    using namespace vyk_export_includes_detail;
    // Without settings the fallback is the whole answer; no general switch is consulted.
    if (!settings)
        return fallback;
    const bool own = settings->GetBool(path, fallback);
    for (const Counterpart& pair : kCounterparts) {
        if (std::strcmp(pair.own, path) != 0)
            continue;
        // The pair's own rule serves as the fallback of the general switch, which makes it
        // neutral: true for an "and" pair, false for an "or" pair. With embedding off in the
        // writer's switch and the general one falling back, the result is false || false; with
        // audio on it is true && true.
        const bool general = settings->GetBool(pair.general, pair.both);
        return pair.both ? own && general : own || general;
    }
    return own;
}

std::unordered_set<const VykObject*> VykLeaveOutExcludedContent(VykScene& scene, const VykExportIncludes& includes,
                                                               VykSceneDowngrade& record)
{
    using namespace vyk_export_includes_detail;
    std::unordered_set<const VykObject*> leftOut;
    // Every export passes here: with every switch on, nothing is walked.
    if (includes.cameras && includes.lights && includes.deformations && includes.skins && includes.bindPoses)
        return leftOut;
    // An object that is not savable enters neither the record nor the set, so the returned set
    // names only what this call itself excluded.
    const auto leaveOut = [&](VykObject* object) {
        if (!IsSavable(object))
            return;
        record.ExcludeObject(object);
        leftOut.insert(object);
    };
    std::vector<VykClassId> classes;
    std::vector<VykClassId> attributeClasses;
    if (!includes.cameras) {
        attributeClasses.push_back(VykCamera::ClassId);
        attributeClasses.push_back(VykCameraSwitcher::ClassId);
    }
    if (!includes.lights)
        attributeClasses.push_back(VykLight::ClassId);
    if (!includes.skins) {
        classes.push_back(VykSkin::ClassId);
        classes.push_back(VykCluster::ClassId);
    }
    if (!includes.deformations) {
        classes.push_back(VykBlendShape::ClassId);
        classes.push_back(VykBlendShapeChannel::ClassId);
        classes.push_back(VykShape::ClassId);
    }
    // Nodes are collected during the walk and judged after it: a node holding both a camera and a
    // light can only be found empty once both attributes have been dealt with.
    std::vector<VykNode*> holders;
    for (VykObject* object : VykSourcesOfClass(scene, VykObject::ClassId)) {
        const VykClassId runtime = object->GetRuntimeClassId();
        const auto isOf = [&runtime](const std::vector<VykClassId>& list) {
            for (const VykClassId& classId : list) {
                if (runtime.Is(classId))
                    return true;
            }
            return false;
        };
        if (isOf(attributeClasses)) {
            auto* attribute = static_cast<VykNodeAttribute*>(object);
            leaveOut(attribute);
            // An attribute can sit on several nodes, and each of them may become empty, so all are
            // collected. A node with two left-out attributes is listed twice.
            for (int n = 0; n < attribute->GetNodeCount(); ++n)
                holders.push_back(attribute->GetNode(n));
        } else if (isOf(classes)) {
            leaveOut(object);
        } else if (!includes.bindPoses && runtime.Is(VykPose::ClassId) && static_cast<VykPose*>(object)->IsBindPose()) {
            // Poses that are not bind poses stay, whatever the switch says.
            leaveOut(object);
        }
    }
    // A node that held nothing but what was left out, and no children, goes
    // with it; any other node is written as a plain node.
    for (VykNode* node : holders) {
        // The scene's root node is never left out, even when its only attribute was.
        if (!node || node == scene.GetRootNode() || node->GetChildCount() > 0)
            continue;
        bool empty = true;
        // Null slots and attributes that are not savable count as nothing; the loop stops at the
        // first attribute that will still be written.
        for (int a = 0; empty && a < node->GetNodeAttributeCount(); ++a)
            empty = !IsSavable(node->GetNodeAttributeByIndex(a));
        if (empty)
            leaveOut(node);
    }
    // With an empty set no curve node or curve could qualify, so both walks below are skipped.
    if (leftOut.empty())
        return leftOut;
    // Animation of what was left out: its curve nodes, then the curves
    // that serve only those.
    for (VykObject* curveNode : VykSourcesOfClass(scene, VykAnimCurveNode::ClassId)) {
        if (AnimatesOnlyLeftOut(*curveNode, leftOut))
            leaveOut(curveNode);
    }
    // Curves come after curve nodes because a curve is judged by the curve nodes it feeds, which
    // are in the set only once the loop above has run. A curve shared by a left-out and a kept
    // curve node is kept.
    for (VykObject* curve : VykSourcesOfClass(scene, VykAnimCurve::ClassId)) {
        if (AnimatesOnlyLeftOut(*curve, leftOut))
            leaveOut(curve);
    }
    return leftOut;
}
