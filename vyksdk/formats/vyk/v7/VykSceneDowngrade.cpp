// The recorded scene changes of the writers for older targets and their undoing.
#include "vyksdk/formats/vyk/v7/VykSceneDowngrade.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"

#include "vyksdk/formats/vyk/common/VykNative5ShadingLayout.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/conversion/VykMaterialConverter.h"
#include "vyksdk/formats/vyk/v7/VykConstraintLinkProperties.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <algorithm>

namespace vyk_scene_downgrade_detail {

// The limbs of the roll properties, in their stored order.
constexpr const char* kRollLimbs[] = {
    "LeftUpLeg", "LeftLeg", "RightUpLeg", "RightLeg", "LeftArm", "LeftForeArm", "RightArm", "RightForeArm",
};
// Solver settings of later character versions.
constexpr const char* kLaterCharacterNames[] = {
    "RealisticShoulder",         "CollarStiffnessX",          "CollarStiffnessY",        "CollarStiffnessZ",
    "ExtraCollarRatio",          "LeftLegMaxExtensionAngle",  "RightLegMaxExtensionAngle",
    "LeftArmMaxExtensionAngle",  "RightArmMaxExtensionAngle", "StretchStartArmsAndLegs", "StretchStopArmsAndLegs",
    "SnSScaleArmsAndLegs",       "SnSReachLeftWrist",         "SnSReachRightWrist",      "SnSReachLeftAnkle",
    "SnSReachRightAnkle",        "SnSScaleSpine",             "SnSScaleSpineChildren",   "SnSSpineFreedom",
    "SnSReachChestEnd",          "SnSScaleNeck",              "SnSNeckFreedom",          "SnSReachHead",
};
constexpr const char* kFullRollNames[] = {
    "LeftLegFullRollExtraction", "RightLegFullRollExtraction", "LeftArmFullRollExtraction",
    "RightArmFullRollExtraction",
};

// A texture with the channel it was connected to, kept so that the connection can be made again
// after the textures were moved.
struct ChannelTexture
{
    VykProperty channel;
    VykObject* texture;
};

// The textures on the texture channels of the scene's materials, in
// connection order.
void CollectChannelTextures(VykScene& scene, std::vector<ChannelTexture>& out)
{
    for (int m = 0; m < scene.GetMaterialCount(); ++m) {
        VykSurfaceMaterial* material = scene.GetMaterial(m);
        for (const char* name : VykTextureChannelProperties) {
            // A null material yields an invalid property, which the loop condition below tests
            // before asking for sources.
            const VykProperty channel = material ? material->FindProperty(name, true) : VykProperty();
            for (int i = 0; channel.IsValid() && i < channel.GetSrcObjectCount(); ++i) {
                VykObject* source = channel.GetSrcObject(i);
                if (source && source->GetClassId().Is(VykTexture::ClassId))
                    out.push_back(ChannelTexture{channel, source});
            }
        }
    }
}

// The textures the texture layer elements of the scene's geometries hold.
void CollectLayerTextures(VykScene& scene, std::vector<VykObject*>& out)
{
    for (int g = 0; g < scene.GetGeometryCount(); ++g) {
        VykGeometry* geometry = scene.GetGeometry(g);
        for (int l = 0; geometry && l < geometry->GetLayerCount(); ++l) {
            VykLayer* layer = geometry->GetLayer(l);
            for (int c = VykLayer::kFirstTextureChannel; c <= VykLayer::kLastTextureChannel; ++c) {
                VykLayerElementTexture* textures = layer->GetTextures(c);
                // A texture held by several elements is listed several times, which does no harm
                // as the list is only searched.
                for (int t = 0; textures && t < textures->GetDirectArray().GetCount(); ++t)
                    out.push_back(textures->GetDirectArray().GetAt(t));
            }
        }
    }
}

} // namespace vyk_scene_downgrade_detail

VykSceneDowngrade::VykSceneDowngrade() = default;

// Destruction does not replay the recorded changes. Undo has to be called while the scene's
// objects still exist, as the records hold plain pointers to them.
VykSceneDowngrade::~VykSceneDowngrade() = default;

// Appends 40 names, all eight limbs for number 1, then for number 2, up to 5. With an empty prefix
// the first is "LeafLeftUpLegRoll1" and the second "LeafLeftLegRoll1".
void VykSceneDowngrade::CollectLeafRollNames(const char* prefix, std::vector<VykString>& names)
{
    for (int k = 1; k <= 5; ++k) {
        for (const char* limb : vyk_scene_downgrade_detail::kRollLimbs) {
            VykString name(prefix);
            name += "Leaf";
            name += limb;
            name += "Roll";
            name += k;
            names.push_back(name);
        }
    }
}

// Without leaf rolls this appends 47 names: three forms for each of 8 limbs and 23 solver
// settings. Leaf rolls add 40 names in three forms and the 4 full roll names, 171 in all.
void VykSceneDowngrade::CollectCharacterRollNames(bool withLeafRolls, std::vector<VykString>& names)
{
    using namespace vyk_scene_downgrade_detail;
    // From the base "LeftArmRollEx" come "LeftArmRollEx", "LeftArmRollExLink" and
    // "LeftArmRollExMode".
    const auto withForms = [&names](const VykString& base) {
        for (const char* suffix : {"", "Link", "Mode"}) {
            VykString full = base;
            full += suffix;
            names.push_back(full);
        }
    };
    for (const char* limb : kRollLimbs) {
        VykString base(limb);
        base += "RollEx";
        withForms(base);
    }
    for (const char* name : kLaterCharacterNames)
        names.emplace_back(name);
    if (!withLeafRolls)
        return;
    std::vector<VykString> leaves;
    CollectLeafRollNames("", leaves);
    for (const VykString& leaf : leaves)
        withForms(leaf);
    for (const char* name : kFullRollNames)
        names.emplace_back(name);
}

void VykSceneDowngrade::HideProperty(VykObject* owner, VykProperty property)
{
    // A property that is already not savable is left unrecorded; otherwise Undo would clear a flag
    // that was set before the write. Invalid properties are accepted, so callers may pass the
    // result of a failed lookup.
    if (!owner || !property.IsValid() || property.GetFlag(eVykPropertyNotSavable))
        return;
    // Recorded by owner and name rather than by handle; Undo looks the property up again and
    // passes over one that is gone.
    mHiddenProperties.push_back(NamedProperty{owner, property.GetNameString()});
    property.ModifyFlag(eVykPropertyNotSavable, true);
}

void VykSceneDowngrade::ExcludeObject(VykObject* object)
{
    // Null is allowed, and an object that is already not savable is not recorded, so that Undo
    // makes savable only what was excluded here.
    if (!object || !object->GetObjectFlags(eVykObjectSavable))
        return;
    object->SetObjectFlags(eVykObjectSavable, false);
    mExcludedObjects.push_back(object);
}

// Takes back a single exclusion ahead of Undo. False for an object that was not excluded through
// this class, whose flag then stays untouched.
bool VykSceneDowngrade::Readmit(VykObject* object)
{
    const auto found = std::find(mExcludedObjects.begin(), mExcludedObjects.end(), object);
    if (!object || found == mExcludedObjects.end())
        return false;
    object->SetObjectFlags(eVykObjectSavable, true);
    mExcludedObjects.erase(found);
    return true;
}

void VykSceneDowngrade::RecordName(VykObject* object)
{
    if (object)
        mNames.push_back(SavedName{object, object->GetName(), object->GetInitialName()});
}

// For a caller that holds the former names itself, such as when the object has already been
// renamed.
void VykSceneDowngrade::RecordName(VykObject* object, const VykString& name, const VykString& initialName)
{
    if (object)
        mNames.push_back(SavedName{object, name, initialName});
}

void VykSceneDowngrade::Rename(VykObject* object, const char* name)
{
    if (!object)
        return;
    // The names have to be recorded before SetName replaces them. Renaming an object twice leaves
    // two records, which Undo takes in reverse to end at the first name.
    RecordName(object);
    object->SetName(name);
}

void VykSceneDowngrade::RecordCreatedProperty(VykObject* owner, const VykProperty& property)
{
    mCreatedProperties.push_back(NamedProperty{owner, property.GetNameString()});
}

void VykSceneDowngrade::RecordCreatedObject(VykObject* object)
{
    if (object)
        mCreatedObjects.push_back(object);
}

// Has to be called before the property is changed. Besides the value it keeps the inherit type and
// the two animation flags, because copying a value or adding a curve may alter them.
void VykSceneDowngrade::RecordNumber(VykObject* owner, const VykProperty& property)
{
    double value = 0.0;
    property.Get(&value, eVykDouble);
    mSavedNumbers.push_back(SavedNumber{owner, property.GetNameString(), value, property.GetValueInheritType(),
                                        property.GetFlag(eVykPropertyAnimatable),
                                        property.GetFlag(eVykPropertyAnimated)});
}

std::string VykSceneDowngrade::ShapeRecordName(const VykBlendShape& blendShape, const VykBlendShapeChannel& channel,
                                               const VykShape& shape)
{
    // Blend shape "Face" with channel "Smile" gives "Face.Smile"; if the channel has no name, the
    // shape's name takes its place after the dot. An unnamed blend shape gives the shape's name
    // alone, even when the channel has one.
    const char* channelName = channel.GetName()[0] ? channel.GetName() : shape.GetName();
    return blendShape.GetName()[0] ? std::string(blendShape.GetName()) + "." + channelName
                                   : std::string(shape.GetName());
}

// Copies each channel's weight, and its curve on one animation layer, to a number property of the
// geometry named after the channel's first target shape. The originals are then kept out of the
// file through ExcludeObject and HideProperty.
void VykSceneDowngrade::MoveDeformPercentToGeometry(VykScene& scene, bool withoutStack, bool shapeRecordNames)
{
    const std::vector<VykObject*> stacks = VykSourcesOfClass(scene, VykAnimStack::ClassId);
    // A scene without animation stacks is left alone unless the caller asks for the move anyway;
    // then layer is null and only the values are copied.
    if (stacks.empty() && !withoutStack)
        return;
    const VykCriteria ofLayer = VykCriteria::ObjectType(VykAnimLayer::ClassId);
    // Only the first layer of the first stack is looked at, so curves on other layers are not
    // copied.
    auto* layer = stacks.empty() ? nullptr
                                 : static_cast<VykAnimLayer*>(static_cast<VykAnimStack*>(stacks.front())->GetMember(ofLayer, 0));
    // Every geometry of the scene, whatever the number of shapes.
    for (VykObject* object : VykSourcesOfClass(scene, VykGeometry::ClassId)) {
        auto* geometry = static_cast<VykGeometry*>(object);
        for (int d = 0; d < geometry->GetDeformerCount(); ++d) {
            VykDeformer* deformer = geometry->GetDeformer(d);
            if (!deformer || !deformer->GetClassId().Is(VykBlendShape::ClassId))
                continue;
            auto* blendShape = static_cast<VykBlendShape*>(deformer);
            for (int c = 0; c < blendShape->GetBlendShapeChannelCount(); ++c) {
                VykBlendShapeChannel* channel = blendShape->GetBlendShapeChannel(c);
                if (!channel)
                    continue;
                VykProperty weight = channel->DeformPercent;
                if (!weight.IsValid())
                    continue;
                const VykString weightName = weight.GetNameString();
                // The last argument is false here, so looking for the animation of an unanimated
                // weight creates nothing.
                VykAnimCurveNode* curveNode = layer ? weight.GetCurveNodeOfLayer(layer, false) : nullptr;
                VykAnimCurve* curve = layer ? weight.GetCurve(layer, weightName.Buffer(), nullptr, false) : nullptr;
                if (VykShape* shape = channel->GetTargetShape(0)) {
                    const std::string name =
                        shapeRecordNames ? ShapeRecordName(*blendShape, *channel, *shape) : shape->GetName();
                    VykProperty target = geometry->FindProperty(name.c_str(), true);
                    // A property that already exists is recorded with its value to be restored,
                    // and a new one is recorded to be destroyed. Two channels that lead to the
                    // same name meet both cases: the first creates the property, the second
                    // records its number.
                    if (target.IsValid()) {
                        RecordNumber(geometry, target);
                    } else {
                        target = VykProperty::CreateOnObject(geometry, VykGetStandardDataType(VykStandardDataType::Number),
                                                             name.c_str(), "");
                        if (target.IsValid()) {
                            target.ModifyFlag(eVykPropertyAnimatable, true);
                            const double zero = 0.0;
                            target.Set(&zero, eVykDouble, false);
                            RecordCreatedProperty(geometry, target);
                        }
                    }
                    if (target.IsValid()) {
                        target.CopyValue(weight);
                        if (curve) {
                            const VykString targetName = target.GetNameString();
                            // Asked before GetCurve, which may create the node along with the
                            // curve; afterwards a new node could not be told from one that was
                            // there.
                            const bool hadNode = target.GetCurveNodeOfLayer(layer, false) != nullptr;
                            VykAnimCurve* copy = target.GetCurve(layer, targetName.Buffer(), nullptr, true);
                            if (copy)
                                copy->CopyCurve(*curve, true);
                            // The new node and its curve are recorded so that Undo destroys them;
                            // a node that was there before must survive.
                            if (!hadNode) {
                                if (VykAnimCurveNode* made = target.GetCurveNodeOfLayer(layer, false))
                                    RecordCreatedObject(made);
                                if (copy)
                                    RecordCreatedObject(copy);
                            }
                        }
                    }
                }
                // The weight and its animation stay in the scene; they are
                // only left out of the file.
                ExcludeObject(curve);
                ExcludeObject(curveNode);
                HideProperty(channel, weight);
            }
        }
    }
}

void VykSceneDowngrade::TurnAreaLightToPoint(VykObject* light)
{
    VykProperty type = light ? light->FindProperty("LightType", true) : VykProperty();
    // Only lights with the value 3 are changed and listed, so Undo can write 3 back to each listed
    // light without storing a value.
    if (type.IsValid() && type.GetInt() == 3) {
        type.SetInt(0);
        mAreaLights.push_back(light);
    }
}

// Gives each light the older properties "HotSpot" and "Cone angle" with the values and curves of
// "InnerAngle" and "OuterAngle". Unlike the deform percentages, the curves are not copied: the
// same curve objects are connected to both curve nodes.
void VykSceneDowngrade::CopyLightAngles(VykScene& scene, bool hideSources)
{
    const std::vector<VykObject*> layers = VykSourcesOfClass(scene, VykAnimLayer::ClassId);
    for (VykObject* light : VykSourcesOfClass(scene, VykLight::ClassId)) {
        for (const auto& [older, newer] : {std::pair{"HotSpot", "InnerAngle"}, std::pair{"Cone angle", "OuterAngle"}}) {
            const VykProperty source = light->FindProperty(newer, true);
            VykProperty copy = light->FindProperty(older, true);
            if (copy.IsValid()) {
                // Recorded before CopyValue overwrites it. This happens even if the newer property
                // turns out to be missing, in which case Undo merely writes the same number back.
                RecordNumber(light, copy);
            } else {
                copy = VykProperty::CreateOnObject(light, VykGetStandardDataType(VykStandardDataType::Number), older, "");
                if (copy.IsValid())
                    RecordCreatedProperty(light, copy);
            }
            if (!copy.IsValid() || !source.IsValid())
                continue;
            copy.ModifyFlag(eVykPropertyAnimatable, true);
            copy.CopyValue(source);
            // The animation is shared: the older property's curve nodes
            // take the newer one's curves.
            for (VykObject* object : layers) {
                auto* layer = static_cast<VykAnimLayer*>(object);
                VykAnimCurveNode* from = source.GetCurveNodeOfLayer(layer, false);
                if (!from)
                    continue;
                VykAnimCurveNode* to = copy.GetCurveNodeOfLayer(layer, false);
                // Tells whether the node belongs to this write. A node made here is recorded and
                // destroyed whole by Undo, so its connections need no record of their own.
                const bool made = !to;
                if (!to) {
                    to = copy.GetCurveNodeOfLayer(layer, true);
                    RecordCreatedObject(to);
                }
                if (!to)
                    continue;
                // The two nodes may differ in channel count, so only the channels both have are
                // connected.
                const int channels = std::min(from->GetChannelCount(), to->GetChannelCount());
                for (int c = 0; c < channels; ++c) {
                    for (int k = 0; k < from->GetCurveCount(c); ++k) {
                        VykAnimCurve* curve = from->GetCurve(c, k);
                        // A curve node of the light's own keeps only its own curves afterwards.
                        if (to->ConnectCurveToChannel(curve, c) && !made)
                            mSharedCurves.push_back(SharedCurve{to, curve, c});
                    }
                }
            }
            // Done after the copying, and only on request; otherwise the file carries the older
            // and the newer property side by side.
            if (hideSources)
                HideProperty(light, source);
        }
    }
}

// Reverses the direction of constraint links: an object that was a source of the property becomes
// its destination. Only the property's first source object is turned, and properties without one
// are left as they are.
void VykSceneDowngrade::TurnConstraintLinks(VykScene& scene)
{
    std::vector<VykProperty> properties;
    for (VykObject* constraint : VykSourcesOfClass(scene, VykConstraint::ClassId))
        VykCollectConstraintLinkProperties(static_cast<VykConstraint*>(constraint), properties);
    for (VykProperty& property : properties) {
        VykObject* object = property.GetSrcObject(0);
        if (!object)
            continue;
        TurnedLink turned{property.GetOwner(), property.GetNameString(), object, {}};
        // The destinations have to be listed before DisconnectAllDstObject drops them, as Undo
        // connects them again from this list.
        for (int d = 0; d < property.GetDstObjectCount(); ++d)
            turned.destinations.push_back(property.GetDstObject(d));
        property.DisconnectSrcObject(object);
        property.DisconnectAllDstObject();
        property.ConnectDstObject(object);
        mTurnedLinks.push_back(std::move(turned));
    }
}

void VykSceneDowngrade::DowngradeCharacters(VykScene& scene, const std::vector<VykString>& hiddenNames)
{
    for (VykObject* character : VykSourcesOfClass(scene, VykCharacter::ClassId)) {
        // A name the character does not have gives an invalid property, which HideProperty
        // ignores, so one list can serve all characters.
        for (const VykString& name : hiddenNames)
            HideProperty(character, character->FindProperty(name.Buffer(), true));
        auto* typed = static_cast<VykCharacter*>(character);
        // The version is read before the conversion changes it; Undo hands this number back to
        // DowngradeToVersion.
        mCharacterVersions.push_back(SavedVersion{character, typed->GetVersion()});
        typed->DowngradeToVersion(0);
    }
}

void VykSceneDowngrade::MoveMaterialTexturesToLayers(VykScene& scene)
{
    using namespace vyk_scene_downgrade_detail;
    // One move per pass: a second would record the first one's layers.
    if (mTextureLayout)
        return;
    // The connections have to be gathered before the layout object is made, because making it is
    // what moves the textures.
    std::vector<ChannelTexture> before;
    CollectChannelTextures(scene, before);
    mTextureLayout = std::make_unique<VykNative5TextureLayout>(&scene);
    // The layout object is kept even when nothing moved, so a further call returns at the check
    // above.
    if (!mTextureLayout->Moved())
        return;
    // The move disconnects the textures of every material; those that went
    // into no layer element (a material of nodes without a mesh) stay on
    // their material, so that the file still carries them. Undo puts back
    // each channel's connections whole.
    std::vector<VykObject*> placed;
    CollectLayerTextures(scene, placed);
    const auto isPlaced = [&placed](VykObject* texture) {
        return std::find(placed.begin(), placed.end(), texture) != placed.end();
    };
    for (ChannelTexture& entry : before) {
        bool moved = isPlaced(entry.texture);
        const VykProperty inputs = entry.texture->GetRootProperty();
        // A layered texture also counts as moved when at least one of its inputs was placed: with
        // inputs A and B and only B in a layer element, it is not put back on the channel.
        for (int i = 0; !moved && entry.texture->GetClassId().Is(VykLayeredTexture::ClassId) &&
                        i < inputs.GetSrcObjectCount();
             ++i)
            moved = isPlaced(inputs.GetSrcObject(i));
        if (!moved)
            entry.channel.ConnectSrcObject(entry.texture);
    }
}

// Puts the scene back in an order where no step needs something an earlier one destroyed. Each
// list is cleared once replayed, so a second call finds nothing to do.
void VykSceneDowngrade::Undo()
{
    // The layers go back before anything else: the move made none of the
    // objects the other records name.
    mTextureLayout.reset();
    // Flags first: objects made for the write may be among the excluded ones.
    for (VykObject* object : mExcludedObjects)
        object->SetObjectFlags(eVykObjectSavable, true);
    mExcludedObjects.clear();
    // The steps of TurnConstraintLinks backwards: the reversed connection is cut first, then the
    // former destinations and the source are connected again.
    for (auto it = mTurnedLinks.rbegin(); it != mTurnedLinks.rend(); ++it) {
        VykProperty property = it->owner->FindProperty(it->name.Buffer(), true);
        if (!property.IsValid())
            continue;
        property.DisconnectDstObject(it->object);
        for (VykObject* destination : it->destinations)
            property.ConnectDstObject(destination);
        property.ConnectSrcObject(it->object);
    }
    mTurnedLinks.clear();
    // The conversion is its own inverse: taking the former version back
    // converts the property groups back.
    for (auto it = mCharacterVersions.rbegin(); it != mCharacterVersions.rend(); ++it)
        static_cast<VykCharacter*>(it->character)->DowngradeToVersion(it->version);
    mCharacterVersions.clear();
    // Holds only connections to curve nodes that existed before; nodes made for the write are
    // destroyed further down.
    for (const SharedCurve& shared : mSharedCurves)
        shared.curveNode->DisconnectCurveFromChannel(shared.curve, shared.channel);
    mSharedCurves.clear();
    // Runs before the saved numbers are restored. A property that was created and later recorded
    // by RecordNumber is then gone, its lookup fails, and its number is skipped.
    for (const NamedProperty& created : mCreatedProperties) {
        VykProperty property = created.owner->FindProperty(created.name.Buffer(), true);
        if (property.IsValid())
            property.Destroy();
    }
    mCreatedProperties.clear();
    // Newest first, so that the oldest record is written last. A property recorded at 0 and again
    // at 40 ends at 0, its value before the write.
    for (auto it = mSavedNumbers.rbegin(); it != mSavedNumbers.rend(); ++it) {
        VykProperty property = it->owner->FindProperty(it->name.Buffer(), true);
        if (!property.IsValid())
            continue;
        property.Set(&it->value, eVykDouble, false);
        property.SetValueInheritType(it->inheritType);
        property.ModifyFlag(eVykPropertyAnimatable, it->animatable);
        property.ModifyFlag(eVykPropertyAnimated, it->animated);
    }
    mSavedNumbers.clear();
    for (VykObject* light : mAreaLights) {
        VykProperty type = light->FindProperty("LightType", true);
        if (type.IsValid())
            type.SetInt(3);
    }
    mAreaLights.clear();
    for (const NamedProperty& hidden : mHiddenProperties) {
        VykProperty property = hidden.owner->FindProperty(hidden.name.Buffer(), true);
        if (property.IsValid())
            property.ModifyFlag(eVykPropertyNotSavable, false);
    }
    mHiddenProperties.clear();
    // Reverse order again: an object renamed from A to B and then to C goes back to B and finally
    // to A.
    for (auto it = mNames.rbegin(); it != mNames.rend(); ++it) {
        it->object->SetInitialName(it->initialName.Buffer());
        it->object->SetName(it->name.Buffer());
    }
    mNames.clear();
    // Objects made for the write go last: the steps above may name their
    // properties (a curve node made for a light's angle has hidden ones).
    for (auto it = mCreatedObjects.rbegin(); it != mCreatedObjects.rend(); ++it)
        (*it)->Destroy(false);
    mCreatedObjects.clear();
}
