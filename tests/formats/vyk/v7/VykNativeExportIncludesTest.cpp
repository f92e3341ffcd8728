// The general include switches act on the VYK writers: with one switch off,
// the file read back lacks exactly what the switch names (and the animation
// of it), holds everything else, passes the reader's strict scene check,
// and the caller's scene is as it was before the export.
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"
#include "vyksdk/formats/vyk/v7/VykNativeExportIncludes.h"
#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykAudio.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"

#include "tests/formats/vyk/common/VykWriterTestScene.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vyk7_test {

// From VykNativeVyk7VersionTest.cpp.
std::string SceneSnapshot(VykScene* scene);

} // namespace vyk7_test

namespace vyk_export_includes_test {

using vyk7_test::NativeVyk7;

using vyk7_test::AllObjects;

// The objects of the document by class and name, but those of skipped.
std::multiset<std::string> Contents(VykDocument* document, const std::set<VykObject*>& skipped = {})
{
    std::multiset<std::string> contents;
    for (VykObject* object : AllObjects(document)) {
        if (!skipped.count(object))
            contents.insert(std::string(object->GetClassId().GetName()) + " " + object->GetName());
    }
    return contents;
}

// Whether every destination property of the object belongs to one of gone.
bool ServesOnly(VykObject* object, const std::set<VykObject*>& gone)
{
    const VykProperty root = object->GetRootProperty();
    for (int i = 0; i < root.GetDstPropertyCount(); ++i) {
        if (!gone.count(root.GetDstProperty(i).GetOwner()))
            return false;
    }
    return root.GetDstPropertyCount() > 0;
}

using vyk_writer_test::AddNode;

void Animate(const VykProperty& property, VykAnimLayer* layer, float from, float to)
{
    VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(layer, true);
    VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), 0);
    curve->AddDefaultKey(VykTime(0));
    curve->SetKeyFields(0, VykTime(0), from);
    curve->AddDefaultKey(VykTime(46186158000));
    curve->SetKeyFields(1, VykTime(46186158000), to);
}

class ExportIncludes : public NativeVyk7
{
protected:
    // A camera node with nothing else (its focal length animated), a light
    // node with a child, a mesh skinned to a bone, with a blend shape, in a
    // bind pose, an animated node, and an audio clip in the stack.
    VykScene* BuildScene()
    {
        VykScene* scene = VykScene::Create(mManager, "includes");
        VykNode* root = scene->GetRootNode();
        VykAnimStack* stack = VykAnimStack::Create(scene, "take");
        VykAnimLayer* layer = VykAnimLayer::Create(scene, "layer");
        stack->AddMember(layer);

        VykCamera* camera = VykCamera::Create(scene, "cam");
        AddNode(scene, root, "camNode", camera);
        Animate(camera->FocalLength, layer, 35.0f, 50.0f);
        VykLight* light = VykLight::Create(scene, "lamp");
        VykNode* lampNode = AddNode(scene, root, "lampNode", light);
        AddNode(scene, lampNode, "lampChild", VykNull::Create(scene, "lampChildNull"));

        VykMesh* mesh = vyk_writer_test::MakeTriangle(scene, "body");
        VykNode* bodyNode = AddNode(scene, root, "bodyNode", mesh);
        VykNode* bone = AddNode(scene, root, "bone", VykNull::Create(scene, "boneNull"));
        VykSkin* skin = VykSkin::Create(scene, "skin");
        VykCluster* cluster = VykCluster::Create(scene, "cluster");
        cluster->SetLink(bone);
        cluster->AddControlPointIndex(1, 0.5);
        skin->AddCluster(cluster);
        mesh->AddDeformer(skin);
        vyk_writer_test::AddSmile(scene, mesh, "blend", true);
        VykPose* pose = VykPose::Create(scene, "bindPose");
        pose->SetIsBindPose(true);
        pose->Add(bodyNode, VykMatrix(), false, true);
        pose->Add(bone, VykMatrix(), false, true);

        VykNode* mover = AddNode(scene, root, "mover", nullptr);
        Animate(mover->FindProperty("Lcl Translation"), layer, 0.0f, 10.0f);

        VykAudioLayer* audioLayer = VykAudioLayer::Create(scene, "audioLayer");
        stack->AddMember(audioLayer);
        VykAudio* audio = VykAudio::Create(scene, "sound");
        audioLayer->AddMember(audio);
        return scene;
    }

    // The writer entry of the registry, or kVyk5 for the VYK 5 writer.
    static constexpr int kVyk5 = 100;
    bool Write(VykScene* scene, const std::string& path, int format)
    {
        if (format != kVyk5)
            return Export(scene, path, format);
        // The VYK 5 writer is no registry entry: it takes the settings
        // through an exporter.
        VykExporter* exporter = VykExporter::Create(mManager, "");
        EXPECT_TRUE(exporter->Initialize(path.c_str(), 0, mSettings));
        VykStatus status;
        bool written = false;
        {
            VykNativeWriter5 writer(mManager, exporter, 0, &status);
            written = writer.FileCreate(path.c_str()) && writer.Write(scene);
            written = writer.FileClose() && written;
        }
        exporter->Destroy();
        return written;
    }

    // The contents of the file written with the writer entry, read back.
    std::multiset<std::string> WriteAndRead(int format, const std::string& name,
                                            const std::function<void(VykScene*)>& check = nullptr)
    {
        VykScene* scene = BuildScene();
        const std::string before = vyk7_test::SceneSnapshot(scene);
        const std::string path = PathOf(name);
        EXPECT_TRUE(Write(scene, path, format));
        EXPECT_EQ(vyk7_test::SceneSnapshot(scene), before);
        scene->Destroy();
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(Import(read, path), 0);
        const std::multiset<std::string> contents = Contents(read);
        if (check)
            check(read);
        read->Destroy();
        return contents;
    }
};

TEST_F(ExportIncludes, EachSwitchLeavesOutWhatItNamesAndTheFileReadsBack)
{
    struct Case
    {
        const char* option;
        // The classes and the nodes (by name) that the switch leaves out;
        // their animation goes too. The older layouts do not keep every
        // name, the classes tell the objects apart (the scene has one of each).
        std::vector<VykClassId> classes;
        std::set<std::string> nodes;
        // The switch leaves out animation curves and curve nodes (and, in
        // the older layouts, the takes).
        bool animation;
    };
    const Case cases[] = {
        {kVykExportCameras, {VykCamera::ClassId}, {"camNode"}, false},
        {kVykExportLights, {VykLight::ClassId}, {}, false},
        {kVykExportDeformations,
         {VykSkin::ClassId, VykCluster::ClassId, VykBlendShape::ClassId, VykBlendShapeChannel::ClassId,
          VykShape::ClassId},
         {},
         false},
        {kVykExportSkins, {VykSkin::ClassId, VykCluster::ClassId}, {}, false},
        {kVykExportBindPose, {VykPose::ClassId}, {}, false},
        {kVykExportAudio, {VykAudio::ClassId, VykAudioLayer::ClassId}, {}, false},
        {kVykExportAnimation, {}, {}, true},
    };
    // VYK 7 binary and ASCII, VYK 6 binary, VYK 5.
    for (const int format : {0, 1, 3, kVyk5}) {
        SCOPED_TRACE(format);
        // The older layouts: animation travels in the takes, no audio.
        const bool six = format == 3 || format == kVyk5;
        VykScene* baseline = nullptr;
        const std::string baselinePath = PathOf("all" + std::to_string(format) + ".vyk");
        {
            VykScene* scene = BuildScene();
            ASSERT_TRUE(Write(scene, baselinePath, format));
            scene->Destroy();
            baseline = VykScene::Create(mManager, "baseline");
            ASSERT_EQ(Import(baseline, baselinePath), 0);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.option);
            // VYK 6 and 5 files hold no audio.
            if (six && std::string(c.option) == kVykExportAudio)
                continue;
            // What the switch names, then the animation that serves only it.
            std::set<VykObject*> gone;
            const std::vector<VykObject*> objects = AllObjects(baseline);
            for (VykObject* object : objects) {
                const VykClassId id = object->GetClassId();
                const bool animation = id.Is(VykAnimCurveNode::ClassId) || id.Is(VykAnimCurve::ClassId) ||
                                       (six && (id.Is(VykAnimStack::ClassId) || id.Is(VykAnimLayer::ClassId)));
                bool named = c.nodes.count(object->GetName()) > 0;
                for (const VykClassId& classId : c.classes)
                    named = named || id.Is(classId);
                // The VYK 5 reader gives every geometry a blend shape.
                if (format == kVyk5 && id.Is(VykBlendShape::ClassId))
                    named = false;
                if (named || (c.animation && animation))
                    gone.insert(object);
            }
            for (const VykClassId* classId : {&VykAnimCurveNode::ClassId, &VykAnimCurve::ClassId}) {
                for (VykObject* object : objects) {
                    if (object->GetClassId().Is(*classId) && ServesOnly(object, gone))
                        gone.insert(object);
                }
            }
            std::multiset<std::string> expected = Contents(baseline, gone);
            // The VYK 6 and 5 readers give a plain node a null attribute.
            const bool lights = std::string(c.option) == kVykExportLights;
            if (six && lights)
                expected.insert("VykNull ");

            mSettings->SetBool(c.option, false);
            const std::multiset<std::string> actual =
                WriteAndRead(format, "without" + std::to_string(format) + ".vyk", [&](VykScene* read) {
                    // A node that held a left-out attribute and has children
                    // stays as a plain node.
                    if (!lights)
                        return;
                    VykNode* lampNode = read->FindNodeByName("lampNode");
                    ASSERT_NE(lampNode, nullptr);
                    const VykNodeAttribute* attribute = lampNode->GetNodeAttribute();
                    EXPECT_TRUE(!attribute || attribute->GetClassId().Is(VykNull::ClassId));
                    ASSERT_EQ(lampNode->GetChildCount(), 1);
                });
            mSettings->SetBool(c.option, true);
            EXPECT_EQ(actual, expected);
            // The switch removed something from this file.
            EXPECT_NE(actual, Contents(baseline));
        }
        baseline->Destroy();
    }
}

TEST_F(ExportIncludes, TheWritersOwnSwitchesActWithTheirGeneralCounterparts)
{
    struct Case
    {
        const char* own;
        const char* general;
        bool ownValue;
        bool generalValue;
        bool read;
    };
    const Case cases[] = {
        {kVykExportVykAnimation, kVykExportAnimation, true, true, true},
        {kVykExportVykAnimation, kVykExportAnimation, true, false, false},
        {kVykExportVykAnimation, kVykExportAnimation, false, true, false},
        {kVykExportVykAudio, kVykExportAudio, true, true, true},
        {kVykExportVykAudio, kVykExportAudio, true, false, false},
        {kVykExportVykAudio, kVykExportAudio, false, true, false},
        {kVykExportVykEmbedded, kVykExportEmbedMedia, false, false, false},
        {kVykExportVykEmbedded, kVykExportEmbedMedia, true, false, true},
        {kVykExportVykEmbedded, kVykExportEmbedMedia, false, true, true},
        // Options without a counterpart are read as they are.
        {kVykExportVykModel, kVykExportAnimation, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.own) + " " + std::to_string(c.ownValue) + std::to_string(c.generalValue));
        mSettings->SetBool(c.own, c.ownValue);
        mSettings->SetBool(c.general, c.generalValue);
        EXPECT_EQ(VykReadNativeWriterOption(mSettings, c.own, !c.read), c.read);
    }
}

TEST_F(ExportIncludes, EmbedMediaEmbedsTheMediaFilesLikeTheWritersOwnSwitch)
{
    namespace fs = std::filesystem;
    const std::string source = PathOf("sources/clip.png");
    fs::create_directories(fs::path(source).parent_path());
    std::ofstream(source, std::ios::binary) << "pixels";
    mSettings->SetBool(kVykExportVykEmbedded, false);
    for (const bool embed : {false, true}) {
        for (const int format : {0, 1}) {
            SCOPED_TRACE(std::to_string(embed) + " " + std::to_string(format));
            mSettings->SetBool(kVykExportEmbedMedia, embed);
            VykScene* scene = VykScene::Create(mManager, "scene");
            VykVideo::Create(scene, "clip")->SetFileName(source.c_str());
            const std::string folder = PathOf("out" + std::to_string(embed) + std::to_string(format));
            fs::create_directories(folder);
            ASSERT_TRUE(Export(scene, folder + "/scene.vyk", format));
            scene->Destroy();
            VykScene* read = VykScene::Create(mManager, "read");
            EXPECT_EQ(Import(read, folder + "/scene.vyk"), 0);
            read->Destroy();
            // Embedded media are extracted beside the document when read.
            std::ifstream extracted(folder + "/scene.vym/clip.png", std::ios::binary);
            EXPECT_EQ(extracted.good(), embed);
        }
    }
}

} // namespace vyk_export_includes_test
