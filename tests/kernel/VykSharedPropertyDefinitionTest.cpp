/*
 * Checks that properties made from one shared definition read the same as one made by
 * VykProperty::CreateOnObject, and that editing one of them leaves the others as they were. SeenOf
 * takes a snapshot of what a property reports, and snapshots are compared whole. The properties
 * are made while the shared definition object lives and compared once it is gone. Then they are
 * edited one after another, and at the end some objects are destroyed while the rest are still
 * read and edited.
 */
#include "tests/kernel/VykRecordingObject.h"

#include "vyksdk/kernel/VykSharedPropertyDefinition.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vyk_shared_property_definition_test {

// What a caller can read of a property's definition and value.
struct Seen
{
    std::string name;
    VykType type;
    std::string label;
    int32_t tag;
    void* data;
    bool hasMin;
    double min;
    double value;

    bool operator==(const Seen&) const = default;
};

Seen SeenOf(const VykProperty& property)
{
    // The name and label are copied into strings, so a snapshot keeps its values when the property
    // is edited later.
    return {property.GetName(),        property.GetPropertyType(), property.GetLabel(false).Buffer(),
            property.GetUserTag(),     property.GetUserData(),     property.HasMinLimit(),
            property.GetMinLimit(),    property.GetDouble()};
}

} // namespace vyk_shared_property_definition_test

using vyk_shared_property_definition_test::Seen;
using vyk_shared_property_definition_test::SeenOf;

class SharedPropertyDefinition : public VykPropertyTestBase
{
};

// Each property made with the shared definition reads as one made by
// CreateOnObject, and an edit of its definition stays with it.
TEST_F(SharedPropertyDefinition, PropertiesReadAsOwnDefinitionsAndEditsStayWithOne)
{
    int data = 0;
    struct Edit
    {
        const char* what;
        std::function<bool(VykProperty&)> apply;
    };
    const Edit edits[] = {
        {"label", [](VykProperty& p) { return p.SetLabel("Edited"); }},
        {"user tag", [](VykProperty& p) { return p.SetUserTag(7); }},
        {"user data", [&data](VykProperty& p) { return p.SetUserData(&data); }},
        {"limit", [](VykProperty& p) { return p.SetMinLimit(-2.0); }},
    };
    VykRecordingObject* reference = Make("reference");
    const Seen fresh = SeenOf(VykProperty::CreateOnObject(reference, T().number, "Extra", "", false));
    std::vector<VykRecordingObject*> objects;
    std::vector<VykProperty> properties;
    {
        const VykSharedPropertyDefinition shared(T().number, "Extra");
        EXPECT_FALSE(shared.CreateOnObject(nullptr).IsValid());
        // One property more than there are edits: four edits make o0 to o4, so o4 is never edited
        // and must still read as fresh after the last edit.
        for (size_t i = 0; i <= std::size(edits); ++i) {
            objects.push_back(Make(("o" + std::to_string(i)).c_str()));
            properties.push_back(shared.CreateOnObject(objects.back()));
            ASSERT_TRUE(properties.back().IsValid());
            EXPECT_TRUE(objects.back()->FindProperty("Extra") == properties.back());
        }
    }
    // The holder is gone; the properties keep the definition.
    for (const VykProperty& property : properties)
        EXPECT_EQ(SeenOf(property), fresh);

    for (size_t i = 0; i < std::size(edits); ++i) {
        SCOPED_TRACE(edits[i].what);
        // The same edit on a property with a definition of its own gives the expected snapshot. It
        // is named after the edit, so the name is set back to "Extra" before comparing.
        VykProperty edited = VykProperty::CreateOnObject(reference, T().number, edits[i].what, "", false);
        ASSERT_TRUE(edits[i].apply(edited));
        ASSERT_TRUE(edits[i].apply(properties[i]));
        Seen expected = SeenOf(edited);
        expected.name = "Extra";
        EXPECT_EQ(SeenOf(properties[i]), expected);
        // Edited again: the copy it took is its own.
        ASSERT_TRUE(edits[i].apply(properties[i]));
        EXPECT_EQ(SeenOf(properties[i]), expected);
        // Only the properties after i are still unedited: for i = 1 these are 2, 3 and 4.
        for (size_t j = i + 1; j < properties.size(); ++j)
            EXPECT_EQ(SeenOf(properties[j]), fresh) << "property " << j;
    }

    // Objects go in any order; the last one frees the definition.
    DestroyObject(objects[2]);
    DestroyObject(objects.back());
    // Property 3 had only its limit edited, so its label is still empty after two other objects
    // are gone.
    EXPECT_EQ(SeenOf(objects[3]->FindProperty("Extra")).label, "");
    EXPECT_TRUE(objects[0]->FindProperty("Extra").SetLabel("Again"));
    EXPECT_EQ(objects[0]->FindProperty("Extra").GetLabel(false), VykString("Again"));
}
