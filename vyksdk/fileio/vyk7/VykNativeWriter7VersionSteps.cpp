// What the VYK 7 writer changes in a scene for targets up to "VYK201800" and
// undoes afterwards. Blend-shape weights go onto their geometries as one
// property per target shape; properties the older versions lack are hidden;
// lights get "HotSpot" and "Cone angle"; characters take version 0; the
// constraint links are turned round; area lights are written as point
// lights. Every change is recorded, and the scene after the write is the
// scene before it.
#include "vyksdk/fileio/vyk7/VykNativeWriter7.h"
#include "vyksdk/fileio/vyk7/VykSourcesOfClass.h"

#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimCurveNode.h"
#include "vyksdk/animation/VykAnimLayer.h"
#include "vyksdk/animation/VykAnimStack.h"
#include "vyksdk/fileio/vyk7/VykConstraintLinkProperties.h"
#include "vyksdk/geometry/VykBlendShape.h"
#include "vyksdk/geometry/VykBlendShapeChannel.h"
#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/geometry/VykLine.h"
#include "vyksdk/geometry/VykShape.h"
#include "vyksdk/materials/VykProceduralTexture.h"
#include "vyksdk/materials/VykVideo.h"
#include "vyksdk/nodes/VykCharacter.h"
#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/nodes/VykLight.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykAudio.h"
#include "vyksdk/objectmodel/VykAudioLayer.h"
#include "vyksdk/objectmodel/VykCriteria.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <algorithm>

namespace vyk_native_writer7_version_steps_detail {

// Adapts a scene to an older target by a chain of version thresholds and later takes the changes
// back from lists kept on the writer. RunVersionSteps applies each threshold the target does not
// exceed, so an older target gets its own step and all the later ones. Properties are remembered
// by owner and name and looked up again by UndoVersionSteps, which skips those no longer found.
// The undo runs in a fixed order: links, character versions, created objects, created properties,
// saved numbers, light types. It empties each list, so a second call in a row finds nothing to do.
bool IsOneOf(const VykObject& object, std::initializer_list<const VykClassId*> classes)
{
    const VykClassId classId = object.GetClassId();
    return std::any_of(classes.begin(), classes.end(), [&](const VykClassId* c) { return classId.Is(*c); });
}

// The character properties that versions up to 201200 do not know.
constexpr const char* kRollExtractionNames[] = {
    "LeftUpLegRollEx", "LeftLegRollEx", "RightUpLegRollEx", "RightLegRollEx",
    "LeftArmRollEx",   "LeftForeArmRollEx", "RightArmRollEx", "RightForeArmRollEx",
};
// These are looked up exactly as written, unlike the roll names above, which are each tried with
// three suffixes.
constexpr const char* kLaterCharacterNames[] = {
    "RealisticShoulder",         "CollarStiffnessX",          "CollarStiffnessY",        "CollarStiffnessZ",
    "ExtraCollarRatio",          "LeftLegMaxExtensionAngle",  "RightLegMaxExtensionAngle",
    "LeftArmMaxExtensionAngle",  "RightArmMaxExtensionAngle", "StretchStartArmsAndLegs", "StretchStopArmsAndLegs",
    "SnSScaleArmsAndLegs",       "SnSReachLeftWrist",         "SnSReachRightWrist",      "SnSReachLeftAnkle",
    "SnSReachRightAnkle",        "SnSScaleSpine",             "SnSScaleSpineChildren",   "SnSSpineFreedom",
    "SnSReachChestEnd",          "SnSScaleNeck",              "SnSNeckFreedom",          "SnSReachHead",
};

} // namespace vyk_native_writer7_version_steps_detail

// Only for properties that a step has just made: the undo destroys whatever is listed here. A
// property that was already in the scene belongs in RecordNumber instead.
void VykNativeWriter7::RecordCreatedProperty(VykObject* owner, const VykProperty& property)
{
    mCreatedProperties.push_back(NamedProperty{owner, property.GetNameString()});
}

// Must run before the step touches the property, since it captures the present value, inherit type
// and both animation flags. The value is read as a double and is set back as one.
void VykNativeWriter7::RecordNumber(VykObject* owner, const VykProperty& property)
{
    double value = 0.0;
    property.Get(&value, eVykDouble);
    mSavedNumbers.push_back(SavedNumber{owner, property.GetNameString(), value, property.GetValueInheritType(),
                                        property.GetFlag(eVykPropertyAnimatable),
                                        property.GetFlag(eVykPropertyAnimated)});
}

// Walks geometry, blend shape and channel, and copies each channel's weight to a geometry property
// named after the channel's first target shape. Only the first layer of the first animation stack
// supplies curves. A scene without a stack is left as it is; a stack without a layer still has its
// plain values copied, but no animation.
void VykNativeWriter7::MoveDeformPercentToGeometry(VykScene& scene)
{
    using namespace vyk_native_writer7_version_steps_detail;
    const std::vector<VykObject*> stacks = VykSourcesOfClass(scene, VykAnimStack::ClassId);
    if (stacks.empty())
        return;
    const VykCriteria ofLayer = VykCriteria::ObjectType(VykAnimLayer::ClassId);
    auto* layer = static_cast<VykAnimLayer*>(static_cast<VykAnimStack*>(stacks.front())->GetMember(ofLayer, 0));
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
                // The last argument false only looks for a node or curve; nothing is created on
                // the weight itself.
                VykAnimCurveNode* curveNode = layer ? weight.GetCurveNodeOfLayer(layer, false) : nullptr;
                VykAnimCurve* curve = layer ? weight.GetCurve(layer, weightName.Buffer(), nullptr, false) : nullptr;
                // Only target shape 0 is used. A channel without one gets no geometry property,
                // yet its weight is still hidden below.
                if (VykShape* shape = channel->GetTargetShape(0)) {
                    VykProperty target = geometry->FindProperty(shape->GetName(), true);
                    // Two channels whose shapes share a name meet here: the second finds the
                    // property made for the first and records its number too. The undo copes with
                    // this, because it destroys created properties before it restores numbers and
                    // then no longer finds this one.
                    if (target.IsValid()) {
                        RecordNumber(geometry, target);
                    } else {
                        target = VykProperty::CreateOnObject(geometry, VykGetStandardDataType(VykStandardDataType::Number),
                                                             shape->GetName(), "");
                        // Recorded only once it is valid, so that the undo never looks for a
                        // property that could not be made.
                        if (target.IsValid()) {
                            target.ModifyFlag(eVykPropertyAnimatable, true);
                            const double zero = 0.0;
                            target.Set(&zero, eVykDouble, false);
                            RecordCreatedProperty(geometry, target);
                        }
                    }
                    if (target.IsValid()) {
                        // For example, a weight of 40 on a channel whose first shape is "Smile"
                        // leaves the geometry with a property "Smile" of 40.
                        target.CopyValue(weight);
                        if (curve) {
                            const VykString targetName = target.GetNameString();
                            // This has to be asked before the next call, which may create the node
                            // along with the curve; afterwards an old node and a new one could not
                            // be told apart.
                            const bool hadNode = target.GetCurveNodeOfLayer(layer, false) != nullptr;
                            VykAnimCurve* copy = target.GetCurve(layer, targetName.Buffer(), nullptr, true);
                            if (copy)
                                copy->CopyCurve(*curve, true);
                            // Node and curve are listed for destruction only when the property had
                            // no node on this layer. Animation that was there before is therefore
                            // not destroyed by the undo, and a second channel of the same name
                            // does not list the same objects twice.
                            if (!hadNode) {
                                if (VykAnimCurveNode* made = target.GetCurveNodeOfLayer(layer, false))
                                    mCreatedObjects.push_back(made);
                                if (copy)
                                    mCreatedObjects.push_back(copy);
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

// The tests are cumulative, not alternatives. A target of 201300 skips the first two steps and
// takes those for 201400, 201600 and 201800; 201100 takes all five; anything above 201800 takes
// none. A version of zero or less means that nothing is changed.
void VykNativeWriter7::RunVersionSteps(VykScene& scene, int32_t version)
{
    using namespace vyk_native_writer7_version_steps_detail;
    if (version <= 0)
        return;
    // The list is taken once, before any step runs, so curve nodes and curves created by the steps
    // are not in it and the loops do not walk a collection that is changing.
    const std::vector<VykObject*> objects = [&]() {
        std::vector<VykObject*> all;
        const VykProperty root = scene.GetRootProperty();
        for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
            if (VykObject* object = root.GetSrcObject(i))
                all.push_back(object);
        }
        return all;
    }();
    if (version <= 201100) {
        // Runs before the loop below excludes the blend shapes, channels and shapes, as the
        // geometry properties are what remains of them in the file.
        MoveDeformPercentToGeometry(scene);
        for (VykObject* object : objects) {
            if (IsOneOf(*object, {&VykBlendShape::ClassId, &VykBlendShapeChannel::ClassId, &VykShape::ClassId,
                                  &VykLine::ClassId, &VykProceduralTexture::ClassId}))
                ExcludeObject(object);
            const VykClassId classId = object->GetClassId();
            if (classId.Is(VykNode::ClassId))
                HideProperty(object, object->FindProperty("Visibility Inheritance", true));
            if (classId.Is(VykVideo::ClassId)) {
                HideProperty(object, object->FindProperty("ImageSequence", true));
                HideProperty(object, object->FindProperty("ImageSequenceOffset", true));
            }
            if (classId.Is(VykLight::ClassId)) {
                VykProperty type = object->FindProperty("LightType", true);
                // Type 3 becomes 0 for the write. Only lights changed here are listed, which is
                // why the undo can set 3 on each of them without having stored the former value.
                if (type.IsValid() && type.GetInt() == 3) {
                    type.SetInt(0);
                    mAreaLights.push_back(object);
                }
                // Hidden on every light, not just on those whose type was changed.
                for (const char* name : {"AreaLightShape", "LeftBarnDoor", "RightBarnDoor", "TopBarnDoor",
                                         "BottomBarnDoor", "EnableBarnDoor"})
                    HideProperty(object, object->FindProperty(name, true));
            }
        }
    }
    if (version <= 201200) {
        const std::vector<VykObject*> layers = VykSourcesOfClass(scene, VykAnimLayer::ClassId);
        for (VykObject* light : VykSourcesOfClass(scene, VykLight::ClassId)) {
            // Each pair is the older name followed by the newer one it is filled from: an
            // "InnerAngle" of 30 gives a "HotSpot" of 30, and "OuterAngle" feeds "Cone angle" in
            // the same way.
            for (const auto& [older, newer] :
                 {std::pair{"HotSpot", "InnerAngle"}, std::pair{"Cone angle", "OuterAngle"}}) {
                const VykProperty source = light->FindProperty(newer, true);
                VykProperty copy = light->FindProperty(older, true);
                // An older property already on the light is saved and overwritten; otherwise one
                // is created and listed for removal. Either record is made before the value is
                // copied.
                if (copy.IsValid()) {
                    RecordNumber(light, copy);
                } else {
                    copy = VykProperty::CreateOnObject(light, VykGetStandardDataType(VykStandardDataType::Number), older,
                                                       "");
                    if (copy.IsValid())
                        RecordCreatedProperty(light, copy);
                }
                // Without the newer property there is nothing to copy. An older property created
                // just above is already recorded, so the undo still removes it.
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
                    // Only a node created here is listed for destruction. The curves connected to
                    // it are not listed, since they are the newer property's own and must outlive
                    // the write.
                    if (!to) {
                        to = copy.GetCurveNodeOfLayer(layer, true);
                        if (to)
                            mCreatedObjects.push_back(to);
                    }
                    if (!to)
                        continue;
                    // The nodes may differ in channel count, so only the channels both have are
                    // connected: with 1 and 3, just channel 0.
                    const int channels = std::min(from->GetChannelCount(), to->GetChannelCount());
                    for (int c = 0; c < channels; ++c) {
                        for (int k = 0; k < from->GetCurveCount(c); ++k)
                            to->ConnectCurveToChannel(from->GetCurve(c, k), c);
                    }
                }
                // Hidden last, and only after its value and curves have reached the older
                // property; a pair skipped above leaves the newer property visible.
                HideProperty(light, source);
            }
        }
        for (VykObject* character : VykSourcesOfClass(scene, VykCharacter::ClassId)) {
            for (const char* name : kRollExtractionNames) {
                const VykString base(name);
                // The empty suffix covers the plain name, so "LeftLegRollEx" is tried as itself,
                // as "LeftLegRollExLink" and as "LeftLegRollExMode".
                for (const char* suffix : {"", "Link", "Mode"}) {
                    VykString full = base;
                    full += suffix;
                    const VykProperty property = character->FindProperty(full.Buffer(), true);
                    if (property.IsValid())
                        HideProperty(character, property);
                }
            }
            for (const char* name : kLaterCharacterNames) {
                const VykProperty property = character->FindProperty(name, true);
                if (property.IsValid())
                    HideProperty(character, property);
            }
            auto* typed = static_cast<VykCharacter*>(character);
            // The version is read before the downgrade changes it. The properties are looked up
            // and hidden earlier still, while the character has its present version.
            mCharacterVersions.push_back(SavedVersion{character, typed->GetVersion()});
            typed->DowngradeToVersion(0);
        }
    }
    if (version <= 201400) {
        // In the file the links run from the property to the object.
        std::vector<VykProperty> properties;
        for (VykObject* constraint : VykSourcesOfClass(scene, VykConstraint::ClassId))
            VykCollectConstraintLinkProperties(static_cast<VykConstraint*>(constraint), properties);
        // All properties are collected before any link is changed, so the collecting does not run
        // over connections that are being rewired.
        for (VykProperty& property : properties) {
            // Only the first source object is turned; a property without one has no link and stays
            // untouched and unrecorded.
            VykObject* object = property.GetSrcObject(0);
            if (!object)
                continue;
            // The destinations must be copied now, because they are all disconnected below and
            // this record is then the only place that knows them.
            TurnedLink turned{property.GetOwner(), property.GetNameString(), object, {}};
            for (int d = 0; d < property.GetDstObjectCount(); ++d)
                turned.destinations.push_back(property.GetDstObject(d));
            property.DisconnectSrcObject(object);
            property.DisconnectAllDstObject();
            // After this the object is the property's single destination instead of its source.
            property.ConnectDstObject(object);
            mTurnedLinks.push_back(std::move(turned));
        }
    }
    if (version <= 201600) {
        for (VykObject* object : objects) {
            if (IsOneOf(*object, {&VykAudio::ClassId, &VykAudioLayer::ClassId}))
                ExcludeObject(object);
        }
    }
    if (version <= 201800) {
        for (VykObject* shape : VykSourcesOfClass(scene, VykShape::ClassId)) {
            HideProperty(shape, shape->FindProperty("AbsoluteMode", true));
            HideProperty(shape, shape->FindProperty("LegacyStyle", true));
        }
    }
}

// Call it after the file has been written, while the recorded owners still exist: the records hold
// plain pointers to them. Lists whose entries may build on one another are walked backwards, the
// latest change first.
void VykNativeWriter7::UndoVersionSteps()
{
    for (auto it = mTurnedLinks.rbegin(); it != mTurnedLinks.rend(); ++it) {
        VykProperty property = it->owner->FindProperty(it->name.Buffer(), true);
        if (!property.IsValid())
            continue;
        // The object is taken off the destinations before the old ones are connected again in
        // their recorded order; last it becomes the source once more.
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
    // Backwards, a curve is destroyed before the node that was listed ahead of it. This also comes
    // before the properties those nodes animate are destroyed.
    for (auto it = mCreatedObjects.rbegin(); it != mCreatedObjects.rend(); ++it)
        (*it)->Destroy(false);
    mCreatedObjects.clear();
    for (const NamedProperty& created : mCreatedProperties) {
        VykProperty property = created.owner->FindProperty(created.name.Buffer(), true);
        if (property.IsValid())
            property.Destroy();
    }
    mCreatedProperties.clear();
    // When a property was recorded more than once, the oldest record is applied last. If it held
    // 10 at first and 40 when the second record was made, it goes to 40 and then to 10, its value
    // before the write.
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
    // Each light listed had type 3 before the write, so the constant restores it.
    for (VykObject* light : mAreaLights) {
        VykProperty type = light->FindProperty("LightType", true);
        if (type.IsValid())
            type.SetInt(3);
    }
    mAreaLights.clear();
}
