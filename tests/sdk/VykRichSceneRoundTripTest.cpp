// One scene holding every kind of object the VYK writers handle, written in
// every form of VYK 7, 6 and 5 and read back: every object, property (value,
// flags, limits, enum names), connection, mesh, curve key and take of the
// written scene must come back, but for what the version's layout cannot
// hold (kFormatLimits), the losses being mended now (kPendingLosses) and the
// losses found here that still wait for a fix (kNewLosses).
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykSubDeformer.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/scene/document/VykDisplayLayer.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykSelectionNode.h"
#include "vyksdk/scene/document/VykSelectionSet.h"

#include "tests/formats/vyk/v5/VykNative5GeometryTestSupport.h"
#include "tests/support/VykSceneDump.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vyk_rich_scene_round_trip_test {

using namespace vyk5_geometry_test;

// One way of writing a file: the version, the writer entry (VYK 7 and 6) or
// the file type (VYK 5: 1 binary, 0 ASCII), and whether it is protected.
struct Trip
{
    const char* name;
    int version;
    int format;
    bool password;
};

const Trip kTrips[] = {
    {"VYK 7 binary", 7, 0, false}, {"VYK 7 ASCII", 7, 1, false}, {"VYK 7 encrypted", 7, 2, true},
    {"VYK 6 binary", 6, 3, false}, {"VYK 6 ASCII", 6, 4, false}, {"VYK 6 encrypted", 6, 5, true},
    {"VYK 5 binary", 5, 1, false}, {"VYK 5 ASCII", 5, 0, false},
};

// A line of the written scene's dump that a version does not bring back:
// every dumped line holding all of the given parts (in this order) is lost.
// Each entry must match in every form of its version.
struct Loss
{
    int version;
    std::vector<std::string> parts;
};

// One entry per property of the object: its dumped lines begin with the
// object, two spaces, the property's name and " [".
std::vector<Loss> Each(int version, const std::string& object, std::initializer_list<const char*> properties)
{
    std::vector<Loss> losses;
    for (const char* property : properties)
        losses.push_back({version, {object + "  " + property + " ["}});
    return losses;
}

std::vector<Loss> Joined(std::initializer_list<std::vector<Loss>> lists)
{
    std::vector<Loss> all;
    for (const std::vector<Loss>& list : lists)
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

// The pivot and limit properties of a transform, set through the properties.
#define VYK_PIVOTS_AND_LIMITS                                                                                  \
    "GeometricTranslation", "PostRotation", "PreRotation", "RotationActive", "RotationMin", "RotationMinX",     \
        "RotationOffset", "RotationOrder", "RotationPivot", "ScalingOffset", "ScalingPivot", "TranslationActive", \
        "TranslationMax", "TranslationMaxY", "TranslationMin", "TranslationMinX"

// What a version's layout cannot hold.
const std::vector<Loss> kFormatLimits = Joined({
    // VYK 7 keeps the limits of user properties with the values of
    // animatable integers and doubles only: those of Bool, Float and vector
    // properties are not written (the issue log names each).
    Each(7, "VykNode 'hips'", {"uBoolLimited", "uFloat", "uColor", "uVec3"}),
    // VYK 6 carries a later layer's keys only inside the first layer's
    // channel records: the second layer animates a property the first does
    // not, so its curve node and curve are not written (the issue log names
    // them), and the layer's own properties are not held.
    {{6, {"VykAnimLayer 'over'"}}, {6, {"VykAnimCurveNode 'R'"}}, {6, {"VykAnimCurve '' flags"}},
     {6, {"VykAnimCurve ''  keys 0:15:"}}},
    Each(6, "VykNode 'hips'", {"Lcl Rotation"}),
    // VYK 5 writes the first animation layer of a take only: the second
    // layer, its curve node and curve are not written, and the first layer
    // reads back under a name of the reader's.
    {{5, {"VykAnimLayer 'over'"}}, {5, {"VykAnimCurveNode 'R'"}}, {5, {"VykAnimCurve ''  keys 0:15:"}},
     {5, {"VykAnimLayer 'base'"}}, {5, {"VykAnimStack 'take'  * "}}},
    {{5, {"VykAnimCurve '' flags"}}}, // the second layer's curve
    Each(5, "VykNode 'hips'", {"Lcl Rotation"}),
    // VYK 6 key lists give a linear key no tangent mode: its 256 reads back
    // as 0 (translation, user property, camera index and character roll curves).
    {{6, {"VykAnimCurve ''  keys 0:1:"}}, {6, {"VykAnimCurve ''  keys 0:4:"}}, {6, {"VykAnimCurve ''  keys 0:2:"}},
     {6, {"VykAnimCurve ''  keys 0:25:"}}},
    // VYK 6 blend shapes have no deformer record: they travel as sub-records
    // of their geometry, named "blend shape.channel" (the blend shape's name
    // comes back from there), while skins are records of their own joined by
    // connections, so nothing keeps the order of the two kinds: a mesh's
    // blend shape comes first among its deformers, and its target takes the
    // name of its record.
    {{6, {"VykMesh 'bodyMesh'  * [ 0]  <VykSkin 'skin' <VykBlendShape 'shapes'"}}, {6, {"VykShape 'Smile'"}}},
    // A VYK 6 or 5 model record always has an attribute: a plain node reads
    // back with a null attribute among its sources.
    {{6, {"VykNode 'hips'  * [ 0]  <VykNode 'spine'"}}, {5, {"VykNode 'hips'  * [ 0]  <VykNode 'spine'"}}},
    // VYK 5 model records keep the visibility, not "Show".
    Each(5, "VykNode 'hips'", {"Show"}),
    // VYK 5 textures sit in the geometry's diffuse channel only.
    {{5, {"VykFileTexture 'sky'"}}, {5, {"VykSurfacePhong 'blue'  SpecularColor ["}}},
    // A VYK 5 key stores no tangent mode for a linear key (translation,
    // user property and camera index curves).
    {{5, {"VykAnimCurve ''  keys 0:1:"}}, {5, {"VykAnimCurve ''  keys 0:4:"}}, {5, {"VykAnimCurve ''  keys 0:2:"}}},
    // A VYK 5 "Shape" record holds the target's points only: its channel
    // reads back with the default weight.
    {{5, {"VykBlendShapeChannel ''  DeformPercent ["}}},
    // VYK 5 keeps a character's parameters as values of its "FILTERSET"
    // record, and its takes animate models only: a character's keyed roll
    // value reads back unanimated.
    {{5, {"VykCharacter 'hero'  LeftLegRoll [Number 7] 30.000000 <VykAnimCurveNode 'LeftLegRoll'"}},
     {5, {"VykAnimCurveNode 'LeftLegRoll'"}}, {5, {"VykAnimCurve ''  keys 0:25:"}}},
    // VYK 5 files name no document: the read scene keeps its own name.
    {{5, {"VykScene 'rich'"}}},
    // VYK 5 files hold no collections, display layers or selection sets.
    {{5, {"VykCollection 'bag'"}}, {5, {"VykDisplayLayer 'layer'"}}, {5, {"VykSelectionNode 'selection'"}},
     {5, {"VykSelectionSet 'set'"}}},
});

// Losses that the readers and writers are having mended now; the list
// empties as they are.
const std::vector<Loss> kPendingLosses = Joined({
});

// Losses found by this test that none of the faults being mended covers.
const std::vector<Loss> kNewLosses = Joined({
});

bool Matches(const Loss& loss, const std::string& line)
{
    size_t at = 0;
    for (const std::string& part : loss.parts) {
        at = line.find(part, at);
        if (at == std::string::npos)
            return false;
        at += part.size();
    }
    return true;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The lines of expected that actual lacks, counting repeated lines.
std::vector<std::string> Lost(const std::string& expected, const std::string& actual)
{
    std::map<std::string, int> present;
    for (const std::string& line : Lines(actual))
        ++present[line];
    std::vector<std::string> lost;
    for (const std::string& line : Lines(expected)) {
        if (present[line] > 0)
            --present[line];
        else
            lost.push_back(line);
    }
    return lost;
}

VykNode* Add(VykScene* scene, VykNode* parent, const char* name, VykNodeAttribute* attribute = nullptr)
{
    VykNode* node = VykNode::Create(scene, name);
    if (attribute)
        node->SetNodeAttribute(attribute);
    (parent ? parent : scene->GetRootNode())->AddChild(node);
    return node;
}

// A user property of every base type, animatable ones with and without
// limits, with values that differ from the defaults and survive 15 digits.
void AddUserProperties(VykObject* object)
{
    struct User
    {
        const char* name;
        VykStandardDataType type;
        bool animatable;
        bool limits;
    };
    static const User kUsers[] = {
        {"uChar", VykStandardDataType::Byte, true, true},
        {"uUChar", VykStandardDataType::UByte, true, false},
        {"uShort", VykStandardDataType::Short, true, true},
        {"uUShort", VykStandardDataType::UShort, false, false},
        {"uUInt", VykStandardDataType::UInteger, true, true},
        {"uInt64", VykStandardDataType::LongLong, false, false},
        {"uUInt64", VykStandardDataType::ULongLong, true, true},
        {"uHalf", VykStandardDataType::HalfFloat, true, true},
        {"uBool", VykStandardDataType::Bool, true, false},
        {"uBoolLimited", VykStandardDataType::Bool, true, true},
        {"uInt", VykStandardDataType::Integer, true, true},
        {"uIntFree", VykStandardDataType::Integer, true, false},
        {"uFloat", VykStandardDataType::Float, true, true},
        {"uDouble", VykStandardDataType::Number, true, true},
        {"uDoubleFree", VykStandardDataType::Number, true, false},
        {"uDoubleStatic", VykStandardDataType::Number, false, false},
        {"uColor", VykStandardDataType::Color, true, true},
        {"uVec2", VykStandardDataType::Vector2, false, false},
        {"uVec3", VykStandardDataType::Vector, true, true},
        {"uVec4", VykStandardDataType::Vector4, false, false},
        {"uMatrix", VykStandardDataType::Matrix, false, false},
        {"uEnum", VykStandardDataType::Enum, false, false},
        {"uString", VykStandardDataType::KString, false, false},
        {"uTime", VykStandardDataType::Time, false, false},
        {"uBlob", VykStandardDataType::Blob, false, false},
        {"uDistance", VykStandardDataType::Distance, false, false},
        {"uDateTime", VykStandardDataType::DateTime, false, false},
    };
    for (const User& user : kUsers) {
        VykProperty property = VykProperty::CreateOnObject(object, VykGetStandardDataType(user.type), user.name, "");
        property.ModifyFlag(eVykPropertyUserDefined, true);
        property.ModifyFlag(eVykPropertyAnimatable, user.animatable);
        const std::string name = user.name;
        if (name == "uEnum") {
            for (const char* text : {"zero", "one", "two"})
                property.AddEnumValue(text);
            property.SetInt(2);
        } else if (name == "uString") {
            property.Set(VykString("a text with spaces"));
        } else if (name == "uTime") {
            property.Set(VykTime(123456789));
        } else if (name == "uBlob") {
            const uint8_t bytes[] = {1, 2, 3, 250, 0, 7};
            property.Set(VykBlob(bytes, static_cast<int>(sizeof bytes)));
        } else if (name == "uDistance") {
            property.Set(VykDistance(2.5f, "cm"));
        } else if (name == "uDateTime") {
            property.Set(VykDateTime(24, 12, 2025, 18, 30, 15, 250));
        } else if (name == "uMatrix") {
            VykDouble4x4 matrix;
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c)
                    matrix[r][c] = r * 4 + c + 0.5;
            property.Set(matrix);
        } else if (name == "uVec2" || name == "uVec3" || name == "uVec4" || name == "uColor") {
            const VykDouble4 values(0.25, 0.5, 0.75, 1.0);
            property.Set(&values, eVykDouble4, false);
        } else if (name == "uBool" || name == "uBoolLimited") {
            property.Set(true);
        } else {
            const double number = 3.0;
            property.Set(&number, eVykDouble, false);
        }
        if (user.limits)
            property.SetLimits(-1.0, 100.0);
    }
}

// Keys on one channel of the property's curve node in the layer.
void Animate(VykProperty property, VykAnimLayer* layer, int channel, float base)
{
    VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(layer, true);
    ASSERT_NE(curveNode, nullptr);
    VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), channel);
    curve->SetName((std::string(property.GetName()) + "Curve").c_str());
    ASSERT_NE(curve, nullptr);
    curve->SetKeyFields(0, VykTime(0), base, eVykKeyCubic, eVykKeyTangentAuto);
    curve->SetKeyFields(1, VykTime(VykTime::kTicksPerSecond), base + 2.0f, eVykKeyLinear);
    curve->SetKeyFields(2, VykTime(2 * VykTime::kTicksPerSecond), base - 1.0f, eVykKeyConstant);
    property.ModifyFlag(eVykPropertyAnimated, true);
}

// Names a version's layout does not keep, so the written scene is compared
// without them: VYK 6 and 5 store curves as channels of their take, without
// names; VYK 5 stores no names of node attributes (each is part of its node's
// record) nor of deformers.
void ForgetUnkeptNames(VykScene* scene, int version)
{
    const VykProperty root = scene->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        VykObject* object = root.GetSrcObject(i);
        const bool unnamed5 = dynamic_cast<VykNodeAttribute*>(object) || dynamic_cast<VykDeformer*>(object) ||
                              dynamic_cast<VykSubDeformer*>(object);
        if ((version <= 6 && dynamic_cast<VykAnimCurve*>(object)) || (version == 5 && unnamed5))
            object->SetName("");
    }
}

class RichSceneRoundTrip : public vyk5_test::Native5
{
protected:
    VykScene* BuildScene()
    {
        VykScene* scene = VykScene::Create(mManager, "rich");
        VykAnimStack* stack = VykAnimStack::Create(scene, "take");
        stack->LocalStop.Set(VykTime(2 * VykTime::kTicksPerSecond));
        stack->ReferenceStop.Set(VykTime(2 * VykTime::kTicksPerSecond));
        VykAnimLayer* base = VykAnimLayer::Create(scene, "base");
        stack->AddMember(base);
        VykAnimLayer* over = VykAnimLayer::Create(scene, "over");
        over->Weight.Set(50.0);
        stack->AddMember(over);

        // A transform with every part set through its properties.
        VykNode* hips = Add(scene, nullptr, "hips");
        hips->FindProperty("Lcl Translation").Set(VykDouble3(1.0, 2.0, 3.0));
        hips->FindProperty("Lcl Rotation").Set(VykDouble3(10.0, 20.0, 30.0));
        hips->FindProperty("Lcl Scaling").Set(VykDouble3(2.0, 2.0, 2.0));
        hips->FindProperty("RotationOffset").Set(VykDouble3(0.5, 0.25, 0.125));
        hips->FindProperty("RotationPivot").Set(VykDouble3(1.5, 0.0, -1.5));
        hips->FindProperty("ScalingOffset").Set(VykDouble3(0.25, 0.0, 0.0));
        hips->FindProperty("ScalingPivot").Set(VykDouble3(0.0, 0.75, 0.0));
        hips->FindProperty("PreRotation").Set(VykDouble3(5.0, 0.0, 0.0));
        hips->FindProperty("PostRotation").Set(VykDouble3(0.0, 0.0, -5.0));
        hips->FindProperty("RotationActive").Set(true);
        hips->FindProperty("RotationOrder").Set(2);
        hips->FindProperty("TranslationActive").Set(true);
        hips->FindProperty("TranslationMin").Set(VykDouble3(-10.0, -20.0, -30.0));
        hips->FindProperty("TranslationMax").Set(VykDouble3(10.0, 20.0, 30.0));
        hips->FindProperty("TranslationMinX").Set(true);
        hips->FindProperty("TranslationMaxY").Set(true);
        hips->FindProperty("RotationMin").Set(VykDouble3(-45.0, 0.0, 0.0));
        hips->FindProperty("RotationMinX").Set(true);
        hips->FindProperty("GeometricTranslation").Set(VykDouble3(0.0, 1.0, 0.0));
        hips->FindProperty("Show").Set(false);
        AddUserProperties(hips);
        Animate(hips->FindProperty("Lcl Translation"), base, 0, 1.0f);
        Animate(hips->FindProperty("uDouble"), base, 0, 4.0f);
        Animate(hips->FindProperty("Lcl Rotation"), over, 1, 15.0f);

        VykSkeleton* root = VykSkeleton::Create(scene, "rootBone");
        root->SetSkeletonType(0);
        VykNode* spine = Add(scene, hips, "spine", root);
        VykSkeleton* limb = VykSkeleton::Create(scene, "limbBone");
        limb->SetSkeletonType(2);
        VykNode* hand = Add(scene, spine, "hand", limb);

        VykCamera* camera = VykCamera::Create(scene, "lens");
        camera->FindProperty("Position").Set(VykDouble3(1.0, 2.0, 3.0));
        camera->FindProperty("FocalLength").Set(50.0);
        VykNode* cameraNode = Add(scene, nullptr, "cameraNode", camera);
        VykCamera* second = VykCamera::Create(scene, "wide");
        Add(scene, nullptr, "wideNode", second);
        VykLight* light = VykLight::Create(scene, "lamp");
        light->Intensity.Set(75.0);
        light->LightType.Set(1);
        Add(scene, nullptr, "lightNode", light);
        Add(scene, nullptr, "nullNode", VykNull::Create(scene, "nothing"));

        auto* switcher = VykCameraSwitcher::Create(scene, "switch");
        switcher->AddCameraName("cameraNode");
        switcher->AddCameraName("wideNode");
        Add(scene, nullptr, "Camera Switcher", switcher);
        scene->GetGlobalCameraSettings().SetCameraSwitcher(switcher);
        Animate(switcher->CameraIndex, base, 0, 2.0f);

        // A mesh with normals, colours, UVs and materials by polygon, its
        // materials holding textures, deformed by a skin and a blend shape.
        VykMesh* mesh = MakeMesh(scene, 5, {{0, 1, 2}, {2, 1, 3, 4}, {0, 2, 4}}, {0, 1, 1});
        mesh->SetName("bodyMesh");
        VykNode* body = Add(scene, nullptr, "body", mesh);
        VykSurfacePhong* red = VykSurfacePhong::Create(scene, "red");
        red->FindProperty("DiffuseColor").Set(VykDouble3(1.0, 0.0, 0.0));
        body->AddMaterial(red);
        VykSurfacePhong* blue = VykSurfacePhong::Create(scene, "blue");
        body->AddMaterial(blue);
        mesh->InitNormals(5);
        for (int i = 0; i < 5; ++i)
            mesh->SetControlPointNormalAt(VykVector4(0, i % 2, 1 - i % 2, 0), i);
        mesh->InitMaterialIndices(eVykByPolygon);
        mesh->GetLayer(0)->GetMaterials()->GetIndexArray().SetAt(1, 1);
        auto* colors = static_cast<VykLayerElementVertexColor*>(
            mesh->GetLayer(0)->CreateLayerElementOfType(eVykLayerElementVertexColor));
        colors->SetMappingMode(eVykByPolygonVertex);
        colors->SetReferenceMode(eVykDirect);
        for (int c = 0; c < 10; ++c)
            colors->GetDirectArray().Add(VykColor(c * 0.125, 0.5, 1.0 - c * 0.125, 1.0));
        VykFileTexture* wood = VykFileTexture::Create(scene, "wood");
        wood->SetFileName(PathOf("wood.png").c_str());
        VykFileTexture* sky = VykFileTexture::Create(scene, "sky");
        sky->SetFileName(PathOf("sky.jpg").c_str());
        red->FindProperty("DiffuseColor").ConnectSrcObject(wood);
        blue->FindProperty("SpecularColor").ConnectSrcObject(sky);
        AddUVs(mesh, 0, eVykByPolygonVertex, eVykIndexToDirect, {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
               {0, 1, 2, 2, 1, 3, 0, 0, 2, 3});

        VykSkin* skin = VykSkin::Create(scene, "skin");
        VykCluster* cluster = VykCluster::Create(scene, "cluster");
        cluster->SetLink(hand);
        cluster->AddControlPointIndex(2, 0.75);
        cluster->AddControlPointIndex(4, 0.5);
        skin->AddCluster(cluster);
        mesh->AddDeformer(skin);
        VykBlendShape* blendShape = VykBlendShape::Create(scene, "shapes");
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, "Smile");
        VykShape* smile = VykShape::Create(scene, "Smile");
        smile->InitControlPoints(5);
        for (int i = 0; i < 5; ++i)
            smile->SetControlPointAt(mesh->GetControlPointAt(i) + VykVector4(0, i == 3 ? 2.0 : 0.0, 0, 0), i);
        channel->AddTargetShape(smile);
        channel->DeformPercent.Set(35.0);
        blendShape->AddBlendShapeChannel(channel);
        mesh->AddDeformer(blendShape);

        VykNurbs* nurbs = MakeNurbs(scene);
        nurbs->SetName("surface");
        Add(scene, nullptr, "surfaceNode", nurbs);
        VykPatch* patch = VykPatch::Create(scene, "patch");
        patch->InitControlPoints(3, eVykPatchBSpline, 3, eVykPatchBezierQuadric);
        patch->SetStep(5, 6);
        for (int i = 0; i < 9; ++i)
            patch->SetControlPointAt(VykVector4(i, -i, 2 * i, 1.0), i);
        Add(scene, nullptr, "patchNode", patch);

        VykPose* bind = VykPose::Create(scene, "bindPose");
        bind->SetIsBindPose(true);
        VykMatrix matrix;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                matrix.Set(r, c, r * 4 + c + 0.25);
        bind->Add(hips, matrix, false, true);
        bind->Add(body, VykMatrix(), false, true);

        VykCharacter* hero = VykCharacter::Create(scene, "hero");
        VykCharacterLink link;
        link.node = hips;
        link.offsetT = VykVector4(1.0, 2.0, 3.0, 1.0);
        hero->SetCharacterLink(VykCharacter::GetCharacterGroupElementByIndex(0, 0), link);
        hero->FindProperty("LeftLegRoll").Set(30.0);
        Animate(hero->FindProperty("LeftLegRoll"), base, 0, 25.0f);
        const int poseIndex = scene->CreateCharacterPose("heroPose");
        VykCharacterPose* characterPose = scene->GetCharacterPose(poseIndex);
        VykNode* poseHips = VykNode::Create(characterPose->GetPoseScene(), "poseHips");
        characterPose->GetPoseScene()->GetRootNode()->AddChild(poseHips);
        poseHips->FindProperty("Lcl Translation").Set(VykDouble3(4.0, 5.0, 6.0));
        VykCharacterLink poseLink;
        poseLink.node = poseHips;
        characterPose->GetCharacter()->SetCharacterLink(VykCharacter::GetCharacterGroupElementByIndex(0, 0),
                                                        poseLink);

        VykCollection* bag = VykCollection::Create(scene, "bag");
        bag->AddMember(cameraNode);
        bag->AddMember(blue);
        VykDisplayLayer* layer = VykDisplayLayer::Create(scene, "layer");
        layer->Color.Set(VykDouble3(0.5, 0.25, 0.0));
        layer->AddMember(body);
        VykSelectionNode* selection = VykSelectionNode::Create(scene, "selection");
        selection->SetObject(body);
        selection->GetIndexArray(VykSelectionNode::eVertex).Add(3);
        VykSelectionSet* set = VykSelectionSet::Create(scene, "set");
        set->AddMember(selection);
        set->AddMember(hand);
        return scene;
    }

    // Whether a notice of the issue log holds every one of the texts.
    bool Noticed(std::initializer_list<const char*> texts) const
    {
        VykIssueLog* log = mManager->GetUserNotification();
        VykIssueEntry* entry = log ? log->GetEntry(VykIssueLog::eReadingOrWriting) : nullptr;
        for (int i = 0; entry && i < entry->GetDetailCount(); ++i) {
            const std::string notice = entry->GetDetail(i)->Buffer();
            bool all = true;
            for (const char* text : texts)
                all = all && notice.find(text) != std::string::npos;
            if (all)
                return true;
        }
        return false;
    }

    // Writes the scene in the trip's form; the writer's result.
    bool Write(VykScene* scene, const Trip& trip, const std::string& path)
    {
        mSettings->SetBool("Export|AdvOptGrp|Vyk|Password_Enable", trip.password);
        mSettings->SetString("Export|AdvOptGrp|Vyk|Password", trip.password ? "secret" : "");
        mSettings->SetString("Import|AdvOptGrp|FileFormat|Vyk|Password", "secret");
        if (trip.version == 5)
            return WriteFile(scene, path, trip.format);
        return Export(scene, path, trip.format);
    }
};

TEST_F(RichSceneRoundTrip, EveryVersionBringsBackAllButWhatItsLayoutCannotHold)
{
    const vyk_scene_dump::DumpOptions options{true, true};
    if (!mManager->GetUserNotification())
        VykIssueLog::Create(mManager, VykString(), VykString());
    for (const Trip& trip : kTrips) {
        SCOPED_TRACE(trip.name);
        VykScene* scene = BuildScene();
        ForgetUnkeptNames(scene, trip.version);
        const std::string folder = PathOf("");
        const std::string written = vyk_scene_dump::DumpScene(scene, folder, options);
        const std::string path = PathOf(std::string("rich") + std::to_string(trip.version) + "_" +
                                        std::to_string(trip.format) + ".vyk");
        ASSERT_TRUE(Write(scene, trip, path));
        // Limits a layout drops are named as the file is written.
        if (trip.version == 7) {
            for (const char* property : {"\"uColor\"", "\"uVec3\"", "\"uFloat\""})
                EXPECT_TRUE(Noticed({"limits", property, "\"hips\""})) << property;
        }
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        const std::string back = vyk_scene_dump::DumpScene(read, folder, options);
        // With VYK_RICH_DUMPS naming a folder, both dumps land there for a look.
        if (const char* folder = std::getenv("VYK_RICH_DUMPS")) {
            std::ofstream(std::string(folder) + "/" + trip.name + ".written") << written;
            std::ofstream(std::string(folder) + "/" + trip.name + ".read") << back;
        }

        std::vector<std::string> unexplained;
        const std::vector<const std::vector<Loss>*> lists = {&kFormatLimits, &kPendingLosses, &kNewLosses};
        std::vector<std::vector<int>> uses;
        for (const std::vector<Loss>* list : lists)
            uses.emplace_back(list->size(), 0);
        for (const std::string& line : Lost(written, back)) {
            bool explained = false;
            for (size_t l = 0; l < lists.size(); ++l) {
                for (size_t i = 0; i < lists[l]->size(); ++i) {
                    if ((*lists[l])[i].version == trip.version && Matches((*lists[l])[i], line)) {
                        ++uses[l][i];
                        explained = true;
                    }
                }
            }
            if (!explained)
                unexplained.push_back(line);
        }
        std::string lost;
        for (const std::string& line : unexplained)
            lost += "\n  " + line;
        EXPECT_TRUE(unexplained.empty()) << "lost:" << lost;
        // An entry that explains nothing any more is out of date.
        static const char* const kListNames[] = {"kFormatLimits", "kPendingLosses", "kNewLosses"};
        for (size_t l = 0; l < lists.size(); ++l)
            for (size_t i = 0; i < lists[l]->size(); ++i)
                if ((*lists[l])[i].version == trip.version) {
                    EXPECT_GT(uses[l][i], 0) << (*lists[l])[i].parts.front() << " comes back now: remove it from "
                                             << kListNames[l];
                }
        read->Destroy();
        scene->Destroy();
    }
}

} // namespace vyk_rich_scene_round_trip_test
