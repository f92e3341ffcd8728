// Names that a VYK 6 file keeps for deformed and textured meshes: the blend
// shape and its channels (carried in the names of the "Shape" records) and
// the UV sets, named or not, written and read back in binary and ASCII.
#include "vyksdk/scene/materials/VykSurfacePhong.h"

#include "tests/formats/vyk/v5/VykNative5GeometryTestSupport.h"

#include <string>
#include <vector>

namespace vyk6_names_round_trip_test {

using namespace vyk5_geometry_test;

// The registry's VYK 6 binary and ASCII writer entries.
constexpr int kVyk6Formats[] = {3, 4};

// Fixture with a round trip and a mesh lookup. The tests compare the scene read back with the
// tables they built the first one from.
class Native6Names : public vyk5_test::Native5
{
protected:
    // Writes the scene with the entry and reads it into a new scene.
    VykScene* RoundTrip(VykScene* scene, int format)
    {
        // The name depends on the format alone, so the UV cases of one format write over the same
        // file. That works because each file is read right after it is written.
        const std::string path = PathOf("names" + std::to_string(format) + ".vyk");
        EXPECT_TRUE(Export(scene, path, format));
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(Import(read, path), 0);
        return read;
    }

    // Needs both the name and the class to match, which makes the cast valid; returns null when no
    // mesh has the name, and the tests assert on that.
    static VykMesh* FindMesh(VykScene* scene, const char* name)
    {
        for (int i = 0; i < scene->GetGeometryCount(); ++i) {
            VykGeometry* geometry = scene->GetGeometry(i);
            if (std::string(geometry->GetName()) == name && geometry->GetClassId().Is(VykMesh::ClassId))
                return static_cast<VykMesh*>(geometry);
        }
        return nullptr;
    }
};

// One quad with three channels of one target each, checked for names, order and the height of the
// point that moves.
TEST_F(Native6Names, BlendShapeKeepsItsNameAndItsChannelNames)
{
    for (int format : kVyk6Formats) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykMesh* mesh = MakeMesh(scene, 4, {{0, 1, 2, 3}});
        mesh->SetName("face");
        AddNode(scene, "head", mesh);
        VykBlendShape* blendShape = VykBlendShape::Create(scene, "expressions");
        // Channels named unlike their targets, and one target unchanged.
        const struct
        {
            const char* channel;
            const char* target;
            // Distance by which control point 1 moves in y. With 0.0 the target equals the mesh,
            // and its channel must still come back.
            double lift;
        } kTargets[] = {{"Smile", "smileTarget", 1.0}, {"Frown", "frownTarget", -2.0}, {"Rest", "restTarget", 0.0}};
        for (const auto& target : kTargets) {
            VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, target.channel);
            VykShape* shape = VykShape::Create(scene, target.target);
            shape->InitControlPoints(4);
            // Only point 1 differs from the mesh: "Smile" raises it by 1, "Frown" lowers it by 2,
            // and the other three points stay in place.
            for (int i = 0; i < 4; ++i)
                shape->SetControlPointAt(mesh->GetControlPointAt(i) + VykVector4(0, i == 1 ? target.lift : 0, 0, 0), i);
            channel->AddTargetShape(shape);
            blendShape->AddBlendShapeChannel(channel);
        }
        mesh->AddDeformer(blendShape);

        VykScene* read = RoundTrip(scene, format);
        VykMesh* back = FindMesh(read, "face");
        ASSERT_NE(back, nullptr);
        // Both deformer calls pass the same type number, so a count of 1 here makes index 0 valid
        // in the next line.
        ASSERT_EQ(back->GetDeformerCount(2), 1);
        auto* readShape = static_cast<VykBlendShape*>(back->GetDeformer(0, 2));
        EXPECT_STREQ(readShape->GetName(), "expressions");
        ASSERT_EQ(readShape->GetBlendShapeChannelCount(), 3);
        // Compares by index, so the channels must also come back in the order they were added.
        for (int c = 0; c < 3; ++c) {
            VykBlendShapeChannel* channel = readShape->GetBlendShapeChannel(c);
            EXPECT_STREQ(channel->GetName(), kTargets[c].channel);
            ASSERT_EQ(channel->GetTargetShapeCount(), 1);
            // The expected height is taken from the original mesh, so the first scene has to live
            // until this loop is done.
            EXPECT_DOUBLE_EQ(channel->GetTargetShape(0)->GetControlPointAt(1)[1],
                             mesh->GetControlPointAt(1)[1] + kTargets[c].lift);
        }
        read->Destroy();
        scene->Destroy();
    }
}

// Runs named and unnamed UV sets against a texture that refers to a set by name, and checks the
// set's name and the texture's reference after the import.
TEST_F(Native6Names, UVSetsComeBackWithTheNamesTheyWereWrittenWith)
{
    // The UV set's name; the diffuse texture's UV set as written and as
    // read: the name of the set it is tied to.
    const struct
    {
        const char* uvSet;
        const char* textureUVSet;
        // Follows the UV set and not the text written: a set "main" with a texture that says
        // "default" comes back as "main".
        const char* readUVSet;
    } kCases[] = {{"", "default", ""}, {"", "", ""}, {"main", "default", "main"}};
    for (int format : kVyk6Formats) {
        for (const auto& test : kCases) {
            SCOPED_TRACE(std::to_string(format) + " '" + test.uvSet + "' '" + test.textureUVSet + "'");
            VykScene* scene = VykScene::Create(mManager, "scene");
            VykMesh* mesh = MakeMesh(scene, 4, {{0, 1, 2}, {0, 2, 3}});
            mesh->SetName("plane");
            VykNode* node = AddNode(scene, "planeNode", mesh);
            VykSurfacePhong* material = VykSurfacePhong::Create(scene, "paint");
            node->AddMaterial(material);
            mesh->InitMaterialIndices(eVykAllSame);
            VykFileTexture* texture = VykFileTexture::Create(scene, "wood");
            texture->SetFileName(PathOf("wood.png").c_str());
            texture->UVSet.Set(VykString(test.textureUVSet));
            // Ties the texture to the mesh through the material on its node.
            material->FindProperty("DiffuseColor").ConnectSrcObject(texture);
            // Direct mapping by control point needs one coordinate per point and no indices, hence
            // the empty last list; point 2, for instance, gets (1,1). The call returns the new
            // element, which is named at once.
            AddUVs(mesh, 0, eVykByControlPoint, eVykDirect, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {})
                ->SetName(test.uvSet);

            VykScene* read = RoundTrip(scene, format);
            VykMesh* back = FindMesh(read, "plane");
            ASSERT_NE(back, nullptr);
            ASSERT_NE(back->GetLayer(0), nullptr);
            ASSERT_NE(back->GetLayer(0)->GetUVs(), nullptr);
            EXPECT_STREQ(back->GetLayer(0)->GetUVs()->GetName(), test.uvSet);
            // Counts the matches because the loop alone would pass without checking anything if
            // the texture were lost; a duplicate would also show.
            int textures = 0;
            for (int i = 0; i < read->GetTextureCount(); ++i) {
                VykTexture* readTexture = read->GetTexture(i);
                if (std::string(readTexture->GetName()) != "wood")
                    continue;
                ++textures;
                EXPECT_STREQ(readTexture->UVSet.GetString().Buffer(), test.readUVSet);
            }
            EXPECT_EQ(textures, 1);
            read->Destroy();
            scene->Destroy();
        }
    }
}

} // namespace vyk6_names_round_trip_test
