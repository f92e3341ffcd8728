// What the VYK 6 writer changes in a scene for the time of a write: objects
// the layout cannot carry lose their savable flag (animation travels in the
// takes), unnamed attributes and deformers get names, lights and
// constraints take the older form, properties the target does not know are
// left out, textures on materials move into texture layer elements,
// characters take the older roll convention and names are encoded. Every
// change is recorded; the post-pass undoes all of them, so the caller's
// scene is the scene it was.
#include "vyksdk/formats/vyk/common/VykNativeRenamer6.h"
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"
#include "vyksdk/formats/vyk/v6/VykVyk6LayoutLimits.h"
#include "vyksdk/formats/vyk/v7/VykNativeExportIncludes.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSubDeformer.h"
#include "vyksdk/scene/materials/VykProceduralTexture.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCachedEffect.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include <cstring>
#include <string>

namespace vyk_native_writer6_prepass_detail {

// The targets whose files leave out what they do not know.
constexpr const char* kCompatibilityTargets[] = {
    "VYK201000", "VYK200900", "VYK200611", "VYK200608", "VYK200602_CM75", "VYK60_CM60", "VYK200508_CM70",
};

bool IsCompatibilityTarget(const VykString& target)
{
    for (const char* known : kCompatibilityTargets) {
        if (target == known)
            return true;
    }
    return false;
}

// Targets of this number and later store every data type.
constexpr int32_t kAllTypesStoredFrom = 201000;

// Whether a property's data type is one the target number cannot store.
bool IsUnsupportedType(const VykProperty& property, int32_t number)
{
    const VykDataType type = property.GetPropertyDataType();
    const int base = type.GetType();
    if (base >= 1 && base <= 8)
        return number < kAllTypesStoredFrom;
    if (base == 13 || (base >= 21 && base <= 23) || std::strcmp(type.GetName(), "Compound") == 0)
        return number < 200900;
    return false;
}

} // namespace vyk_native_writer6_prepass_detail

bool VykNativeWriter6::IsRollLeafName(const char* name)
{
    static const std::vector<VykString> fragments = [] {
        std::vector<VykString> names;
        VykSceneDowngrade::CollectLeafRollNames(":", names);
        return names;
    }();
    if (!name)
        return false;
    for (const VykString& fragment : fragments) {
        if (std::strstr(name, fragment.Buffer()))
            return true;
    }
    return false;
}

void VykNativeWriter6::MarkPropertyNotSaved(VykObject* object, const VykProperty& property)
{
    mDowngrade.HideProperty(object, property);
}

void VykNativeWriter6::MarkUnsupportedProperties(VykScene& scene, int32_t number)
{
    using namespace vyk_native_writer6_prepass_detail;
    const auto mark = [this](VykObject* object, const char* name) {
        MarkPropertyNotSaved(object, object->FindProperty(name, true));
    };
    // From this number on every data type can be stored: no property walk.
    const bool typesToHide = number < kAllTypesStoredFrom;
    for (VykObject* object : VykSourcesOfClass(scene, VykObject::ClassId)) {
        const VykProperty root = object->GetRootProperty();
        for (VykProperty p = typesToHide ? root.GetFirstDescendent() : VykProperty(); p.IsValid();
             p = root.GetNextDescendent(p)) {
            if (IsUnsupportedType(p, number))
                MarkPropertyNotSaved(object, p);
        }
        const VykClassId classId = object->GetClassId();
        // The node's own member: no look-up by name.
        if (classId.Is(VykNode::ClassId))
            MarkPropertyNotSaved(object, static_cast<VykNode*>(object)->GetNodeProperties()[VykNodeProperty::VisibilityInheritance]);
        if (classId.Is(VykVideo::ClassId)) {
            mark(object, "ImageSequence");
            mark(object, "ImageSequenceOffset");
        }
        if (classId.Is(VykLight::ClassId)) {
            // The light's own members: no look-up by name.
            auto* light = static_cast<VykLight*>(object);
            for (const VykProperty* member : {&light->InnerAngle, &light->OuterAngle, &light->AreaLightShape,
                                              &light->LeftBarnDoor, &light->RightBarnDoor, &light->TopBarnDoor,
                                              &light->BottomBarnDoor, &light->EnableBarnDoor})
                MarkPropertyNotSaved(object, *member);
        }
    }
    // The time markers are recorded too: the post-pass clears only what
    // this pass set.
    if (VykGlobalSettings* settings = scene.GetGlobalSettings()) {
        mark(settings, "CurrentTimeMarker");
        const VykProperty markers = settings->FindProperty("TimeMarker", true);
        MarkPropertyNotSaved(settings, markers);
        for (VykProperty p = markers.IsValid() ? markers.GetFirstDescendent() : VykProperty(); p.IsValid();
             p = markers.GetNextDescendent(p))
            MarkPropertyNotSaved(settings, p);
    }
}

void VykNativeWriter6::NameUnnamedObjects(VykScene& scene)
{
    // The three classes in one walk: renaming changes no connection.
    const std::vector<std::vector<VykObject*>> lists =
        VykSourcesOfClasses(scene, {VykNodeAttribute::ClassId, VykDeformer::ClassId, VykSubDeformer::ClassId});
    int index = 0;
    for (VykObject* object : lists[0]) {
        auto* attribute = static_cast<VykNodeAttribute*>(object);
        const int at = index++;
        if (attribute->GetName()[0] != '\0')
            continue;
        if (VykNode* node = attribute->GetNode(0)) {
            mDowngrade.Rename(attribute, node->GetName());
            continue;
        }
        const std::string name = "NodeAttribute " + std::to_string(at);
        mDowngrade.Rename(attribute, name.c_str());
    }
    const VykCriteria attributes = VykCriteria::ObjectType(VykNodeAttribute::ClassId);
    for (VykObject* object : lists[1]) {
        if (object->GetName()[0] != '\0')
            continue;
        auto* attribute =
            static_cast<VykNodeAttribute*>(object->GetRootProperty().GetDstObjectByCriteria(attributes, 0));
        VykNode* node = attribute ? attribute->GetNode(0) : nullptr;
        if (!node)
            continue;
        const int type = static_cast<VykDeformer*>(object)->GetDeformerType();
        std::string name = type == 1 ? "Skin " : type == 3 ? "VertexCache " : " ";
        name += node->GetName();
        mDowngrade.Rename(object, name.c_str());
    }
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    for (VykObject* object : lists[2]) {
        if (object->GetName()[0] != '\0')
            continue;
        VykObject* node = object->GetRootProperty().GetSrcObjectByCriteria(nodes, 0);
        if (!node)
            continue;
        const std::string name = std::string("Cluster ") + node->GetName();
        mDowngrade.Rename(object, name.c_str());
    }
}

void VykNativeWriter6::HideUnwrittenObjects(VykScene& scene)
{
    // Every class below in one walk: excluding an object only clears its
    // flag, so the lists stay what a walk at each step would give.
    const std::vector<std::vector<VykObject*>> lists = VykSourcesOfClasses(
        scene, {VykBlendShape::ClassId, VykBlendShapeChannel::ClassId, VykShape::ClassId, VykLine::ClassId,
                VykProceduralTexture::ClassId, VykMarker::ClassId, VykCachedEffect::ClassId, VykCache::ClassId});
    for (size_t list = 0; list < 5; ++list) {
        for (VykObject* object : lists[list])
            mDowngrade.ExcludeObject(object);
    }
    // The roll leaves of an FK marker are hidden, the marker with them when
    // they are all it has.
    for (VykObject* object : lists[5]) {
        auto* marker = static_cast<VykMarker*>(object);
        if (marker->GetType() != VykMarker::eEffectorFK)
            continue;
        int hidden = 0;
        for (int i = 0; i < marker->GetNodeCount(); ++i) {
            VykNode* node = marker->GetNode(i);
            if (node && IsRollLeafName(node->GetName())) {
                mDowngrade.ExcludeObject(node);
                ++hidden;
            }
        }
        if (hidden == marker->GetNodeCount())
            mDowngrade.ExcludeObject(marker);
    }
    for (VykObject* effect : lists[6])
        mDowngrade.ExcludeObject(effect);
    // A cache that serves cached effects only goes with them; one that
    // serves nothing else is still written.
    const VykCriteria effects = VykCriteria::ObjectType(VykCachedEffect::ClassId);
    for (VykObject* cache : lists[7]) {
        const VykProperty root = cache->GetRootProperty();
        const int effectCount = root.GetDstObjectCountByCriteria(effects);
        if (effectCount > 0 && root.GetDstObjectCount() == effectCount + 1)
            mDowngrade.ExcludeObject(cache);
    }
}

bool VykNativeWriter6::PreprocessScene(VykScene& scene)
{
    using namespace vyk_native_writer6_prepass_detail;
    mDowngrade.Undo();
    VykPostVyk6LayoutLimits(scene);
    // Ahead of the layout's own exclusions, so that the left-out set holds
    // all that the include switches leave out.
    const VykExportIncludes includes = VykExportIncludes::Read(GetSettings());
    mRecords->leftOut = VykLeaveOutExcludedContent(scene, includes, mDowngrade);
    HideUnwrittenObjects(scene);
    NameUnnamedObjects(scene);
    // After the naming: each weight takes the name of its shape's record.
    if (includes.deformations)
        mDowngrade.MoveDeformPercentToGeometry(scene, true, true);
    for (VykObject* light : VykSourcesOfClass(scene, VykLight::ClassId))
        mDowngrade.TurnAreaLightToPoint(light);
    mDowngrade.CopyLightAngles(scene, false);
    mDowngrade.TurnConstraintLinks(scene);
    if (IsCompatibilityTarget(mExportVersion)) {
        MarkUnsupportedProperties(scene, VykFieldIO::GetVersionNumber(mExportVersion.Buffer()));
        // Only the targets that get them in layers have them moved, and
        // moved back: no material is lost to the write.
        mDowngrade.MoveMaterialTexturesToLayers(scene);
    }
    std::vector<VykString> names;
    VykSceneDowngrade::CollectCharacterRollNames(true, names);
    mDowngrade.DowngradeCharacters(scene, names);
    std::vector<VykString> leaves;
    VykSceneDowngrade::CollectLeafRollNames("", leaves);
    for (VykObject* plug : VykSourcesOfClass(scene, VykControlSetPlug::ClassId)) {
        for (const VykString& leaf : leaves)
            MarkPropertyNotSaved(plug, plug->FindProperty(leaf.Buffer(), true));
    }
    // Animation reaches the file through the takes.
    for (const std::vector<VykObject*>& list :
         VykSourcesOfClasses(scene, {VykAnimStack::ClassId, VykAnimLayer::ClassId, VykAnimCurveNode::ClassId,
                                     VykAnimCurve::ClassId, VykAudioLayer::ClassId, VykAudio::ClassId})) {
        for (VykObject* object : list)
            mDowngrade.ExcludeObject(object);
    }
    // The renamer's names are recorded where they change.
    struct Former
    {
        VykObject* object;
        VykString name;
        VykString initialName;
    };
    std::vector<Former> before;
    const std::vector<VykObject*> objects = VykSourcesOfClass(scene, VykObject::ClassId);
    before.reserve(objects.size());
    for (VykObject* object : objects)
        before.push_back(Former{object, object->GetName(), object->GetInitialName()});
    VykNativeRenamer6 renamer;
    renamer.EncodeScene(&scene);
    for (const Former& former : before) {
        if (former.name != former.object->GetName() || former.initialName != former.object->GetInitialName())
            mDowngrade.RecordName(former.object, former.name, former.initialName);
    }
    return true;
}

bool VykNativeWriter6::PostprocessScene(VykScene&)
{
    mDowngrade.Undo();
    mRecords->leftOut.clear();
    int32_t number = VykFieldIO::GetVersionNumber(mExportVersion.Buffer());
    if (number == -1)
        number = 6100;
    return number < 200900;
}
