// The passes of the VYK 5 reader after the models: duplicate textures and
// materials merged, and old-layout pivots.
#include "vyksdk/materials/VykSurfacePhong.h"
#include "vyksdk/materials/VykTexture.h"

#include "tests/fileio/vyk5/VykNative5GeometryTestSupport.h"

#include <string>
#include <vector>

namespace vyk5_core_passes_test {

using namespace vyk5_geometry_test;
using vyk5_test::Model;
using vyk5_test::Native5;
using vyk5_test::WriteCrafted;

// Both tests build a VYK 5 file field by field through VykFieldIO, import it into a new scene and
// check the objects that result, so the input doesn't depend on what the SDK's own writer would
// produce. The first test runs the whole write and import once per naming of the second texture.
// The second writes its file once and imports it twice, changing only a reader option in between.
// The fixture's mManager and mSettings are shared by the passes of a test, so each pass makes its
// own scene and sets the option before importing.
class Native5CorePasses : public Native5
{
protected:
    VykScene* ReadBack(VykScene* scene, const char* file)
    {
        const std::string path = PathOf(file);
        EXPECT_TRUE(WriteFile(scene, path, 1));
        VykScene* back = VykScene::Create(mManager, "back");
        EXPECT_EQ(Import(back, path), 0);
        return back;
    }
};

// Equal file textures (names equal but for trailing digits, or one name
// twice) and equal materials of a new-layout file collapse into the first of
// each, which takes every connection the file gives the duplicates; a
// material of other values stays apart.
TEST_F(Native5CorePasses, DuplicateTexturesAndMaterialsCollapseIntoTheFirst)
{
    // The first pass gives the textures names that differ by a trailing digit, the second gives
    // both the same name. In the second pass both texture connections therefore name
    // "Texture::Wood" as their source.
    for (const char* secondWood : {"Texture::Wood1", "Texture::Wood"}) {
        SCOPED_TRACE(secondWood);
        const std::string path = PathOf("duplicates.vyk");
        WriteCrafted(path, 5800, [&](VykFieldIO& io) {
            io.BeginWriteField("Definitions");
            io.BeginWriteBlock();
            io.WriteIntField("Version", 100);
            for (const char* type : {"Model", "Texture", "Material"})
                io.WriteStringField("ObjectType", type);
            io.EndWriteBlockAndField();
            io.BeginWriteField("Objects");
            io.BeginWriteBlock();
            for (const char* name : {"Model::A", "Model::B"}) {
                // The name and the kind are values of the field itself, so they are written before
                // its block is opened.
                io.BeginWriteField("Model");
                io.WriteString(name);
                io.WriteString("Null");
                io.BeginWriteBlock();
                io.WriteStringField("Type", "Null");
                io.EndWriteBlockAndField();
            }
            // Both textures get the same file name and media. Apart from the name, and the
            // TextureName that repeats it, nothing tells them apart.
            for (const char* name : {"Texture::Wood", secondWood}) {
                io.BeginWriteField("Texture");
                io.WriteString(name);
                io.WriteString("");
                io.BeginWriteBlock();
                io.WriteStringField("TextureName", name);
                io.WriteStringField("FileName", "wood.png");
                io.WriteStringField("Media", "Video::wood");
                io.EndWriteBlockAndField();
            }
            // "Red" and "Red copy" carry equal values under different names, so the expected merge
            // can't rest on the name alone.
            for (const char* name : {"Material::Red", "Material::Red copy", "Material::Blue"}) {
                io.BeginWriteField("Material");
                io.WriteString(name);
                io.WriteString("");
                io.BeginWriteBlock();
                io.WriteIntField("Version", 102);
                io.WriteStringField("ShadingModel", "phong");
                // MultiLayer is the one value that differs: 1 for Blue, 0 for the two reds. The
                // std::string makes this a comparison of text; two const char pointers would be
                // compared by address.
                io.WriteIntField("MultiLayer", std::string(name) == "Material::Blue" ? 1 : 0);
                io.EndWriteBlockAndField();
            }
            io.EndWriteBlockAndField();
            io.BeginWriteField("Connections");
            io.BeginWriteBlock();
            // Each pair is source, then destination. A is linked to the first of each duplicate
            // pair and B to the second, so B shows whether links to a dropped object are moved to
            // the kept one.
            const std::vector<std::pair<const char*, const char*>> connections = {
                {"Model::A", "Model::Scene"},         {"Model::B", "Model::Scene"},
                {"Material::Red", "Model::A"},        {"Material::Red copy", "Model::B"},
                {"Material::Blue", "Model::B"},       {"Texture::Wood", "Model::A"},
                {secondWood, "Model::B"}};
            for (const auto& [source, destination] : connections) {
                io.BeginWriteField("Connect");
                for (const char* value : {"OO", source, destination})
                    io.WriteString(value);
                // A Connect field holds three plain values and no block, so only the field is
                // closed.
                io.EndWriteField();
            }
            io.EndWriteBlockAndField();
        });
        VykScene* scene = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(scene, path), 0);
        // Two textures and three materials were written; one texture and two materials must
        // remain. These are ASSERTs because the lookups by index below need the counts to hold.
        ASSERT_EQ(scene->GetTextureCount(), 1);
        ASSERT_EQ(scene->GetMaterialCount(), 2);
        VykNode* a = scene->FindNodeByName("A");
        VykNode* b = scene->FindNodeByName("B");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        VykTexture* wood = scene->GetTexture(0);
        EXPECT_STREQ(wood->GetName(), "Wood");
        EXPECT_TRUE(a->GetRootProperty().IsConnectedSrcObject(wood));
        ASSERT_EQ(a->GetMaterialCount(), 1);
        VykSurfaceMaterial* red = a->GetMaterial(0);
        EXPECT_STREQ(red->GetName(), "Red");
        EXPECT_NE(scene->GetMaterial(0), scene->GetMaterial(1));
        // B's connections to the duplicates reach the objects kept.
        EXPECT_TRUE(b->GetRootProperty().IsConnectedSrcObject(wood));
        // B was linked to "Red copy" and then to Blue. After the merge its first material must be
        // the very object A holds, compared by pointer, with Blue still second.
        ASSERT_EQ(b->GetMaterialCount(), 2);
        EXPECT_EQ(b->GetMaterial(0), red);
        EXPECT_STREQ(b->GetMaterial(1)->GetName(), "Blue");
        scene->Destroy();
    }
}

// "Pivots" of an old-layout model: the "Package" block fills pivot set 0,
// "File" set 1; "PivotEnabled" 0 makes a set a reference; absent fields
// leave their values. With the pivot option off nothing is read.
TEST_F(Native5CorePasses, OldLayoutPivotsFillBothSetsUnlessSwitchedOff)
{
    const std::string path = PathOf("pivots.vyk");
    // Writes one field holding three doubles in a row, the form used by every vector in the Pivots
    // blocks.
    const auto triple = [](VykFieldIO& io, const char* name, double x, double y, double z) {
        io.BeginWriteField(name);
        for (const double v : {x, y, z})
            io.WriteDouble(v);
        io.EndWriteField();
    };
    WriteCrafted(path, 5800, [&](VykFieldIO& io) {
        Model(io, "Model::N", [&](VykFieldIO& body) {
            body.WriteStringField("Type", "Null");
            body.BeginWriteField("Pivots");
            body.BeginWriteBlock();
            body.WriteIntField("Version", 100);
            body.BeginWriteField("Package");
            body.BeginWriteBlock();
            // The flag and the state run opposite ways: 0 here is expected back as state 1 for set
            // 0, and the 1 in "File" as state 0 for set 1.
            body.WriteIntField("PivotEnabled", 0);
            triple(body, "TranslationOffset", 1, 2, 3);
            triple(body, "RotationPivot", 4, 5, 6);
            triple(body, "PreRotation", 7, 8, 9);
            body.EndWriteBlockAndField();
            body.BeginWriteField("File");
            body.BeginWriteBlock();
            body.WriteIntField("PivotEnabled", 1);
            triple(body, "PostRotation", 10, 11, 12);
            triple(body, "ScalingPivot", 13, 14, 15);
            body.EndWriteBlockAndField();
            body.EndWriteBlockAndField();
        });
    });
    for (const bool pivots : {true, false}) {
        SCOPED_TRACE(pivots);
        // The option has to be set before Import, as both passes read the same file and differ in
        // nothing else.
        mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|Pivot", pivots);
        VykScene* scene = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(scene, path), 0);
        VykNode* node = scene->FindNodeByName("N");
        ASSERT_NE(node, nullptr);
        // Neither expected state is -1, so a state that GetPivotState left unwritten would fail
        // the checks.
        int32_t state0 = -1;
        int32_t state1 = -1;
        node->GetPivotState(0, state0);
        node->GetPivotState(1, state1);
        // With the option off, one component from each block is sampled: the file holds 1 for the
        // first and 15 for the second, so a zero shows that neither was applied.
        if (!pivots) {
            EXPECT_EQ(node->GetRotationOffset(0)[0], 0.0);
            EXPECT_EQ(node->GetScalingPivot(1)[2], 0.0);
            continue;
        }
        EXPECT_EQ(state0, 1);
        EXPECT_EQ(state1, 0);
        // The file's TranslationOffset arrives as the node's rotation offset. The three values
        // fill x, y and z, and the fourth component is expected to be 0.
        EXPECT_EQ(node->GetRotationOffset(0), VykVector4(1, 2, 3, 0));
        EXPECT_EQ(node->GetRotationPivot(0), VykVector4(4, 5, 6, 0));
        EXPECT_EQ(node->GetPreRotation(0), VykVector4(7, 8, 9, 0));
        EXPECT_EQ(node->GetPostRotation(1), VykVector4(10, 11, 12, 0));
        EXPECT_EQ(node->GetScalingPivot(1), VykVector4(13, 14, 15, 0));
        // Absent fields leave their set's values.
        EXPECT_EQ(node->GetRotationOffset(1), VykVector4(0, 0, 0, 0));
        EXPECT_EQ(node->GetScalingPivot(0), VykVector4(0, 0, 0, 0));
    }
    // The last pass leaves the option off, so it is switched on again here.
    mSettings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|Pivot", true);
}

} // namespace vyk5_core_passes_test
