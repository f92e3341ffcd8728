// The takes of a scene: each animation stack that animates what the
// document holds is written as an "animation_clip" named after the stack,
// spanning the stack's local span (its keys' span when it has none) and
// instancing the node animations written for it; the scene's current stack
// is marked with the VYK technique, so that it is current again when read.
#include "vyksdk/formats/collada/VykColladaWriter.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vyk_collada_writer_takes_detail {

// The stack's local span; without one (a stop not after the start), the
// span of the keys of its first layer.
VykTimeSpan TakeSpan(VykAnimStack* stack)
{
    const VykTimeSpan local = stack->GetLocalTimeSpan();
    if (local.GetStart() < local.GetStop())
        return local;
    VykTimeSpan keys(VykTime(INT64_MAX), VykTime(-INT64_MAX));
    bool keyed = false;
    VykAnimLayer* layer = stack->GetLayer(0);
    const VykCriteria curveNodes = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    for (int i = 0; layer && i < layer->GetMemberCount(curveNodes); ++i) {
        const auto* curveNode = static_cast<const VykAnimCurveNode*>(layer->GetMember(curveNodes, i));
        keyed = curveNode->GetKeyTimeSpan(keys) || keyed;
    }
    return keyed ? keys : local;
}

} // namespace vyk_collada_writer_takes_detail

bool VykColladaWriter::ExportTakes(VykScene& scene)
{
    VykNode* root = scene.GetRootNode();
    VykAnimStack* current = mAnimStack;
    std::vector<std::string> idle;
    bool exported = true;
    for (VykAnimStack* stack : mExportStacks) {
        mAnimStack = stack;
        mAnimLayer = stack->GetLayer(0);
        // The baked matrices are those the scene evaluates with this stack.
        scene.SetActiveAnimStack(stack);
        mClipAnimations.clear();
        mAnimIdSuffix = stack == current ? std::string() : "-" + std::string(stack->GetName());
        BakeMatrices(root);
        exported = ExportAnimations(root);
        if (!exported)
            break;
        if (mClipAnimations.empty())
            idle.push_back(stack->GetName());
        else
            ExportClip(stack, stack == current);
    }
    scene.SetActiveAnimStack(current);
    mAnimStack = current;
    mAnimLayer = current && current->GetLayerCount() > 0 ? current->GetLayer(0) : nullptr;
    mAnimIdSuffix.clear();
    // A clip instances at least one animation: a stack that animates
    // nothing written has no clip, which matters once others have one.
    if (exported && mLibraryAnimationClips) {
        for (const std::string& name : idle)
            PostWarning("The animation stack '" + name + "' animates nothing the document holds: it is not written.");
    }
    return exported;
}

void VykColladaWriter::ExportClip(VykAnimStack* stack, bool current)
{
    const VykTimeSpan span = vyk_collada_writer_takes_detail::TakeSpan(stack);
    const std::string name = stack->GetName();
    xmlNodePtr clip = W::AddChild(Library("library_animation_clips", mLibraryAnimationClips), "animation_clip");
    W::SetAttribute(clip, "id", UniqueId(name));
    W::SetAttribute(clip, "name", name);
    W::SetAttribute(clip, "start", W::FormatDouble(span.GetStart().GetSecondDouble()));
    W::SetAttribute(clip, "end", W::FormatDouble(span.GetStop().GetSecondDouble()));
    for (const std::string& id : mClipAnimations)
        W::SetAttribute(W::AddChild(clip, "instance_animation"), "url", "#" + id);
    if (current)
        W::AddChild(W::AddTechnique(W::AddChild(clip, "extra"), "VYK"), "current", "true");
}
