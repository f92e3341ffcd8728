/*
 * Exercises textures and the objects connected to them: plain, file, layered and procedural
 * textures, and the video behind a file texture. The first tests follow one texture whose setters
 * translate between API values and stored property values, then the comparison, copy, clone and
 * reset rules. The later ones depend on connections: a file texture and its video pass file names
 * to each other, and a layered texture keeps one record of blend mode and alpha for each input
 * connected from its own side. Many tests build on the state left by their earlier steps, so the
 * order of calls and of table rows matters.
 */
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykProceduralTexture.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/kernel/VykManager.h"

#include "VykMaterialsTest.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vyk_texture_test {

using VykTextureTest = VykMaterialsTest;

TEST_F(VykTextureTest, NewTextureHasItsDefaults)
{
    VykTexture* texture = VykTexture::Create(mManager, "texture");
    ASSERT_NE(texture, nullptr);
    // The mapping type and its property use different numberings: a new texture pairs eUV with
    // property value 0. The mapping test below walks through the whole translation.
    EXPECT_EQ(texture->GetMappingType(), VykTexture::eUV);
    EXPECT_EQ(texture->CurrentMappingType.GetInt(), 0);
    EXPECT_EQ(texture->GetPlanarMappingNormal(), VykTexture::ePlanarNormalX);
    EXPECT_EQ(texture->CurrentTextureBlendMode.GetInt(), 1);
    EXPECT_TRUE(texture->GetPremultipliedAlpha());
    EXPECT_STREQ(texture->UVSet.GetString().Buffer(), "default");
    const VykVector4 scaling = texture->GetScaling();
    EXPECT_DOUBLE_EQ(scaling[0], 1.0);
    EXPECT_DOUBLE_EQ(scaling[2], 1.0);
    EXPECT_DOUBLE_EQ(scaling[3], 1.0);
    EXPECT_STREQ(texture->GetTextureType().Buffer(), "TextureVideoClip");
    EXPECT_DOUBLE_EQ(texture->GetUVScaling().X(), 1.0);
    EXPECT_DOUBLE_EQ(texture->GetDefaultAlpha(), 1.0);
    EXPECT_TRUE(texture->Alpha.GetFlag(eVykPropertyAnimatable));
    EXPECT_FALSE(texture->UVSwap.GetFlag(eVykPropertyAnimatable));
    EXPECT_STREQ(texture->Alpha.GetName(), "Texture alpha");
    // Asserted first because the names are then fetched by index.
    ASSERT_EQ(texture->CurrentMappingType.GetEnumCount(), 11);
    EXPECT_STREQ(texture->CurrentMappingType.GetEnumValue(0), "None");
    EXPECT_STREQ(texture->TextureTypeUse.GetEnumValue(5), "Bump Map (NormalMap)");
    // Defining again does not grow the name lists.
    texture->DefineProperties(true);
    EXPECT_EQ(texture->CurrentTextureBlendMode.GetEnumCount(), 4);
}

// The API and the stored property number the uses differently: 1 and 3 change places, and so do 2
// and 4, while 0 and 5 stay. Values outside 0 to 5 are stored as 0; the row for 6 follows the one
// for 5, so the property is seen going back to 0.
TEST_F(VykTextureTest, TextureUseSwapsBothWays)
{
    struct Case {
        int api;
        int stored;
    };
    const Case cases[] = {{0, 0}, {1, 3}, {2, 4}, {3, 1}, {4, 2}, {5, 5}, {6, 0}, {-1, 0}};
    VykTexture* texture = VykTexture::Create(mManager, "texture");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.api);
        texture->SetTextureUse(c.api);
        EXPECT_EQ(texture->TextureTypeUse.GetInt(), c.stored);
    }
    // Written straight to the property so that only the getter translates: stored 4 reads back as
    // 2, the reverse of the row {2, 4}.
    texture->TextureTypeUse.SetInt(4);
    EXPECT_EQ(texture->GetTextureUse(), 2);
}

TEST_F(VykTextureTest, MappingMembersAndPropertyFollowEachOther)
{
    VykTexture* texture = VykTexture::Create(mManager, "texture");
    // The planar mapping shares three property values among its normals: X gives 2, Y gives 3 and
    // Z gives 1. A new texture has normal X, hence 2 here, and changing only the normal moves the
    // property to 1.
    texture->SetMappingType(VykTexture::ePlanar);
    EXPECT_EQ(texture->CurrentMappingType.GetInt(), 2);
    texture->SetPlanarMappingNormal(VykTexture::ePlanarNormalZ);
    EXPECT_EQ(texture->CurrentMappingType.GetInt(), 1);

    // Property value -> (mapping, normal); normal -1 means left as it was.
    struct Case {
        int value;
        int mapping;
        int normal;
    };
    // Row order matters. The normal is Z on entry, so the first row shows it changing to Y, and
    // the repeated last row puts Y back after the rows for 1 and 2 have changed it. The setter
    // table below needs that Y.
    const Case cases[] = {{3, 1, 1}, {0, 6, -1}, {1, 1, 2}, {2, 1, 0}, {4, 2, -1}, {5, 3, -1},
                          {6, 7, -1}, {7, 0, -1}, {8, 4, -1}, {9, 5, -1}, {10, 0, -1}, {3, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Read before the property write, as rows with normal -1 expect whatever normal the
        // previous rows left behind.
        const int before = texture->GetPlanarMappingNormal();
        texture->CurrentMappingType.SetInt(c.value);
        EXPECT_EQ(texture->GetMappingType(), c.mapping);
        EXPECT_EQ(texture->GetPlanarMappingNormal(), c.normal < 0 ? before : c.normal);
    }

    // Mapping type -> property value; planar with the normal Y left by the table above.
    const int setters[][2] = {{4, 8}, {2, 4}, {3, 5}, {7, 6}, {5, 9}, {1, 3}, {6, 0}, {0, 10}};
    for (const auto& c : setters) {
        SCOPED_TRACE(c[0]);
        texture->SetMappingType(c[0]);
        EXPECT_EQ(texture->CurrentMappingType.GetInt(), c[1]);
        EXPECT_EQ(texture->GetMappingType(), c[0]);
    }
    // A mapping type outside 0 to 7 ends as the null mapping.
    texture->SetMappingType(42);
    EXPECT_EQ(texture->CurrentMappingType.GetInt(), 10);
    EXPECT_EQ(texture->GetMappingType(), VykTexture::eNull);
    // Planar with a normal outside 0 to 2 leaves the property alone.
    texture->SetPlanarMappingNormal(5);
    texture->SetMappingType(VykTexture::ePlanar);
    EXPECT_EQ(texture->GetMappingType(), VykTexture::ePlanar);
    EXPECT_EQ(texture->CurrentMappingType.GetInt(), 10);
}

// Digits and white space are cut from the end in any mixture, so "Brick 9 " loses a space, the 9
// and another space and becomes "Brick". A letter stops the cutting, which leaves "Brick2a" whole.
// "123" and "7" both end up empty and so compare equal, and the comparison is case sensitive.
TEST_F(VykTextureTest, EqualityCutsTrailingDigitsAndSpacesFromNames)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"Brick 01", "Brick 02", true}, {"Brick", "Brick2", true}, {"Brick2a", "Brick", false},
        {"123", "7", true},             {"brick", "Brick", false}, {"Brick\t\n", "Brick 9 ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        VykTexture* a = VykTexture::Create(mManager, c.a);
        VykTexture* b = VykTexture::Create(mManager, c.b);
        EXPECT_EQ(*a == *b, c.equal);
    }
}

TEST_F(VykTextureTest, EqualityComparesTheUVTransformButNotItsZOrTheWrapModes)
{
    VykTexture* a = VykTexture::Create(mManager, "t");
    VykTexture* b = VykTexture::Create(mManager, "t");
    // These five differences are applied together and all must be ignored: z of translation and
    // scaling, wrap modes, blend mode and UV set. They stay in place, so each later inequality
    // comes from the one value changed just before it.
    b->Translation.Set(VykDouble3(0, 0, 5));
    b->Scaling.Set(VykDouble3(1, 1, 3));
    b->SetWrapMode(1, 1);
    b->SetBlendMode(3);
    b->UVSet.Set("map2");
    EXPECT_TRUE(*a == *b);
    b->SetRotation(0, 0, 1);
    EXPECT_FALSE(*a == *b);
    // Put back before the next change; otherwise the rotation would still make the textures
    // unequal and the cropping check would prove nothing.
    b->SetRotation(0, 0, 0);
    b->SetCropping(0, 0, 0, 1);
    EXPECT_FALSE(*a == *b);
    b->SetCropping(0, 0, 0, 0);
    // NaN compares unequal to itself, so two textures that both hold it are not equal. This comes
    // last because no further check could succeed with it.
    b->SetDefaultAlpha(std::nan(""));
    a->SetDefaultAlpha(std::nan(""));
    EXPECT_FALSE(*a == *b);
}

TEST_F(VykTextureTest, CroppingIsKeptPerMemberAndNotCopied)
{
    VykFileTexture* source = VykFileTexture::Create(mManager, "source");
    source->SetCropping(1, 2, 3, 4);
    EXPECT_EQ(source->GetCroppingLeft(), 1);
    EXPECT_EQ(source->GetCroppingTop(), 2);
    EXPECT_EQ(source->GetCroppingRight(), 3);
    EXPECT_EQ(source->GetCroppingBottom(), 4);
    source->SetAlphaSource(VykTexture::eBlack);
    source->SetUVScaling(VykVector2(2, 3));
    source->SetUVTranslation(VykVector2(4, 5));

    VykFileTexture* copy = VykFileTexture::Create(mManager, "copy");
    // Nonzero values of its own show that Copy leaves the target's cropping alone rather than
    // clearing it. A clone has no earlier values to keep, so its cropping is 0. The alpha source
    // travels with both.
    copy->SetCropping(9, 9, 9, 9);
    copy->Copy(*source);
    EXPECT_EQ(copy->GetCroppingLeft(), 9);
    EXPECT_EQ(copy->GetAlphaSource(), VykTexture::eBlack);
    EXPECT_DOUBLE_EQ(copy->GetUVScaling().Y(), 3);
    EXPECT_DOUBLE_EQ(copy->GetUVTranslation().X(), 4);

    VykObject* clone = source->Clone(0);
    ASSERT_NE(clone, nullptr);
    VykFileTexture* cloned = static_cast<VykFileTexture*>(clone);
    EXPECT_EQ(cloned->GetCroppingBottom(), 0);
    EXPECT_EQ(cloned->GetAlphaSource(), VykTexture::eBlack);
    cloned->Reset();
    EXPECT_EQ(cloned->GetAlphaSource(), VykTexture::eNone);
}

TEST_F(VykTextureTest, FileTextureNamesAreIndependentAndEmptyNamesRefused)
{
    VykFileTexture* texture = VykFileTexture::Create(mManager, "texture");
    // With no video connected, the absolute and relative names are separate strings. An empty or
    // null name returns false and the name stored before it stays, as the reads below show.
    EXPECT_TRUE(texture->SetFileName("/maps/a.png"));
    EXPECT_FALSE(texture->SetFileName(""));
    EXPECT_FALSE(texture->SetFileName(nullptr));
    EXPECT_TRUE(texture->SetRelativeFileName("maps/b.png"));
    EXPECT_STREQ(texture->GetFileName(), "/maps/a.png");
    EXPECT_STREQ(texture->GetRelativeFileName(), "maps/b.png");

    texture->SetMaterialUse(0);
    EXPECT_TRUE(texture->UseMaterial.GetBool());
    EXPECT_EQ(texture->GetMaterialUse(), 0);
    // Only two states are kept, in the UseMaterial property: 0 sets it to true, and 7 sets it to
    // false and reads back as 1, not 7.
    texture->SetMaterialUse(7);
    EXPECT_FALSE(texture->UseMaterial.GetBool());
    EXPECT_EQ(texture->GetMaterialUse(), 1);
    EXPECT_STREQ(texture->GetNamePrefix(), "Texture::");
}

TEST_F(VykTextureTest, FileTextureEqualityIgnoresTheRelativeName)
{
    // The names may differ here because the trailing " 2" is cut before the comparison, leaving
    // "wood" on both sides.
    VykFileTexture* a = VykFileTexture::Create(mManager, "wood");
    VykFileTexture* b = VykFileTexture::Create(mManager, "wood 2");
    for (VykFileTexture* t : {a, b}) {
        t->SetFileName("/maps/wood.png");
        t->SetMediaName("Video::wood");
    }
    a->SetRelativeFileName("maps/wood.png");
    b->UseMipMap.Set(true);
    EXPECT_TRUE(*a == *b);
    b->SetMediaName("Video::oak");
    EXPECT_FALSE(*a == *b);
    b->SetMediaName("Video::wood");
    b->SetMaterialUse(0);
    EXPECT_FALSE(*a == *b);
}

TEST_F(VykTextureTest, FileTextureAndItsVideoKeepTheirNamesInStep)
{
    VykFileTexture* texture = VykFileTexture::Create(mManager, "texture");
    VykVideo* video = VykVideo::Create(mManager, "clip");
    video->SetFileName("/old/a.png");
    video->SetRelativeFileName("old/a.png");
    // Connecting from the texture's side copies both file names from the video and takes the
    // video's object name, "clip", as the media name. The video's names must therefore be set
    // beforehand.
    ASSERT_TRUE(texture->GetRootProperty().ConnectSrcObject(video));
    EXPECT_STREQ(texture->GetFileName(), "/old/a.png");
    EXPECT_STREQ(texture->GetRelativeFileName(), "old/a.png");
    EXPECT_STREQ(texture->GetMediaName(), "clip");

    // From here each setter is tried while the two are connected. SetFileName reaches the other
    // object from either side, but carries only the absolute name; the relative one stays
    // "old/a.png" until SetRelativeFileName is called.
    EXPECT_TRUE(texture->SetFileName("/new/b.png"));
    EXPECT_STREQ(video->GetFileName().Buffer(), "/new/b.png");
    EXPECT_STREQ(video->GetRelativeFileName().Buffer(), "old/a.png");
    video->SetFileName("/video/c.png");
    EXPECT_STREQ(texture->GetFileName(), "/video/c.png");
    EXPECT_STREQ(texture->GetRelativeFileName(), "old/a.png");
    video->SetRelativeFileName("video/c.png");
    EXPECT_STREQ(texture->GetRelativeFileName(), "video/c.png");
    // A direct property write is not handed on.
    video->Path.Set("/direct.png");
    EXPECT_STREQ(texture->GetFileName(), "/video/c.png");
}

TEST_F(VykTextureTest, LayeredInputsFollowConnectionsFromTheLayeredSide)
{
    VykLayeredTexture* layered = VykLayeredTexture::Create(mManager, "layered");
    VykFileTexture* first = VykFileTexture::Create(mManager, "first");
    VykFileTexture* second = VykFileTexture::Create(mManager, "second");
    VykFileTexture* third = VykFileTexture::Create(mManager, "third");
    layered->GetRootProperty().ConnectSrcObject(first);
    layered->GetRootProperty().ConnectSrcObject(second);
    ASSERT_EQ(layered->GetInputCount(), 2);
    int mode = -1;
    double alpha = -1;
    // A record made by a connection starts with blend mode 5 and alpha 1.0. Mode 2 is then given
    // to the second input, so that its record can be recognised after the first is gone.
    EXPECT_TRUE(layered->GetTextureBlendMode(1, mode));
    EXPECT_EQ(mode, 5);
    EXPECT_TRUE(layered->GetTextureAlpha(1, alpha));
    EXPECT_DOUBLE_EQ(alpha, 1.0);
    EXPECT_TRUE(layered->SetTextureBlendMode(1, 2));

    // Removing input 0 must remove record 0, not the last one: the second texture moves to index 0
    // and brings its mode 2 along.
    layered->GetRootProperty().DisconnectSrcObject(first);
    ASSERT_EQ(layered->GetInputCount(), 1);
    EXPECT_TRUE(layered->GetTextureBlendMode(0, mode));
    EXPECT_EQ(mode, 2);

    // Connected from the texture's side: no record is added.
    third->GetRootProperty().ConnectDstObject(layered);
    EXPECT_EQ(layered->GetInputCount(), 1);
    // ...and its removal beyond the list leaves the list alone.
    layered->GetRootProperty().DisconnectSrcObject(third);
    EXPECT_EQ(layered->GetInputCount(), 1);
}

// Modes 1, 2 and 3 tell the records apart. Destroying the middle texture, without disconnecting it
// first, must drop mode 2 and leave 1 and 3 in order.
TEST_F(VykTextureTest, ADestroyedInputLeavesTheOthersTheirRecords)
{
    VykLayeredTexture* layered = VykLayeredTexture::Create(mManager, "layered");
    VykFileTexture* inputs[3] = {VykFileTexture::Create(mManager, "a"), VykFileTexture::Create(mManager, "b"),
                                 VykFileTexture::Create(mManager, "c")};
    for (int i = 0; i < 3; ++i) {
        layered->GetRootProperty().ConnectSrcObject(inputs[i]);
        ASSERT_TRUE(layered->SetTextureBlendMode(i, i + 1));
    }
    inputs[1]->Destroy();
    ASSERT_EQ(layered->GetInputCount(), 2);
    int modes[2] = {-1, -1};
    EXPECT_TRUE(layered->GetTextureBlendMode(0, modes[0]));
    EXPECT_TRUE(layered->GetTextureBlendMode(1, modes[1]));
    EXPECT_EQ(modes[0], 1);
    EXPECT_EQ(modes[1], 3);
    // The layered texture going first, then an input: nothing is left to mend.
    layered->Destroy();
    inputs[0]->Destroy();
}

// Alpha is accepted from 0 to 1 with both ends included; NaN is refused like a value out of range.
// With a single input only index 0 exists, so 0.5 is refused at 1 and -1 because of the index
// alone.
TEST_F(VykTextureTest, LayeredSettersRefuseIndexesAndValuesOutOfRange)
{
    VykLayeredTexture* layered = VykLayeredTexture::Create(mManager, "layered");
    layered->GetRootProperty().ConnectSrcObject(VykFileTexture::Create(mManager, "input"));
    struct Case {
        int index;
        double alpha;
        bool accepted;
    };
    const Case cases[] = {{0, 1.5, false}, {0, -0.1, false}, {0, std::nan(""), false}, {0, 1.0, true},
                          {0, 0.0, true},  {1, 0.5, false},  {-1, 0.5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(layered->SetTextureAlpha(c.index, c.alpha), c.accepted) << c.index << " " << c.alpha;
    EXPECT_FALSE(layered->SetTextureBlendMode(0, -1));
    EXPECT_FALSE(layered->SetTextureBlendMode(1, 0));
    // A refused read must leave the caller's variable untouched, which 77 makes visible.
    int mode = 77;
    EXPECT_FALSE(layered->GetTextureBlendMode(3, mode));
    EXPECT_EQ(mode, 77);
}

TEST_F(VykTextureTest, LayeredEqualityComparesSourcesAndModesNotAlphas)
{
    VykFileTexture* a = VykFileTexture::Create(mManager, "a");
    VykFileTexture* b = VykFileTexture::Create(mManager, "b");
    VykLayeredTexture* one = VykLayeredTexture::Create(mManager, "layered");
    VykLayeredTexture* two = VykLayeredTexture::Create(mManager, "layered");
    VykLayeredTexture* swapped = VykLayeredTexture::Create(mManager, "layered");
    for (VykLayeredTexture* layered : {one, two}) {
        layered->GetRootProperty().ConnectSrcObject(a);
        layered->GetRootProperty().ConnectSrcObject(b);
    }
    swapped->GetRootProperty().ConnectSrcObject(b);
    swapped->GetRootProperty().ConnectSrcObject(a);
    // An alpha of 0.25 against the default 1.0 does not affect equality, while the order of the
    // sources does: a, b differs from b, a.
    two->SetTextureAlpha(0, 0.25);
    EXPECT_TRUE(*one == *two);
    EXPECT_FALSE(*one == *swapped);
    // Mode 0 differs from the default 5, so it breaks the equality here and also proves below that
    // Copy carried the record and did not create a new one with defaults.
    two->SetTextureBlendMode(1, 0);
    EXPECT_FALSE(*one == *two);

    VykLayeredTexture* copy = VykLayeredTexture::Create(mManager, "copy");
    copy->Copy(*two);
    int mode = -1;
    ASSERT_EQ(copy->GetInputCount(), 2);
    EXPECT_TRUE(copy->GetTextureBlendMode(1, mode));
    EXPECT_EQ(mode, 0);
}

TEST_F(VykTextureTest, ProceduralTexturesCompareTheirBlobs)
{
    VykProceduralTexture* a = VykProceduralTexture::Create(mManager, "noise");
    VykProceduralTexture* b = VykProceduralTexture::Create(mManager, "noise");
    EXPECT_TRUE(a->GetBlob().IsEmpty());
    EXPECT_TRUE(*a == *b);
    const char bytes[] = "seed=4";
    // The length is 6 so that the terminating zero of the literal is left out. The second blob is
    // built separately, so equality has to rest on the contents.
    a->SetBlob(VykBlob(bytes, 6));
    EXPECT_FALSE(*a == *b);
    b->SetBlob(VykBlob(bytes, 6));
    EXPECT_TRUE(*a == *b);
    a->Reset();
    EXPECT_TRUE(a->GetBlob().IsEmpty());
    EXPECT_STREQ(a->BlobProp.GetPropertyDataType().GetName(), "Blob");
}

} // namespace vyk_texture_test
