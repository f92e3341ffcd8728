/*
 * Removes from a freshly read document the objects that switched-off import options exclude. The
 * constructor has to run before the read, since it records the ids of the members already there;
 * Apply runs after it and works on the members not recorded. Apply first lists what has to go in a
 * Removal, grouped by kind, and destroys nothing while listing, so links between objects can still
 * be followed. It then detaches the listed attributes from their nodes, destroys group by group,
 * and last mends the names in the document that referred to destroyed stacks or cameras.
 */
#include "vyksdk/io/VykImportIncludeFilter.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykStandardOptionPaths.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveBase.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykAudio.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykProperty.h"

#include <string>
#include <vector>

namespace vyk_import_include_filter_detail {

// Null counts as no match, so a caller can test and then cast without a null check of its own.
bool Is(const VykObject* object, const VykClassId& classId)
{
    return object && object->GetClassId().Is(classId);
}

// A camera or camera switcher, never one of the scene's producer cameras.
bool IsReadCamera(const VykObject* object, const VykGlobalCameraSettings* settings)
{
    if (Is(object, VykCameraSwitcher::ClassId))
        return true;
    if (!Is(object, VykCamera::ClassId))
        return false;
    // Without settings, as for a document that is no scene, no camera can be told to be a producer
    // camera, so every camera counts as read.
    return !settings || !settings->IsProducerCamera(static_cast<const VykCamera*>(object));
}

// The kinds of object removed, in the order they are destroyed: the parts
// before what holds them, so that no destruction takes along an object
// still listed (a skin its clusters, a node its attribute).
enum Group {
    // The values index mGroups, and Apply destroys by counting up from here, so moving an
    // enumerator changes the order of destruction.
    Curves,
    CurveNodes,
    Layers,
    Stacks,
    Clusters,
    Skins,
    Shapes,
    Channels,
    BlendShapes,
    Clips,
    AudioLayers,
    Attributes,
    Nodes,
    GroupCount
};

// Collects the objects to destroy. Every entry passes through Add, which keeps mAll (for quick
// lookup and against duplicates) and mGroups (for the order) in step.
class Removal
{
public:
    explicit Removal(const std::unordered_set<uint64_t>& before) : mBefore(before) {}

    // Whether the object was made by the read (held before it, it stays).
    bool IsNew(const VykObject* object) const { return object && !mBefore.count(object->GetUniqueID()); }
    bool Holds(const VykObject* object) const { return mAll.count(object) != 0; }
    bool IsEmpty() const { return mAll.empty(); }
    bool AnyBesides(Group group) const
    {
        for (int g = 0; g < GroupCount; ++g)
            if (g != group && !mGroups[g].empty())
                return true;
        return false;
    }
    const std::vector<VykObject*>& Of(Group group) const { return mGroups[group]; }

    void Add(Group group, VykObject* object)
    {
        // IsNew comes first, so null and earlier objects never enter mAll. The insert fails for an
        // object already listed: a layer met both as a document member and through its stack is
        // destroyed once, in the group that listed it first.
        if (IsNew(object) && mAll.insert(object).second)
            mGroups[group].push_back(object);
    }

    // A stack with its layers, their curve nodes and those nodes' curves,
    // also when they are no members of the document (a layer made in its stack).
    void AddStack(VykAnimStack* stack)
    {
        Add(Stacks, stack);
        for (int i = 0; i < stack->GetMemberCount<VykAnimLayer>(); ++i) {
            VykAnimLayer* layer = stack->GetMember<VykAnimLayer>(i);
            Add(Layers, layer);
            // The loop condition also covers a null layer, which Add has ignored just before.
            // Passing false takes the curves whatever else they drive, because this runs only when
            // animation is left out altogether.
            for (int n = 0; layer && n < layer->GetMemberCount<VykAnimCurveNode>(); ++n)
                AddCurveNode(layer->GetMember<VykAnimCurveNode>(n), false);
        }
    }

    void AddSkin(VykSkin* skin)
    {
        Add(Skins, skin);
        for (int i = 0; i < skin->GetClusterCount(); ++i)
            Add(Clusters, skin->GetCluster(i));
    }

    void AddBlendShape(VykBlendShape* blendShape)
    {
        Add(BlendShapes, blendShape);
        // Shapes and channels are reached through the blend shape itself, so they are listed even
        // if the walk over the document's members does not meet them.
        for (int i = 0; i < blendShape->GetBlendShapeChannelCount(); ++i) {
            VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(i);
            if (!channel)
                continue;
            Add(Channels, channel);
            for (int s = 0; s < channel->GetTargetShapeCount(); ++s)
                Add(Shapes, channel->GetTargetShape(s));
        }
    }

    // A node the read made that holds nothing but removed attributes and
    // has no children goes with them; any other stays as a plain node.
    void AddEmptiedNodes(VykNodeAttribute* attribute)
    {
        for (int i = 0; i < attribute->GetNodeCount(); ++i) {
            VykNode* node = attribute->GetNode(i);
            // Children count even if they are listed themselves: of a light node with a light node
            // below it, only the lower one can go.
            if (!node || !IsNew(node) || node->GetChildCount() > 0)
                continue;
            bool onlyRemoved = true;
            // Relies on all attributes being listed already. A node holding a removed light and a
            // kept mesh fails at the mesh and stays; a null attribute is not held either, so it
            // keeps the node too.
            for (int a = 0; a < node->GetNodeAttributeCount() && onlyRemoved; ++a)
                onlyRemoved = Holds(node->GetNodeAttributeByIndex(a));
            if (onlyRemoved)
                Add(Nodes, node);
        }
    }

    // A curve node the read made whose every animated property belongs to a
    // removed object goes too, with the curves only it drove.
    void AddOrphanedCurveNode(VykAnimCurveNode* curveNode)
    {
        if (!Holds(curveNode) && DrivesOnlyRemoved(curveNode))
            AddCurveNode(curveNode, true);
    }

private:
    // The curve node with its curves; only the curves that drive nothing
    // else when shared ones are kept.
    void AddCurveNode(VykAnimCurveNode* curveNode, bool keepShared)
    {
        if (!curveNode)
            return;
        // Has to come before the curves are tested: DrivesOnlyRemoved finds this node among a
        // curve's destinations and must see it as removed.
        Add(CurveNodes, curveNode);
        for (int c = 0; c < curveNode->GetChannelCount(); ++c) {
            for (int k = 0; k < curveNode->GetCurveCount(c); ++k) {
                VykAnimCurve* curve = curveNode->GetCurve(c, k);
                // A curve shared by two curve nodes is kept while only one of them is listed. If
                // the second is listed later, its own pass finds both held and adds the curve
                // then.
                if (!keepShared || DrivesOnlyRemoved(curve))
                    Add(Curves, curve);
            }
        }
    }

    // Whether some destination of the object is removed and every other
    // one is a layer or document listing it.
    bool DrivesOnlyRemoved(const VykObject* object) const
    {
        if (!object)
            return false;
        const VykProperty root = object->GetRootProperty();
        // Stays false for an object that drives nothing or is merely listed by layers and
        // documents; such an object is not orphaned by this removal and is kept.
        bool hit = false;
        for (int i = 0; i < root.GetDstCount(); ++i) {
            const VykObject* owner = root.GetDst(i).GetOwner();
            if (!owner || owner == object || Is(owner, VykAnimLayer::ClassId) || Is(owner, VykDocument::ClassId))
                continue;
            // One kept destination is enough to keep the object. A curve node on a layer that
            // drives a removed light passes; if it also drives a kept node, it fails here.
            if (!Holds(owner))
                return false;
            hit = true;
        }
        return hit;
    }

    // Refers to the filter's own set, so a Removal must not outlive the filter.
    const std::unordered_set<uint64_t>& mBefore;
    std::unordered_set<const VykObject*> mAll;
    std::vector<VykObject*> mGroups[GroupCount];
};

} // namespace vyk_import_include_filter_detail

VykImportIncludeFilter::VykImportIncludeFilter(const VykIOSettings* settings, const char* formatAnimationOption,
                                               VykDocument* document)
    : mDocument(document)
{
    // Leaves mActive false, so Apply returns before it touches the document pointer, which may be
    // null.
    if (!settings || !document)
        return;
    mAnimation = settings->GetBool(kVykImportAnimation, true);
    // Both switches have to be on: with the general option on and the reader's own off, animation
    // is left out.
    if (formatAnimationOption)
        mAnimation = mAnimation && settings->GetBool(formatAnimationOption, true);
    mCameras = settings->GetBool(kVykImportCameras, true);
    mLights = settings->GetBool(kVykImportLights, true);
    mDeformations = settings->GetBool(kVykImportDeformations, true);
    // Skins depend on deformations, so switching deformations off drops skins even where the skin
    // option is on.
    mSkins = mDeformations && settings->GetBool(kVykImportSkins, true);
    mAudio = settings->GetBool(kVykImportAudio, true);
    mActive = !(mAnimation && mCameras && mLights && mDeformations && mSkins && mAudio);
    if (!mActive)
        return;
    mActiveBefore = document->ActiveAnimStackName.GetString();
    const VykProperty members = document->GetRootProperty();
    for (int i = 0; i < members.GetSrcObjectCount(); ++i)
        if (const VykObject* member = members.GetSrcObject(i))
            mBefore.insert(member->GetUniqueID());
}

void VykImportIncludeFilter::Apply()
{
    using namespace vyk_import_include_filter_detail;
    if (!mActive)
        return;
    VykScene* scene = Is(mDocument, VykScene::ClassId) ? static_cast<VykScene*>(mDocument) : nullptr;
    const VykGlobalCameraSettings* cameraSettings = scene ? &scene->GetGlobalCameraSettings() : nullptr;
    Removal removal(mBefore);
    // A list of its own, because the new members are walked again for orphaned curve nodes once
    // everything else is listed.
    std::vector<VykObject*> added;
    const VykProperty members = mDocument->GetRootProperty();
    for (int i = 0; i < members.GetSrcObjectCount(); ++i) {
        VykObject* member = members.GetSrcObject(i);
        if (removal.IsNew(member))
            added.push_back(member);
    }

    for (VykObject* object : added) {
        if (!mAnimation) {
            if (Is(object, VykAnimCurveBase::ClassId))
                removal.Add(Curves, object);
            else if (Is(object, VykAnimCurveNode::ClassId))
                removal.Add(CurveNodes, object);
            else if (Is(object, VykAnimLayer::ClassId))
                removal.Add(Layers, object);
            else if (Is(object, VykAnimStack::ClassId))
                removal.AddStack(static_cast<VykAnimStack*>(object));
        }
        if (!mAudio) {
            if (Is(object, VykAudio::ClassId))
                removal.Add(Clips, object);
            else if (Is(object, VykAudioLayer::ClassId))
                removal.Add(AudioLayers, object);
        }
        // mSkins is also false when deformations are off, so this test serves both switches. Blend
        // shapes have no switch of their own and follow deformations alone.
        if (!mSkins && Is(object, VykSkin::ClassId))
            removal.AddSkin(static_cast<VykSkin*>(object));
        if (!mDeformations && Is(object, VykBlendShape::ClassId))
            removal.AddBlendShape(static_cast<VykBlendShape*>(object));
        if (!mCameras && IsReadCamera(object, cameraSettings))
            removal.Add(Attributes, object);
        if (!mLights && Is(object, VykLight::ClassId))
            removal.Add(Attributes, object);
    }
    if (removal.IsEmpty())
        return;
    // Runs after the walk because a node is judged by whether all its attributes are listed.
    // Adding to Nodes leaves the Attributes list being walked unchanged.
    for (VykObject* attribute : removal.Of(Attributes))
        removal.AddEmptiedNodes(static_cast<VykNodeAttribute*>(attribute));
    // Kept animation of removed objects would drive nothing.
    if (mAnimation && removal.AnyBesides(Curves)) {
        for (VykObject* object : added)
            if (Is(object, VykAnimCurveNode::ClassId))
                removal.AddOrphanedCurveNode(static_cast<VykAnimCurveNode*>(object));
    }

    std::vector<std::string> stackNames;
    // Names are copied while the objects still exist, since they are needed after the destruction.
    // A take record is kept if a remaining stack bears the same name.
    for (const VykObject* stack : removal.Of(Stacks))
        stackNames.emplace_back(stack->GetName());
    std::vector<std::string> nodeNames;
    for (const VykObject* node : removal.Of(Nodes))
        nodeNames.emplace_back(node->GetName());
    // Nodes that stay keep no removed attribute.
    for (VykObject* object : removal.Of(Attributes)) {
        auto* attribute = static_cast<VykNodeAttribute*>(object);
        // The holders are copied first, so that detaching the attribute cannot disturb the walk
        // over its nodes.
        std::vector<VykNode*> holders;
        for (int i = 0; i < attribute->GetNodeCount(); ++i)
            holders.push_back(attribute->GetNode(i));
        for (VykNode* node : holders)
            if (node)
                node->RemoveNodeAttribute(attribute);
    }
    for (int group = 0; group < GroupCount; ++group)
        for (VykObject* object : removal.Of(static_cast<Group>(group)))
            object->Destroy();

    // Take records of stacks that are gone, and a choice of one, go too.
    for (const std::string& name : stackNames)
        if (!mDocument->HasAnimStackNamed(name.c_str()))
            mDocument->RemoveTakeInfo(name.c_str());
    const VykString active = mDocument->ActiveAnimStackName.GetString();
    if (!active.IsEmpty() && !mDocument->HasAnimStackNamed(active.Buffer())) {
        // If the read chose "Run" and that stack is gone, an earlier "Walk" is restored if it
        // still exists; otherwise the name is cleared. An empty earlier name is given back as it
        // was.
        const bool earlierStands = mActiveBefore.IsEmpty() || mDocument->HasAnimStackNamed(mActiveBefore.Buffer());
        mDocument->ActiveAnimStackName.Set(earlierStands ? mActiveBefore : VykString());
    }
    if (scene) {
        // The default camera is held by name, so a removed node of that name would leave it
        // pointing at nothing; a producer camera takes its place.
        VykGlobalCameraSettings& cameras = scene->GetGlobalCameraSettings();
        for (const std::string& name : nodeNames)
            if (name == cameras.GetDefaultCamera())
                cameras.SetDefaultCamera("Producer Perspective");
    }
}
