/*
 * Checks the node itself, apart from files: how it is built, how children, layers and time warps
 * are linked and released, and how change callbacks fire. Nodes sharing a header count it, and
 * time warps live by reference count. An owning parent takes its children with it when destroyed,
 * whereas a node flagged non-owning leaves them to others. Much of each test is therefore about
 * who must destroy what, and in which order. LogA and LogB write into a CallLog so that call order
 * and event masks can be compared.
 */
#include "vyksdk/scene/animation/KFCurveNode.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A node without data type or curve. It belongs to the caller until an owning parent takes it.
KFCurveNode* Leaf(const char* name) { return new KFCurveNode(name, name, nullptr, 0, 0); }

std::vector<std::string> ChildNames(const KFCurveNode& node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node.GetCount(); ++i)
        names.push_back(node.Get(i)->GetName());
    return names;
}

// The two lists grow together: entry i of both describes the same call.
struct CallLog
{
    std::vector<int> order;
    std::vector<int32_t> masks;
};

// Copies the mask during the call, because the record is live state that later changes. LogB does
// the same with a 2, which tells the two apart in the order.
void LogA(KFCurveNode*, KFCurveNodeCallbackRecord* record, void* data)
{
    static_cast<CallLog*>(data)->order.push_back(1);
    static_cast<CallLog*>(data)->masks.push_back(record->mask);
}

void LogB(KFCurveNode*, KFCurveNodeCallbackRecord* record, void* data)
{
    static_cast<CallLog*>(data)->order.push_back(2);
    static_cast<CallLog*>(data)->masks.push_back(record->mask);
}

} // namespace

TEST(KFCurveNode, ConstructionSharesHeadersAndCountsThem)
{
    KFCurveNode* node = KFCurveNode::Create("Fov", KFCurveNodeDataType::Find("FieldOfView"), 1, 0);
    EXPECT_STREQ(node->GetName(), "Fov");
    // With no user name given, the name serves for both; a time warp, further down, keeps an empty
    // one instead.
    EXPECT_STREQ(node->GetUserName(), "Fov");
    EXPECT_STREQ(node->GetDataTypeName(), "FieldOfView");
    EXPECT_EQ(node->GetFlags(), 0x60u);
    EXPECT_EQ(node->GetLayerRoot(), node);
    EXPECT_EQ(node->GetHeader()->shareCount, 1);
    KFCurveNode* copy = KFCurveNode::CreateHeaderCopy(node);
    EXPECT_EQ(copy->GetHeader(), node->GetHeader());
    EXPECT_EQ(node->GetHeader()->shareCount, 2);
    EXPECT_EQ(copy->GetSourceNode(), node);
    EXPECT_EQ(copy->GetLayerType(), 1);
    copy->SetUserName("Shared");
    // The user name lives in the shared header, so a change through the copy is visible in the
    // original.
    EXPECT_STREQ(node->GetUserName(), "Shared");
    KFCurveNode::Destroy(node);
    // The header outlives the node it was made for, because the copy still counts on it.
    EXPECT_EQ(copy->GetHeader()->shareCount, 1);
    EXPECT_STREQ(copy->GetName(), "Fov");
    KFCurveNode::Destroy(copy);
    KFCurveNode::Destroy(nullptr);

    KFCurveNode* warp = KFCurveNode::Create("Warp", KFCurveNodeDataType::Find("TimeWarp"), 0, 0);
    EXPECT_STREQ(warp->GetUserName(), "");
    KFCurveNode::Destroy(warp);
    KFCurveNode* named = KFCurveNode::CreateByTypeName("", "Warp 1", "TimeWarp", 0, 0);
    EXPECT_STREQ(named->GetUserName(), "Warp 1");
    EXPECT_STREQ(named->GetDataTypeName(), "TimeWarp");
    KFCurveNode::Destroy(named);
}

TEST(KFCurveNode, CreateForDataTypeGivesLayerTypeAndComponentChildren)
{
    struct Case
    {
        const char* type;
        int32_t layerType;
        std::vector<std::string> children;
    };
    std::vector<std::string> matrix = {"X", "Y", "Z"};
    // Sixteen components, of which the first three have letters and the other thirteen are named
    // with a single space.
    matrix.resize(16, " ");
    const Case cases[] = {
        {"Lcl Translation", 1, {"X", "Y", "Z"}},
        {"Lcl Rotation", 2, {"X", "Y", "Z"}},
        {"Scaling UV", 3, {"X", "Y", "Z"}},
        {"Quaternion", 1, {"X", "Y", "Z", " "}},
        {"Matrix", 1, matrix},
        {"Number", 1, {}},
    };
    // Compares layer type and child names per data type. A quaternion gets type 1, not the
    // rotation type 2, and its fourth child is named with a space instead of "W".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(c.type), "Channel");
        EXPECT_EQ(node->GetLayerType(), c.layerType);
        EXPECT_EQ(ChildNames(*node), c.children);
        for (int i = 0; i < node->GetCount(); ++i) {
            EXPECT_EQ(node->Get(i)->GetParent(), node);
            EXPECT_EQ(node->Get(i)->GetDataType(), nullptr);
            EXPECT_STREQ(node->Get(i)->GetUserName(), node->Get(i)->GetName());
        }
        KFCurveNode::Destroy(node);
    }
}

TEST(KFCurveNode, ChildrenLookupsSortedInsertAndNonOwningNodes)
{
    KFCurveNode parent("P", "P", nullptr, 0, 0);
    parent.Add(Leaf("b"));
    parent.Add(Leaf("C"));
    KFCurveNode* upper = Leaf("B");
    EXPECT_EQ(parent.AddSorted(upper), 0);
    EXPECT_EQ(upper->GetParent(), nullptr); // AddSorted does not parent
    // Set by hand because the link matters later: this is the child destroyed on its own below,
    // and it must know the parent whose list it leaves.
    upper->SetParent(&parent);
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"B", "b", "C"}));
    // Lookup by name ignores case, so "c" finds "C" at index 2.
    EXPECT_EQ(parent.Find("c"), 2);
    EXPECT_EQ(parent.Find("d"), -1);
    EXPECT_EQ(parent.Get(3), nullptr);
    EXPECT_EQ(parent.Get(-1), nullptr);
    EXPECT_EQ(parent.Remove(7), nullptr);
    // Remove cuts the parent link and hands the node back alive, so the test has to destroy it.
    KFCurveNode* removed = parent.Remove(1);
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_EQ(parent.GetCount(), 2);
    KFCurveNode::Destroy(removed);
    KFCurveNode* created = parent.FindOrCreate("New", true);
    EXPECT_NE(created->GetCurve(), nullptr);
    // The name differs only in case, so the existing node is returned and no second one is added.
    EXPECT_EQ(parent.FindOrCreate("NEW", false), created);
    // The new child has a curve but "B" and "C" do not; one leaf without a curve is enough for
    // false.
    EXPECT_FALSE(parent.HasLeafCurves());
    parent.CreateLeafCurves();
    EXPECT_TRUE(parent.HasLeafCurves());

    // A child destroyed on its own leaves its parent's list.
    KFCurveNode::Destroy(parent.Get(0));
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"C", "New"}));

    KFCurveNode view("V", "V", nullptr, 0, 0);
    // With this flag Add sets no parent and Clear just forgets the children, so the node added
    // below remains the test's to destroy.
    view.SetFlags(view.GetFlags() | KFCurveNode::kFlagNonOwning);
    KFCurveNode* kept = Leaf("K");
    view.Add(kept);
    EXPECT_EQ(kept->GetParent(), nullptr);
    view.Clear();
    EXPECT_EQ(view.GetCount(), 0);
    EXPECT_STREQ(kept->GetName(), "K"); // alive
    KFCurveNode::Destroy(kept);
}

TEST(KFCurveNode, AChildAlreadyThereOrALoopIsRefused)
{
    for (bool nonOwning : {false, true}) {
        KFCurveNode* root = Leaf("Root");
        KFCurveNode* middle = Leaf("Middle");
        KFCurveNode* leaf = Leaf("Leaf");
        root->Add(middle);
        middle->Add(leaf);
        // The flag is set after the leaf was added, so the link between the two was still made the
        // owning way.
        if (nonOwning)
            middle->SetFlags(middle->GetFlags() | KFCurveNode::kFlagNonOwning);
        struct Case {
            KFCurveNode* parent;
            KFCurveNode* child;
        };
        // The node itself, a child a second time, a parent (owning only: a
        // non-owning node knows no parents) and null.
        std::vector<Case> cases = {{middle, middle}, {middle, leaf}, {root, middle}, {root, nullptr}};
        if (!nonOwning)
            cases.push_back({leaf, root});
        for (const Case& c : cases) {
            // A refusal must leave the list as it was, so the count is compared as well as the
            // result of both ways to insert.
            const int before = c.parent->GetCount();
            EXPECT_EQ(c.parent->Add(c.child), -1) << c.parent->GetName() << nonOwning;
            EXPECT_EQ(c.parent->AddSorted(c.child), -1) << c.parent->GetName() << nonOwning;
            EXPECT_EQ(c.parent->GetCount(), before);
        }
        EXPECT_FALSE(leaf->IsChild(root, true));
        EXPECT_EQ(leaf->GetCount(), 0);
        // A non-owning middle node does not take the leaf with it, so the leaf needs its own call;
        // in the owning case that would delete it twice.
        if (nonOwning)
            KFCurveNode::Destroy(leaf);
        KFCurveNode::Destroy(root); // every node deleted once
    }
}

TEST(KFCurveNode, NoNodeIsItsOwnTimeWarpOrFollowsItselfInItsLayers)
{
    KFCurveNode* base = KFCurveNode::Create("V", KFCurveNodeDataType::Find("Number"), 0, 0);
    base->SetCurve(KFCurve::Create(), true);
    base->GetCurve()->SetDefaultValue(2.0f);
    KFCurveNode* layer = base->CreateLayer(1, true);
    ASSERT_NE(layer, nullptr);
    // A node that is its own warp would hold a count on itself, so the number must be the same
    // after the refused call.
    const int32_t references = base->GetReferenceCount();
    base->SetTimeWarp(base);
    EXPECT_EQ(base->GetTimeWarp(), nullptr);
    EXPECT_EQ(base->GetReferenceCount(), references);
    // The node itself, or a chain leading back to it, is no next layer.
    base->SetNextLayer(base, false);
    // Accepting this would close the ring base, layer, base, and a walk along the next layers
    // would not end.
    layer->SetNextLayer(base, false);
    EXPECT_EQ(base->GetNextLayer(), layer);
    EXPECT_EQ(layer->GetNextLayer(), nullptr);
    double value = 0.0;
    // Evaluation follows the layers, so it also shows that the chain still ends; the value is the
    // curve's default.
    base->Evaluate(&value, 0);
    EXPECT_EQ(value, 2.0);
    KFCurveNode::Destroy(base);
}

TEST(KFCurveNode, FindRecursiveSubstitutesTheLclTypesForExactTRS)
{
    KFCurveNode root("Root", "Root", nullptr, 0, 0);
    KFCurveNode* group = Leaf("Group");
    root.Add(group);
    // Named "Rot", so that a search for "R" can reach it through its data type and not through its
    // name.
    KFCurveNode* rotation = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Lcl Rotation"), "Rot");
    group->Add(rotation);
    KFCurveNode* named = Leaf("R");
    root.Add(named);
    EXPECT_EQ(root.FindRecursive("R"), rotation);  // depth first: the typed node inside "Group" comes first
    EXPECT_EQ(root.FindRecursive("r"), named);     // lower case: by name only
    EXPECT_EQ(root.FindRecursive("T"), nullptr);
    EXPECT_EQ(root.FindRecursive("z"), rotation->Get(2));
    // The second argument extends the question to deeper levels: the rotation is a child of the
    // group, not of the root.
    EXPECT_TRUE(root.IsChild(rotation, true));
    EXPECT_FALSE(root.IsChild(rotation, false));
    EXPECT_EQ(root.FindRecursiveByDataType(KFCurveNodeDataType::Find("Lcl Rotation")), rotation);

    KFCurve* T[3];
    KFCurve* R[3];
    KFCurve* S[3];
    // The output needs translation, rotation and scaling together, and so far the tree has just
    // the rotation.
    EXPECT_FALSE(root.GetTRSCurves(T, R, S));
    for (const char* type : {"Lcl Translation", "Lcl Scaling"})
        root.Add(KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find(type), type));
    // Comes after the missing channels are added, so that their components get curves too.
    root.CreateLeafCurves();
    ASSERT_TRUE(root.GetTRSCurves(T, R, S));
    EXPECT_EQ(R[1], rotation->Get(1)->GetCurve());
}

TEST(KFCurveNode, LayerTypeAddsAndRemovesTheWChild)
{
    struct Case
    {
        int32_t from, to;
        std::vector<std::string> children;
    };
    // The vector starts with X, Y and Z, so going to type 4 adds W from either start, while type 2
    // leaves three children.
    const Case cases[] = {
        {2, 4, {"X", "Y", "Z", "W"}},
        {0, 2, {"X", "Y", "Z"}},
        {1, 4, {"X", "Y", "Z", "W"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Vector"), "V");
        // Puts the node in the starting type first, so that the change on the next line is the one
        // under test.
        node->SetLayerType(c.from, nullptr);
        node->SetLayerType(c.to, node);
        EXPECT_EQ(ChildNames(*node), c.children);
        if (node->GetCount() == 4) {
            KFCurveNode* w = node->Get(3);
            EXPECT_STREQ(w->GetDataTypeName(), "Number");
            EXPECT_NE(w->GetCurve(), nullptr);
            // The node passed as second argument becomes the layer root of the new child.
            EXPECT_EQ(w->GetLayerRoot(), node);
            node->SetLayerType(2, nullptr);
            // Leaving type 4 takes W away again.
            EXPECT_EQ(node->GetCount(), 3);
        }
        KFCurveNode::Destroy(node);
    }
}

TEST(KFCurveNode, TimeWarpsAreCountedAndDieWithTheirLastUser)
{
    KFCurveNode* warp = KFCurveNode::CreateByTypeName("", "Warp", "TimeWarp", 0, 0);
    KFCurveNode* first = Leaf("A");
    KFCurveNode* second = Leaf("B");
    first->SetTimeWarp(warp);
    second->SetTimeWarp(warp);
    // A new warp starts without a count, so the number equals its users.
    EXPECT_EQ(warp->GetReferenceCount(), 2);
    KFCurveNode::Destroy(first);
    EXPECT_EQ(warp->GetReferenceCount(), 1);
    EXPECT_EQ(second->GetTimeWarp(), warp);
    KFCurveNode::Destroy(second); // the warp goes too (the leak check of the sanitizer build sees it)

    // One extra count keeps a warp past its users.
    KFCurveNode* kept = KFCurveNode::CreateByTypeName("", "Kept", "TimeWarp", 0, 0);
    // The count goes 1, 2 with the user, and back to 1 when the user lets go; without the extra
    // one the warp would be gone at that point.
    kept->AddReference();
    KFCurveNode* user = Leaf("U");
    user->SetTimeWarp(kept);
    user->SetTimeWarp(nullptr);
    EXPECT_EQ(kept->GetReferenceCount(), 1);
    KFCurveNode::Destroy(user);
    // Gives back the last count, which the true result reports.
    EXPECT_TRUE(kept->ReleaseReference());
}

TEST(KFCurveNode, MarksLayeredFlagsAndLocksCoverTheTreeAndChains)
{
    KFCurveNode* node = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Vector"), "V");
    KFCurveNode* layer = KFCurveNode::CreateForDataType(KFCurveNodeDataType::Find("Vector"), "V");
    // The layer is linked by hand: id and root are set on it before the base takes it into its
    // chain.
    layer->SetLayerId(2);
    layer->SetLayerRoot(node);
    node->SetNextLayer(layer, true);
    // The flags after the first extend the change to the children and to the layers, and -1
    // selects no single component.
    node->SetMarked(true, true, true, -1);
    EXPECT_TRUE(node->IsMarked());
    EXPECT_TRUE(node->Get(2)->IsMarked());
    EXPECT_TRUE(layer->Get(0)->IsMarked());
    // The last argument picks out component 1: just that child is unmarked, and the node keeps its
    // mark.
    node->SetMarked(false, false, false, 1);
    EXPECT_FALSE(node->Get(1)->IsMarked());
    EXPECT_TRUE(node->IsMarked());
    EXPECT_EQ(node->GetStateCode(), 0); // marked but without curve
    node->SetCurve(KFCurve::Create(), true);
    EXPECT_EQ(node->GetStateCode(), 1);

    node->Lock();
    EXPECT_TRUE(node->Get(0)->IsLocked());
    EXPECT_TRUE(layer->Get(2)->IsLocked());
    node->Unlock();
    EXPECT_FALSE(layer->IsLocked());

    EXPECT_EQ(node->GetLayerNode(2), layer);
    EXPECT_EQ(node->GetLayerNode(1), nullptr);
    EXPECT_EQ(node->FindLayer(3), nullptr);
    // Reaches the children but not the next layer, and from here on the node answers to a layer
    // lookup as if the id were 0.
    node->SetLayered(false);
    EXPECT_FALSE(node->Get(0)->IsLayered());
    EXPECT_TRUE(layer->IsLayered());
    EXPECT_EQ(node->GetLayerNode(2), node); // ids count as 0
    // The order set on the base also holds for its layers, so the chain agrees on one rotation
    // order.
    node->SetRotationOrder(3);
    EXPECT_EQ(layer->GetRotationOrder(), 3);
    KFCurveNode::Destroy(node);
}

TEST(KFCurveNode, CallbacksRunLastToFirstAndEnableRunsFirstToLast)
{
    CallLog log;
    KFCurveNode* node = Leaf("N");
    node->CallbackAdd(LogA, &log);
    node->CallbackAdd(LogB, &log);
    node->SetCurve(KFCurve::Create(), true);
    // LogB was added last and runs first. Both see mask 4, and the change counts once however many
    // callbacks hear of it.
    EXPECT_EQ(log.order, (std::vector<int>{2, 1}));
    EXPECT_EQ(log.masks, (std::vector<int32_t>{4, 4}));
    EXPECT_EQ(node->GetChangeCount(), 1);

    log = {};
    // While callbacks are off, events are gathered instead of dropped: their masks are merged and
    // the pending count goes up.
    EXPECT_TRUE(node->CallbackEnable(false));
    EXPECT_FALSE(node->IsCallbackEnabled());
    node->SetMarked(true, false, false, -1);
    node->SetTimeWarp(nullptr); // unchanged: nothing raised
    node->SetCurve(nullptr, true);
    EXPECT_TRUE(log.order.empty());
    // Marking gave 1 and dropping the curve gave 4, merged to 5 from two pending events; the
    // unchanged warp added nothing.
    EXPECT_EQ(node->GetCallbackRecord()->mask, 1 | 4);
    EXPECT_EQ(node->GetCallbackRecord()->pending, 2);
    node->CallbackEnable(true);
    // The two events arrive as one call per callback with mask 5, this time in the order of
    // adding.
    EXPECT_EQ(log.order, (std::vector<int>{1, 2}));
    EXPECT_EQ(log.masks, (std::vector<int32_t>{5, 5}));
    EXPECT_EQ(node->GetCallbackRecord()->pending, 0);

    node->CallbackRemove(LogB, &log);
    node->CallbackRemove(LogA, &log);
    ASSERT_NE(node->GetCallbackRecord(), nullptr); // removing the last pair keeps the record
    node->CallbackRemove(LogA, &log);             // no match with an empty list frees it
    EXPECT_EQ(node->GetCallbackRecord(), nullptr);
    EXPECT_TRUE(node->IsCallbackEnabled());

    // Destruction raises 2 to the callbacks still registered.
    log = {};
    // Adding a callback again works although the record was freed above; this one is still
    // registered when the node is destroyed.
    node->CallbackAdd(LogA, &log);
    KFCurveNode::Destroy(node);
    EXPECT_EQ(log.masks, (std::vector<int32_t>{2}));
}
