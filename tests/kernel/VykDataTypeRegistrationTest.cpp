/*
 * Exercises the table of data types that a manager fills when it is created, through the manager
 * and through the global standard and texture channel handles. The fixture creates a manager
 * before a test and destroys it afterwards, so its tests start from the standard 112 entries.
 * Lookups by index, by name and by handle are compared with one another, since they have to lead
 * to the same data type. The later tests destroy and recreate the manager to show that the global
 * handles follow its lifetime, and the last one needs a process state with no manager alive.
 */
#include "vyksdk/kernel/VykDataTypeRegistration.h"

#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

namespace vyk_data_type_registration_test {

class DataTypeRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykKernelRoles()); }
    void TearDown() override
    {
        // Tests that destroy the manager themselves set the pointer to null, which keeps it from
        // being destroyed a second time here.
        if (mManager)
            mManager->Destroy();
    }

    VykManager* mManager = nullptr;
};

TEST_F(DataTypeRegistrationTest, RegistersTheStandardDataTypesInOrderWithTheirBaseCodes)
{
    // Stops the test on a mismatch, because the rows below use fixed positions up to 111.
    ASSERT_EQ(mManager->GetDataTypeCount(), 112);
    // A sample of positions. Codes are not unique and do not identify a data type: "TimeWarp" and
    // "Visibility" share 12, and "stringlist" has the negative code -17 while "Alias" has 17.
    const struct {
        int index;
        const char* name;
        int code;
    } rows[] = {
        {0, "Byte", 1},         {12, "Vector2", 13},   {17, "stringlist", -17},       {19, "TimeCode", 14},
        {23, "Action", 9},      {24, "event", 0},      {25, "Compound", 0},           {31, "object", 20},
        {38, "Lcl Translation", 14}, {67, "LayerElementUndefined", 0}, {92, "TimeWarp", 12},
        {93, "Visibility", 12}, {94, "Visibility Inheritance", 9}, {105, "Presets", 17}, {106, "Statistics", 18},
        {111, "Alias", 17},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const VykDataType dataType = mManager->GetDataType(row.index);
        EXPECT_STREQ(dataType.GetName(), row.name);
        EXPECT_EQ(dataType.GetType(), row.code);
    }

    // Every entry is valid, its name distinct ignoring case, and the standard
    // handle of the same position designates it.
    std::set<std::string> lowerNames;
    for (int i = 0; i < mManager->GetDataTypeCount(); ++i) {
        const VykDataType dataType = mManager->GetDataType(i);
        SCOPED_TRACE(dataType.GetName());
        EXPECT_TRUE(dataType.IsValid());
        // The position is cast straight to the enumeration, so the enumerators must keep the order
        // of the table; an entry inserted in one of them alone shifts the rest and fails here.
        EXPECT_EQ(dataType, VykGetStandardDataType(static_cast<VykStandardDataType>(i)));
        std::string lower = dataType.GetName();
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(lowerNames.insert(lower).second);
    }
}

TEST_F(DataTypeRegistrationTest, FindsNamesIgnoringCaseAndOlderNamesExactly)
{
    // Current names match in whatever case, older ones just as spelled: "LCL TRANSLATION" finds
    // "Lcl Translation" and "Vector3D" finds "Vector", but "vector3d" finds nothing. Likewise
    // "double" leads to "Number" and "Double" does not.
    const struct {
        const char* query;
        const char* expected; // "": the undefined data type
    } cases[] = {
        {"Vector", "Vector"},       {"vector", "Vector"},         {"LCL TRANSLATION", "Lcl Translation"},
        {"Vector3D", "Vector"},     {"vector3d", ""},             {"KTime", "Time"},
        {"ktime", ""},              {"ColorRGB", "Color"},        {"ColorRGBA", "ColorAndAlpha"},
        {"KTimeCode", "TimeCode"},  {"double", "Number"},         {"Double", ""},
        {"int", "Integer"},         {"bool", "Bool"},             {"BOOL", "Bool"},
        {"enum", "Enum"},           {"float", "Float"},           {"Vector2D", "Vector2"},
        {"Vector4D", "Vector4"},    {"matrix4x4", "Matrix"},      {"Matrix4x4", ""},
        {"NoSuchType", ""},         {"", ""},                     {nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query ? c.query : "(null)");
        const VykDataType found = mManager->FindDataTypeByName(c.query);
        EXPECT_STREQ(found.GetName(), c.expected);
        // Code 0 alone does not prove a miss, as "event" and "Compound" are registered with 0 too;
        // hence the comparison with the undefined handle as well.
        if (*c.expected == '\0') {
            EXPECT_EQ(found, VykGetUndefinedDataType());
            EXPECT_EQ(found.GetType(), 0);
            continue;
        }
        // The very data type of the table, not a copy with the same name.
        bool inTable = false;
        for (int i = 0; i < mManager->GetDataTypeCount(); ++i)
            inTable = inTable || mManager->GetDataType(i) == found;
        EXPECT_TRUE(inTable);
    }
}

TEST_F(DataTypeRegistrationTest, RegisteringATakenNameKeepsTheTableAsItIs)
{
    const int count = mManager->GetDataTypeCount();
    const VykDataType vector = mManager->FindDataTypeByName("Vector");

    // "vector" collides with "Vector" because case is ignored. The caller still gets a valid data
    // type with the requested code, but it stays out of the table, so count and lookup are
    // unchanged.
    const VykDataType taken = mManager->RegisterDataType("vector", eVykDouble);
    EXPECT_TRUE(taken.IsValid());
    EXPECT_NE(taken, vector);
    EXPECT_EQ(taken.GetType(), static_cast<int>(eVykDouble));
    EXPECT_EQ(mManager->GetDataTypeCount(), count);
    EXPECT_EQ(mManager->FindDataTypeByName("VECTOR"), vector);
    EXPECT_FALSE(mManager->RegisterDataType(nullptr, eVykInt).IsValid());
    EXPECT_EQ(mManager->GetDataTypeCount(), count);

    // A free name is appended: its index is the former count, and existing positions do not move.
    const VykDataType added = mManager->RegisterDataType("ProbeType", eVykInt);
    ASSERT_TRUE(added.IsValid());
    EXPECT_EQ(mManager->GetDataTypeCount(), count + 1);
    EXPECT_EQ(mManager->GetDataType(count), added);
    EXPECT_EQ(mManager->FindDataTypeByName("probetype"), added);

    // Registering the standard set again adds nothing and keeps the handles.
    mManager->RegisterDataTypes();
    EXPECT_EQ(mManager->GetDataTypeCount(), count + 1);
    EXPECT_EQ(VykGetStandardDataType(VykStandardDataType::Vector), vector);
}

TEST_F(DataTypeRegistrationTest, IndexOutsideTheTableGivesTheUndefinedDataType)
{
    // Just below the first index, just past the last one, and far beyond the table.
    for (int index : {-1, mManager->GetDataTypeCount(), 1 << 30})
        EXPECT_EQ(mManager->GetDataType(index), VykGetUndefinedDataType()) << index;
}

TEST_F(DataTypeRegistrationTest, TextureChannelsDesignateTheRegisteredDataTypes)
{
    // The position in this list is the channel number, so the order matters: "Diffuse" is channel
    // 0 and "VectorDisplacement" is 16.
    const char* const names[kVykTextureChannelCount] = {
        "Diffuse",  "DiffuseFactor",      "Emissive",   "EmissiveFactor",   "Ambient",      "AmbientFactor",
        "Specular", "SpecularFactor",     "Shininess",  "NormalMap",        "Bump",         "Transparent",
        "TransparencyFactor", "Reflection", "ReflectionFactor", "Displacement", "VectorDisplacement",
    };
    // Keeps the pointers rather than copies of the handles, since the end of the test reads the
    // same entries after the manager is gone.
    const VykDataType* entries[kVykTextureChannelCount];
    for (int channel = 0; channel < kVykTextureChannelCount; ++channel) {
        SCOPED_TRACE(names[channel]);
        entries[channel] = VykGetTextureChannelDataType(channel);
        // Must stop the test on null, as the next lines dereference the entry.
        ASSERT_NE(entries[channel], nullptr);
        EXPECT_TRUE(entries[channel]->IsValid());
        EXPECT_EQ(*entries[channel], mManager->FindDataTypeByName(names[channel]));
    }
    EXPECT_EQ(VykGetTextureChannelDataType(-1), nullptr);
    EXPECT_EQ(VykGetTextureChannelDataType(kVykTextureChannelCount), nullptr);

    // A holder of an entry sees it go invalid with the data types and come
    // back with the next registration.
    mManager->Destroy();
    mManager = nullptr;
    EXPECT_FALSE(entries[0]->IsValid());
    mManager = VykManager::Create(VykKernelRoles());
    // Compares addresses: the new registration refills the same entry, so pointers obtained
    // earlier remain usable.
    EXPECT_EQ(VykGetTextureChannelDataType(0), entries[0]);
    EXPECT_EQ(*entries[0], mManager->FindDataTypeByName("Diffuse"));
}

TEST_F(DataTypeRegistrationTest, LastManagerLeavesNoDataTypeBehind)
{
    mManager->RegisterDataType("ProbeType", eVykInt);
    mManager->RegisterDataType("Number", eVykFloat); // outside the table, destroyed with it
    mManager->Destroy();
    mManager = nullptr;

    // The handle at the last position, Alias, is checked along with one from inside the table, so
    // a cleanup that ends early would show.
    EXPECT_FALSE(VykGetStandardDataType(VykStandardDataType::Vector).IsValid());
    EXPECT_FALSE(VykGetStandardDataType(VykStandardDataType::Alias).IsValid());
    for (int channel = 0; channel < kVykTextureChannelCount; ++channel)
        EXPECT_FALSE(VykGetTextureChannelDataType(channel)->IsValid());

    mManager = VykManager::Create(VykKernelRoles());
    // The count is 112 and not 113, so "ProbeType" did not survive; "Number" has its double code
    // again, not the float one requested above.
    EXPECT_EQ(mManager->GetDataTypeCount(), 112);
    EXPECT_EQ(mManager->FindDataTypeByName("ProbeType"), VykGetUndefinedDataType());
    EXPECT_EQ(mManager->FindDataTypeByName("Vector3D"), mManager->FindDataTypeByName("Vector"));
    EXPECT_EQ(mManager->FindDataTypeByName("Number").GetType(), static_cast<int>(eVykDouble));
}

// Uses no fixture, because its SetUp would create the manager whose absence is tested. It also
// holds after other tests, provided they destroyed theirs.
TEST(DataTypeRegistryTest, NothingIsRegisteredBeforeTheFirstManager)
{
    ASSERT_EQ(VykManager::GetDefaultManager(), nullptr);
    EXPECT_FALSE(VykGetStandardDataType(VykStandardDataType::Byte).IsValid());
    EXPECT_FALSE(VykGetTextureChannelDataType(0)->IsValid());
}

} // namespace vyk_data_type_registration_test
