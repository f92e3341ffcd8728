// What the 3DS writer tests share: a scene exported through the registry's
// 3DS entry into a temporary folder, the written file read back with the
// toolkit's database loader, the counts two independent readers see, and a
// snapshot of the caller's scene to compare before and after the export.
#pragma once

#include "tests/formats/3ds/toolkit/Tk3dsPeerReader.h"
#include "tests/support/VykOracle.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// The written file loaded into a toolkit database; the file stays open while
// the database is read.
class Vyk3dsReadBack
{
public:
    // The toolkit keeps one pending error outside this object, so it is cleared before opening. An
    // error left by an earlier step would otherwise make mLoaded false for a good file.
    explicit Vyk3dsReadBack(const std::string& path)
    {
        ResetErrors3ds();
        mFile = OpenFile3ds(path.c_str(), "rb");
        InitDatabase3ds(&mDb);
        if (mFile && mDb)
            LoadDatabase3ds(mFile, mDb);
        // Loading returns nothing that is checked here, so success means that both pointers are
        // set and no error became pending on the way.
        mLoaded = mFile && mDb && !ErrorPending3ds();
    }
    ~Vyk3dsReadBack()
    {
        // An error that a test provoked must not be pending while the database is released. The
        // second reset does the same for whatever runs after this object.
        ResetErrors3ds();
        ReleaseDatabase3ds(&mDb);
        CloseFile3ds(mFile);
        ResetErrors3ds();
    }
    // The destructor releases both pointers, so a copy would release them twice.
    Vyk3dsReadBack(const Vyk3dsReadBack&) = delete;
    Vyk3dsReadBack& operator=(const Vyk3dsReadBack&) = delete;

    // Check this before using Db(): after a failed load the database pointer can still be set. The
    // object keeps ownership of what Db() returns.
    bool Loaded() const { return mLoaded; }
    Tk3dsDatabase* Db() const { return mDb; }

private:
    Tk3dsFile* mFile = nullptr;
    Tk3dsDatabase* mDb = nullptr;
    bool mLoaded = false;
};

// The counts of `assimp info FILE -r`; false when the tool is missing or fails.
struct Vyk3dsAssimpCounts
{
    // -1 means "not seen yet". The parser relies on it to take a count once, and a count that the
    // tool never printed stays -1.
    int meshes = -1, faces = -1, cameras = -1, lights = -1;
};

inline bool Vyk3dsAssimpAvailable()
{
    return std::system("command -v assimp >/dev/null 2>&1") == 0;
}

// Runs the tool through a pipe, collects its whole output and then picks the counts out line by
// line. The caller passes a fresh struct, because fields that are already 0 or more are left
// alone.
inline bool Vyk3dsAssimpCount(const std::string& path, Vyk3dsAssimpCounts* counts)
{
    const std::string command = "assimp info '" + path + "' -r 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::string text;
    char buffer[512];
    // A line longer than 511 characters arrives in several pieces. Joining everything first and
    // splitting again below keeps such lines whole.
    while (std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    // The exit status is available only from pclose, so it is kept here and judged after the
    // parsing.
    const bool ran = pclose(pipe) == 0;
    std::istringstream lines(text);
    std::string line;
    // rfind with position 0 tests whether the line starts with the name. The first such line wins,
    // since out is no longer negative afterwards. atoi skips the blanks behind the colon, so
    // "Faces:   12" gives 12.
    const auto field = [&](const char* name, int& out) {
        if (out < 0 && line.rfind(name, 0) == 0)
            out = std::atoi(line.c_str() + std::strlen(name));
    };
    while (std::getline(lines, line)) {
        field("Meshes:", counts->meshes);
        field("Faces:", counts->faces);
        field("Cameras:", counts->cameras);
        field("Lights:", counts->lights);
    }
    // A clean exit is not enough: the face count must also have been printed. The other three may
    // still be -1.
    return ran && counts->faces >= 0;
}

// Names, attributes, materials, textures and geometry sizes of every object
// of a scene, to show that an export left it as it was.
inline std::vector<std::string> Vyk3dsSceneSnapshot(VykScene* scene)
{
    // One line per object, in the order of the root property's connections, so comparing two
    // snapshots also shows added, removed or reordered objects.
    std::vector<std::string> lines;
    const VykProperty root = scene->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        VykObject* object = root.GetSrcObject(i);
        std::ostringstream line;
        line << object->GetClassId().GetName() << " '" << object->GetName() << "'";
        // The class test sits in the loop condition, so objects that are not materials make no
        // pass at all. For materials, -1 marks a missing property and 0 a property with nothing
        // connected.
        for (int p = 0; p < 4 && object->GetClassId().Is(VykSurfaceMaterial::ClassId); ++p) {
            const char* channels[] = {"DiffuseColor", "AmbientColor", "SpecularColor", "EmissiveColor"};
            const VykProperty channel = object->FindProperty(channels[p]);
            line << " " << channels[p] << ":" << (channel.IsValid() ? channel.GetSrcObjectCount() : -1);
        }
        if (object->GetClassId().Is(VykNode::ClassId)) {
            // The attribute is printed as a pointer, so a replaced attribute shows even if it
            // looks the same. Snapshots are therefore comparable only within one run and for the
            // same scene.
            auto* node = static_cast<VykNode*>(object);
            line << " attribute " << node->GetNodeAttribute() << " materials " << node->GetMaterialCount()
                 << " children " << node->GetChildCount();
        }
        if (object->GetClassId().Is(VykMesh::ClassId)) {
            auto* mesh = static_cast<VykMesh*>(object);
            line << " points " << mesh->GetControlPointsCount() << " polygons " << mesh->GetPolygonCount()
                 << " layers " << mesh->GetLayerCount();
            // Adds 1 or 0 for each layer, telling whether it has a diffuse texture element.
            for (int l = 0; l < mesh->GetLayerCount(); ++l)
                line << " textures " << (mesh->GetLayer(l)->GetTextures(eVykTextureDiffuse) != nullptr);
        }
        lines.push_back(line.str());
    }
    return lines;
}

// A manager and scene with the IO settings of the full option tree, exporting
// through the registry's entry for ".3ds" names.
class Vyk3dsWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder comes first because a failed ASSERT leaves SetUp at once. The manager must
        // precede the other three, which are created on it.
        ASSERT_TRUE(mFolder.IsValid());
        mManager = VykManager::Create(VykFormatsKernelRoles());
        mIssueLog = VykIssueLog::Create(mManager, "", "");
        mScene = VykScene::Create(mManager, "scene");
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
    }
    void TearDown() override
    {
        // The log is destroyed through the manager and so has to go before it.
        VykIssueLog::Destroy(mManager);
        mManager->Destroy();
        ResetErrors3ds();
    }

    // Exports the scene; the file's path. ok tells whether Export succeeded.
    std::string Export(const std::string& name, bool* ok = nullptr)
    {
        const std::string path = mFolder.PathOf(name);
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        const bool initialized = exporter->Initialize(path.c_str(), -1, mSettings);
        // Export is not attempted after a failed Initialize, so the status read next belongs to
        // the step that failed.
        const bool exported = initialized && exporter->Export(mScene);
        // Code and message are copied out before the exporter is destroyed, so that tests can look
        // at them afterwards.
        mLastCode = exporter->GetStatus().GetCode();
        mLastMessage = exporter->GetStatus().GetErrorString();
        exporter->Destroy();
        // A caller that passes ok judges the result itself, which is how a test can expect a
        // failure. Without ok, a failed export fails the test. The path is returned either way,
        // even if no file was written.
        if (ok)
            *ok = exported;
        else
            EXPECT_TRUE(exported) << mLastMessage;
        return path;
    }

    // A 3DS file imported into a new scene with Filter off; null when no
    // reader is registered (the test then skips).
    VykScene* ReadBack(const std::string& path)
    {
        int reader = -1;
        // No test failure is recorded on this path, which lets the caller skip.
        if (!mManager->GetIOPluginRegistry()->DetectReaderFileFormat(path.c_str(), reader))
            return nullptr;
        // The option stays off in mSettings for later calls in the same test.
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Ketra_3ds|Filter", false);
        VykScene* scene = VykScene::Create(mManager, "readBack");
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        const bool read = importer->Initialize(path.c_str(), reader, mSettings) && importer->Import(scene);
        EXPECT_TRUE(read) << importer->GetStatus().GetErrorString();
        importer->Destroy();
        // A failed import also gives null, but EXPECT_TRUE has then already marked the test as
        // failed.
        return read ? scene : nullptr;
    }

    // Takes only the last part of the option path. Call it before Export, which hands mSettings to
    // the exporter.
    void SetOption(const char* name, bool value)
    {
        mSettings->SetBool((std::string("Export|AdvOptGrp|FileFormat|Ketra_3ds|") + name).c_str(), value);
    }

    VykNode* AddNode(const char* name, VykNode* parent = nullptr)
    {
        // Without a parent the node goes under the scene's root node.
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    // Compares what the lib3ds peer and assimp read with the expected counts;
    // each half is skipped when its reader is missing. assimp refuses files
    // without faces, so those are compared with the peer only.
    void ExpectReaders(const std::string& path, const Tk3dsPeerCounts& expected, int assimpMeshes)
    {
        if (VykOracleFound(Tk3dsPeerAvailable(), "the second 3DS reader (lib3ds)")) {
            Tk3dsPeerCounts counts;
            // A failed ASSERT returns from this helper only: the assimp half is dropped too, but
            // the calling test goes on.
            ASSERT_TRUE(Tk3dsPeerCount(path, &counts)) << path;
            EXPECT_EQ(counts.meshes, expected.meshes);
            EXPECT_EQ(counts.points, expected.points);
            EXPECT_EQ(counts.faces, expected.faces);
            EXPECT_EQ(counts.texels, expected.texels);
            EXPECT_EQ(counts.materials, expected.materials);
            EXPECT_EQ(counts.cameras, expected.cameras);
            EXPECT_EQ(counts.lights, expected.lights);
            EXPECT_EQ(counts.nodes, expected.nodes);
            EXPECT_EQ(counts.frames, expected.frames);
            EXPECT_EQ(counts.keys, expected.keys);
        }
        // The face count is tested first, so assimp is not even looked for when the file has no
        // faces.
        if (expected.faces > 0 && VykOracleFound(Vyk3dsAssimpAvailable(), "assimp")) {
            Vyk3dsAssimpCounts counts;
            ASSERT_TRUE(Vyk3dsAssimpCount(path, &counts)) << path;
            EXPECT_EQ(counts.faces, static_cast<int>(expected.faces));
            EXPECT_EQ(counts.cameras, static_cast<int>(expected.cameras));
            EXPECT_EQ(counts.lights, static_cast<int>(expected.lights));
            // The mesh count has its own parameter because assimp splits an object by material:
            // one object with two materials can count as two meshes. A negative value leaves the
            // comparison out.
            if (assimpMeshes >= 0) {
                EXPECT_EQ(counts.meshes, assimpMeshes);
            }
        }
    }

    // The new stack becomes the scene's current one, and its single layer is returned to be passed
    // to Animate.
    VykAnimLayer* AddTake()
    {
        VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), "Take");
        mScene->SetCurrentAnimationStack(stack);
        return VykAnimLayer::Create(static_cast<VykObject*>(stack), "Base");
    }

    // A curve on one channel of a node property, with keys (frame, value) at 30 fps.
    VykAnimCurve* Animate(VykAnimLayer* layer, VykNode* node, VykNodeProperty which, int channel,
                          const std::vector<std::pair<int, double>>& keys)
    {
        VykAnimCurveNode* curveNode = node->GetNodeProperties()[which].GetCurveNodeOfLayer(layer, true);
        VykAnimCurve* curve = curveNode->CreateCurve(curveNode->GetName(), channel);
        for (const auto& [frame, value] : keys) {
            VykTime time;
            // The frame number goes in the frame argument, with hours, minutes and seconds 0:
            // frame 15 lies at half a second.
            time.SetTime(0, 0, 0, frame, 0, VykTimeMode::Frames30);
            // AddDefaultKey runs first and its result selects the key that gets the value. Values
            // are narrowed to float.
            curve->SetKeyValue(curve->AddDefaultKey(time), static_cast<float>(value));
        }
        return curve;
    }

    // Two quads side by side (six shared points), UVs per corner, materials
    // per polygon: "Red" carries a long-named texture, "Blue" none.
    VykNode* AddTexturedQuads(const char* name)
    {
        VykNode* node = AddNode(name);
        // Three different values, so that swapped axes would show.
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(1, 2, 3));
        VykMesh* mesh = VykMesh::Create(mScene, "quadsMesh");
        node->SetNodeAttribute(mesh);
        const double points[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {2, 1}};
        mesh->InitControlPoints(6);
        for (int i = 0; i < 6; ++i)
            mesh->SetControlPointAt(VykVector4(points[i][0], points[i][1], 0, 1), i);
        mesh->InitMaterialIndices(eVykByPolygon);
        // The quads share points 1 and 2, the edge from (1,0) to (1,1), and both run
        // counterclockwise.
        const int quads[2][4] = {{0, 1, 2, 3}, {1, 4, 5, 2}};
        for (int p = 0; p < 2; ++p) {
            // The argument is the polygon's material index: polygon 0 uses the first material
            // added to the node, polygon 1 the second. Swapping the AddMaterial calls below would
            // swap the colours.
            mesh->BeginPolygon(p);
            for (int corner : quads[p])
                mesh->AddPolygon(corner);
        }
        VykLayerElementUV* uvs = mesh->CreateElementUV("map");
        uvs->SetMappingMode(eVykByPolygonVertex);
        uvs->SetReferenceMode(eVykIndexToDirect);
        // Two quads of four corners need eight entries, and each index points to its own UV.
        // Corner 3, for example, gets (0.375, 0.625). Steps of 0.125 are exact in binary, so no
        // rounding enters.
        for (int i = 0; i < 8; ++i) {
            uvs->GetDirectArray().Add(VykVector2(0.125 * i, 1.0 - 0.125 * i));
            uvs->GetIndexArray().Add(i);
        }
        auto* red = VykSurfacePhong::Create(mManager, "Red");
        red->DiffuseColor.Set(VykDouble3(1, 0, 0));
        red->ShininessExponent.Set(32.0);
        auto* blue = VykSurfacePhong::Create(mManager, "Blue");
        blue->DiffuseColor.Set(VykDouble3(0, 0, 1));
        node->AddMaterial(red);
        node->AddMaterial(blue);
        // The base name has 15 characters, more than the eight of a DOS 8.3 name.
        mTexturePath = mFolder.PathOf("images/longtexturename.png");
        std::filesystem::create_directories(mFolder.PathOf("images"));
        // The temporary stream closes at the end of the statement, so the file is on disk before
        // the texture refers to it. Its content is not a real image.
        std::ofstream(mTexturePath, std::ios::binary) << "pixels";
        auto* texture = VykFileTexture::Create(mScene, "bricks");
        texture->SetFileName(mTexturePath.c_str());
        red->DiffuseColor.ConnectSrcObject(texture);
        return node;
    }

    // Empty until AddTexturedQuads has run.
    std::string mTexturePath;
    // As a member it outlives TearDown, so the folder object is still there while the manager is
    // destroyed.
    VykTestTempFolder mFolder{"vyk3dsw"};
    VykManager* mManager = nullptr;
    VykIssueLog* mIssueLog = nullptr;
    VykScene* mScene = nullptr;
    VykIOSettings* mSettings = nullptr;
    // Code and message of the latest Export; ReadBack does not change them.
    int mLastCode = 0;
    std::string mLastMessage;
};
