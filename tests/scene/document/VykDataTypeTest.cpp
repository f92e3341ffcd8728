/*
 * Checks how data types carry a name, a base code and a default value, how one type is derived
 * from another, and how types are found by base code and named for writing. The fixture fills the
 * global table of standard types before each test and empties it afterwards, because lookups by
 * code and derived types draw on that table. Types a test makes itself go through Keep, which
 * hands them to TearDown for destruction.
 */
#include "vyksdk/kernel/VykDataType.h"

#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/foundation/VykAffineMatrix.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk_data_type_test {

// The name pool and the standard data types, made the way start-up makes them.
class DataTypes : public ::testing::Test
{
protected:
    // The name pool has to exist before the first type is made, since types are created with
    // names.
    void SetUp() override
    {
        VykNamePool::Create();
        for (int i = 0; i < kVykStandardDataTypeCount; ++i) {
            const auto which = static_cast<VykStandardDataType>(i);
            // The getter returns a reference to the table's slot, so assigning to it is what
            // registers the type for the lookups under test.
            VykGetStandardDataType(which) =
                VykDataType(VykGetStandardDataTypeName(which), VykGetStandardDataTypeCode(which));
        }
    }

    void TearDown() override
    {
        // The types, standard and own, are destroyed while the name pool still exists, the reverse
        // of the order in SetUp.
        for (int i = 0; i < kVykStandardDataTypeCount; ++i)
            VykGetStandardDataType(static_cast<VykStandardDataType>(i)).Destroy();
        for (VykDataType& own : mOwn)
            own.Destroy();
        VykNamePool::Destroy();
    }

    // Stores one copy and returns another. Copies compare equal and stand for the same type, so
    // destroying the stored one is enough and a test must not destroy its own.
    VykDataType Keep(VykDataType type)
    {
        mOwn.push_back(type);
        return type;
    }

    static const VykDataType& Standard(VykStandardDataType which) { return VykGetStandardDataType(which); }

    // Types made by the running test, destroyed in the order they were made.
    std::vector<VykDataType> mOwn;
};

TEST_F(DataTypes, NewTypeHoldsItsNameCodeAndDefaultValue)
{
    const VykDataType matrix = Keep(VykDataType("MyMatrix", eVykDouble4x4));
    EXPECT_TRUE(matrix.IsValid());
    EXPECT_STREQ(matrix.GetName(), "MyMatrix");
    EXPECT_EQ(matrix.GetType(), eVykDouble4x4);
    EXPECT_EQ(matrix.GetHandle().GetId(), 0);
    // Filled with ones first, so that the zeros found afterwards can only come from GetValue. The
    // default matrix is all zeros, not the identity.
    VykDouble4x4 value = {{{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}}};
    ASSERT_TRUE(matrix.GetHandle().GetValue(&value, eVykDouble4x4));
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(value[r][c], 0.0) << r << "," << c;
    }
    // Two types of one name and code are still two types.
    const VykDataType twin = Keep(VykDataType("MyMatrix", eVykDouble4x4));
    // Equality goes by the type itself and not by its contents, so two separate constructions
    // differ while a copy is equal to its source.
    EXPECT_NE(matrix, twin);
    EXPECT_EQ(matrix, VykDataType(matrix));
}

TEST_F(DataTypes, InvalidTypeHasNoNameAndCodeZero)
{
    const VykDataType invalid;
    EXPECT_FALSE(invalid.IsValid());
    // The name is an empty string and not null, so callers can read it without a check.
    EXPECT_STREQ(invalid.GetName(), "");
    EXPECT_EQ(invalid.GetType(), 0);
    EXPECT_EQ(invalid, VykGetUndefinedDataType());
    EXPECT_FALSE(VykGetUndefinedDataType().IsValid());
}

TEST_F(DataTypes, DerivedTypeTakesTheBaseCodeAndMembers)
{
    // A compound has no value of its own, hence the undefined code. Its content is the members
    // added to its handle.
    const VykDataType compound = Keep(VykDataType("Pair", eVykUndefined));
    ASSERT_TRUE(compound.GetHandle().Add("first", Standard(VykStandardDataType::Number).GetHandle()).IsValid());
    ASSERT_TRUE(compound.GetHandle().Add("second", Standard(VykStandardDataType::Bool).GetHandle()).IsValid());
    const VykDataType derived = Keep(VykDataType("MyPair", compound));
    EXPECT_STREQ(derived.GetName(), "MyPair");
    EXPECT_EQ(derived.GetType(), eVykUndefined);
    EXPECT_NE(derived, compound);
    // Members come back in the order they were added, the first as the child and the next as its
    // sibling.
    const VykPropertyHandle first = derived.GetHandle().GetChild();
    EXPECT_STREQ(first.GetName(), "first");
    EXPECT_EQ(first.GetType(), eVykDouble);
    EXPECT_STREQ(first.GetSibling().GetName(), "second");

    const VykDataType myBool = Keep(VykDataType("MyBool", Standard(VykStandardDataType::Bool)));
    EXPECT_EQ(myBool.GetType(), eVykBool);
    // The derived type shares the code of Bool but is a type of its own.
    EXPECT_NE(myBool, Standard(VykStandardDataType::Bool));
}

TEST_F(DataTypes, StandardTypeOfEachBaseCode)
{
    struct Case
    {
        int type;
        const char* name;
    };
    // An empty name marks a code without a standard type: 0, 24 just past the last one, and the
    // negative codes other than -17.
    const Case cases[] = {
        {1, "Byte"},      {2, "UByte"},   {3, "Short"},   {4, "UShort"},   {5, "UInteger"},
        {6, "LongLong"},  {7, "ULongLong"}, {8, "HalfFloat"}, {9, "Bool"}, {10, "Integer"},
        {11, "Float"},    {12, "Number"}, {13, "Vector2"}, {14, "Vector"}, {15, "Vector4"},
        {16, "Matrix"},   {17, "Enum"},   {-17, "Enum"},  {18, "KString"}, {19, "Time"},
        {20, "Reference"}, {21, "Blob"},  {22, "Distance"}, {23, "DateTime"},
        {0, ""},          {24, ""},       {-1, ""},       {-16, ""},
    };
    for (const Case& c : cases) {
        const VykDataType& type = VykGetDataTypeFromType(c.type);
        EXPECT_STREQ(type.GetName(), c.name) << c.type;
        if (*c.name) {
            // Codes 17 and -17 both lead to Enum, whose own code is 17, so the sign is lost in
            // this lookup.
            EXPECT_EQ(type.GetType(), c.type == -17 ? 17 : c.type) << c.type;
        } else {
            EXPECT_EQ(type, VykGetUndefinedDataType()) << c.type;
        }
    }
}

// Many standard types share a code, such as TimeCode and Lcl Translation with 14, so name and code
// are checked together.
TEST_F(DataTypes, StandardTypesHaveTheirRegisteredCodes)
{
    struct Case
    {
        VykStandardDataType which;
        const char* name;
        int type;
    };
    const Case cases[] = {
        {VykStandardDataType::Byte, "Byte", 1},
        {VykStandardDataType::StringList, "stringlist", -17},
        {VykStandardDataType::TimeCode, "TimeCode", 14},
        {VykStandardDataType::Action, "Action", 9},
        {VykStandardDataType::Event, "event", 0},
        {VykStandardDataType::Compound, "Compound", 0},
        {VykStandardDataType::LclTranslation, "Lcl Translation", 14},
        {VykStandardDataType::LayerElementUndefined, "LayerElementUndefined", 0},
        {VykStandardDataType::Url, "Url", 18},
        {VykStandardDataType::Visibility, "Visibility", 12},
        {VykStandardDataType::VisibilityInheritance, "Visibility Inheritance", 9},
        {VykStandardDataType::Presets, "Presets", 17},
        {VykStandardDataType::Alias, "Alias", 17},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Standard(c.which).GetName(), c.name);
        EXPECT_EQ(Standard(c.which).GetType(), c.type) << c.name;
    }
    // Every name is distinct, also ignoring letter case.
    for (int i = 0; i < kVykStandardDataTypeCount; ++i) {
        // Starting at i + 1 compares each pair once and keeps a name from being compared with
        // itself.
        for (int j = i + 1; j < kVykStandardDataTypeCount; ++j) {
            const VykString a(VykGetStandardDataTypeName(static_cast<VykStandardDataType>(i)));
            ASSERT_NE(a.CompareNoCase(VykGetStandardDataTypeName(static_cast<VykStandardDataType>(j))), 0) << a.Buffer();
        }
    }
}

// The written name is looked up by the type itself first. If the type has no row, the first row
// with its base code decides, which can be the name of quite another type.
TEST_F(DataTypes, WriteTypeNameComesFromTheTableThenTheBaseCode)
{
    struct Case
    {
        VykStandardDataType which;
        const char* written;
    };
    // Vector writes Vector3D from its own row, but Lcl Translation, also code 14, has none and
    // gets ColorRGB, the first row of that code.
    const Case standard[] = {
        {VykStandardDataType::Bool, "bool"},
        {VykStandardDataType::Action, "Action"},
        {VykStandardDataType::Integer, "int"},
        {VykStandardDataType::Float, "float"},
        {VykStandardDataType::Number, "double"},
        {VykStandardDataType::Color, "ColorRGB"},
        {VykStandardDataType::ColorAndAlpha, "ColorRGBA"},
        {VykStandardDataType::Time, "KTime"},
        {VykStandardDataType::TimeCode, "KTimeCode"},
        {VykStandardDataType::Vector, "Vector3D"},
        {VykStandardDataType::Matrix, "matrix4x4"},
        {VykStandardDataType::Object, "object"},
        {VykStandardDataType::Compound, "Compound"},
        {VykStandardDataType::Alias, "Alias"},
        {VykStandardDataType::VisibilityInheritance, "Visibility Inheritance"},
        // Not in the table: the first row of the base code.
        {VykStandardDataType::Url, "KString"},
        {VykStandardDataType::Visibility, "double"},
        {VykStandardDataType::LclTranslation, "ColorRGB"},
        {VykStandardDataType::LclQuaternion, "ColorRGBA"},
        {VykStandardDataType::Reference, "ReferenceProperty"},
        {VykStandardDataType::LayerElementUndefined, "event"},
        {VykStandardDataType::LayerElementHole, "Action"},
        {VykStandardDataType::MatrixRotation, "matrix4x4"},
    };
    for (const Case& c : standard)
        EXPECT_STREQ(Standard(c.which).GetWriteTypeName(), c.written) << VykGetStandardDataTypeName(c.which);

    // A derived type does not inherit the written name of its base: Bool writes bool, while MyBool
    // falls back to the first row of code 9, which is Action.
    EXPECT_STREQ(Keep(VykDataType("MyBool", Standard(VykStandardDataType::Bool))).GetWriteTypeName(), "Action");
    EXPECT_STREQ(Keep(VykDataType("MyList", eVykEnumM)).GetWriteTypeName(), "stringlist");
    EXPECT_STREQ(Keep(VykDataType("MyStamp", eVykDateTime)).GetWriteTypeName(), "DateTime");
    EXPECT_STREQ(Keep(VykDataType("MyShort", eVykShort)).GetWriteTypeName(), "Short");
    // An invalid type has code 0, so it ends at the same first row as LayerElementUndefined.
    EXPECT_STREQ(VykDataType().GetWriteTypeName(), "event");
}

} // namespace vyk_data_type_test
