/*
 * Links, unlinks and rebalances the nodes of a red-black tree through bare parent and child
 * pointers, without seeing keys or values. The caller picks the spot for a new node and owns its
 * memory; this code only rewires links and repaints colours. Insertion clears clashes of two reds
 * on the way up, while unlinking hands over to a second climb when a black node has left. Both
 * rest on the same rotations, which go through Transplant so that the caller's root pointer
 * follows a change at the top.
 */
#include "vyksdk/foundation/VykMap.h"

namespace vyk_map_detail {

bool IsRed(const VykMapLinks* node)
{
    return node && (node->flags & 3) == VykMapTree::kRed;
}

int32_t ColourOf(const VykMapLinks* node)
{
    return node ? node->flags & 3 : VykMapTree::kBlack;
}

// Keeps the other bits of flags. Null is accepted because rebalancing may pass a missing child, or
// the root of a tree just emptied.
void Paint(VykMapLinks* node, int32_t colour)
{
    if (node)
        node->flags = (node->flags & ~3) | colour;
}

// Puts replacement (possibly null) where node stands under node's parent.
void Transplant(VykMapLinks*& root, VykMapLinks* node, VykMapLinks* replacement)
{
    // Only the link from above and the replacement's parent change; node keeps its own links,
    // which callers still read afterwards.
    VykMapLinks* parent = node->parent;
    if (!parent)
        root = replacement;
    else if (parent->left == node)
        parent->left = replacement;
    else
        parent->right = replacement;
    if (replacement)
        replacement->parent = parent;
}

VykMapLinks* Leftmost(VykMapLinks* node)
{
    while (node && node->left)
        node = node->left;
    return node;
}

VykMapLinks* Rightmost(VykMapLinks* node)
{
    while (node && node->right)
        node = node->right;
    return node;
}

// Restores equal black heights after a black node left the tree; node (maybe
// null) is the child that took its place, parent the node above that spot.
void RemoveFixup(VykMapLinks*& root, VykMapLinks* node, VykMapLinks* parent)
{
    // A null node has no parent link to climb, so parent is carried separately. In an emptied tree
    // node and root are both null and the loop does not start.
    while (node != root && !IsRed(node) && parent) {
        if (node == parent->left) {
            VykMapLinks* sibling = parent->right;
            // The rotation brings a black child of the red sibling next to node, so the cases
            // below can count on a black sibling.
            if (IsRed(sibling)) {
                Paint(sibling, VykMapTree::kBlack);
                Paint(parent, VykMapTree::kRed);
                VykMapTree::RotateLeft(root, parent);
                sibling = parent->right;
            }
            if (!sibling)
                break;
            // Reddening the sibling makes both sides equally short, so the shortage moves up to
            // parent. If parent is red, the loop ends and the final Paint makes it black, which
            // supplies the missing black.
            if (!IsRed(sibling->left) && !IsRed(sibling->right)) {
                Paint(sibling, VykMapTree::kRed);
                node = parent;
                parent = node->parent;
                continue;
            }
            // Only the near child is red here; turning it outwards puts a red node on the far
            // side, as the last rotation needs.
            if (!IsRed(sibling->right)) {
                Paint(sibling->left, VykMapTree::kBlack);
                Paint(sibling, VykMapTree::kRed);
                VykMapTree::RotateRight(root, sibling);
                sibling = parent->right;
            }
            // The sibling inherits parent's colour, so nothing above notices. Removing 1 from
            // black 2 with black children 1 and 3, where 3 has a red right child 4, gives black 3
            // over black 2 and 4.
            Paint(sibling, ColourOf(parent));
            Paint(parent, VykMapTree::kBlack);
            Paint(sibling->right, VykMapTree::kBlack);
            VykMapTree::RotateLeft(root, parent);
            node = root;
            break;
        }
        // Mirror image of the case above, with left and right exchanged.
        VykMapLinks* sibling = parent->left;
        if (IsRed(sibling)) {
            Paint(sibling, VykMapTree::kBlack);
            Paint(parent, VykMapTree::kRed);
            VykMapTree::RotateRight(root, parent);
            sibling = parent->left;
        }
        if (!sibling)
            break;
        if (!IsRed(sibling->left) && !IsRed(sibling->right)) {
            Paint(sibling, VykMapTree::kRed);
            node = parent;
            parent = node->parent;
            continue;
        }
        if (!IsRed(sibling->left)) {
            Paint(sibling->right, VykMapTree::kBlack);
            Paint(sibling, VykMapTree::kRed);
            VykMapTree::RotateLeft(root, sibling);
            sibling = parent->left;
        }
        Paint(sibling, ColourOf(parent));
        Paint(parent, VykMapTree::kBlack);
        Paint(sibling->left, VykMapTree::kBlack);
        VykMapTree::RotateRight(root, parent);
        node = root;
        break;
    }
    Paint(node, VykMapTree::kBlack);
    Paint(root, VykMapTree::kBlack);
}

} // namespace vyk_map_detail

void VykMapTree::RotateLeft(VykMapLinks*& root, VykMapLinks* node)
{
    VykMapLinks* pivot = node ? node->right : nullptr;
    if (!pivot)
        return;
    node->right = pivot->left;
    if (pivot->left)
        pivot->left->parent = node;
    // Must run before node->parent is overwritten, since Transplant finds the place to fill
    // through it.
    vyk_map_detail::Transplant(root, node, pivot);
    pivot->left = node;
    node->parent = pivot;
}

void VykMapTree::RotateRight(VykMapLinks*& root, VykMapLinks* node)
{
    VykMapLinks* pivot = node ? node->left : nullptr;
    if (!pivot)
        return;
    node->left = pivot->right;
    if (pivot->right)
        pivot->right->parent = node;
    vyk_map_detail::Transplant(root, node, pivot);
    pivot->right = node;
    node->parent = pivot;
}

// The chosen child slot must be empty, since it is overwritten. A red leaf changes no black count,
// so only a red parent needs work: adding 1, 2, 3 in turn makes 3 clash with red 2, and a left
// rotation at 1 leaves black 2 over red 1 and 3.
void VykMapTree::InsertAndRebalance(VykMapLinks*& root, VykMapLinks* parent, bool asRightChild,
                                    VykMapLinks* node)
{
    using vyk_map_detail::IsRed;
    using vyk_map_detail::Paint;

    node->parent = parent;
    node->left = nullptr;
    node->right = nullptr;
    node->flags = kRed;
    if (!parent)
        root = node;
    else if (asRightChild)
        parent->right = node;
    else
        parent->left = node;

    while (node->parent && IsRed(node->parent)) {
        VykMapLinks* up = node->parent;
        VykMapLinks* grand = up->parent;
        if (!grand)
            break;
        const bool upIsLeft = grand->left == up;
        VykMapLinks* uncle = upIsLeft ? grand->right : grand->left;
        // Grand's black moves down to both its children, keeping the counts equal, but the now red
        // grand may clash with its own parent.
        if (IsRed(uncle)) {
            Paint(up, kBlack);
            Paint(uncle, kBlack);
            Paint(grand, kRed);
            node = grand;
            continue;
        }
        // An inner grandchild is first turned outwards.
        if (upIsLeft && node == up->right) {
            RotateLeft(root, up);
            node = up;
            up = node->parent;
        } else if (!upIsLeft && node == up->left) {
            RotateRight(root, up);
            node = up;
            up = node->parent;
        }
        Paint(up, kBlack);
        Paint(grand, kRed);
        if (upIsLeft)
            RotateRight(root, grand);
        else
            RotateLeft(root, grand);
        break;
    }
    // The climb may have reddened the root; blackening it adds one to every path alike.
    Paint(root, kBlack);
}

void VykMapTree::Unlink(VykMapLinks*& root, VykMapLinks* node)
{
    using vyk_map_detail::ColourOf;
    using vyk_map_detail::Transplant;

    // With two children, this becomes the successor's colour, because the successor takes over
    // node's colour and its own is the one lost.
    int32_t removedColour = ColourOf(node);
    VykMapLinks* child = nullptr;
    VykMapLinks* childParent = nullptr;
    if (!node->left) {
        child = node->right;
        childParent = node->parent;
        Transplant(root, node, node->right);
    } else if (!node->right) {
        child = node->left;
        childParent = node->parent;
        Transplant(root, node, node->left);
    } else {
        // The successor takes the node's place, colour and children.
        VykMapLinks* successor = vyk_map_detail::Leftmost(node->right);
        removedColour = ColourOf(successor);
        child = successor->right;
        if (successor->parent == node) {
            // The successor moves up together with its right subtree, so the gap lies directly
            // below it.
            childParent = successor;
        } else {
            childParent = successor->parent;
            Transplant(root, successor, successor->right);
            successor->right = node->right;
            successor->right->parent = successor;
        }
        Transplant(root, node, successor);
        successor->left = node->left;
        successor->left->parent = successor;
        vyk_map_detail::Paint(successor, ColourOf(node));
    }
    node->parent = nullptr;
    node->left = nullptr;
    node->right = nullptr;
    if (removedColour == kBlack)
        vyk_map_detail::RemoveFixup(root, child, childParent);
}

bool VykMapTree::Contains(const VykMapLinks* root, const VykMapLinks* node)
{
    if (!node || !root)
        return false;
    // Climbs to the top of whichever tree holds node, so the cost is its depth and no keys are
    // compared.
    while (node->parent)
        node = node->parent;
    return node == root;
}

VykMapLinks* VykMapTree::First(VykMapLinks* root)
{
    return vyk_map_detail::Leftmost(root);
}

VykMapLinks* VykMapTree::Last(VykMapLinks* root)
{
    return vyk_map_detail::Rightmost(root);
}

VykMapLinks* VykMapTree::Next(VykMapLinks* node)
{
    if (!node)
        return nullptr;
    if (node->right)
        return vyk_map_detail::Leftmost(node->right);
    // Climbs until it leaves a left subtree; that parent is the next larger entry. From the last
    // node the climb ends at the root, whose null parent is returned.
    while (node->parent && node->parent->right == node)
        node = node->parent;
    return node->parent;
}

VykMapLinks* VykMapTree::Prev(VykMapLinks* node)
{
    if (!node)
        return nullptr;
    if (node->left)
        return vyk_map_detail::Rightmost(node->left);
    while (node->parent && node->parent->left == node)
        node = node->parent;
    return node->parent;
}

// Neither rebalances nor updates the root, so it suits only tearing down a whole tree, after which
// the caller resets its root.
VykMapLinks* VykMapTree::DetachLeaf(VykMapLinks*& cursor)
{
    VykMapLinks* node = cursor;
    if (!node)
        return nullptr;
    for (;;) {
        if (node->left)
            node = node->left;
        else if (node->right)
            node = node->right;
        else
            break;
    }
    VykMapLinks* parent = node->parent;
    if (parent) {
        // Emptying the slot lets the next call take the other child or the parent itself: 2 over 1
        // and 3 yields 1, 3, 2, then null.
        if (parent->left == node)
            parent->left = nullptr;
        else
            parent->right = nullptr;
    }
    node->parent = nullptr;
    cursor = parent;
    return node;
}
