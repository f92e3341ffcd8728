/*
 * Builds the same three children under two parents, one child at a time under the first and with a
 * single VykAddChildProperties call under the second, then walks both sibling chains in step and
 * compares them. The one-by-one parent supplies the expected names, labels, flags and values, so
 * the tables hold inputs only. A global counter, fed by a handler on each owner object, shows
 * whether the single call announced its writes. A second test hands the call an invalid parent.
 */
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykPropertyHandle.h"
#include "vyksdk/kernel/VykPropertySubtreeCopy.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vyk_subtree_copy_test {

// Shared by the handlers of both parents, so a test must zero it right before the call it wants to
// measure.
int gHeard = 0;
void OnChanged(const VykObjectPropertyChanged*, void*) { ++gHeard; }

} // namespace vyk_subtree_copy_test

class VykPropertySubtreeCopyTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    void TearDown() override { mManager->Destroy(); }

    // A compound property "d" on a new object that records what it hears.
    VykProperty Parent(const char* objectName)
    {
        VykObject* object = VykObject::Create(mManager, objectName);
        object->GetListeners().Add(
            new VykFuncEventHandler<VykObjectPropertyChanged>(vyk_subtree_copy_test::OnChanged, nullptr));
        return VykProperty::CreateChild(object->GetRootProperty(), VykGetStandardDataType(VykStandardDataType::Compound),
                                        "d", nullptr, false);
    }

    VykManager* mManager = nullptr;
};

// The children come out as the one-by-one calls make them, value conversions
// included, and the owner hears none of the writes.
TEST_F(VykPropertySubtreeCopyTest, ChildrenMatchThoseMadeOneByOneWithoutNotifying)
{
    const VykDataType& number = VykGetStandardDataType(VykStandardDataType::Number);
    const VykDataType& flag = VykGetStandardDataType(VykStandardDataType::Bool);
    struct Case {
        const VykDataType* type;
        const char* label;
        uint32_t flags;
        const char* names[3];
        double values[3];
        int valueType; // the values are handed over as doubles or as ints
    } const cases[] = {
        {&number, "", eVykPropertyAnimatable, {"X", "Y", "Z"}, {1.5, -2.0, 1e9}, eVykDouble},
        {&number, nullptr, 0, {"A", "B", "C"}, {3.0, 0.0, -7.0}, eVykInt},
        {&flag, "on", eVykPropertyAnimatable | eVykPropertyHidden, {"P", "Q", "R"}, {1.0, 0.0, 1.0}, eVykInt},
    };
    for (const Case& c : cases) {
        VykProperty expected = Parent("one by one");
        VykProperty made = Parent("in one step");
        int32_t ints[3];
        VykChildRow rows[3];
        for (int i = 0; i < 3; ++i) {
            // Filled for the double rows too, where it goes unused. The largest value, 1e9, still
            // fits in 32 bits, so the cast is well defined.
            ints[i] = static_cast<int32_t>(c.values[i]);
            // A row carries an untyped pointer, so what it points to must agree with the valueType
            // passed along. Both arrays outlive the call that reads them.
            const void* value = c.valueType == eVykDouble ? static_cast<const void*>(&c.values[i]) : &ints[i];
            rows[i] = VykChildRow{c.names[i], value};
            VykProperty child = VykProperty::CreateChild(expected, *c.type, c.names[i], c.label, false);
            if (c.flags)
                child.ModifyFlag(c.flags, true);
            child.Set(value, static_cast<VykType>(c.valueType));
        }
        // The one-by-one writes above may have counted here as well; only what the single call
        // triggers may remain.
        vyk_subtree_copy_test::gHeard = 0;
        VykPropertyHandle handles[3];
        ASSERT_EQ(3, VykAddChildProperties(made.GetHandle(), *c.type, c.label, c.flags, rows, 3, c.valueType,
                                           handles));
        EXPECT_EQ(0, vyk_subtree_copy_test::gHeard);

        VykProperty want = expected.GetChild();
        VykProperty got = made.GetChild();
        for (int i = 0; i < 3; ++i, want = want.GetSibling(), got = got.GetSibling()) {
            ASSERT_TRUE(got.IsValid()) << c.names[i];
            // The handles are returned in row order, which is also the sibling order.
            EXPECT_TRUE(got.GetHandle() == handles[i]);
            EXPECT_STREQ(want.GetName(), got.GetName());
            EXPECT_STREQ(want.GetHandle().GetLabel(), got.GetHandle().GetLabel());
            EXPECT_EQ(want.GetPropertyDataType(), got.GetPropertyDataType());
            // The whole flag word is compared, so flags set by creation itself must agree too, not
            // just those of the case.
            EXPECT_EQ(want.GetFlags(), got.GetFlags()) << c.names[i];
            EXPECT_EQ(want.GetDouble(), got.GetDouble()) << c.names[i];
            EXPECT_TRUE(got.GetParent() == made);
        }
        // After three steps this stands past the last child, so a valid property here would mean a
        // surplus child.
        EXPECT_FALSE(got.IsValid());
        // Each child has its own definition: relabelling one leaves the others.
        made.GetChild().SetLabel("own");
        // A null label reads back as an empty string, hence the substitution.
        EXPECT_STREQ(c.label ? c.label : "", made.GetChild().GetSibling().GetHandle().GetLabel());
    }
}

TEST_F(VykPropertySubtreeCopyTest, AnInvalidParentGetsNothing)
{
    const double value = 1.0;
    const VykChildRow row{"X", &value};
    VykPropertyHandle handle;
    EXPECT_EQ(0, VykAddChildProperties(VykPropertyHandle(), VykGetStandardDataType(VykStandardDataType::Number), "",
                                       0, &row, 1, eVykDouble, &handle));
    EXPECT_FALSE(handle.IsValid());
}
