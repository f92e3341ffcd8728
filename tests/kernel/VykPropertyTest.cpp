/*
 * Exercises the property system end to end: values, conversions, vetoes, flags, limits, creation,
 * lookup, destruction and tree copies, all through handles taken from recording objects. A typical
 * test makes one or two objects, acts on a property, then checks the value read back, where that
 * value lives and which notifications were logged. An inherit type of 0 means the object's own
 * page holds the value, and 1 means it comes from the page shared by the class. The notification
 * log is global to all objects, so tests clear it just before a step whose notifications they
 * compare. Creation order matters too, because the first instance of the class fills the class
 * page.
 */
#include "tests/kernel/VykRecordingObject.h"

#include "vyksdk/kernel/VykPropertyPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vyk_property_test {

using vyk_recording_object::Log;
using vyk_recording_object::Note;

// The notification kinds an object received, in order.
std::vector<std::string> KindsOf(const char* object)
{
    // The log mixes notes from all objects, so a test with several objects must filter by name
    // before comparing kinds. Order within one object is kept.
    std::vector<std::string> kinds;
    for (const Note& note : Log()) {
        if (note.object == object)
            kinds.push_back(note.kind);
    }
    return kinds;
}

// Lives outside the fixtures, so a test that counts events has to reset it first.
int gChangedCount = 0;
// Holds only the property of the latest event; earlier ones are overwritten.
VykProperty gChangedProperty;

// The second argument is ignored; the handler is registered with nullptr for it.
void OnPropertyChanged(const VykObjectPropertyChanged* event, void*)
{
    ++gChangedCount;
    gChangedProperty = event->mProperty;
}

} // namespace vyk_property_test

using vyk_property_test::KindsOf;

// Adds nothing to the base; it only gives the value tests their own suite name. The same holds for
// the other two fixtures below.
class PropertyValues : public VykPropertyTestBase
{
};

// Follows one value through its possible homes: stored on the object, equal to the inherited
// value, dropped again, and finally stored by force.
TEST_F(PropertyValues, ObjectWritesStayOnTheObjectPageAndInheritedValuesAreNotStored)
{
    VykRecordingObject* a = Make("a");
    VykRecordingObject* b = Make("b");
    // Taken before any write, so that reading it later shows whether a write on the object leaked
    // into the class page.
    const VykProperty classVisibility = a->GetClassRootProperty().Find("Visibility");
    ASSERT_TRUE(classVisibility.IsValid());

    VykProperty visibility = a->Property("Visibility");
    EXPECT_TRUE(visibility.Set(0.5));
    EXPECT_EQ(visibility.GetDouble(), 0.5);
    EXPECT_EQ(visibility.GetValueInheritType(), 0);
    EXPECT_TRUE(visibility.IsModified());
    EXPECT_EQ(classVisibility.GetDouble(), 1.0);
    // b has no value of its own, so a leak from a through the class page would show here as 0.5.
    EXPECT_EQ(b->Property("Visibility").GetDouble(), 1.0);

    // The value b already inherits: nothing stored, no set notification.
    vyk_recording_object::Log().clear();
    // The comparison is against the value in effect, here the inherited 1.0, so Set reports false.
    // The "property0" request is still sent, because it comes before the comparison; "property1"
    // follows only when the write goes through.
    EXPECT_FALSE(b->Property("Visibility").Set(1.0));
    EXPECT_EQ(KindsOf("b"), (std::vector<std::string>{"property0"}));
    EXPECT_EQ(b->Property("Visibility").GetValueInheritType(), 1);
    // The entry count shows more than the value could: a stored copy of 1.0 would read back the
    // same.
    EXPECT_EQ(b->GetRootProperty().GetHandle().GetPage()->GetEntryCount(), 0);

    // Returning a's value to the class value drops a's copy; the write counts.
    vyk_recording_object::Log().clear();
    // a holds 0.5, so 1.0 is a real change and both notifications are sent. Since it matches the
    // class value, a's entry is removed instead of overwritten, and the inherit type goes from 0
    // back to 1.
    EXPECT_TRUE(visibility.Set(1.0));
    EXPECT_EQ(KindsOf("a"), (std::vector<std::string>{"property0", "property1"}));
    EXPECT_EQ(visibility.GetValueInheritType(), 1);
    EXPECT_FALSE(visibility.IsModified());

    // Without the check the value is stored even when equal.
    EXPECT_TRUE(visibility.Set(1.0, false));
    // Reads the same 1.0 as before, but now from a's own page, so later changes to the class value
    // would no longer be what a reads.
    EXPECT_EQ(visibility.GetValueInheritType(), 0);
}

// Each row writes a value of one type into a property of another and checks the result both as a
// double and as text. Refused conversions must leave the default in place.
TEST_F(PropertyValues, TypedWritesConvertIntoThePropertyType)
{
    VykRecordingObject* o = Make("o");
    const VykDouble3 vector3(4.0, 5.0, 6.0);
    const VykDistance distance(2.0f, "m");
    const VykString digits("42abc");
    const VykString words("abc");
    const int32_t five = 5;
    const double threePointNine = 3.9;
    const double minusThreePointNine = -3.9;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double zero = 0.0;
    // The value is an untyped pointer, so the type in the same row must name what it really points
    // to; the compiler cannot check the pair.
    struct Case {
        const char* property;
        VykType type;
        const void* value;
        bool stored;
        double asDouble; // read back as double (first component for vectors)
        const char* asText;
    };
    // Doubles lose their fraction toward zero, so -3.9 gives -3 and not -4. Text is read up to the
    // first character that is not a digit: "42abc" gives 42, while "abc" gives 0 and still counts
    // as stored. NaN is not equal to zero and so becomes true. The two refused rows expect the
    // defaults, 1,2,3 for Position and 3 for Count.
    const Case cases[] = {
        {"Visibility", eVykInt, &five, true, 5.0, "5.000000"},
        {"Count", eVykDouble, &threePointNine, true, 3.0, "3"},
        {"Count", eVykDouble, &minusThreePointNine, true, -3.0, "-3"},
        {"Count", eVykString, &digits, true, 42.0, "42"},
        {"Count", eVykString, &words, true, 0.0, "0"},
        {"Enabled", eVykFloat, &nan, true, 1.0, "true"},
        {"Enabled", eVykDouble, &zero, true, 0.0, "false"},
        {"Position", eVykDouble3, &vector3, true, 4.0, "4.000000,5.000000,6.000000"},
        {"Position", eVykString, &words, false, 1.0, "1.000000,2.000000,3.000000"},
        {"Count", eVykDistance, &distance, false, 3.0, "3"},
        {"Title", eVykInt, &five, true, 5.0, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        // A new object for each row keeps rows independent. Without it the refused distance write
        // would find the 0 left by the "abc" row in Count instead of the default 3.
        DestroyObject(o);
        o = Make("o");
        // The handle must be fetched again in each pass, since the previous one belonged to the
        // destroyed object.
        VykProperty property = o->Property(c.property);
        EXPECT_EQ(property.Set(c.value, c.type), c.stored);
        EXPECT_EQ(property.GetDouble(), c.asDouble);
        EXPECT_STREQ(property.GetString(), c.asText);
    }

    // The templated forms pick the type from the C++ value.
    VykProperty count = o->Property("Count");
    // Count has an int type, so the 64-bit 7 is narrowed on the way in and widened again by Get,
    // which reports success separately from the value.
    EXPECT_TRUE(count.Set(int64_t{7}));
    int64_t wide = 0;
    EXPECT_TRUE(count.Get(wide));
    EXPECT_EQ(wide, 7);
    EXPECT_TRUE(count.SetInt(9));
    EXPECT_EQ(count.GetInt(), 9);
    EXPECT_EQ(count.GetUChar(), 9);
}

// A veto on reading yields a zero or empty value of the requested type, not the class value. A
// veto on writing stops after the request notification.
TEST_F(PropertyValues, VetoedReadsGiveTheTypeDefaultAndVetoedWritesStoreNothing)
{
    VykRecordingObject* o = Make("o");
    VykProperty position = o->Property("Position");
    // Stored while no veto is active, so the refused write further down has a value it could
    // wrongly replace.
    ASSERT_TRUE(position.Set(VykDouble3(7.0, 8.0, 9.0)));

    o->mVetoGet = true;
    // The class value is 1.0, so 0.0 proves that a vetoed read does not fall back to inheritance.
    EXPECT_EQ(o->Property("Visibility").GetDouble(), 0.0);
    EXPECT_STREQ(o->Property("Title").GetString(), "");
    EXPECT_EQ(position.GetDouble3()[0], 0.0);
    const VykDouble4x4 matrix = o->Property("Visibility").GetMatrix();
    const VykDouble4x4 zeros{};
    // Compares all bytes at once, so every element has to be zero, not just the diagonal or the
    // first row.
    EXPECT_EQ(std::memcmp(&matrix, &zeros, sizeof matrix), 0);
    const VykDistance distance = o->Property("Visibility").GetDistance();
    EXPECT_TRUE(distance == VykDistance());
    // A value no default would produce, which shows that a failed Get leaves the caller's variable
    // alone.
    double untouched = -1.0;
    EXPECT_FALSE(o->Property("Visibility").Get(untouched));
    EXPECT_EQ(untouched, -1.0);

    o->mVetoGet = false;
    o->mVetoSet = true;
    // Drops the notes from the first write to Position, which would otherwise appear in the list
    // compared below.
    vyk_recording_object::Log().clear();
    EXPECT_FALSE(position.Set(VykDouble3(0.0, 0.0, 0.0)));
    // A lone "property0" means the write ended at the request: nothing was stored, so no
    // "property1" was sent.
    EXPECT_EQ(KindsOf("o"), (std::vector<std::string>{"property0"}));
    o->mVetoSet = false;
    EXPECT_EQ(position.GetDouble3()[2], 9.0);
}

TEST_F(PropertyValues, UnconstructedOwnersAreNotConsulted)
{
    VykRecordingObject* o = Make("o");
    // The definitions ran before the constructed flag was set.
    EXPECT_TRUE(vyk_recording_object::Log().empty());

    // With the flag cleared, both vetoes are switched on as a trap: if the owner were asked, the
    // write, the read and the explicit request below would all fail.
    o->SetObjectFlags(eVykObjectConstructed, false);
    o->mVetoSet = true;
    o->mVetoGet = true;
    VykProperty count = o->Property("Count");
    EXPECT_TRUE(count.Set(int32_t{11}));
    EXPECT_EQ(count.GetInt(), 11);
    EXPECT_TRUE(count.NotifySetRequest());
    // Covers the whole test, so neither the write, the read nor the direct request left a note.
    EXPECT_TRUE(vyk_recording_object::Log().empty());
}

// The listener count goes 1, 2, 2: one event for the new text, one for returning to the default,
// and none for a write that changes nothing.
TEST_F(PropertyValues, StoredValuesReachListenersAsPropertyChanged)
{
    VykRecordingObject* o = Make("o");
    vyk_property_test::gChangedCount = 0;
    o->GetListeners().Add(
        new VykFuncEventHandler<VykObjectPropertyChanged>(vyk_property_test::OnPropertyChanged, nullptr));
    VykProperty title = o->Property("Title");
    EXPECT_TRUE(title.Set("named"));
    EXPECT_EQ(vyk_property_test::gChangedCount, 1);
    // Compares handles, so the event must name the very property that was written, not merely one
    // with the same value.
    EXPECT_TRUE(vyk_property_test::gChangedProperty == title);
    // Returning to the class value is a write; writing the inherited value
    // again stores nothing and tells no one.
    EXPECT_TRUE(title.Set("untitled"));
    EXPECT_EQ(vyk_property_test::gChangedCount, 2);
    EXPECT_FALSE(title.Set("untitled"));
    EXPECT_EQ(vyk_property_test::gChangedCount, 2);
}

TEST_F(PropertyValues, CopyAndCompareFollowThePropertyType)
{
    VykRecordingObject* a = Make("a");
    VykRecordingObject* b = Make("b");
    ASSERT_TRUE(a->Property("Title").Set("copied"));
    EXPECT_TRUE(b->Property("Title").CopyValue(a->Property("Title")));
    EXPECT_STREQ(b->Property("Title").GetString(), "copied");
    EXPECT_TRUE(b->Property("Title").CompareValue(a->Property("Title")));

    // Different base types never copy.
    EXPECT_FALSE(b->Property("Count").CopyValue(a->Property("Visibility")));

    // Only a is changed here; b still has its default, which differs, so the comparison fails
    // until the copy below.
    ASSERT_TRUE(a->Property("Mode").SetInt(1));
    EXPECT_FALSE(b->Property("Mode").CompareValue(a->Property("Mode")));
    EXPECT_TRUE(b->Property("Mode").CopyValue(a->Property("Mode")));
    EXPECT_EQ(b->Property("Mode").GetInt(), 1);
    // Enum values compare as the indexes they are.
    EXPECT_TRUE(b->Property("Mode").CompareValue(a->Property("Mode")));

    // The other property is read converted into this one's type.
    ASSERT_TRUE(a->Property("Visibility").Set(3.0));
    // Count holds its default int 3 and Visibility the double 3.0. The pair compares equal because
    // the int is first read as a double.
    ASSERT_EQ(b->Property("Count").GetInt(), 3);
    EXPECT_TRUE(a->Property("Visibility").CompareValue(b->Property("Count")));

    // NaN is unequal to everything including itself, so the property does not even compare equal
    // to itself.
    ASSERT_TRUE(a->Property("Visibility").Set(std::nan("")));
    EXPECT_FALSE(a->Property("Visibility").CompareValue(a->Property("Visibility")));
    // The reference property supports neither comparison nor copying; comparing it with itself
    // also gives false.
    EXPECT_FALSE(a->Property("Link").CompareValue(a->Property("Link")));
    EXPECT_FALSE(a->Property("Link").CopyValue(b->Property("Link")));
}

// Default state is judged by the value that reaches the object, so a clone with nothing written on
// it still loses its default when its source changes.
TEST_F(PropertyValues, DefaultValuesFollowTheReferenceSource)
{
    VykRecordingObject* source = Make("source");
    EXPECT_TRUE(source->Property("Visibility").HasDefaultValue());
    // Passing source makes it the clone's reference source, which the clone reads before the class
    // values.
    VykRecordingObject* clone = Make("clone", source);
    ASSERT_EQ(clone->GetReferenceSource(), source);
    EXPECT_TRUE(clone->Property("Visibility").HasDefaultValue());

    ASSERT_TRUE(source->Property("Visibility").Set(0.25));
    EXPECT_FALSE(source->Property("Visibility").HasDefaultValue());
    EXPECT_EQ(clone->Property("Visibility").GetDouble(), 0.25);
    // The clone stores nothing itself; the 0.25 coming from the source is enough to make this
    // false.
    EXPECT_FALSE(clone->Property("Visibility").HasDefaultValue());

    ASSERT_TRUE(clone->Property("Count").SetInt(8));
    EXPECT_FALSE(clone->Property("Count").HasDefaultValue());
    // An invalid property counts as having its default.
    EXPECT_TRUE(VykProperty().HasDefaultValue());

    // A nested property is matched by its full path: the top-level "Weight"
    // of the source still holds its default, "Limits|Weight" does not.
    VykProperty sourceWeight = source->FindPropertyHierarchical("Limits|Weight");
    ASSERT_TRUE(sourceWeight.Set(2.0));
    const VykProperty cloneWeight = clone->FindPropertyHierarchical("Limits|Weight");
    EXPECT_EQ(cloneWeight.GetDouble(), 2.0);
    EXPECT_FALSE(cloneWeight.HasDefaultValue());
    EXPECT_TRUE(clone->Property("Weight").HasDefaultValue());
}

class PropertyCreation : public VykPropertyTestBase
{
};

// Defaults are written once for the class. The first instance runs its definitions forced and
// later ones unforced, which mForceSets records.
TEST_F(PropertyCreation, FirstInstanceFillsTheClassPageLaterInstancesInheritIt)
{
    VykRecordingObject* first = Make("first");
    VykRecordingObject* second = Make("second");
    EXPECT_EQ(first->mForceSets, std::vector<bool>{true});
    EXPECT_EQ(second->mForceSets, std::vector<bool>{false});
    // Even the instance that ran the forced definitions keeps no entries of its own; the defaults
    // went to the class page.
    EXPECT_EQ(first->GetRootProperty().GetHandle().GetPage()->GetEntryCount(), 0);
    EXPECT_EQ(second->GetRootProperty().GetHandle().GetPage()->GetEntryCount(), 0);

    const VykProperty classRoot = first->GetClassRootProperty();
    struct Default {
        const char* name;
        const char* text;
    };
    const Default defaults[] = {
        {"Visibility", "1.000000"}, {"Count", "3"}, {"Title", "untitled"},
        {"Position", "1.000000,2.000000,3.000000"}, {"Enabled", "true"}, {"Weight", "0.500000"},
    };
    for (const Default& d : defaults) {
        SCOPED_TRACE(d.name);
        const VykProperty onClass = classRoot.Find(d.name);
        EXPECT_STREQ(onClass.GetString(), d.text);
        EXPECT_TRUE(onClass.GetFlag(eVykPropertyDefined));
        EXPECT_STREQ(second->Property(d.name).GetString(), d.text);
        EXPECT_EQ(second->Property(d.name).GetValueInheritType(), 1);
    }
    // The reference property gets no value write and no flag.
    EXPECT_FALSE(classRoot.Find("Link").GetFlag(eVykPropertyDefined));
    EXPECT_EQ(second->Property("Mode").GetEnumCount(), 2);

    // After the last instance, the next one builds the class page again.
    DestroyObject(first);
    DestroyObject(second);
    EXPECT_FALSE(VykRecordingObject::ClassId.GetRootProperty()->IsValid());
    VykRecordingObject* third = Make("third");
    EXPECT_EQ(third->mForceSets, std::vector<bool>{true});
    EXPECT_EQ(third->Property("Count").GetInt(), 3);
}

TEST_F(PropertyCreation, ForcedDefinitionRestoresDefaultsButKeepsFlags)
{
    // Takes the role of first instance, so o is a later one and its own definitions were not
    // forced.
    VykRecordingObject* first = Make("first");
    VykRecordingObject* o = Make("o");
    (void)first;
    // Gives o one value and one flag of its own, so the two definition runs below can be seen to
    // treat them differently.
    ASSERT_TRUE(o->Property("Count").SetInt(99));
    ASSERT_TRUE(o->Property("Count").ModifyFlag(eVykPropertyHidden, true));

    // An unforced definition leaves existing values; a forced one writes the default.
    o->DefineProperties(false);
    EXPECT_EQ(o->Property("Count").GetInt(), 99);
    o->DefineProperties(true);
    EXPECT_EQ(o->Property("Count").GetInt(), 3);
    // The forced default 3 equals the class value, so o's own entry is dropped and the value is
    // inherited again, not stored as a second 3.
    EXPECT_EQ(o->Property("Count").GetValueInheritType(), 1);
    EXPECT_TRUE(o->Property("Count").GetFlag(eVykPropertyHidden));

    // An existing child is reused whatever its type.
    bool created = true;
    // Asks for a string but gets the existing int property. created starts as true so that the
    // false below must have been written by the call.
    const VykProperty reused = VykProperty::DefineOnObject(o, T().text, "Count", nullptr, eVykString, true, &created);
    EXPECT_FALSE(created);
    EXPECT_EQ(reused.GetPropertyType(), eVykInt);
}

// Creation with the check enabled returns an existing property of that name, and lookups that miss
// return an invalid property instead of failing.
TEST_F(PropertyCreation, CreatesAndFindsPropertiesByNameAndPath)
{
    VykRecordingObject* o = Make("o");
    // Starts as true, so the first EXPECT_FALSE proves that the call sets it.
    bool found = true;
    VykProperty extra = VykProperty::CreateOnObject(o, T().number, "Extra", "Extra label", true, &found);
    ASSERT_TRUE(extra.IsValid());
    EXPECT_FALSE(found);
    EXPECT_EQ(extra.GetDouble(), 0.0);
    // The name alone decides the match: the text type passed here is ignored and the number
    // property comes back.
    EXPECT_TRUE(VykProperty::CreateOnObject(o, T().text, "Extra", nullptr, true, &found) == extra);
    EXPECT_TRUE(found);
    // Without the check a second property of the same name is added.
    EXPECT_FALSE(VykProperty::CreateOnObject(o, T().number, "Extra", nullptr, false, &found) == extra);
    EXPECT_FALSE(found);

    VykProperty child = VykProperty::Create(extra, "Child", T().integer);
    struct Lookup {
        const char* path;
        bool caseSensitive;
        VykProperty expected;
    };
    // Two properties named "Extra" exist by now, and the path still reaches the child of the
    // first. Misses are expected to equal a default VykProperty, since two invalid properties
    // compare equal.
    const Lookup lookups[] = {
        {"Extra|Child", true, child},
        {"Limits|Weight", true, o->FindProperty("Limits").GetChild()},
        {"extra|child", true, VykProperty()},
        {"Extra|Missing", true, VykProperty()},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.path);
        EXPECT_TRUE(o->FindPropertyHierarchical(l.path, l.caseSensitive) == l.expected);
    }
    EXPECT_TRUE(o->FindProperty("VISIBILITY", false) == o->Property("Visibility"));

    // The path leaves out the page root, although the root has a name of its own, that of the
    // object.
    EXPECT_STREQ(child.GetHierarchicalName(), "Extra|Child");
    EXPECT_STREQ(extra.GetHierarchicalName(), "Extra");
    EXPECT_STREQ(o->GetRootProperty().GetName(), "o");
    EXPECT_STREQ(extra.GetLabel(), "Extra label");
    EXPECT_STREQ(child.GetLabel(), "Child");
    // No label was given to the child. The default call falls back to the name, while passing
    // false returns only a label that was really set.
    EXPECT_STREQ(child.GetLabel(false), "");
    EXPECT_STREQ(VykProperty().GetName(), "");

    // A missing parent or object yields an invalid property, so callers can test the result with
    // IsValid.
    EXPECT_FALSE(VykProperty::CreateChild(VykProperty(), T().number, "x").IsValid());
    EXPECT_FALSE(VykProperty::CreateOnObject(nullptr, T().number, "x").IsValid());
}

TEST_F(PropertyCreation, DestroyRemovesPropertiesButNeverAPageRoot)
{
    VykRecordingObject* o = Make("o");
    VykProperty parent = VykProperty::CreateOnObject(o, T().number, "Parent");
    VykProperty::Create(parent, "A", T().number);
    VykProperty b = VykProperty::Create(parent, "B", T().number);
    VykProperty::Create(b, "Deep", T().number);

    // The result is false even though the children are removed, so the two lookups below are what
    // show the removal. It reaches the whole subtree, including "Deep" under B.
    EXPECT_FALSE(parent.DestroyChildren());
    EXPECT_FALSE(parent.GetChild().IsValid());
    EXPECT_FALSE(o->FindPropertyHierarchical("Parent|B|Deep").IsValid());

    VykProperty root = o->GetRootProperty();
    // The root carries the object's whole page, so destroying it is refused and the other
    // properties stay usable.
    EXPECT_FALSE(root.Destroy());
    EXPECT_TRUE(o->Property("Visibility").IsValid());

    EXPECT_TRUE(parent.Destroy());
    // The handle itself turns invalid once its property is gone, so a kept handle can still be
    // asked.
    EXPECT_FALSE(parent.IsValid());
    EXPECT_FALSE(o->FindProperty("Parent").IsValid());
}

// Flags inherit like values: an own entry exists only while a flag differs from the class. The
// entry count therefore goes from 0 to stored and back to 0.
TEST_F(PropertyCreation, FlagsOverrideTheClassOnlyWhereTheyDiffer)
{
    Make("first");
    VykRecordingObject* o = Make("o");
    VykProperty count = o->Property("Count");
    // Equal to the class: nothing stored.
    EXPECT_TRUE(count.ModifyFlag(eVykPropertyDefined, true));
    EXPECT_EQ(count.GetFlagInheritType(eVykPropertyDefined), 1);
    EXPECT_EQ(o->GetRootProperty().GetHandle().GetPage()->GetEntryCount(), 0);

    EXPECT_TRUE(count.ModifyFlag(eVykPropertyDefined, false));
    EXPECT_FALSE(count.GetFlag(eVykPropertyDefined));
    EXPECT_EQ(count.GetFlagInheritType(eVykPropertyDefined), 0);
    EXPECT_TRUE(count.IsFlagModified(eVykPropertyDefined));
    // Clearing the flag on the object must not change it for the class, from which other instances
    // read.
    EXPECT_TRUE(o->GetClassRootProperty().Find("Count").GetFlag(eVykPropertyDefined));

    EXPECT_TRUE(count.ModifyFlag(eVykPropertyDefined, true));
    EXPECT_EQ(count.GetFlagInheritType(eVykPropertyDefined), 1);
    EXPECT_FALSE(count.IsFlagModified(eVykPropertyDefined));
    EXPECT_EQ(o->GetRootProperty().GetHandle().GetPage()->GetEntryCount(), 0);
    EXPECT_EQ(VykProperty().GetFlags(), 0u);
}

TEST_F(PropertyCreation, LimitsAreKeptOnlyForScalarTypesAndNeverClamp)
{
    VykRecordingObject* o = Make("o");
    VykProperty matrix = VykProperty::CreateOnObject(o, T().matrix, "M");
    struct Case {
        VykProperty property;
        bool supported;
    };
    // Each of these gets the minimum -1.5 in the loop. Count keeps it as an int, so the fraction
    // is cut and -1 is read back at the end.
    const Case cases[] = {
        {o->Property("Visibility"), true}, {o->Property("Count"), true},   {o->Property("Position"), true},
        {o->Property("Title"), false},     {matrix, false},                {VykProperty(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property.GetName());
        // The row is const, so the setters work on a copy of the handle; it refers to the same
        // property, which is why the limit on Count can be read after the loop.
        VykProperty p = c.property;
        EXPECT_EQ(p.SupportsLimits(), c.supported);
        EXPECT_EQ(p.SetMinLimit(-1.5), c.supported);
        EXPECT_EQ(p.HasMinLimit(), c.supported);
        EXPECT_FALSE(p.HasMaxLimit());
        EXPECT_EQ(p.GetMaxLimit(), 0.0);
    }
    VykProperty visibility = o->Property("Visibility");
    EXPECT_TRUE(visibility.SetLimits(0.0, 1.0));
    EXPECT_EQ(visibility.GetMinLimit(), 0.0);
    EXPECT_EQ(visibility.GetMaxLimit(), 1.0);
    // Below the minimum of 0.0 just set, yet stored unchanged: limits are information for callers,
    // not enforced by Set.
    EXPECT_TRUE(visibility.Set(-5.0));
    EXPECT_EQ(visibility.GetDouble(), -5.0);
    // An int property keeps its limit as an int.
    EXPECT_EQ(o->Property("Count").GetMinLimit(), -1.0);
}

TEST_F(PropertyCreation, EnumNamesAreUniqueOnlyForPlainEnums)
{
    VykRecordingObject* o = Make("o");
    VykProperty mode = o->Property("Mode");
    VykProperty list = VykProperty::CreateOnObject(o, T().stringList, "List");
    // Mode already has "On", so the duplicate is refused with -1. A new name is appended and
    // returns its index, 2 after the existing 0 and 1.
    EXPECT_EQ(mode.AddEnumValue("On"), -1);
    EXPECT_EQ(mode.AddEnumValue("Auto"), 2);
    EXPECT_STREQ(mode.GetEnumValue(2), "Auto");
    EXPECT_EQ(mode.GetEnumValue(3), nullptr);
    EXPECT_EQ(mode.GetEnumValue(-1), nullptr);
    // A string list accepts the same text twice and gives each its own index.
    EXPECT_EQ(list.AddEnumValue("x"), 0);
    EXPECT_EQ(list.AddEnumValue("x"), 1);
    EXPECT_EQ(o->Property("Count").AddEnumValue("x"), -1);
    EXPECT_EQ(o->Property("Count").GetEnumValue(0), nullptr);
}

TEST_F(PropertyCreation, CreateFromCopiesTheDefinitionAndCopyTreeTheValues)
{
    VykRecordingObject* a = Make("a");
    VykRecordingObject* b = Make("b");
    VykProperty source = VykProperty::CreateOnObject(a, T().enumeration, "Choice", "Choice label");
    source.AddEnumValue("x");
    source.AddEnumValue("y");
    source.SetLimits(0.0, 1.0);
    source.ModifyFlag(eVykPropertyAnimatable | eVykPropertyHidden, true);
    // Set to something other than 0 so that the copy's 0 below shows that the definition was
    // copied without the value.
    source.SetInt(1);
    VykProperty group = VykProperty::CreateOnObject(a, T().number, "Group");
    VykProperty::Create(group, "Inner", T().text).Set("deep");

    const VykProperty copy = VykProperty::CreateFromOnObject(b, source, true);
    EXPECT_STREQ(copy.GetLabel(false), "Choice label");
    EXPECT_EQ(copy.GetEnumCount(), 2);
    EXPECT_STREQ(copy.GetEnumValue(1), "y");
    EXPECT_EQ(copy.GetMaxLimit(), 1.0);
    // Only the flag bits covered by 0x7f are compared; the others may differ between source and
    // copy.
    EXPECT_EQ(copy.GetFlags() & 0x7f, source.GetFlags() & 0x7f);
    EXPECT_EQ(copy.GetInt(), 0);
    // With the check on, a second call finds the property made by the first and adds no duplicate.
    EXPECT_TRUE(VykProperty::CreateFromOnObject(b, source, true) == copy);

    ASSERT_TRUE(a->Property("Title").Set("from a"));
    // b has no "Group", so finding "Group|Inner" afterwards shows that missing branches are
    // created along with their values. The object's name is copied as well.
    b->Copy(*a);
    EXPECT_STREQ(b->GetName(), "a");
    EXPECT_STREQ(b->Property("Title").GetString(), "from a");
    EXPECT_EQ(b->Property("Choice").GetInt(), 1);
    EXPECT_STREQ(b->FindPropertyHierarchical("Group|Inner").GetString(), "deep");
    EXPECT_TRUE(a->Property("Title").CompareValue(b->Property("Title")));
}

// Two objects of one class that define nothing themselves read the class
// page's ids: the copy goes id by id. It must leave what the copy by names
// leaves (into an object with a property of its own), with the same
// notifications: values written on either side, inherited ones, the child of
// "Limits" that shares a top-level name, and the reference left alone.
TEST_F(PropertyCreation, CopyTreeBetweenObjectsOfOneClassMatchesTheCopyByNames)
{
    VykRecordingObject* a = Make("a");
    ASSERT_TRUE(a->Property("Visibility").Set(0.25));
    ASSERT_TRUE(a->Property("Position").Set(VykDouble3(4.0, 5.0, 6.0)));
    ASSERT_TRUE(a->FindPropertyHierarchical("Limits|Weight").Set(0.75));
    ASSERT_TRUE(a->Property("Mode").SetInt(1));
    VykRecordingObject* copies[2] = {Make("b"), Make("c")};
    // This one extra property is what sends the second object down the copy by names, while the
    // first keeps the copy by ids.
    VykProperty::CreateOnObject(copies[1], T().number, "Own");
    std::vector<std::string> kinds[2];
    for (int i = 0; i < 2; ++i) {
        VykRecordingObject* to = copies[i];
        // These three are changed on the target but left at their defaults in a, so the copy has
        // to bring inherited values across as well: 9 becomes 3 again.
        ASSERT_TRUE(to->Property("Count").Set(int32_t{9}));
        ASSERT_TRUE(to->Property("Title").Set("mine"));
        ASSERT_TRUE(to->Property("Weight").Set(0.125));
        // Must follow the setup writes, so that only notifications from the copy itself are
        // collected.
        vyk_recording_object::Log().clear();
        VykCopyPropertyTree(to->GetRootProperty(), a->GetRootProperty());
        kinds[i] = KindsOf(to->GetName());
        EXPECT_EQ(to->Property("Visibility").GetDouble(), 0.25);
        EXPECT_EQ(to->Property("Count").GetInt(), 3);
        EXPECT_STREQ(to->Property("Title").GetString(), "untitled");
        EXPECT_EQ(to->Property("Mode").GetInt(), 1);
        EXPECT_EQ(to->Property("Position").GetDouble3()[2], 6.0);
        EXPECT_EQ(to->FindPropertyHierarchical("Limits|Weight").GetDouble(), 0.75);
        // The top-level 0.125 returns to 0.5 while the nested one becomes 0.75; matching by bare
        // name would mix the two up.
        EXPECT_EQ(to->Property("Weight").GetDouble(), 0.5);
        for (const char* name : {"Visibility", "Count", "Title", "Mode", "Position", "Enabled", "Weight"})
            EXPECT_TRUE(to->Property(name).CompareValue(a->Property(name))) << name;
    }
    // Without this, two empty lists would pass the comparison below and prove nothing.
    EXPECT_FALSE(kinds[0].empty());
    EXPECT_EQ(kinds[0], kinds[1]);
}

class ObjectBasics : public VykPropertyTestBase
{
};

TEST_F(ObjectBasics, IdsGrowUserDataIsKeyedByPointerAndUrlNeedsItsProperty)
{
    VykRecordingObject* a = Make("a");
    VykRecordingObject* b = Make("b");
    EXPECT_EQ(b->GetUniqueID(), a->GetUniqueID() + 1);
    EXPECT_EQ(a->GetObjectFlags(), uint32_t{eVykObjectConstructed | eVykObjectSavable | eVykObjectSwappedIn});

    int keyA = 0;
    int keyB = 0;
    int value1 = 1;
    int value2 = 2;
    // The key is the address, not what it points to: keyA and keyB both hold 0 yet keep separate
    // entries. Setting keyA again replaces its value.
    a->SetUserData(&keyA, &value1);
    a->SetUserData(&keyB, &value2);
    a->SetUserData(&keyA, &value2);
    EXPECT_EQ(a->GetUserData(&keyA), &value2);
    EXPECT_EQ(a->GetUserData(&keyB), &value2);
    EXPECT_EQ(a->GetUserData(&value1), nullptr);

    // The address is kept in a property named "Url", so without one SetUrl fails and GetUrl
    // returns an empty string.
    EXPECT_FALSE(a->SetUrl("file.vyk"));
    EXPECT_STREQ(a->GetUrl(), "");
    VykProperty::CreateOnObject(a, T().text, "Url");
    EXPECT_TRUE(a->SetUrl("file.vyk"));
    EXPECT_STREQ(a->GetUrl(), "file.vyk");
    EXPECT_EQ(a->GetPropertyCount(), 11);
}
