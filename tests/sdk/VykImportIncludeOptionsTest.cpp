// The import include options act on every reader: a file written by the
// SDK's own writers from a scene with a camera, a light, a skinned mesh
// with a blend shape, an animated joint and an audio clip, read with one
// switch off, lacks what the switch names and holds everything else it
// holds with every switch on. A merge import keeps the caller's own content.
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/formats/collada/VykColladaFormat.h"
#include "vyksdk/formats/dxf/VykDxfFormat.h"
#include "vyksdk/formats/motion/VykMotionFormat.h"
#include "vyksdk/formats/obj/VykObjFormat.h"
#include "vyksdk/formats/vyk/VykNativeFormat.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykAudio.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"
#include "tests/support/alembic/VykAlembicSceneBuilders.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace vyk_import_include_options_test {

// The kinds of content counted in a scene.
enum Kind {
    Stacks,
    Layers,
    CurveNodes,
    Curves,
    // Takes is the one kind with no class behind it: ClassOf has no case for it, and ContentOf
    // asks the scene for its take info count instead.
    Takes,
    Cameras,
    Switchers,
    Lights,
    Skins,
    Clusters,
    BlendShapes,
    Channels,
    Shapes,
    Clips,
    AudioLayers,
    Meshes,
    Skeletons,
    Materials,
    // Sizes Content::counts and kKindNames and bounds the loops over kinds, so it must stay last
    // and new kinds go above it.
    KindCount
};

// Indexed by Kind, so the strings must follow the enum's order. A name left out still compiles:
// later names shift down a place and the last entry becomes null.
const char* const kKindNames[KindCount] = {
    "stacks",   "layers",       "curve nodes", "curves", "takes", "cameras",      "switchers", "lights",    "skins",
    "clusters", "blend shapes", "channels",    "shapes", "clips", "audio layers", "meshes",    "skeletons", "materials"};

const VykClassId& ClassOf(Kind kind)
{
    // The function returns a reference, so the fallback has to outlive the call; hence the static.
    static const VykClassId none;
    switch (kind) {
    case Stacks: return VykAnimStack::ClassId;
    case Layers: return VykAnimLayer::ClassId;
    case CurveNodes: return VykAnimCurveNode::ClassId;
    case Curves: return VykAnimCurveBase::ClassId;
    case Cameras: return VykCamera::ClassId;
    case Switchers: return VykCameraSwitcher::ClassId;
    case Lights: return VykLight::ClassId;
    case Skins: return VykSkin::ClassId;
    case Clusters: return VykCluster::ClassId;
    case BlendShapes: return VykBlendShape::ClassId;
    case Channels: return VykBlendShapeChannel::ClassId;
    case Shapes: return VykShape::ClassId;
    case Clips: return VykAudio::ClassId;
    case AudioLayers: return VykAudioLayer::ClassId;
    case Meshes: return VykMesh::ClassId;
    case Skeletons: return VykSkeleton::ClassId;
    case Materials: return VykSurfaceMaterial::ClassId;
    default: return none;
    }
}

// What a read scene holds: a count per kind, and each node's translation
// by name (its static value, which stays when the animation goes).
struct Content
{
    // Indexed by Kind; starts at zero.
    int counts[KindCount] = {};
    // Nodes that share a name share one entry, so the size counts distinct names. The tests rely
    // on the names in a scene being unique.
    std::map<std::string, VykDouble3> nodes;
};

// Takes one snapshot of a scene. The tests compare two snapshots rather than fixed numbers, so a
// format that splits or adds objects on its own still gives a valid baseline.
Content ContentOf(VykScene* scene)
{
    Content content;
    const VykProperty members = scene->GetRootProperty();
    for (int kind = 0; kind < KindCount; ++kind) {
        // The Takes test must come first: for that kind ClassOf would return an empty class id and
        // the criteria count would mean nothing.
        content.counts[kind] = kind == Takes ? scene->GetTakeInfoCount()
                                             : members.GetSrcObjectCountByCriteria(
                                                   VykCriteria::ObjectType(ClassOf(static_cast<Kind>(kind))));
    }
    for (int i = 0; i < scene->GetNodeCount(); ++i) {
        VykNode* node = scene->GetNode(i);
        // The root node is left out: it belongs to the scene itself and was not read from a file,
        // so it must not add to the node count.
        if (node && node != scene->GetRootNode())
            content.nodes[node->GetName()] = node->FindProperty("Lcl Translation").GetDouble3();
    }
    return content;
}

// The animation layers alive in the manager, members of a document or not.
int LayersIn(VykManager* manager)
{
    // Goes through the manager's objects rather than the scene's members, because a layer whose
    // stack has been removed may no longer be counted by the scene yet still exist.
    int count = 0;
    for (int i = 0; i < manager->GetObjectCount(); ++i) {
        const VykObject* object = manager->GetObject(i);
        count += object && object->GetClassId().Is(VykAnimLayer::ClassId) ? 1 : 0;
    }
    return count;
}

// Curve nodes that drive no property: every destination is a layer or a
// document listing them.
int IdleCurveNodes(VykScene* scene)
{
    // A curve node connected to nothing at all also counts as idle, since drives then stays false.
    int idle = 0;
    const int count = scene->GetMemberCount<VykAnimCurveNode>();
    for (int i = 0; i < count; ++i) {
        const VykProperty root = scene->GetMember<VykAnimCurveNode>(i)->GetRootProperty();
        bool drives = false;
        // Stops at the first destination that counts as driven. A curve node listed by a layer and
        // the scene and also connected to a node's Lcl Translation is not idle, in whatever order
        // those connections come.
        for (int d = 0; d < root.GetDstCount() && !drives; ++d) {
            const VykObject* owner = root.GetDst(d).GetOwner();
            // The owner tells a driven property from a mere listing: a layer or document as owner
            // means membership, while another owner means the curve node animates something.
            drives = owner && !owner->GetClassId().Is(VykAnimLayer::ClassId) &&
                     !owner->GetClassId().Is(VykDocument::ClassId);
        }
        idle += drives ? 0 : 1;
    }
    return idle;
}

// A node of the scene whose only content is an attribute of the class: no
// child and no other attribute. The filter takes such a node along.
std::set<std::string> NodesHoldingOnly(VykScene* scene, const VykClassId& classId)
{
    // Gives the names expected to vanish with a class. For cameras in the test scene, Cam
    // qualifies, while Rig does not because it has the child RigChild and must survive without its
    // camera.
    std::set<std::string> names;
    for (int i = 0; i < scene->GetNodeCount(); ++i) {
        VykNode* node = scene->GetNode(i);
        if (!node || node->GetChildCount() > 0 || node->GetNodeAttributeCount() == 0)
            continue;
        // Starting from true is sound because nodes without attributes were skipped above;
        // otherwise an empty node would pass as holding only this class.
        bool only = true;
        for (int a = 0; a < node->GetNodeAttributeCount() && only; ++a)
            only = node->GetNodeAttributeByIndex(a)->GetClassId().Is(classId);
        if (only)
            names.insert(node->GetName());
    }
    return names;
}

// One switch turned off, and what it takes away.
struct SwitchRow
{
    const char* name;
    // The option path handed to VykIOSettings::SetBool.
    const char* path;
    // Kinds whose count must drop to zero. Kinds not listed must keep their full count, apart from
    // the curves and curve nodes that went with a camera or light.
    std::vector<Kind> removed;
    bool nativeOnly; // the VYK readers' own switch: other readers ignore it
};

// The skins row is a subset of the deformations row: with only skins off, the blend shape, its
// channel and its shape must still be there. No row lists both cameras and lights, which the
// computation of the vanished nodes depends on.
const SwitchRow kSwitches[] = {
    {"animation", kVykImportAnimation, {Stacks, Layers, CurveNodes, Curves, Takes}, false},
    {"VYK animation", kVykImportVykAnimation, {Stacks, Layers, CurveNodes, Curves, Takes}, true},
    {"cameras", kVykImportCameras, {Cameras, Switchers}, false},
    {"lights", kVykImportLights, {Lights}, false},
    {"deformations", kVykImportDeformations, {Skins, Clusters, BlendShapes, Channels, Shapes}, false},
    {"skins", kVykImportSkins, {Skins, Clusters}, false},
    {"audio", kVykImportAudio, {Clips, AudioLayers}, false},
};

// A format the SDK writes and reads, and what it holds of the test scene.
struct FormatRow
{
    const char* name;
    // File name inside the test's temporary folder; its extension selects the writer when no
    // description is given.
    const char* file;
    const char* writer; // the writer's description; null: the writer of the extension
    bool native;
    // Guards against an empty test: if the baseline read held none of a kind, finding none with
    // the switch off would prove nothing.
    std::vector<Kind> held; // kinds the read scene holds with every switch on
};

// The other tests pick rows by position: 3 is COLLADA, 4 is 3DS and 5 is BVH. Insert new rows
// after those, or update the indexes.
const FormatRow kFormats[] = {
    {"VYK7",
     "scene.vyk",
     "VYK binary (*.vyk)",
     true,
     {Stacks, Layers, CurveNodes, Curves, Takes, Cameras, Lights, Skins, Clusters, BlendShapes, Channels, Shapes,
      Clips, AudioLayers}},
    {"VYK7ascii",
     "ascii.vyk",
     "VYK ascii (*.vyk)",
     true,
     {Stacks, Layers, CurveNodes, Curves, Takes, Cameras, Lights, Skins, Clusters, BlendShapes, Channels, Shapes,
      Clips, AudioLayers}},
    {"VYK6",
     "six.vyk",
     "VYK 6.0 binary (*.vyk)",
     true,
     {Stacks, Layers, CurveNodes, Curves, Takes, Cameras, Lights, Skins, Clusters, BlendShapes, Channels, Shapes}},
    {"COLLADA",
     "scene.dae",
     nullptr,
     false,
     {Stacks, Layers, CurveNodes, Curves, Cameras, Lights, Skins, Clusters, BlendShapes, Channels, Shapes}},
    {"3DS", "scene.3ds", nullptr, false, {Stacks, Layers, CurveNodes, Curves, Cameras, Lights}},
    {"BVH", "scene.bvh", nullptr, false, {Stacks, Layers, CurveNodes, Curves}},
    // Nothing the switches name: nothing removed, nothing lost.
    {"OBJ", "scene.obj", nullptr, false, {Meshes}},
    {"DXF", "scene.dxf", nullptr, false, {Meshes}},
};

VykTime Seconds(double seconds)
{
    VykTime time;
    time.SetSecondDouble(seconds);
    return time;
}

class ImportIncludeOptions : public VykTempFolderTest
{
protected:
    void SetUp() override
    {
        // The order matters: the base fixture comes first, the settings need the manager, and the
        // fill functions need the settings.
        VykTempFolderTest::SetUp();
        mManager = VykManager::Create();
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        for (auto fill : {VykFillVykExportOptions, VykFillVykImportOptions, VykFillColladaExportOptions,
                          VykFill3dsExportOptions, VykFill3dsImportOptions, VykFillBvhExportOptions,
                          VykFillBvhImportOptions, VykFillObjExportOptions, VykFillObjImportOptions,
                          VykFillDxfExportOptions, VykFillDxfImportOptions})
            fill(mSettings);
    }
    // The source scenes from BuildScene are not destroyed by the tests themselves; they are left
    // until the manager ends.
    void TearDown() override { mManager->Destroy(); }

    VykNode* AddNode(VykScene* scene, const char* name, VykNode* parent = nullptr)
    {
        // Without a parent the node hangs under the scene's root, so it takes part in the node
        // tree either way.
        VykNode* node = VykNode::Create(scene, name);
        (parent ? parent : scene->GetRootNode())->AddChild(node);
        return node;
    }

    // A camera, a light, a camera on a node with a child, a two-joint
    // skeleton with a keyed hip, a mesh with a material skinned to it with
    // a blend shape, and an audio clip on an audio layer.
    VykScene* BuildScene()
    {
        VykScene* scene = VykScene::Create(mManager, "scene");
        // Cam holds a camera and nothing else, so the whole node is expected to go when cameras
        // are off.
        AddNode(scene, "Cam")->SetNodeAttribute(VykCamera::Create(scene, "camera"));
        VykNode* lamp = AddNode(scene, "Lamp");
        lamp->SetNodeAttribute(VykLight::Create(scene, "light"));
        // A value other than zero on a node without animation, so a lost or reset translation
        // would show in the comparison.
        lamp->FindProperty("Lcl Translation").Set(VykDouble3(0.0, 5.0, 0.0));
        VykNode* rig = AddNode(scene, "Rig");
        // The counterpart to Cam: the child keeps this node in the scene when its camera is left
        // out.
        rig->SetNodeAttribute(VykCamera::Create(scene, "rigCamera"));
        AddNode(scene, "RigChild", rig);

        VykNode* hip = AddNode(scene, "Hip");
        hip->SetNodeAttribute(VykSkeleton::Create(scene, "hipBone"));
        // The X value 1 equals the first key set below, while the last key is 5. Removing the
        // animation must leave this static translation in place.
        hip->FindProperty("Lcl Translation").Set(VykDouble3(1.0, 2.0, 3.0));
        VykNode* knee = AddNode(scene, "Knee", hip);
        auto* kneeBone = VykSkeleton::Create(scene, "kneeBone");
        kneeBone->SetSkeletonType(VykSkeleton::eLimbNode);
        knee->SetNodeAttribute(kneeBone);
        knee->FindProperty("Lcl Translation").Set(VykDouble3(0.0, 1.0, 0.0));

        VykNode* body = AddNode(scene, "Body");
        VykMesh* mesh = VykMesh::Create(scene, "bodyMesh");
        mesh->InitControlPoints(4);
        const VykVector4 corners[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
        for (int i = 0; i < 4; ++i)
            mesh->SetControlPointAt(corners[i], i);
        mesh->BeginPolygon();
        // One quad over control points 0 to 3, the corners of a unit square in the z = 0 plane.
        for (int i = 0; i < 4; ++i)
            mesh->AddPolygon(i);
        mesh->EndPolygon();
        body->SetNodeAttribute(mesh);
        auto* material = VykSurfaceLambert::Create(scene, "skinColour");
        material->DiffuseColor.Set(VykDouble3(0.75, 0.5, 0.25));
        body->AddMaterial(material);

        VykSkin* skin = VykSkin::Create(scene, "skin");
        mesh->AddDeformer(skin);
        int joint = 0;
        // One cluster per joint, with joint counting 0 for the hip and 1 for the knee.
        for (VykNode* link : {hip, knee}) {
            VykCluster* cluster = VykCluster::Create(scene, "");
            cluster->SetLink(link);
            cluster->SetLinkMode(0);
            VykAffineMatrix bind;
            // Gives the two link matrices different values: the entry is 0 for the hip and 1 for
            // the knee.
            bind[3][1] = joint;
            cluster->SetTransformLinkMatrix(bind);
            // Shares the four points between the joints: the hip takes points 0 and 2, the knee 1
            // and 3. Each point has weight 1.0 from exactly one cluster, so the weights need no
            // normalising.
            cluster->AddControlPointIndex(joint, 1.0);
            cluster->AddControlPointIndex(joint + 2, 1.0);
            skin->AddCluster(cluster);
            ++joint;
        }
        VykBlendShape* blend = VykBlendShape::Create(scene, "blend");
        // The mesh now has two deformers, the skin and this blend shape, which lets the skins
        // switch be told apart from the deformations switch.
        mesh->AddDeformer(blend);
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, "channel");
        channel->DeformPercent.Set(50.0);
        VykShape* smile = VykShape::Create(scene, "Smile");
        // Same point count as the mesh, since a target shape's points correspond to the mesh's
        // points by index.
        smile->InitControlPoints(4);
        // Keeps each corner's x and y and moves z from 0 to 1, so the target differs from the base
        // at every point.
        for (int i = 0; i < 4; ++i)
            smile->SetControlPointAt(VykVector4(corners[i][0], corners[i][1], 1.0, 1.0), i);
        channel->AddTargetShape(smile);
        blend->AddBlendShapeChannel(channel);

        VykAnimStack* stack = VykAnimStack::Create(scene, "Take");
        // Both spans end at one second, where the last key of the hip curve lies.
        stack->LocalStop.Set(Seconds(1.0));
        stack->ReferenceStop.Set(Seconds(1.0));
        VykAnimLayer* layer = VykAnimLayer::Create(scene, "Base");
        stack->AddMember(layer);
        VykProperty translation = hip->FindProperty("Lcl Translation");
        // The final true asks for the curve to be created: the layer is new and holds none for
        // this channel yet.
        VykAnimCurve* curve = translation.GetCurve(layer, translation.GetName(), "X", true);
        curve->SetKeyFields(0, Seconds(0.0), 1.0f);
        curve->SetKeyFields(1, Seconds(1.0), 5.0f);

        VykAudioLayer* audioLayer = VykAudioLayer::Create(scene, "audioLayer");
        VykAudio* audio = VykAudio::Create(scene, "sound");
        // The clip refers to a file that exists in the temporary folder but contains just the four
        // letters RIFF. The tests count clips and do not look at sound data.
        audio->SetFileName(MakeFile("sound.wav", "RIFF").c_str());
        audioLayer->AddMember(audio);
        // The audio layer sits in the same stack as the animation layer, so clips and animation
        // share a parent while belonging to different switches.
        stack->AddMember(audioLayer);
        return scene;
    }

    bool Write(VykScene* scene, const FormatRow& format, const std::string& path)
    {
        VykFormatRegistry* registry = mManager->GetIOPluginRegistry();
        // The index -1 leaves the choice of writer to the file's extension. A description is
        // needed where several writers share one, as the three VYK rows do.
        const int writer = format.writer ? registry->FindWriterByDescription(format.writer) : -1;
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        // Export runs only if Initialize succeeded; in either case the status is reported below,
        // before the exporter is destroyed.
        const bool written = exporter->Initialize(path.c_str(), writer, mSettings) && exporter->Export(scene);
        EXPECT_TRUE(written) << path << ": " << exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        return written;
    }

    // Reads path into scene with the switch at path off (none when null).
    bool Read(const std::string& file, VykScene* scene, const char* offSwitch)
    {
        // The settings object is shared by every read and write of a test, so the change has to be
        // undone before returning.
        if (offSwitch)
            mSettings->SetBool(offSwitch, false);
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        const bool read = importer->Initialize(file.c_str(), -1, mSettings) && importer->Import(scene);
        // A non-fatal check, so a failed import still reaches the cleanup and the switch is turned
        // on again.
        EXPECT_TRUE(read) << file << ": " << importer->GetStatus().GetErrorString();
        importer->Destroy();
        if (offSwitch)
            mSettings->SetBool(offSwitch, true);
        return read;
    }

    VykManager* mManager = nullptr;
    // Shared by exports and imports. Each test expects the switches to be on when it starts a read
    // and must leave them on.
    VykIOSettings* mSettings = nullptr;
};

// Takes an int so that loop counters over the kinds can be passed without a cast. An empty list
// gives false.
bool Contains(const std::vector<Kind>& kinds, int kind)
{
    for (Kind k : kinds)
        if (k == kind)
            return true;
    return false;
}

TEST_F(ImportIncludeOptions, EachSwitchRemovesWhatItNamesAndNothingElse)
{
    // Built once and written in every format, so the formats are compared on the same content.
    VykScene* source = BuildScene();
    for (const FormatRow& format : kFormats) {
        SCOPED_TRACE(format.name);
        const std::string path = PathOf(format.file);
        ASSERT_TRUE(Write(source, format, path));
        // The baseline: the same file read with every switch on. Comparing two reads of one file
        // keeps what the format itself cannot store out of the result.
        VykScene* full = VykScene::Create(mManager, "full");
        ASSERT_TRUE(Read(path, full, nullptr));
        const Content all = ContentOf(full);
        // The file holds what the switches could remove.
        for (Kind kind : format.held)
            EXPECT_GT(all.counts[kind], 0) << kKindNames[kind];

        for (const SwitchRow& row : kSwitches) {
            SCOPED_TRACE(row.name);
            VykScene* read = VykScene::Create(mManager, row.name);
            ASSERT_TRUE(Read(path, read, row.path));
            const Content content = ContentOf(read);
            // False for the VYK animation switch on a format such as COLLADA. Nothing may then
            // change, and all the checks below demand the full baseline.
            const bool acts = format.native || !row.nativeOnly;
            // The animation of a removed camera or light goes with it; the
            // rest stays, and no curve node is left driving nothing.
            const bool attributes = acts && (Contains(row.removed, Cameras) || Contains(row.removed, Lights));
            for (int kind = 0; kind < KindCount; ++kind) {
                // A kind the format does not hold has a baseline of 0, so it is also checked for
                // not appearing.
                const int expected = acts && Contains(row.removed, kind) ? 0 : all.counts[kind];
                // Curves and curve nodes may drop when a camera or light goes, by an amount that
                // depends on the format, so just an upper bound is checked. The other kinds must
                // match exactly.
                if (attributes && (kind == CurveNodes || kind == Curves))
                    EXPECT_LE(content.counts[kind], expected) << kKindNames[kind];
                else
                    EXPECT_EQ(content.counts[kind], expected) << kKindNames[kind];
            }
            EXPECT_EQ(IdleCurveNodes(read), 0);
            // The nodes that held nothing but a removed camera or light go;
            // every other node stays where it was read.
            std::set<std::string> gone;
            // Looked up in the full scene, because the filtered one has already lost the nodes
            // whose names are needed.
            if (acts && Contains(row.removed, Cameras))
                gone = NodesHoldingOnly(full, VykCamera::ClassId);
            if (acts && Contains(row.removed, Lights))
                gone = NodesHoldingOnly(full, VykLight::ClassId);
            for (const auto& [name, translation] : all.nodes) {
                SCOPED_TRACE(name);
                const auto found = content.nodes.find(name);
                if (gone.count(name)) {
                    EXPECT_EQ(found, content.nodes.end());
                    continue;
                }
                ASSERT_NE(found, content.nodes.end());
                // Exact comparison works here because both values come from the same file through
                // the same reader, so any rounding by the format affects both alike.
                for (int k = 0; k < 3; ++k)
                    EXPECT_DOUBLE_EQ(found->second[k], translation[k]);
            }
            // The loop above finds missing nodes; this catches extra ones. With 7 names in the
            // baseline and 1 gone, exactly 6 must remain.
            EXPECT_EQ(content.nodes.size(), all.nodes.size() - gone.size());
            read->Destroy();
        }
        full->Destroy();
    }
}

// A merge import, into a scene that holds a camera and animation of its
// own, with every switch off: the caller's content stays, the file's goes.
// (A VYK read replaces the scene's content: it merges nothing.)
TEST_F(ImportIncludeOptions, AMergeKeepsTheCallersOwnContent)
{
    VykScene* source = BuildScene();
    // The skins switch is not needed here since deformations covers skins, and the VYK animation
    // switch does not act on these formats.
    const char* kOff[] = {kVykImportAnimation, kVykImportCameras, kVykImportLights, kVykImportDeformations,
                          kVykImportAudio};
    for (const FormatRow& format : {kFormats[3], kFormats[4], kFormats[5]}) {
        SCOPED_TRACE(format.name);
        const std::string path = PathOf(format.file);
        ASSERT_TRUE(Write(source, format, path));

        VykScene* scene = VykScene::Create(mManager, "caller");
        VykNode* camNode = AddNode(scene, "CallerCam");
        VykCamera* camera = VykCamera::Create(scene, "callerCamera");
        camNode->SetNodeAttribute(camera);
        ASSERT_TRUE(scene->CreateAnimStackWithLayer("CallerTake"));
        VykAnimStack* stack = scene->GetMember<VykAnimStack>();
        VykAnimLayer* layer = stack->GetMember<VykAnimLayer>();
        VykProperty translation = camNode->FindProperty("Lcl Translation");
        VykAnimCurve* curve = translation.GetCurve(layer, translation.GetName(), "Y", true);
        // A single key on Y at half a second with value 7, unlike the source's two keys on X, so
        // the two curves cannot be confused.
        curve->SetKeyFields(0, Seconds(0.5), 7.0f);
        // Taken after the caller's content is complete and before the import, so it describes
        // exactly what must survive.
        const Content before = ContentOf(scene);

        for (const char* path : kOff)
            mSettings->SetBool(path, false);
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        const bool read = importer->Initialize(PathOf(format.file).c_str(), -1, mSettings) && importer->Import(scene);
        EXPECT_TRUE(read) << importer->GetStatus().GetErrorString();
        importer->Destroy();
        // Restored on every pass, because the next format's export uses the same settings. The
        // import check above is non-fatal so that this is reached.
        for (const char* path : kOff)
            mSettings->SetBool(path, true);

        const Content after = ContentOf(scene);
        // Equal counts cover both directions: a lower count means caller content was lost, a
        // higher one means file content got past a switch. For example, lights must stay at 0
        // although the source has one.
        for (int kind : {Stacks, Layers, CurveNodes, Curves, Cameras, Lights, Skins, BlendShapes, Clips})
            EXPECT_EQ(after.counts[kind], before.counts[kind]) << kKindNames[kind];
        // Compares pointers, since a count of one stack would also pass if the caller's stack had
        // been replaced by the file's.
        EXPECT_EQ(scene->GetMember<VykAnimStack>(), stack);
        EXPECT_STREQ(stack->GetName(), "CallerTake");
        EXPECT_EQ(camNode->GetNodeAttribute(), camera);
        // The final false looks the curve up without creating one, so the check does not alter
        // what it examines.
        EXPECT_EQ(translation.GetCurve(layer, translation.GetName(), "Y", false), curve);
        EXPECT_EQ(curve->GetKeyCount(), 1);
        // The file's nodes came in.
        EXPECT_GT(after.nodes.size(), before.nodes.size());
        scene->Destroy();
    }
}

// The 3DS reader's own switches leave out what they name, and only that.
TEST_F(ImportIncludeOptions, The3dsReadersOwnSwitchesAct)
{
    const struct
    {
        const char* option;
        std::vector<Kind> removed;
    } kRows[] = {
        {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Camera", {Cameras}},
        {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Light", {Lights}},
        {kVykImport3dsAnimation, {Stacks, Layers, CurveNodes, Curves}},
        {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Material", {Materials}},
        {"Import|AdvOptGrp|FileFormat|Ketra_3ds|Mesh", {Meshes}},
    };
    VykScene* source = BuildScene();
    const FormatRow& format = kFormats[4];
    // Stops the test if the table's order changes and index 4 no longer names the 3DS row.
    ASSERT_STREQ(format.name, "3DS");
    const std::string path = PathOf(format.file);
    ASSERT_TRUE(Write(source, format, path));
    VykScene* full = VykScene::Create(mManager, "full");
    ASSERT_TRUE(Read(path, full, nullptr));
    const Content all = ContentOf(full);
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.option);
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_TRUE(Read(path, read, row.option));
        const Content content = ContentOf(read);
        for (Kind kind : row.removed) {
            // The baseline must hold the kind, or the zero expected next would hold even if the
            // switch did nothing.
            EXPECT_GT(all.counts[kind], 0) << kKindNames[kind];
            EXPECT_EQ(content.counts[kind], 0) << kKindNames[kind];
        }
        // A mesh left out takes its material's only use along.
        for (int kind : {Stacks, Cameras, Lights, Meshes, Materials}) {
            // Skips the kinds the row removes, and also materials when meshes are off. With the
            // Light switch off, for instance, stacks, cameras, meshes and materials must all match
            // the baseline.
            if (!Contains(row.removed, kind) && !(kind == Materials && Contains(row.removed, Meshes))) {
                EXPECT_EQ(content.counts[kind], all.counts[kind]) << kKindNames[kind];
            }
        }
        read->Destroy();
    }
}

// An archive's keyed transform, read without animation: its stack goes
// with the layer made inside it, the node keeps its place.
TEST_F(ImportIncludeOptions, AnArchiveReadsWithoutItsAnimation)
{
    using namespace vyk_alembic_builders;
    Writer writer;
    Writer::Object top;
    // Three samples with x going 0, 1, 2 and y fixed at 5: the value has to change between samples
    // for the transform to be animated.
    top.Add(Xform("xf", {Translation(0, 5, 0), Translation(1, 5, 0), Translation(2, 5, 0)}));
    const std::string path = MakeFile("keyed.abc", writer.Write(top));
    // The pass with animation shows that the archive does yield a stack and curves, which gives
    // the second pass its meaning.
    for (const bool animation : {true, false}) {
        SCOPED_TRACE(animation);
        VykScene* scene = VykScene::Create(mManager, "scene");
        ASSERT_TRUE(Read(path, scene, animation ? nullptr : kVykImportAnimation));
        const Content content = ContentOf(scene);
        EXPECT_EQ(content.counts[Stacks] > 0, animation);
        EXPECT_EQ(content.counts[CurveNodes] > 0, animation);
        EXPECT_EQ(content.counts[Curves] > 0, animation);
        // A layer orphaned by the removal of its stack would be missed by the scene's count but
        // shows up here. The exact numbers hold because this test builds no other scene and
        // destroys its own after each pass.
        EXPECT_EQ(LayersIn(mManager), animation ? 1 : 0);
        ASSERT_EQ(content.nodes.count("xf"), 1u);
        scene->Destroy();
    }
}

} // namespace vyk_import_include_options_test
