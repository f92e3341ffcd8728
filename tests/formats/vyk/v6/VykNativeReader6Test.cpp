/*
 * Imports crafted version 6 files and checks the scene or document that comes out. Tests fill a
 * CraftedFile6 with callbacks that write the object records and connections, write it to the temp
 * folder, and then go through Import or, for a plain document, drive VykNativeReader6 directly.
 * Records are joined by their full names, so a connection must repeat the name its record carries,
 * while "Model::Scene" stands for the root node. The remaining tests cover name suffixes,
 * passwords and damaged bytes, with attention to what a failed import leaves behind.
 */
#include "tests/formats/vyk/v6/VykNativeReader6Fixture.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk6_test {

class NativeReader6 : public NativeReader6Fixture
{
protected:
    // Imports the file into the scene; the importer's status code.
    int Import(const std::string& path)
    {
        // A new importer is made for each call, so no status carries over between the cases of a
        // loop. The scene and mSettings are shared, which is why the order of password cases
        // matters.
        VykImporter* importer = VykImporter::Create(mManager, "");
        int code = -1;
        // Initialize can already fail, for instance on a file it cannot open, and Import is then
        // skipped. Either way the code comes from the importer's status, and 0 stands for success.
        if (importer->Initialize(path.c_str(), -1, mSettings))
            code = importer->Import(mScene, false) ? 0 : importer->GetStatus().GetCode();
        else
            code = importer->GetStatus().GetCode();
        // The text has to be copied into a std::string before Destroy, because the status belongs
        // to the importer.
        mLastMessage = importer->GetStatus().GetErrorString();
        importer->Destroy();
        return code;
    }
    // The status message of the last Import.
    std::string mLastMessage;

    // Forwards to the fixture's ModelRecord with 232 as the last argument. The record for
    // "Model::Joint" is written by hand instead, since it carries version 231.
    static void Model(VykFieldIO& io, const char* name, const char* subtype,
                      const std::function<void(VykFieldIO&)>& body = nullptr)
    {
        ModelRecord(io, name, subtype, body, 232);
    }
};

TEST_F(NativeReader6, ModelsTakeTheirAttributesPropertiesAndParents)
{
    CraftedFile6 file;
    file.types = {"Model", "NodeAttribute", "GlobalSettings"};
    file.objects = [](VykFieldIO& io) {
        // Mixes three places a model can keep its data: an old "Properties" block with the
        // attribute's size, single fields such as "Shading", and "Properties60" entries. The flag
        // "N" sends "Look" to the attribute, while "Lcl Translation" with "A" stays on the node.
        Model(io, "Model::Box", "Null", [](VykFieldIO& body) {
            body.BeginWriteField("Properties");
            body.BeginWriteBlock();
            body.WriteDoubleField("Size", 42.0);
            body.EndWriteBlockAndField();
            body.WriteStringField("Shading", "Y");
            body.WriteStringField("Culling", "CullingOnCW");
            body.BeginWriteField("Properties60");
            body.BeginWriteBlock();
            CraftedFile6::Property(body, "Lcl Translation", "Lcl Translation", "A",
                                   [](VykFieldIO& v) { v.WriteDouble(1.0), v.WriteDouble(2.0), v.WriteDouble(3.0); });
            CraftedFile6::Property(body, "Look", "enum", "N", [](VykFieldIO& v) { v.WriteInt(0); });
            body.EndWriteBlockAndField();
        });
        // Version 231 makes this a legacy model. Its size sits directly in the record and is
        // scaled by 100, so 0.5 is read as 50.0, while the 42.0 in Box's "Properties" block is
        // kept as it is.
        CraftedFile6::BeginRecord(io, "Model", "Model::Joint", "LimbNode");
        io.WriteIntField("Version", 231);
        io.WriteDoubleField("Size", 0.5);
        io.EndWriteBlockAndField();
        Model(io, "Model::Eye", "Camera", [](VykFieldIO& body) {
            const double position[3] = {4.0, 5.0, 6.0};
            body.BeginWriteField("Position");
            body.WriteDouble3(position);
            body.EndWriteField();
            // The field name differs from the property it fills: the value ends up in the camera's
            // "OrthoZoom".
            body.WriteDoubleField("CameraOrthoZoom", 2.5);
        });
        Model(io, "Model::Lamp", "Light", [](VykFieldIO& body) {
            body.WriteIntField("LightTypeVersion", 202);
            body.WriteDoubleField("Intensity", 75.0);
            body.WriteIntField("LightType", 1);
        });
        Model(io, "Model::Dot", "FKEffector");
        // Names its attribute instead of describing it. The record for "NodeAttribute::Kept" comes
        // later in the file, so the name is used before its record appears.
        Model(io, "Model::Shared", "Null", [](VykFieldIO& body) {
            body.WriteStringField("NodeAttributeName", "NodeAttribute::Kept");
        });
        CraftedFile6::BeginRecord(io, "NodeAttribute", "NodeAttribute::Kept", "Null");
        io.EndWriteBlockAndField();
        io.BeginWriteField("GlobalSettings");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 1000);
        io.BeginWriteField("Properties60");
        io.BeginWriteBlock();
        CraftedFile6::Property(io, "UnitScaleFactor", "double", "", [](VykFieldIO& v) { v.WriteDouble(2.54); });
        io.EndWriteBlockAndField();
        io.EndWriteBlockAndField();
    };
    file.connections = [](VykFieldIO& io) {
        CraftedFile6::Connect(io, {"OO", "Model::Box", "Model::Scene"});
        CraftedFile6::Connect(io, {"OO", "Model::Joint", "Model::Box"});
        CraftedFile6::Connect(io, {"OO", "Model::Eye", "Model::Scene"});
        // "OD" is used here in place of "OO", and Lamp must still be found by Child like the nodes
        // linked with "OO".
        CraftedFile6::Connect(io, {"OD", "Model::Lamp", "Model::Scene"});
        CraftedFile6::Connect(io, {"OO", "Model::Dot", "Model::Scene"});
        CraftedFile6::Connect(io, {"OO", "Model::Shared", "Model::Scene"});
        // Neither a lower-case kind nor one with a third letter may be accepted. If either were,
        // Dot would become a second child of Box and the child count of 1 below would fail.
        CraftedFile6::Connect(io, {"oo", "Model::Dot", "Model::Box"});
        CraftedFile6::Connect(io, {"OOO", "Model::Dot", "Model::Box"});
    };
    const std::string path = PathOf("models.vyk");
    file.Write(path);
    ASSERT_EQ(Import(path), 0);
    EXPECT_STREQ(mScene->GetName(), "crafted");

    VykNode* box = Child("Box");
    ASSERT_NE(box, nullptr);
    // The letter "Y" becomes shading mode 3 and "CullingOnCW" becomes culling mode 2. The writer's
    // tests pair mode 3 with "Y" as well.
    EXPECT_EQ(box->GetShadingMode(), 3);
    EXPECT_EQ(box->cullingMode, 2);
    EXPECT_FALSE(box->legacyModelVersion);
    VykDouble3 translation;
    box->FindProperty("Lcl Translation").Get(translation);
    EXPECT_EQ(translation[2], 3.0);
    auto* null = static_cast<VykNull*>(box->GetNodeAttribute());
    ASSERT_TRUE(null && null->IsRuntime(VykNull::ClassId));
    EXPECT_EQ(null->Size.GetDouble(), 42.0);
    EXPECT_EQ(null->FindProperty("Look").GetInt(), 0) << "the \"N\" entry reaches the attribute";

    ASSERT_EQ(box->GetChildCount(), 1) << "kinds other than the six are ignored";
    VykNode* joint = box->GetChild(0);
    auto* skeleton = static_cast<VykSkeleton*>(joint->GetNodeAttribute());
    ASSERT_TRUE(skeleton && skeleton->IsRuntime(VykSkeleton::ClassId));
    // Type 2 is what the subtype "LimbNode" stands for, and the marker type 2 further down stands
    // for "FKEffector". The writer's tests use the same pairs in the other direction.
    EXPECT_EQ(skeleton->GetSkeletonType(), 2);
    EXPECT_EQ(skeleton->Size.GetDouble(), 50.0) << "an old top-level size counts in hundredths";
    EXPECT_TRUE(joint->legacyModelVersion);

    auto* camera = static_cast<VykCamera*>(Child("Eye")->GetNodeAttribute());
    ASSERT_TRUE(camera && camera->IsRuntime(VykCamera::ClassId));
    VykDouble3 position;
    camera->Position.Get(position);
    EXPECT_EQ(position[1], 5.0);
    EXPECT_EQ(camera->FindProperty("OrthoZoom").GetDouble(), 2.5);

    VykNodeAttribute* light = Child("Lamp")->GetNodeAttribute();
    ASSERT_TRUE(light && light->IsRuntime(VykLight::ClassId));
    EXPECT_EQ(light->FindProperty("Intensity").GetDouble(), 75.0);
    EXPECT_EQ(light->FindProperty("LightType").GetInt(), 1);

    auto* marker = static_cast<VykMarker*>(Child("Dot")->GetNodeAttribute());
    ASSERT_TRUE(marker && marker->IsRuntime(VykMarker::ClassId));
    EXPECT_EQ(marker->GetType(), 2);

    VykNodeAttribute* kept = Child("Shared")->GetNodeAttribute();
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept->GetName(), "Kept") << "a named attribute read before is shared";
    EXPECT_EQ(mScene->GetGlobalSettings()->FindProperty("UnitScaleFactor").GetDouble(), 2.54);
}

// In the file the suffixes keep names apart: "Model::Scene" already means the root node, and two
// records called "Model::Cube" could not be told apart in the connections. They may go only once
// the links are made. "Cube_ncl1_1" then turns into a second "Cube", so siblings with equal names
// are allowed in the finished scene.
TEST_F(NativeReader6, ClashSuffixesComeOffAfterReading)
{
    CraftedFile6 file;
    file.types = {"Model"};
    file.objects = [](VykFieldIO& io) {
        for (const char* name : {"Model::Scene_ncl1_1", "Model::scene_ncl1_2", "Model::Cube", "Model::Cube_ncl1_1"})
            Model(io, name, "Null");
    };
    file.connections = [](VykFieldIO& io) {
        for (const char* name : {"Model::Scene_ncl1_1", "Model::scene_ncl1_2", "Model::Cube", "Model::Cube_ncl1_1"})
            CraftedFile6::Connect(io, {"OO", name, "Model::Scene"});
    };
    const std::string path = PathOf("names.vyk");
    file.Write(path);
    ASSERT_EQ(Import(path), 0);
    VykNode* root = mScene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 4);
    // The children follow the order of the connections, and "scene" keeps its lower-case letter.
    const char* expected[] = {"Scene", "scene", "Cube", "Cube"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(root->GetChild(i)->GetName(), expected[i]);
}

TEST_F(NativeReader6, AFileThatCannotBeReadLeavesTheSceneAsItWas)
{
    CraftedFile6 file;
    file.types = {"Model"};
    file.password = "secret";
    file.objects = [](VykFieldIO& io) { Model(io, "Model::Inside", "Null"); };
    file.connections = [](VykFieldIO& io) { CraftedFile6::Connect(io, {"OO", "Model::Inside", "Model::Scene"}); };
    const std::string path = PathOf("locked.vyk");
    file.Write(path);
    VykNode* mine = VykNode::Create(mScene, "Mine");
    // A node made by the caller before the import. It has to survive the failed attempts and
    // disappear when an import succeeds, because a successful import replaces the scene's content.
    mScene->GetRootNode()->AddChild(mine);

    // The order of the cases matters. The first relies on no password having been set yet, and the
    // right one comes last because its import removes "Mine", which the failing cases still look
    // for.
    const struct
    {
        const char* password;
        int code;
        std::string message;
    } cases[] = {{nullptr, VykStatus::InvalidPassword,
                  "No password given: " + path +
                      " is protected by a password (set the import option \"Import|AdvOptGrp|FileFormat|Vyk|"
                      "Password\")"},
                 {"wrong", VykStatus::InvalidPassword, "Wrong password for " + path},
                 {"secret", 0, ""}};
    for (const auto& c : cases) {
        // SCOPED_TRACE needs some text, so the null password is replaced by a label.
        SCOPED_TRACE(c.password ? c.password : "(none)");
        if (c.password)
            mSettings->SetString("Import|AdvOptGrp|FileFormat|Vyk|Password", c.password);
        EXPECT_EQ(Import(path), c.code);
        if (c.code != 0) {
            EXPECT_EQ(mLastMessage, c.message);
        }
        if (c.code != 0) {
            EXPECT_NE(Child("Mine"), nullptr) << "the caller's scene is untouched";
            EXPECT_EQ(Child("Inside"), nullptr);
        } else {
            EXPECT_EQ(Child("Mine"), nullptr);
            EXPECT_NE(Child("Inside"), nullptr);
        }
    }
}

TEST_F(NativeReader6, DamagedFilesFailWithCodeSeven)
{
    CraftedFile6 file;
    file.types = {"Model"};
    file.objects = [](VykFieldIO& io) {
        // Twenty records give the file enough body that cutting it in half loses real content.
        for (int i = 0; i < 20; ++i)
            Model(io, ("Model::N" + std::to_string(i)).c_str(), "Null");
    };
    const std::string path = PathOf("whole.vyk");
    file.Write(path);
    const std::string bytes = ReadAll(path);
    // Guards the fixed offsets used below, 27 to 30 from the start and 20 from the end.
    ASSERT_GT(bytes.size(), 200u);

    // Filling the four bytes with 0x7f gives the offset 0x7f7f7f7f, about 2.1 billion, far beyond
    // the end of this small file.
    std::string brokenLength = bytes;
    // The first record after the header: its end offset points past the file.
    for (int i = 0; i < 4; ++i)
        brokenLength[27 + i] = static_cast<char>(0x7f);
    std::string badFooter = bytes;
    // An exclusive or with a value other than zero always changes the byte, whatever it was, so
    // the footer is sure to differ.
    badFooter[bytes.size() - 20] = static_cast<char>(badFooter[bytes.size() - 20] ^ 0x5a);
    const struct
    {
        const char* name;
        // The last case keeps bytes 0 to 26, which end with the version number, so the header is
        // whole but no record follows.
        std::string content;
    } cases[] = {{"truncated", bytes.substr(0, bytes.size() / 2)},
                 {"length", brokenLength},
                 {"footer", badFooter},
                 {"header only", bytes.substr(0, 27)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = MakeFile(std::string(c.name) + ".vyk", c.content);
        const int code = Import(damaged);
        // Either code counts as a refusal. A result of 0 would mean the damaged file was imported
        // as if it were whole.
        EXPECT_TRUE(code == VykStatus::InvalidFile || code == VykStatus::UnsupportedFileVersion) << code;
    }
}

TEST_F(NativeReader6, ADocumentThatIsNoSceneTakesObjectsAndConnectionsOnly)
{
    CraftedFile6 file;
    file.documentName = "Library";
    file.types = {"Model"};
    file.objects = [](VykFieldIO& io) {
        Model(io, "Model::Parent", "Null");
        Model(io, "Model::Kid", "Null");
    };
    file.connections = [](VykFieldIO& io) { CraftedFile6::Connect(io, {"OO", "Model::Kid", "Model::Parent"}); };
    const std::string path = PathOf("document.vyk");
    file.Write(path);
    // The document is created without a name, so "Library" below can only have come from the file.
    VykDocument* document = VykDocument::Create(mManager, "");
    VykStatus status;
    // The reader is used without an importer here, so Read has to work with a null one.
    VykNativeReader6 reader(mManager, nullptr, 0, &status);
    ASSERT_TRUE(reader.FileOpen(path.c_str(), 0));
    ASSERT_TRUE(reader.Read(document)) << status.GetErrorString();
    EXPECT_STREQ(document->GetName(), "Library");
    // The nodes (and their attributes) belong to the document.
    const VykProperty root = document->GetRootProperty();
    VykNode* parent = nullptr;
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        VykObject* source = root.GetSrcObject(i);
        // The document's sources include node attributes too, so the class is checked before the
        // cast to VykNode.
        if (source->IsRuntime(VykNode::ClassId) && std::string(source->GetName()) == "Parent")
            parent = static_cast<VykNode*>(source);
    }
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->GetChildCount(), 1);
    EXPECT_STREQ(parent->GetChild(0)->GetName(), "Kid");

    // The file is still open at this point, so the message is about the missing document. After
    // FileClose the document is valid and the closed file becomes the reason.
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
    EXPECT_TRUE(reader.FileClose());
    EXPECT_FALSE(reader.Read(document));
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
}

} // namespace vyk6_test
