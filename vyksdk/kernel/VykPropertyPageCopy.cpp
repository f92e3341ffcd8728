#include "vyksdk/kernel/VykPropertyPageCopy.h"

#include "vyksdk/kernel/VykPropertyPage.h"

namespace vyk_property_page_copy_detail {

// Links nodes[lo, hi) (ascending ids) as a balanced subtree under parent and
// returns its root: the middle node at each step, so that every level but
// the deepest is full. The deepest level is red when the tree has more than
// one level, every other node black: each path from the root to a missing
// child then meets the same number of black nodes, and no red node has a
// red parent.
VykMapLinks* LinkBalanced(VykPageEntryNode* const* nodes, int lo, int hi, VykMapLinks* parent, int depth,
                          int deepest)
{
    if (lo >= hi)
        return nullptr;
    const int middle = lo + (hi - lo - 1) / 2;
    VykPageEntryNode* node = nodes[middle];
    node->parent = parent;
    node->flags = depth == deepest && deepest > 0 ? VykMapTree::kRed : VykMapTree::kBlack;
    node->left = LinkBalanced(nodes, lo, middle, node, depth + 1, deepest);
    node->right = LinkBalanced(nodes, middle + 1, hi, node, depth + 1, deepest);
    return node;
}

// The depth of the deepest node of a tree of count nodes linked as above.
int DeepestLevel(int count)
{
    int deepest = 0;
    while ((2 << deepest) <= count)
        ++deepest;
    return deepest;
}

} // namespace vyk_property_page_copy_detail

void VykPropertyPageCopy::GiveEntries(VykPropertyPage* page, const Entry* entries, int count)
{
    using namespace vyk_property_page_copy_detail;
    if (!page || count <= 0)
        return;
    // A page holding entries already (or a direct index), or entries not in
    // strictly ascending id order, are taken one by one.
    bool ascending = true;
    for (int i = 1; i < count && ascending; ++i)
        ascending = entries[i - 1].id < entries[i].id;
    if (page->mEntries || page->mDense || count > kMaxEntries || !ascending) {
        for (int i = 0; i < count; ++i)
            page->AddLocalEntry(entries[i].id, entries[i].parentId)->value = entries[i].value;
        return;
    }
    VykPageEntryNode* nodes[kMaxEntries];
    for (int i = 0; i < count; ++i) {
        VykPageEntryNode* node = page->AllocateNode(VykPropertyPage::kFirstLocalBlockNodes);
        node->id = entries[i].id;
        node->entry.parentId = entries[i].parentId;
        node->entry.value = entries[i].value;
        if (entries[i].id == 0)
            page->mRootNode = node;
        if (entries[i].parentId > page->mMaxParentId)
            page->mMaxParentId = entries[i].parentId;
        nodes[i] = node;
    }
    page->mEntries = LinkBalanced(nodes, 0, count, nullptr, 0, DeepestLevel(count));
    page->mEntryCount += count;
    page->mShapeStamp += static_cast<uint32_t>(count);
    page->mWriteStamp += static_cast<uint64_t>(count);
}
