/*
 * Checks what belongs to a property's definition as opposed to its value: label, user tag and
 * data, enum names and limits. The definition is shared by the class and its objects, so the tests
 * often write through one handle and read through another with the same id on a different page.
 * The enum tests compare single-choice lists, which hold each name once, with multiple-choice
 * lists, which may repeat names. The last test works on definitions directly and covers reference
 * counts and what a copy leaves out.
 */
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykStringList.h"

#include "tests/kernel/VykPropertyTestPages.h"

#include <set>
#include <string>
#include <vector>

namespace vyk_property_info_test {

class PropertyDefinitions : public VykPropertyPageTestBase
{
protected:
    void SetUp() override
    {
        VykPropertyPageTestBase::SetUp();
        mClass = Keep(VykPropertyHandle::CreateRootPage("Cls", eVykUndefined));
        mCount = mClass.Add("count", mInt);
        mMode = mClass.Add("mode", mEnum);
        mNames = mClass.Add("names", mStringList);
        mText = mClass.Add("text", mString);
        mVector = mClass.Add("vector", mDouble3);
    }

    static std::vector<std::string> EnumNames(const VykPropertyHandle& property)
    {
        std::vector<std::string> names;
        for (int i = 0; i < property.GetEnumCount(); ++i)
            names.push_back(property.GetEnumValue(i));
        return names;
    }

    VykPropertyHandle mClass, mCount, mMode, mNames, mText, mVector;
};

TEST_F(PropertyDefinitions, LabelsAreSharedByEveryObjectOfTheClass)
{
    // Two separate objects: a label set through the first must show on the second without any call
    // on the class page.
    const VykPropertyHandle first(NewObject(mClass).GetPage(), mCount.GetId());
    const VykPropertyHandle second(NewObject(mClass).GetPage(), mCount.GetId());
    EXPECT_STREQ(second.GetLabel(), "");
    ASSERT_TRUE(first.SetLabel("Count of things"));
    EXPECT_STREQ(second.GetLabel(), "Count of things");
    EXPECT_STREQ(mCount.GetLabel(), "Count of things");
    ASSERT_TRUE(first.SetLabel(""));
    EXPECT_STREQ(second.GetLabel(), "");
    ASSERT_TRUE(first.SetLabel("again"));
    ASSERT_TRUE(first.SetLabel(nullptr));
    EXPECT_STREQ(second.GetLabel(), "");
    // An empty label is kept as a null name and not as an interned empty text, while GetLabel on a
    // handle still returns "".
    EXPECT_TRUE(mCount.GetPage()->FindDefinition(mCount.GetId())->GetLabel().IsNull());
}

TEST_F(PropertyDefinitions, ReportsNameTypeDataTypeTagAndUserData)
{
    EXPECT_STREQ(mCount.GetName(), "count");
    EXPECT_EQ(mCount.GetType(), eVykInt);
    // A string list is a multiple-choice enum by type, which is why its names may repeat below.
    EXPECT_EQ(mNames.GetType(), eVykEnumM);
    EXPECT_EQ(mCount.GetDataType(), mInt);
    EXPECT_EQ(mClass.GetDataType(), VykPropertyHandle(nullptr, 0)) << "a plain base type";

    EXPECT_EQ(mCount.GetUserTag(), 0);
    EXPECT_EQ(mCount.GetUserData(), nullptr);
    int marker = 0;
    ASSERT_TRUE(mCount.SetUserTag(42));
    ASSERT_TRUE(mCount.SetUserData(&marker));
    const VykPropertyHandle object(NewObject(mClass).GetPage(), mCount.GetId());
    // Set through the class handle and read through an object made afterwards. The user data comes
    // back as the same pointer, so its target has to outlive its use.
    EXPECT_EQ(object.GetUserTag(), 42);
    EXPECT_EQ(object.GetUserData(), &marker);
}

TEST_F(PropertyDefinitions, EnumNamesAreUniqueOnlyForPlainEnums)
{
    struct Case { VykPropertyHandle property; const char* text; int expected; };
    // The result is the index of the new name, or -1 if it was refused. The second Off is refused
    // by the single-choice enum but becomes index 1 in the multiple-choice one; an int and a
    // string take no names.
    const Case adds[] = {
        {mMode, "Off", 0}, {mMode, "On", 1}, {mMode, "Off", -1},
        {mNames, "Off", 0}, {mNames, "Off", 1},
        {mCount, "Off", -1}, {mText, "Off", -1},
    };
    for (const Case& c : adds)
        EXPECT_EQ(c.property.AddEnumValue(c.text), c.expected) << c.property.GetName() << " " << c.text;
    EXPECT_EQ(mMode.GetEnumCount(), 2);
    EXPECT_EQ(mNames.GetEnumCount(), 2);
    EXPECT_EQ(mCount.GetEnumCount(), 0);

    // Starting from Off, On: inserting On is refused as a repeat, 99 is cut to the end and adds
    // Auto, and -1 is ignored. Renaming entry 0 to On would repeat a name and entry 5 does not
    // exist, so only the rename to Standby takes effect.
    mMode.InsertEnumValue(0, "On");
    mMode.InsertEnumValue(99, "Auto");
    mMode.InsertEnumValue(-1, "Bad");
    mMode.SetEnumValue(0, "On");
    mMode.SetEnumValue(5, "Far");
    mMode.SetEnumValue(0, "Standby");
    EXPECT_EQ(EnumNames(mMode), (std::vector<std::string>{"Standby", "On", "Auto"}));

    // Repeats are allowed here, so Off, Off becomes Off, Off, Off and then On, Off, Off.
    mNames.InsertEnumValue(1, "Off");
    mNames.SetEnumValue(0, "On");
    EXPECT_EQ(EnumNames(mNames), (std::vector<std::string>{"On", "Off", "Off"}));

    // With three names, 3 and -1 are outside the list and change nothing; index 1 removes On.
    mMode.RemoveEnumValue(3);
    mMode.RemoveEnumValue(-1);
    mMode.RemoveEnumValue(1);
    EXPECT_EQ(EnumNames(mMode), (std::vector<std::string>{"Standby", "Auto"}));
}

// Names taken from a static table read as the names appended one by one
// would, also when a later object names the table again, and any change to
// them works on a copy of the table.
TEST_F(PropertyDefinitions, StaticEnumNamesReadAsAppendedNames)
{
    // Static storage keeps the tables and their texts alive for as long as a page may refer to
    // them.
    static constexpr const char* kModes[] = {"Off", "On", "Auto"};
    static constexpr const char* kRepeating[] = {"Off", "On", "Off"};
    struct Case {
        const char* what;
        VykPropertyHandle dataType;
        const char* const* table;
        // A plain function pointer is enough because the lambdas capture nothing; null means that
        // the names are only read.
        void (*change)(const VykPropertyHandle&);
    };
    const Case cases[] = {
        {"read only", mEnum, kModes, nullptr},
        {"appended", mEnum, kModes, [](const VykPropertyHandle& p) { p.AddEnumValue("Eco"); }},
        {"appended again", mEnum, kModes, [](const VykPropertyHandle& p) { p.AddEnumValue("On"); }},
        {"inserted", mEnum, kModes, [](const VykPropertyHandle& p) { p.InsertEnumValue(1, "Eco"); }},
        {"renamed", mEnum, kModes, [](const VykPropertyHandle& p) { p.SetEnumValue(2, "Eco"); }},
        {"removed", mEnum, kModes, [](const VykPropertyHandle& p) { p.RemoveEnumValue(0); }},
        {"repeated name", mEnum, kRepeating, nullptr},
        {"multiple choice", mStringList, kModes, [](const VykPropertyHandle& p) { p.AddEnumValue("On"); }},
        {"multiple choice repeated", mStringList, kRepeating, nullptr},
        {"not an enum", mInt, kModes, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same steps on a class page of its own, the names appended one by one.
        const VykPropertyHandle appendedClass = Keep(VykPropertyHandle::CreateRootPage("Appended", eVykUndefined));
        const VykPropertyHandle appended = appendedClass.Add("p", c.dataType);
        const VykPropertyHandle staticClass = Keep(VykPropertyHandle::CreateRootPage("Static", eVykUndefined));
        const VykPropertyHandle property = staticClass.Add("p", c.dataType);
        const VykPropertyHandle second(NewObject(staticClass).GetPage(), property.GetId());
        // Both sides take the table twice, the static one first through the class and then through
        // the object. A single-choice enum ignores the second round and stays at three names,
        // while a multiple-choice one grows to six.
        for (const VykPropertyHandle& named : {property, second}) {
            appended.AddEnumValues(c.table, 3);
            named.AddStaticEnumValues(c.table, 3);
        }
        EXPECT_EQ(EnumNames(second), EnumNames(appended));
        if (c.change) {
            c.change(appended);
            c.change(second);
        }
        // The change was made through the object and is read here through the class, so it must
        // have reached the definition they share.
        EXPECT_EQ(EnumNames(property), EnumNames(appended));
        // The index just past the last name gives null. For the int property the count is 0, so
        // this asks for index 0.
        EXPECT_EQ(second.GetEnumValue(appended.GetEnumCount()), nullptr);
    }
}

// A long list of names, as a file may hold, added at once: a single-choice
// enum keeps the first of each name (also of those it held before), a
// multiple-choice one keeps them all, in order.
TEST_F(PropertyDefinitions, LongEnumListsKeepTheirOrderAndSkipHeldNames)
{
    const VykPropertyHandle multiple = mClass.Add("many", mStringList);
    // Held before the long list arrives, so name7 has to stay in front and be skipped when it
    // comes up again.
    mMode.AddEnumValue("name7");
    std::vector<std::string> names;
    // Odd i give their own number and even i half of it, which mixes new names with repeats: 0, 1,
    // 1, 3, 2, 5, 3 for the first seven.
    for (int i = 0; i < 20000; ++i)
        names.push_back("name" + std::to_string(i % 2 ? i : i / 2));
    // The text pointers are gathered in a second pass because names may move its strings while it
    // grows, which would leave earlier pointers dangling.
    std::vector<const char*> texts;
    for (const std::string& name : names)
        texts.push_back(name.c_str());
    mMode.AddEnumValues(texts.data(), static_cast<int>(texts.size()));
    multiple.AddEnumValues(texts.data(), static_cast<int>(texts.size()));

    // The expected list is built independently: a name is kept only if the set had not seen it,
    // starting with the one already held.
    std::vector<std::string> single = {"name7"};
    std::set<std::string> seen = {"name7"};
    for (const std::string& name : names)
        if (seen.insert(name).second)
            single.push_back(name);
    EXPECT_EQ(EnumNames(mMode), single);
    EXPECT_EQ(EnumNames(multiple), names);
}

TEST_F(PropertyDefinitions, EnumValueOutsideTheListOrTypeIsNull)
{
    mMode.AddEnumValue("A");
    EXPECT_STREQ(mMode.GetEnumValue(0), "A");
    EXPECT_EQ(mMode.GetEnumValue(-1), nullptr);
    EXPECT_EQ(mMode.GetEnumValue(1), nullptr);
    EXPECT_EQ(mNames.GetEnumValue(0), nullptr) << "no list yet";
    EXPECT_EQ(mCount.GetEnumValue(0), nullptr);
    // An id without a property answers with an empty text, unlike an index outside a list, which
    // gives null. Callers have to tell the two apart.
    EXPECT_STREQ(VykPropertyHandle(mClass.GetPage(), 999).GetEnumValue(0), "");
    // Removing from a list that was never made does nothing, and the count stays 0.
    mNames.RemoveEnumValue(0);
    EXPECT_EQ(mNames.GetEnumCount(), 0);
}

TEST_F(PropertyDefinitions, LimitsAreStoredInThePropertyType)
{
    EXPECT_FALSE(mCount.HasLimit(0));
    // The limit is converted to the property's int type when stored, so 1.5 becomes 1 and reads
    // back as 1.0 even when asked for as a double.
    const double minimum = 1.5;
    ASSERT_TRUE(mCount.SetLimit(0, &minimum, eVykDouble));
    EXPECT_TRUE(mCount.HasLimit(0));
    EXPECT_FALSE(mCount.HasLimit(2));
    double back = 0.0;
    ASSERT_TRUE(mCount.GetLimit(0, &back, eVykDouble));
    EXPECT_EQ(back, 1.0);
    int32_t asInt = 0;
    ASSERT_TRUE(mCount.GetLimit(0, &asInt, eVykInt));
    EXPECT_EQ(asInt, 1);
    EXPECT_FALSE(mCount.GetLimit(2, &back, eVykDouble));

    const int32_t maximum = 10;
    // Slots run from 0 to 3: -1 and 4 lie just outside and are refused, and 3 is accepted below.
    for (int slot : {-1, 4, 100})
        EXPECT_FALSE(mCount.SetLimit(slot, &maximum, eVykInt)) << slot;
    ASSERT_TRUE(mCount.SetLimit(3, &maximum, eVykInt));
    EXPECT_TRUE(mCount.HasLimit(3));

    const VykPropertyHandle object(NewObject(mClass).GetPage(), mCount.GetId());
    EXPECT_TRUE(object.HasLimit(0)) << "limits belong to the shared definition";
}

TEST_F(PropertyDefinitions, LimitsRefuseUnfitTypesAndFailedConversionsLeaveNoLimit)
{
    const int32_t value = 1;
    EXPECT_FALSE(mText.SetLimit(0, &value, eVykInt)) << "string values own memory";
    EXPECT_FALSE(mText.HasLimit(0));
    EXPECT_FALSE(mClass.SetLimit(0, &value, eVykInt)) << "undefined type has no value";

    const double vector[3] = {1.0, 2.0, 3.0};
    // Three doubles do not convert to one int. The slot was empty before and must still report no
    // limit after the failure.
    EXPECT_FALSE(mCount.SetLimit(0, vector, eVykDouble3));
    EXPECT_FALSE(mCount.HasLimit(0));

    ASSERT_TRUE(mVector.SetLimit(2, vector, eVykDouble3));
    double back[3] = {};
    ASSERT_TRUE(mVector.GetLimit(2, back, eVykDouble3));
    EXPECT_EQ(back[2], 3.0);
    const VykString text("5");
    // This time the slot already holds a limit. The failed conversion from text must leave its
    // three numbers as they were, so the old value may not be overwritten before the conversion
    // has succeeded.
    EXPECT_FALSE(mVector.SetLimit(2, &text, eVykString));
    ASSERT_TRUE(mVector.GetLimit(2, back, eVykDouble3));
    EXPECT_EQ(back[0], 1.0) << "a failed conversion keeps the old limit";
}

TEST_F(PropertyDefinitions, DefinitionsLiveWhileReferenced)
{
    VykPropertyInfo* info = VykPropertyInfo::Create(VykNamePool::Intern("solo"), eVykInt, nullptr);
    // The test takes a reference of its own on each definition and gives it back with Release at
    // the end.
    info->AddRef();
    info->GetOrCreateEnumValues().Add("x");
    ASSERT_NE(info->GetOrCreateLimitBlock(0, 4), nullptr);
    info->SetLabel(VykNamePool::Intern("Solo"));
    // A copy takes over the name and the type only; the label, enum names and limits set above
    // stay with the first definition.
    VykPropertyInfo* copy = VykPropertyInfo::CreateCopy(*info);
    copy->AddRef();
    EXPECT_EQ(copy->GetName(), info->GetName());
    EXPECT_TRUE(copy->GetLabel().IsNull());
    EXPECT_EQ(copy->GetEnumValues(), nullptr);
    EXPECT_EQ(copy->GetLimitBlock(0), nullptr);
    EXPECT_EQ(copy->GetType(), eVykInt);
    // Each definition has its own count, so the first can be released while the copy is still
    // held.
    info->Release();
    copy->Release();
}

} // namespace vyk_property_info_test
