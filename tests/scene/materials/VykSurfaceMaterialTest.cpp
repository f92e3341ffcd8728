/*
 * Checks the properties that surface, Lambert and Phong materials define on creation: their order,
 * data types, defaults, flags and shading model names. Materials are created through the shared
 * fixture's mManager and read back through their public property members or by name from the root
 * property. Some tests create several materials, because the first object of a class fills a class
 * page that later ones inherit from, and a later creation must neither lose defaults nor disturb a
 * value a caller has set. The last two tests look up texture channel names on a Phong material and
 * copy values between materials.
 */
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykTextureChannelNames.h"
#include "vyksdk/kernel/VykManager.h"

#include "VykMaterialsTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_surface_material_test {

using VykSurfaceMaterialTest = VykMaterialsTest;

// Walks only the direct children of the root, first child and then siblings, until an invalid
// property ends the chain. Names come out in sibling order, which the table test takes as the
// definition order; a root without children gives an empty vector.
std::vector<std::string> RootPropertyNames(const VykObject* object)
{
    std::vector<std::string> names;
    for (VykProperty p = object->GetRootProperty().GetChild(); p.IsValid(); p = p.GetSibling())
        names.emplace_back(p.GetName());
    return names;
}

TEST_F(VykSurfaceMaterialTest, EachClassWritesItsShadingModelAndSharesThePrefix)
{
    VykSurfaceMaterial* base = VykSurfaceMaterial::Create(mManager, "base");
    VykSurfaceLambert* lambert = VykSurfaceLambert::Create(mManager, "lambert");
    VykSurfacePhong* phong = VykSurfacePhong::Create(mManager, "phong");
    ASSERT_TRUE(base && lambert && phong);
    EXPECT_STREQ(base->ShadingModel.GetString().Buffer(), "Unknown");
    EXPECT_STREQ(lambert->ShadingModel.GetString().Buffer(), "Lambert");
    EXPECT_STREQ(phong->ShadingModel.GetString().Buffer(), "Phong");
    // The casts give the braced list one element type; with three different pointer types the
    // range could not be deduced.
    for (VykSurfaceMaterial* material : {base, static_cast<VykSurfaceMaterial*>(lambert),
                                         static_cast<VykSurfaceMaterial*>(phong)})
        EXPECT_STREQ(material->GetNamePrefix(), "Material::");
    EXPECT_FALSE(phong->MultiLayer.GetBool());
}

TEST_F(VykSurfaceMaterialTest, PhongDefinesItsPropertiesInTableOrderWithDefaultsAndFlags)
{
    struct Row {
        const char* name;
        const char* dataType;
        double x, y, z; // z < 0: a scalar x
        bool animatable;
    };
    // Bump before NormalMap in definition order.
    const Row rows[] = {
        {"EmissiveColor", "Color", 0, 0, 0, true},        {"EmissiveFactor", "Number", 1, 0, -1, true},
        {"AmbientColor", "Color", 0.2, 0.2, 0.2, true},   {"AmbientFactor", "Number", 1, 0, -1, true},
        {"DiffuseColor", "Color", 0.8, 0.8, 0.8, true},   {"DiffuseFactor", "Number", 1, 0, -1, true},
        {"Bump", "Vector", 0, 0, 0, false},               {"NormalMap", "Vector", 0, 0, 0, false},
        {"BumpFactor", "Number", 1, 0, -1, false},        {"TransparentColor", "Color", 0, 0, 0, true},
        {"TransparencyFactor", "Number", 0, 0, -1, true}, {"DisplacementColor", "Color", 0, 0, 0, false},
        {"DisplacementFactor", "Number", 1, 0, -1, false}, {"VectorDisplacementColor", "Color", 0, 0, 0, false},
        {"VectorDisplacementFactor", "Number", 1, 0, -1, false}, {"SpecularColor", "Color", 0.2, 0.2, 0.2, true},
        {"SpecularFactor", "Number", 1, 0, -1, true},     {"ShininessExponent", "Number", 20, 0, -1, true},
        {"ReflectionColor", "Color", 0, 0, 0, true},      {"ReflectionFactor", "Number", 1, 0, -1, true},
    };
    // The second object inherits from the class page the first one filled.
    VykSurfacePhong::Create(mManager, "first");
    VykSurfacePhong* phong = VykSurfacePhong::Create(mManager, "second");
    const std::vector<std::string> names = RootPropertyNames(phong);
    // 22 is the 20 table rows plus ShadingModel and MultiLayer in front of them. It has to be an
    // assertion that ends the test, since the loop indexes names up to 19 + 2 = 21. A new row
    // needs this number raised as well.
    ASSERT_EQ(names.size(), 22u);
    EXPECT_EQ(names[0], "ShadingModel");
    EXPECT_EQ(names[1], "MultiLayer");
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(names[i + 2], row.name);
        VykProperty property = phong->GetRootProperty().Find(row.name);
        ASSERT_TRUE(property.IsValid());
        EXPECT_STREQ(property.GetPropertyDataType().GetName(), row.dataType);
        EXPECT_EQ(property.GetFlag(eVykPropertyAnimatable), row.animatable);
        EXPECT_TRUE(property.GetFlag(eVykPropertyDefined));
        EXPECT_STREQ(property.GetLabel(false).Buffer(), "");
        // No expected colour or vector in the table has a negative z, so the sign can mark a
        // scalar: {1, 0, -1} means GetDouble() gives 1, with y unused.
        if (row.z < 0) {
            EXPECT_DOUBLE_EQ(property.GetDouble(), row.x);
        } else {
            const VykDouble3 value = property.GetDouble3();
            EXPECT_DOUBLE_EQ(value[0], row.x);
            EXPECT_DOUBLE_EQ(value[1], row.y);
            EXPECT_DOUBLE_EQ(value[2], row.z);
        }
    }
    EXPECT_TRUE(phong->ShadingModel.GetFlag(eVykPropertyDefined));
    EXPECT_FALSE(phong->ShadingModel.GetFlag(eVykPropertyAnimatable));
}

// Another Lambert and then a Phong are constructed after the caller's write, and neither may put
// its own class's name over "Toon". The flags are read after those constructions too, so they also
// show that the Lambert definitions were left as they were.
TEST_F(VykSurfaceMaterialTest, ACallersShadingModelSurvivesFurtherConstructions)
{
    VykSurfaceLambert* lambert = VykSurfaceLambert::Create(mManager, "lambert");
    lambert->ShadingModel.Set("Toon");
    VykSurfaceLambert::Create(mManager, "another");
    VykSurfacePhong::Create(mManager, "phong");
    EXPECT_STREQ(lambert->ShadingModel.GetString().Buffer(), "Toon");
    EXPECT_FALSE(lambert->BumpFactor.GetFlag(eVykPropertyAnimatable));
    EXPECT_TRUE(lambert->EmissiveFactor.GetFlag(eVykPropertyAnimatable));
}

TEST_F(VykSurfaceMaterialTest, EveryTextureChannelNamesALambertOrPhongProperty)
{
    VykSurfacePhong* phong = VykSurfacePhong::Create(mManager, "phong");
    // The two fixed indexes pin the order of the array: a name inserted before index 16 would move
    // VectorDisplacementColor and fail here, while the loop below only checks that the names
    // exist.
    EXPECT_STREQ(kVykTextureChannelNames[0], "DiffuseColor");
    EXPECT_STREQ(kVykTextureChannelNames[16], "VectorDisplacementColor");
    for (const char* name : kVykTextureChannelNames)
        EXPECT_TRUE(phong->GetRootProperty().Find(name).IsValid()) << name;
}

TEST_F(VykSurfaceMaterialTest, CopyCarriesPropertyValues)
{
    VykSurfacePhong* source = VykSurfacePhong::Create(mManager, "source");
    // Both values differ from the defaults, 0.8 for each diffuse component and 20 for the
    // exponent, so a Copy that did nothing would be noticed.
    source->DiffuseColor.Set(VykDouble3(0.1, 0.2, 0.3));
    source->ShininessExponent.Set(7.5);
    VykSurfacePhong* copy = VykSurfacePhong::Create(mManager, "copy");
    copy->Copy(*source);
    EXPECT_DOUBLE_EQ(copy->DiffuseColor.GetDouble3()[2], 0.3);
    EXPECT_DOUBLE_EQ(copy->ShininessExponent.GetDouble(), 7.5);
    EXPECT_STREQ(copy->ShadingModel.GetString().Buffer(), "Phong");
}

} // namespace vyk_surface_material_test
