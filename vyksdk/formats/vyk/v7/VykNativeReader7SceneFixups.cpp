// The reader's passes after the sections over animation, the camera
// switcher's keys, layered textures, lights, characters and constraints:
// what older files stored differently is brought to the current form.
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"
#include "vyksdk/formats/vyk/v7/VykSwitcherCameraIndices.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/vyk/v7/VykConstraintLinkProperties.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <vector>

// Each pass takes the scene, gathers its objects of one class and changes them in place. The
// passes for layered textures, lights with characters, and constraint links first compare the
// file's version and leave newer files alone; the others look only at the state of the scene. The
// switcher pass also depends on the node index filled while the objects were read.
void VykNativeReader7Impl::DetectCurveNodeKinds(VykScene* target)
{
    for (VykObject* object : VykSourcesOfClass(*target, VykAnimCurveNode::ClassId)) {
        const VykProperty root = object->GetRootProperty();
        // The kind is taken from the driven property only when there is exactly one; with none or
        // several it is left as it is.
        if (root.GetDstPropertyCount() == 1)
            static_cast<VykAnimCurveNode*>(object)->SetTransformKindFromProperty(root.GetDstProperty(0));
    }
}

void VykNativeReader7Impl::AddBaseLayers(VykScene* target)
{
    const VykCriteria ofLayer = VykCriteria::ObjectType(VykAnimLayer::ClassId);
    for (VykObject* object : VykSourcesOfClass(*target, VykAnimStack::ClassId)) {
        auto* stack = static_cast<VykAnimStack*>(object);
        // Only a stack without a layer gets one, so running the pass again adds nothing.
        if (stack->GetMemberCount(ofLayer) > 0)
            continue;
        if (VykAnimLayer* layer = VykAnimLayer::Create(static_cast<VykObject*>(target), "Base Layer"))
            stack->AddMember(layer);
    }
}

void VykNativeReader7Impl::RemapSwitcherCameraIndices(VykScene* target)
{
    VykGlobalCameraSettings& settings = target->GetGlobalCameraSettings();
    // The writer finds a scene's switcher where its node hangs, under the
    // root node: such a node gives the scene its switcher back when no
    // parentless one did.
    if (!settings.GetCameraSwitcher()) {
        // The holders come sorted by name, so of two nodes "B" and "A" under the root, "A" gives
        // its switcher. The loop stops as soon as one is set.
        const std::vector<VykNode*> holders = NodesByName(
            [this](VykNode* node) { return node && !forgottenNodes.count(node) && node->GetCameraSwitcher(); });
        for (auto it = holders.begin(); it != holders.end() && !settings.GetCameraSwitcher(); ++it) {
            if ((*it)->GetParent() == target->GetRootNode())
                settings.SetCameraSwitcher((*it)->GetCameraSwitcher());
        }
    }
    // The search comes first, so a switcher found there is already in the settings when the
    // indices are converted.
    VykSwitcherCameraIndices().Convert(*target, true);
}

void VykNativeReader7Impl::FixLayeredTextureAlphas(VykScene* target)
{
    int major = 0, minor = 0, revision = 0;
    if (!importer)
        return;
    importer->GetFileVersion(major, minor, revision);
    // A 7.1 file goes on to the loop, a 7.2 file does not.
    if (major >= 7 && minor >= 2)
        return;
    for (VykObject* object : VykSourcesOfClass(*target, VykLayeredTexture::ClassId)) {
        auto* layered = static_cast<VykLayeredTexture*>(object);
        const std::vector<VykObject*> textures = VykSourcesOfClass(*layered, VykTexture::ClassId);
        // The position in this list is the layer's index. A texture without the property still
        // takes its place, so later alphas do not shift.
        for (size_t i = 0; i < textures.size(); ++i) {
            const VykProperty alpha = textures[i]->FindProperty("Texture alpha", true);
            if (alpha.IsValid())
                layered->SetTextureAlpha(static_cast<int>(i), alpha.GetDouble());
        }
    }
}

void VykNativeReader7Impl::FixLightsAndCharactersUpTo7200(VykScene* target)
{
    // Version 7200 itself is still brought up to date.
    if (fieldIO->GetFileVersion() > 7200)
        return;
    for (VykObject* light : VykSourcesOfClass(*target, VykLight::ClassId)) {
        for (const auto& [older, newer] : {std::pair{"HotSpot", "InnerAngle"}, std::pair{"Cone angle", "OuterAngle"}}) {
            const VykProperty from = light->FindProperty(older, true);
            VykProperty to = light->FindProperty(newer, true);
            // A target whose inherit type is 0 keeps its value, and both properties must exist for
            // the copy.
            if (from.IsValid() && to.IsValid() && to.GetValueInheritType() != 0)
                to.CopyValue(from);
        }
    }
    for (VykObject* character : VykSourcesOfClass(*target, VykCharacter::ClassId))
        static_cast<VykCharacter*>(character)->UpgradeToCurrentVersion();
}

void VykNativeReader7Impl::TurnConstraintLinksUpTo7400(VykScene* target)
{
    // Version 7400 itself is still turned.
    if (fieldIO->GetFileVersion() > 7400)
        return;
    // The properties are gathered before the first change, because the loop below rewires the
    // connections the search goes by.
    std::vector<VykProperty> properties;
    for (VykObject* constraint : VykSourcesOfClass(*target, VykConstraint::ClassId))
        VykCollectConstraintLinkProperties(static_cast<VykConstraint*>(constraint), properties);
    for (VykProperty& property : properties) {
        // A property with no destination object has nothing to turn, which also leaves links that
        // already run the other way untouched.
        VykObject* object = property.GetDstObject(0);
        if (!object)
            continue;
        property.DisconnectDstObject(object);
        if (!property.NotifySetRequest())
            continue;
        // Old sources are removed first, so the object that was the destination becomes the
        // property's single source object.
        property.DisconnectAllSrcObject();
        property.ConnectSrcObject(object);
        property.SetValueInheritType(0);
        property.NotifySet();
    }
}
