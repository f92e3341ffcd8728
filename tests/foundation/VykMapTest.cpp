/*
 * Checks a red-black tree map through its nodes as well as through its results. CheckSubtree walks
 * the links recursively, IsValidRedBlackTree adds the root colour and node count, and the tests
 * call it after inserts and removals. KeysForward and KeysBackward turn an in-order walk into a
 * vector that can be compared. The ownership tests share the static state of Tracked, so each must
 * bring live back to zero and failCopies back to false. Nodes taken out with RemoveNode belong to
 * the caller and end in DestroyNode, while Remove, Clear and the destructor free nodes themselves.
 */
#include "vyksdk/foundation/VykMap.h"

#include "vyksdk/foundation/VykString.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace vyk_map_test {

using IntMap = VykMap<int, int>;
using IntNode = IntMap::Node;

// Black height of the subtree at node, or -1 with problem describing the first
// broken rule: parent links, colours, no red node under a red node, equal black
// heights and key order within the bounds set by the ancestors.
int CheckSubtree(const IntNode* node, const IntNode* parent, const int* low, const int* high, int& nodes,
                 std::string& problem)
{
    // An empty subtree has height 1 and each black node adds one. In the tree of keys 1 to 7 the
    // red 5 gives 1, the black 6 gives 2, the red 4 gives 2 and the root 2 gives 3.
    if (!node)
        return 1;
    ++nodes;
    const std::string at = "node " + std::to_string(node->key) + ": ";
    // The expected parent comes from the walk itself, so a child link that leads back to an
    // ancestor fails here instead of recursing without end.
    if (node->Parent() != parent) {
        problem = at + "wrong parent link";
        return -1;
    }
    // Clearing bit 0 must leave nothing: flags of 0 or 1 pass, 2 or 3 fail.
    if ((node->flags & ~1) != 0) {
        problem = at + "flags other than the colour bit";
        return -1;
    }
    // A null bound is open, and strict comparison rejects duplicates. The bounds reach past the
    // parent: with 3 in the right subtree of 2, a key 1 to the left of 3 suits its parent but
    // fails against the low bound 2.
    if ((low && node->key <= *low) || (high && node->key >= *high)) {
        problem = at + "out of key order";
        return -1;
    }
    if (!node->IsBlack() && ((node->Left() && !node->Left()->IsBlack()) || (node->Right() && !node->Right()->IsBlack()))) {
        problem = at + "red node with a red child";
        return -1;
    }
    // This key becomes the upper bound on the left and the lower bound on the right. A negative
    // result is passed up at once, so problem keeps the first fault found.
    const int left = CheckSubtree(node->Left(), node, low, &node->key, nodes, problem);
    if (left < 0)
        return -1;
    const int right = CheckSubtree(node->Right(), node, &node->key, high, nodes, problem);
    if (right < 0)
        return -1;
    if (left != right) {
        problem = at + "black heights " + std::to_string(left) + " and " + std::to_string(right);
        return -1;
    }
    return left + (node->IsBlack() ? 1 : 0);
}

::testing::AssertionResult IsValidRedBlackTree(const IntMap& map)
{
    const IntNode* root = map.GetRoot();
    // CheckSubtree accepts a red node with black children, so a red root has to be caught
    // separately.
    if (root && !root->IsBlack())
        return ::testing::AssertionFailure() << "red root";
    int nodes = 0;
    std::string problem;
    if (CheckSubtree(root, nullptr, nullptr, nullptr, nodes, problem) < 0)
        return ::testing::AssertionFailure() << problem;
    // The walk counts reachable nodes, so a node lost in a rotation or a missed count update shows
    // up here.
    if (nodes != map.GetCount())
        return ::testing::AssertionFailure() << nodes << " nodes, count " << map.GetCount();
    return ::testing::AssertionSuccess();
}

std::vector<int> KeysForward(const IntMap& map)
{
    std::vector<int> keys;
    for (const IntNode* node = map.First(); node; node = IntMap::Next(node))
        keys.push_back(node->key);
    return keys;
}

std::vector<int> KeysBackward(const IntMap& map)
{
    std::vector<int> keys;
    for (const IntNode* node = map.Last(); node; node = IntMap::Prev(node))
        keys.push_back(node->key);
    return keys;
}

// A key that counts its live copies and can be told to fail when copied.
struct Tracked {
    static int live;
    static bool failCopies;
    int id;
    explicit Tracked(int i) : id(i) { ++live; }
    // Declaring this copy constructor suppresses the implicit move constructor, so moving a
    // Tracked also copies it and can throw.
    Tracked(const Tracked& other) : id(other.id)
    {
        // The throw comes before the count goes up because no destructor runs for an object whose
        // constructor threw. Counting first would leave live one too high.
        if (failCopies)
            throw std::bad_alloc();
        ++live;
    }
    ~Tracked() { --live; }
    bool operator<(const Tracked& other) const { return id < other.id; }
};
int Tracked::live = 0;
bool Tracked::failCopies = false;

void* NullMalloc(size_t) { return nullptr; }

// Rising keys keep extending the right edge. Keys 1, 2, 3 rotate 2 to the top, 5 rotates 4 above
// 3, the insert of 6 recolours, and 7 rotates 6 above 5, which leaves 2 as the root.
TEST(VykMap, AscendingKeysGiveTheKnownBalancedShape)
{
    IntMap map;
    for (int key = 1; key <= 7; ++key)
        EXPECT_TRUE(map.Insert(key, key * 10).second);

    struct Expected {
        int key;
        int parent; // 0 for the root
        bool black;
    };
    const Expected shape[] = {
        {1, 2, true}, {2, 0, true}, {3, 4, true}, {4, 2, false},
        {5, 6, false}, {6, 4, true}, {7, 6, false},
    };
    for (const Expected& e : shape) {
        const IntNode* node = map.Find(e.key);
        ASSERT_NE(node, nullptr) << e.key;
        // Zero can stand for "no parent" because the keys start at 1.
        EXPECT_EQ(node->Parent() ? node->Parent()->key : 0, e.parent) << e.key;
        EXPECT_EQ(node->IsBlack(), e.black) << e.key;
    }
    EXPECT_EQ(map.GetRoot()->key, 2);
    EXPECT_TRUE(IsValidRedBlackTree(map));
    EXPECT_EQ(KeysForward(map), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(KeysBackward(map), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
}

TEST(VykMap, InsertingAPresentKeyReturnsTheExistingNodeAndKeepsItsValue)
{
    IntMap map;
    for (int key = 1; key <= 7; ++key)
        map.Insert(key, key * 10);
    IntNode* four = map.Find(4);
    // The offered 99 must be dropped: the result points at the node already there, which still
    // holds 40.
    const auto [node, inserted] = map.Insert(IntMap::Entry{4, 99});
    EXPECT_FALSE(inserted);
    EXPECT_EQ(node, four);
    EXPECT_EQ(node->value, 40);
    EXPECT_EQ(map.GetCount(), 7);
    EXPECT_EQ(map.Find(8), nullptr);
}

TEST(VykMap, KeepsTheRedBlackRulesThroughRandomInsertsAndRemovals)
{
    // The fixed seed repeats the same run with a given standard library. The 401 possible keys are
    // few enough for 3000 steps to hit both present and absent ones.
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> keyOf(0, 400);
    std::uniform_int_distribution<int> action(0, 9);
    IntMap map;
    std::map<int, IntNode*> reference; // key -> the node made for it

    // An ASSERT inside the lambda returns from the lambda, not from the test, so the steps go on
    // after a mismatch.
    auto checkContents = [&] {
        std::vector<int> expected;
        for (const auto& [key, node] : reference) {
            expected.push_back(key);
            ASSERT_EQ(map.Find(key), node) << "node of key " << key << " moved";
            ASSERT_EQ(node->value, key * 3);
        }
        ASSERT_EQ(KeysForward(map), expected);
    };

    for (int step = 0; step < 3000; ++step) {
        const int key = keyOf(random);
        const int what = action(random);
        if (what < 6) {
            const auto [node, inserted] = map.Insert(key, key * 3);
            ASSERT_EQ(inserted, reference.count(key) == 0);
            // For a key already present emplace changes nothing, so reference keeps the first node
            // pointer and checkContents can tell whether later rebalancing moved it.
            reference.emplace(key, node);
        } else if (what < 8) {
            ASSERT_EQ(map.Remove(key), reference.erase(key) == 1);
        } else if (!reference.empty()) {
            // Picks the next present key at or above the random one and wraps to the smallest.
            // With keys 5 and 90, a draw of 200 selects 5.
            auto it = reference.lower_bound(key);
            if (it == reference.end())
                it = reference.begin();
            IntNode* node = map.RemoveNode(it->second);
            // The very node asked for must come back, not a neighbour whose contents were swapped
            // in, since reference still holds pointers to the others.
            ASSERT_EQ(node, it->second);
            EXPECT_EQ(node->parent, nullptr);
            IntMap::DestroyNode(node);
            reference.erase(it);
        }
        ASSERT_TRUE(IsValidRedBlackTree(map)) << "after step " << step;
        if (step % 250 == 0)
            checkContents();
    }
    checkContents();

    // Drain in random order down to the empty tree.
    std::vector<int> keys;
    for (const auto& entry : reference)
        keys.push_back(entry.first);
    std::shuffle(keys.begin(), keys.end(), random);
    for (int key : keys) {
        ASSERT_TRUE(map.Remove(key));
        ASSERT_TRUE(IsValidRedBlackTree(map));
    }
    EXPECT_EQ(map.GetRoot(), nullptr);
    EXPECT_EQ(map.GetCount(), 0);
}

// The nodes 1 and 3 start red under the black 2. Removing 2 relinks the node 3 in its place with
// the black colour, so pointers to the surviving nodes stay good.
TEST(VykMap, RemovingTheRootLetsItsSuccessorTakeItsPlace)
{
    IntMap map;
    for (int key : {2, 1, 3})
        map.Insert(key, key);
    IntNode* one = map.Find(1);
    IntNode* three = map.Find(3);
    EXPECT_TRUE(map.Remove(2));
    EXPECT_EQ(map.GetRoot(), three);
    EXPECT_TRUE(three->IsBlack());
    EXPECT_EQ(three->Left(), one);
    EXPECT_EQ(one->value, 1);
    EXPECT_TRUE(IsValidRedBlackTree(map));
    EXPECT_FALSE(map.Remove(2));
    EXPECT_EQ(map.GetCount(), 2);
}

TEST(VykMap, RemoveNodeRefusesNodesThatAreNotInTheMap)
{
    IntMap map;
    IntMap other;
    for (int key = 0; key < 10; ++key) {
        map.Insert(key, key);
        other.Insert(key, key);
    }
    // Both maps hold a key 3, so a lookup by key alone would wrongly succeed. Membership depends
    // on the node itself.
    EXPECT_EQ(map.RemoveNode(other.Find(3)), nullptr);
    EXPECT_EQ(map.RemoveNode(nullptr), nullptr);
    IntNode* removed = map.RemoveNode(map.Find(3));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(map.RemoveNode(removed), nullptr); // already unlinked
    EXPECT_EQ(map.GetCount(), 9);
    EXPECT_EQ(other.GetCount(), 10);
    EXPECT_TRUE(IsValidRedBlackTree(map));
    EXPECT_TRUE(IsValidRedBlackTree(other));
    IntMap::DestroyNode(removed);

    IntMap empty;
    EXPECT_EQ(empty.RemoveNode(other.Find(0)), nullptr);
    empty.Clear();
    EXPECT_EQ(empty.GetCount(), 0);
    EXPECT_EQ(empty.First(), nullptr);
}

TEST(VykMap, DestroysEveryKeyAndValueExactlyOnce)
{
    using TrackedMap = VykMap<Tracked, Tracked>;
    {
        TrackedMap map;
        // Since 7 and 50 share no factor, i * 7 % 50 takes each value from 0 to 49 once. That
        // makes 50 entries of two Tracked each, 100 in total once the temporaries are gone.
        for (int i = 0; i < 50; ++i)
            map.Insert(Tracked(i * 7 % 50), Tracked(i));
        EXPECT_EQ(Tracked::live, 100);
        EXPECT_TRUE(map.Remove(Tracked(7)));
        EXPECT_EQ(Tracked::live, 98);
        TrackedMap::DestroyNode(map.RemoveNode(map.First()));
        EXPECT_EQ(Tracked::live, 96);
        map.Clear();
        EXPECT_EQ(Tracked::live, 0);
        EXPECT_EQ(map.GetCount(), 0);
        for (int i = 0; i < 5; ++i)
            map.Insert(Tracked(i), Tracked(i));
    }
    EXPECT_EQ(Tracked::live, 0); // the destructor clears
}

TEST(VykMap, FailedInsertLeavesTheMapUnchanged)
{
    using TrackedMap = VykMap<Tracked, int>;
    {
        TrackedMap map;
        for (int i = 0; i < 5; ++i)
            map.Insert(Tracked(i), i);
        // Tracked(10) is built from an int and does not fail; the exception comes from copying the
        // key into the map.
        Tracked::failCopies = true;
        EXPECT_THROW(map.Insert(Tracked(10), 10), std::bad_alloc);
        Tracked::failCopies = false;
        EXPECT_EQ(map.GetCount(), 5);
        EXPECT_EQ(map.Find(Tracked(10)), nullptr);

        // The handler is global, so it must be restored whatever the outcome. EXPECT_THROW carries
        // on after a failure, where an ASSERT would return with NullMalloc still installed.
        const VykMallocHandler saved = VykGetMallocHandler();
        VykSetMallocHandler(NullMalloc);
        EXPECT_THROW(map.Insert(Tracked(11), 11), std::bad_alloc);
        VykSetMallocHandler(saved);
        EXPECT_EQ(map.GetCount(), 5);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(VykMap, OrdersKeysByTheGivenOrder)
{
    VykMap<int, int, std::greater<int>> descending;
    // The second 1 is a duplicate under std::greater too, so eight inserts give seven keys.
    for (int key : {3, 1, 4, 1, 5, 9, 2, 6})
        descending.Insert(key, 0);
    std::vector<int> keys;
    for (auto* node = descending.First(); node; node = descending.Next(node))
        keys.push_back(node->key);
    EXPECT_EQ(keys, (std::vector<int>{9, 6, 5, 4, 3, 2, 1}));

    // Addresses order as unsigned numbers.
    int cells[4] = {};
    VykMap<const int*, int> byAddress;
    for (int i : {2, 0, 3, 1})
        byAddress.Insert(&cells[i], i);
    std::vector<int> order;
    for (auto* node = byAddress.First(); node; node = byAddress.Next(node))
        order.push_back(node->value);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));

    // Texts order by their unsigned bytes: a UTF-8 lead byte after 'z'.
    VykMap<VykString, VykString> byText;
    // The lead byte 0xC3 is 195, above 'z' at 122. Compared as signed char it would be -61 and
    // sort first.
    for (const char* text : {"\xC3\xA9", "z", "Z", "a", "ab"})
        byText.Insert(VykString(text), VykString(text));
    std::vector<std::string> texts;
    for (auto* node = byText.First(); node; node = byText.Next(node))
        texts.push_back(node->key.Buffer());
    EXPECT_EQ(texts, (std::vector<std::string>{"Z", "a", "ab", "z", "\xC3\xA9"}));
    EXPECT_TRUE(byText.Remove(VykString("ab")));
    EXPECT_STREQ(byText.Find(VykString("z"))->value.Buffer(), "z");
}

TEST(VykMap, CopiesAreIndependent)
{
    IntMap source;
    for (int key = 0; key < 20; ++key)
        source.Insert(key, key);
    IntMap copy(source);
    source.Find(5)->value = 500;
    source.Remove(6);
    EXPECT_EQ(copy.GetCount(), 20);
    EXPECT_EQ(copy.Find(5)->value, 5);
    EXPECT_NE(copy.Find(6), nullptr);
    EXPECT_TRUE(IsValidRedBlackTree(copy));

    IntMap assigned;
    assigned.Insert(100, 100);
    // The old entry 100 must vanish, or the key lists would differ.
    assigned = source;
    EXPECT_EQ(KeysForward(assigned), KeysForward(source));
    // The alias makes this a self-assignment, which must not clear the entries before copying
    // them. The 19 are the original 20 less the removed 6.
    const IntMap& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.GetCount(), 19);

    IntMap moved(std::move(assigned));
    EXPECT_EQ(moved.GetCount(), 19);
    EXPECT_EQ(assigned.GetCount(), 0);
    EXPECT_EQ(assigned.GetRoot(), nullptr);
}

} // namespace vyk_map_test
