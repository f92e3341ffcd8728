// The changes the VYK 7 and VYK 6 writers make to a scene for an older target,
// each recorded as it is made, and their undoing: after Undo the caller's
// scene is the scene it was before the write. A writer owns one; its lists
// live between the writer's pre-pass and post-pass.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykProperty.h"

#include <memory>
#include <string>
#include <vector>

class VykAnimCurve;
class VykNative5TextureLayout;
class VykAnimCurveNode;
class VykBlendShape;
class VykBlendShapeChannel;
class VykObject;
class VykScene;
class VykShape;

class VykSceneDowngrade
{
public:
    VykSceneDowngrade();
    ~VykSceneDowngrade();
    VykSceneDowngrade(const VykSceneDowngrade&) = delete;
    VykSceneDowngrade& operator=(const VykSceneDowngrade&) = delete;

    // Sets the property's not-saved flag and records it; a property that has
    // the flag already (or an invalid one) is left alone.
    void HideProperty(VykObject* owner, VykProperty property);
    // Clears a savable object's savable flag and records it.
    void ExcludeObject(VykObject* object);
    // Takes an object back out of the excluded ones, savable again; false
    // when it was not excluded.
    bool Readmit(VykObject* object);
    // Gives the object a new name, its former name and initial name recorded.
    void Rename(VykObject* object, const char* name);
    // Records the object's name and initial name as they are now, to be set
    // back by Undo (for passes that rename through other means).
    void RecordName(VykObject* object);
    // Records a name and initial name the object had before another pass changed them.
    void RecordName(VykObject* object, const VykString& name, const VykString& initialName);
    // Records a property made for the write, destroyed by Undo.
    void RecordCreatedProperty(VykObject* owner, const VykProperty& property);
    // Records an object made for the write, destroyed by Undo (in reverse order).
    void RecordCreatedObject(VykObject* object);

    // The weight of each blend-shape channel with a target shape goes onto
    // its geometry as a "Number" property named after the shape (after the
    // shape's record with shapeRecordNames), with a copy of the weight's
    // curve in the first stack's first layer; the weight and its animation
    // are hidden. withoutStack: done (values only) in a scene without
    // animation stack too.
    void MoveDeformPercentToGeometry(VykScene& scene, bool withoutStack, bool shapeRecordNames = false);
    // The name of a channel's target in a VYK 6 "Shape" record: "blend
    // shape.channel", the one form in which the record keeps both names; an
    // unnamed blend shape leaves the target's own name.
    static std::string ShapeRecordName(const VykBlendShape& blendShape, const VykBlendShapeChannel& channel,
                                       const VykShape& shape);
    // An area light ("LightType" 3) becomes a point light.
    void TurnAreaLightToPoint(VykObject* light);
    // Each light gets "HotSpot" and "Cone angle" holding "InnerAngle" and
    // "OuterAngle", their curves shared in every layer; hideSources hides
    // the two newer properties.
    void CopyLightAngles(VykScene& scene, bool hideSources);
    // The constraints' object links run from the property to the object.
    void TurnConstraintLinks(VykScene& scene);
    // Every character hides the properties of those names it has and takes
    // version 0 (its roll properties converted).
    void DowngradeCharacters(VykScene& scene, const std::vector<VykString>& hiddenNames);
    // The textures on the scene's materials go into texture layer elements
    // of the geometries that use them; Undo puts back the layers, elements
    // and material connections as they were.
    void MoveMaterialTexturesToLayers(VykScene& scene);

    // The character properties older versions lack, in order: per limb its
    // "RollEx", "RollExLink", "RollExMode", then the later solver settings;
    // withLeafRolls adds per k and limb "Leaf" limb "Roll" k and its "Link"
    // and "Mode", then the four full roll extractions.
    static void CollectCharacterRollNames(bool withLeafRolls, std::vector<VykString>& names);
    // "Leaf" limb "Roll" k for k = 1..5 and the eight limbs, prefix before each.
    static void CollectLeafRollNames(const char* prefix, std::vector<VykString>& names);

    // Undoes every recorded change, the last first, and empties the records.
    void Undo();

private:
    struct NamedProperty
    {
        VykObject* owner;
        VykString name;
    };
    struct SavedNumber
    {
        VykObject* owner;
        VykString name;
        double value;
        int inheritType;
        bool animatable;
        bool animated;
    };
    struct TurnedLink
    {
        VykObject* owner;
        VykString name;
        VykObject* object;
        std::vector<VykObject*> destinations;
    };
    struct SavedVersion
    {
        VykObject* character;
        int32_t version;
    };
    struct SavedName
    {
        VykObject* object;
        VykString name;
        VykString initialName;
    };
    struct SharedCurve
    {
        VykAnimCurveNode* curveNode;
        VykAnimCurve* curve;
        int channel;
    };
    void RecordNumber(VykObject* owner, const VykProperty& property);

    std::vector<NamedProperty> mHiddenProperties;
    std::vector<VykObject*> mExcludedObjects;
    std::vector<NamedProperty> mCreatedProperties;
    std::vector<SavedNumber> mSavedNumbers;
    std::vector<VykObject*> mCreatedObjects;
    std::vector<TurnedLink> mTurnedLinks;
    std::vector<SavedVersion> mCharacterVersions;
    std::vector<VykObject*> mAreaLights;
    std::vector<SavedName> mNames;
    std::vector<SharedCurve> mSharedCurves;
    std::unique_ptr<VykNative5TextureLayout> mTextureLayout;
};
