// Ordered map with unique keys on a red-black tree. Every entry lives in its
// own node, which keeps its address until that entry is removed, so callers may
// hold node pointers across insertions and removals of other keys.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"

#include <cstdint>
#include <functional>
#include <new>
#include <utility>

// Tree links of a map node. The two low bits of flags hold the colour.
struct VykMapLinks
{
    VykMapLinks* parent = nullptr;
    VykMapLinks* left = nullptr;
    VykMapLinks* right = nullptr;
    int32_t flags = 0;

    bool IsBlack() const { return (flags & 3) == 1; }
};

// The type-independent tree work shared by every VykMap: linking, unlinking,
// rebalancing, rotations and in-order walking. A missing node counts as black.
class VykMapTree
{
public:
    static constexpr int32_t kRed = 0;
    static constexpr int32_t kBlack = 1;

    static void RotateLeft(VykMapLinks*& root, VykMapLinks* node);
    static void RotateRight(VykMapLinks*& root, VykMapLinks* node);

    // Links node as a red leaf under parent (as the root when parent is null)
    // and restores the red-black rules.
    static void InsertAndRebalance(VykMapLinks*& root, VykMapLinks* parent, bool asRightChild,
                                   VykMapLinks* node);
    // Unlinks node, which must be in the tree, and restores the red-black
    // rules; no other node moves its entry. The node's links are cleared.
    static void Unlink(VykMapLinks*& root, VykMapLinks* node);
    // True when node belongs to the tree with this root.
    static bool Contains(const VykMapLinks* root, const VykMapLinks* node);

    static VykMapLinks* First(VykMapLinks* root);
    static VykMapLinks* Last(VykMapLinks* root);
    static VykMapLinks* Next(VykMapLinks* node);
    static VykMapLinks* Prev(VykMapLinks* node);

    // Unlinks and returns a leaf of the subtree at cursor and moves cursor to
    // the leaf's parent: repeated calls hand out every node in post-order
    // (children before parents); null when the tree is empty.
    static VykMapLinks* DetachLeaf(VykMapLinks*& cursor);
};

template <typename Key, typename Value>
struct VykMapEntry
{
    Key key;
    Value value;
};

template <typename Key, typename Value>
struct VykMapNode : VykMapLinks
{
    Key key;
    Value value;

    VykMapNode(const Key& k, const Value& v) : key(k), value(v) {}

    const Key& GetKey() const { return key; }
    Value& GetValue() { return value; }
    const Value& GetValue() const { return value; }

    VykMapNode* Parent() const { return static_cast<VykMapNode*>(parent); }
    VykMapNode* Left() const { return static_cast<VykMapNode*>(left); }
    VykMapNode* Right() const { return static_cast<VykMapNode*>(right); }
};

// Compare is a strict "less" order on keys; VykString keys order by their
// unsigned bytes, address keys as unsigned numbers, numbers numerically.
template <typename Key, typename Value, typename Compare = std::less<Key>>
class VykMap
{
public:
    using Node = VykMapNode<Key, Value>;
    using Entry = VykMapEntry<Key, Value>;

    VykMap() = default;
    explicit VykMap(const Compare& less) : mLess(less) {}

    VykMap(const VykMap& other) : mLess(other.mLess)
    {
        try {
            for (const Node* node = other.First(); node; node = other.Next(node))
                Insert(node->key, node->value);
        } catch (...) {
            Clear();
            throw;
        }
    }

    VykMap(VykMap&& other) noexcept : mRoot(other.mRoot), mCount(other.mCount), mLess(other.mLess)
    {
        other.mRoot = nullptr;
        other.mCount = 0;
    }

    VykMap& operator=(const VykMap& other)
    {
        if (this != &other) {
            VykMap copy(other);
            Swap(copy);
        }
        return *this;
    }

    VykMap& operator=(VykMap&& other) noexcept
    {
        if (this != &other) {
            Clear();
            Swap(other);
        }
        return *this;
    }

    ~VykMap() { Clear(); }

    void Swap(VykMap& other) noexcept
    {
        std::swap(mRoot, other.mRoot);
        std::swap(mCount, other.mCount);
        std::swap(mLess, other.mLess);
    }

    // {new node, true}; or, when the key is present, {that node, false} with
    // the stored value kept. Allocation failure leaves the map unchanged.
    std::pair<Node*, bool> Insert(const Key& key, const Value& value)
    {
        VykMapLinks* parent = nullptr;
        bool asRightChild = false;
        Node* candidate = nullptr;
        for (VykMapLinks* link = mRoot; link;) {
            parent = link;
            Node* node = static_cast<Node*>(link);
            asRightChild = mLess(node->key, key);
            if (asRightChild) {
                link = link->right;
            } else {
                candidate = node;
                link = link->left;
            }
        }
        if (candidate && !mLess(key, candidate->key))
            return {candidate, false};

        void* memory = VykMalloc(sizeof(Node));
        Node* node = nullptr;
        try {
            node = new (memory) Node(key, value);
        } catch (...) {
            VykFree(memory);
            throw;
        }
        VykMapTree::InsertAndRebalance(mRoot, parent, asRightChild, node);
        ++mCount;
        return {node, true};
    }

    std::pair<Node*, bool> Insert(const Entry& entry) { return Insert(entry.key, entry.value); }

    // The node with this key; null when absent.
    Node* Find(const Key& key) { return const_cast<Node*>(std::as_const(*this).Find(key)); }

    const Node* Find(const Key& key) const
    {
        const Node* candidate = nullptr;
        for (const VykMapLinks* link = mRoot; link;) {
            const Node* node = static_cast<const Node*>(link);
            if (mLess(node->key, key)) {
                link = link->right;
            } else {
                candidate = node;
                link = link->left;
            }
        }
        return candidate && !mLess(key, candidate->key) ? candidate : nullptr;
    }

    // Removes and destroys the entry with this key; false when absent.
    bool Remove(const Key& key)
    {
        Node* node = Find(key);
        if (!node)
            return false;
        VykMapTree::Unlink(mRoot, node);
        --mCount;
        DestroyNode(node);
        return true;
    }

    // Unlinks a node of this map and returns it; the caller destroys it with
    // DestroyNode. Null, with nothing changed, for a node not in this map.
    Node* RemoveNode(Node* node)
    {
        if (!VykMapTree::Contains(mRoot, node))
            return nullptr;
        VykMapTree::Unlink(mRoot, node);
        --mCount;
        return node;
    }

    // Destroys the key and value of an unlinked node and frees it.
    static void DestroyNode(Node* node)
    {
        if (!node)
            return;
        node->~Node();
        VykFree(node);
    }

    // Destroys every node, children before parents.
    void Clear()
    {
        VykMapLinks* cursor = mRoot;
        while (VykMapLinks* leaf = VykMapTree::DetachLeaf(cursor))
            DestroyNode(static_cast<Node*>(leaf));
        mRoot = nullptr;
        mCount = 0;
    }

    int GetCount() const { return mCount; }
    Node* GetRoot() const { return static_cast<Node*>(mRoot); }

    // In-order walk: First is the smallest key; Next is null after the last.
    Node* First() const { return static_cast<Node*>(VykMapTree::First(mRoot)); }
    Node* Last() const { return static_cast<Node*>(VykMapTree::Last(mRoot)); }
    static Node* Next(const Node* node) { return static_cast<Node*>(VykMapTree::Next(const_cast<Node*>(node))); }
    static Node* Prev(const Node* node) { return static_cast<Node*>(VykMapTree::Prev(const_cast<Node*>(node))); }

private:
    VykMapLinks* mRoot = nullptr;
    int32_t mCount = 0;
    [[no_unique_address]] Compare mLess;
};
