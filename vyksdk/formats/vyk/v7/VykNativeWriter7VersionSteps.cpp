// What the VYK 7 writer changes in a scene for targets up to "VYK201800" and
// undoes afterwards. Blend-shape weights go onto their geometries as one
// property per target shape; properties the older versions lack are hidden;
// lights get "HotSpot" and "Cone angle"; characters take version 0; the
// constraint links are turned round; area lights are written as point
// lights. Every change is recorded, and the scene after the write is the
// scene before it.
#include "vyksdk/formats/vyk/v7/VykNativeWriter7.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"
#include "vyksdk/io/VykStandardOptionPaths.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/vyk/v7/VykConstraintLinkProperties.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/materials/VykProceduralTexture.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include <algorithm>

namespace vyk_native_writer7_version_steps_detail {

bool IsOneOf(const VykObject& object, std::initializer_list<const VykClassId*> classes)
{
    const VykClassId classId = object.GetClassId();
    return std::any_of(classes.begin(), classes.end(), [&](const VykClassId* c) { return classId.Is(*c); });
}

} // namespace vyk_native_writer7_version_steps_detail

void VykNativeWriter7::RunVersionSteps(VykScene& scene, int32_t version)
{
    using namespace vyk_native_writer7_version_steps_detail;
    if (version <= 0)
        return;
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
        // Blend shapes left out by the include switches leave no weights.
        if (mRecords->GetBoolOption(kVykExportDeformations, true))
            mDowngrade.MoveDeformPercentToGeometry(scene, false);
        for (VykObject* object : objects) {
            if (IsOneOf(*object, {&VykBlendShape::ClassId, &VykBlendShapeChannel::ClassId, &VykShape::ClassId,
                                  &VykLine::ClassId, &VykProceduralTexture::ClassId}))
                mDowngrade.ExcludeObject(object);
            const VykClassId classId = object->GetClassId();
            if (classId.Is(VykNode::ClassId))
                mDowngrade.HideProperty(object, object->FindProperty("Visibility Inheritance", true));
            if (classId.Is(VykVideo::ClassId)) {
                mDowngrade.HideProperty(object, object->FindProperty("ImageSequence", true));
                mDowngrade.HideProperty(object, object->FindProperty("ImageSequenceOffset", true));
            }
            if (classId.Is(VykLight::ClassId)) {
                mDowngrade.TurnAreaLightToPoint(object);
                for (const char* name : {"AreaLightShape", "LeftBarnDoor", "RightBarnDoor", "TopBarnDoor",
                                         "BottomBarnDoor", "EnableBarnDoor"})
                    mDowngrade.HideProperty(object, object->FindProperty(name, true));
            }
        }
    }
    if (version <= 201200) {
        mDowngrade.CopyLightAngles(scene, true);
        std::vector<VykString> names;
        VykSceneDowngrade::CollectCharacterRollNames(false, names);
        mDowngrade.DowngradeCharacters(scene, names);
    }

    if (version <= 201400) {
        // In the file the links run from the property to the object.
        mDowngrade.TurnConstraintLinks(scene);
    }
    if (version <= 201600) {
        for (VykObject* object : objects) {
            if (IsOneOf(*object, {&VykAudio::ClassId, &VykAudioLayer::ClassId}))
                mDowngrade.ExcludeObject(object);
        }
    }
    if (version <= 201800) {
        for (VykObject* shape : VykSourcesOfClass(scene, VykShape::ClassId)) {
            mDowngrade.HideProperty(shape, shape->FindProperty("AbsoluteMode", true));
            mDowngrade.HideProperty(shape, shape->FindProperty("LegacyStyle", true));
        }
    }
}

