/*
 * Links nodes into doubly linked lists and hands out heap blocks that carry such a node in front
 * of their bytes. The three pointers of a header are read as two overlapping nodes, so inserting
 * and unlinking need no special case at either end. A list must pass through qxIffListInit before
 * other calls use it. Block calls step between the caller's pointer and the node before it, so
 * freeing a list's nodes frees the blocks linked there.
 */
#include "components/iff/qxIffList.h"

#include "components/iff/qxIffError.h"

#include <climits>
#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace {

// The header seen as the node before the first and the node after the last.
qxIffNode* HeadNode(qxIffList* list)
{
    // Seen from here, next is the head field and prev is the tail field, which stays null. Only
    // next and prev may be used, because the header has no id or name.
    return reinterpret_cast<qxIffNode*>(&list->head);
}

qxIffNode* TailNode(qxIffList* list)
{
    return reinterpret_cast<qxIffNode*>(&list->tail);
}

qxIffNode* BlockNode(const void* block)
{
    return reinterpret_cast<qxIffNode*>(static_cast<char*>(const_cast<void*>(block)) - sizeof(qxIffNode));
}

void* BlockData(qxIffNode* node)
{
    return reinterpret_cast<char*>(node) + sizeof(qxIffNode);
}

} // namespace

void qxIffListInit(qxIffList* list)
{
    // The two pseudo-nodes of an empty header are linked to each other, so the first insertion
    // finds a neighbour on both sides.
    list->head = TailNode(list);
    list->tail = nullptr;
    list->tailPrev = HeadNode(list);
}

qxIffList* qxIffListCreate()
{
    auto* list = static_cast<qxIffList*>(std::malloc(sizeof(qxIffList)));
    if (!list) {
        qxIffSetError(33);
        return nullptr;
    }
    qxIffListInit(list);
    return list;
}

bool qxIffListIsEmpty(const qxIffList* list)
{
    return list->head->next == nullptr;
}

void qxIffListUnlink(qxIffNode* node)
{
    // A linked node has two neighbours, if only pseudo-nodes. A null link marks a node that is in
    // no list, and unlinking it does nothing.
    if (!node->next || !node->prev)
        return;
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
}

void qxIffListInsertAfter(qxIffNode* after, qxIffNode* node)
{
    // The links of node must be null or valid before the call, because unlinking reads them.
    qxIffListUnlink(node);
    node->next = after->next;
    node->prev = after;
    after->next->prev = node;
    after->next = node;
}

void qxIffListAddHead(qxIffList* list, qxIffNode* node)
{
    if (list->head == node)
        return;
    qxIffListInsertAfter(HeadNode(list), node);
}

void qxIffListAddTail(qxIffList* list, qxIffNode* node)
{
    qxIffListInsertAfter(list->tailPrev, node);
}

void qxIffListUnlinkFreeName(qxIffNode* node)
{
    qxIffListUnlink(node);
    std::free(node->name);
    node->name = nullptr;
}

void qxIffListUnlinkFree(qxIffNode* node)
{
    qxIffListUnlinkFreeName(node);
    std::free(node);
}

void qxIffListAppendAll(qxIffList* to, qxIffList* from)
{
    // Adding a node to the other list takes it out of from, so each round meets a new first node
    // and the order is kept.
    while (qxIffNode* node = qxIffListFirst(from))
        qxIffListAddTail(to, node);
}

qxIffNode* qxIffListFirst(const qxIffList* list)
{
    return list->head->next ? list->head : nullptr;
}

qxIffNode* qxIffListLast(const qxIffList* list)
{
    return list->tailPrev->prev ? list->tailPrev : nullptr;
}

qxIffNode* qxIffListFindFirst(const qxIffList* list, qxIffNodeTest test, void* user)
{
    for (qxIffNode* node = list->head; node->next; node = node->next) {
        // The test must not unlink or free a node it rejects, as the walk goes on from that node's
        // links.
        if (test(node, user))
            return node;
    }
    return nullptr;
}

qxIffNode* qxIffListFindLast(const qxIffList* list, qxIffNodeTest test, void* user)
{
    for (qxIffNode* node = list->tailPrev; node->prev; node = node->prev) {
        if (test(node, user))
            return node;
    }
    return nullptr;
}

void qxIffListFreeAll(qxIffList* list)
{
    while (qxIffNode* node = qxIffListFirst(list))
        qxIffListUnlinkFree(node);
}

void qxIffListDestroy(qxIffList* list)
{
    if (!list)
        return;
    qxIffListFreeAll(list);
    std::free(list);
}

void* qxIffBlockAlloc(qxIffList* owner, int64_t length)
{
    if (length <= 0)
        return nullptr;
    // The bound lets the length and the total with the node fit an int: with a 32-byte node the
    // longest block is 2147483615 bytes.
    if (length > INT_MAX - static_cast<int64_t>(sizeof(qxIffNode))) {
        qxIffSetError(33);
        return nullptr;
    }
    auto* node = static_cast<qxIffNode*>(std::malloc(sizeof(qxIffNode) + static_cast<size_t>(length)));
    if (!node) {
        qxIffSetError(33);
        return nullptr;
    }
    *node = qxIffNode();
    node->id = static_cast<int>(length);
    if (owner)
        qxIffListAddHead(owner, node);
    return BlockData(node);
}

void* qxIffBlockAllocZeroed(qxIffList* owner, int64_t length)
{
    void* block = qxIffBlockAlloc(owner, length);
    if (block)
        std::memset(block, 0, static_cast<size_t>(length));
    return block;
}

void* qxIffBlockAllocNamed(qxIffList* owner, int64_t length, int id, const char* name)
{
    auto* block = static_cast<char*>(qxIffBlockAllocZeroed(owner, length));
    if (!block)
        return nullptr;
    const size_t room = static_cast<size_t>(length);
    std::memcpy(block, &id, room < sizeof(id) ? room : sizeof(id));
    // With a length of 10 and a 4-byte int, textRoom is 5: "abcdefg" is stored as "abcde" and the
    // last zeroed byte ends it.
    if (name && room > sizeof(id) + 1) {
        const size_t textRoom = room - sizeof(id) - 1;
        const size_t textLength = std::min(std::strlen(name), textRoom);
        std::memcpy(block + sizeof(id), name, textLength);
    }
    return block;
}

void qxIffBlockFree(void* block)
{
    if (!block)
        return;
    qxIffNode* node = BlockNode(block);
    qxIffListUnlinkFree(node);
}

int64_t qxIffBlockLength(const void* block)
{
    return block ? BlockNode(block)->id : 0;
}

void qxIffBlockMove(void* block, qxIffList* to)
{
    if (block)
        qxIffListAddTail(to, BlockNode(block));
}

void* qxIffBlockResize(void* block, int64_t length)
{
    if (!block || length <= 0 || length > INT_MAX - static_cast<int64_t>(sizeof(qxIffNode))) {
        qxIffSetError(33);
        return nullptr;
    }
    qxIffNode* node = BlockNode(block);
    // The list holding the block: walk to the header to relink at the head.
    qxIffNode* before = node->prev;
    qxIffNode* owner = nullptr;
    // The prev links lead to the header's first pseudo-node, whose address is also that of the
    // list. A block in no list has no prev, so owner stays null and nothing is relinked.
    if (before) {
        owner = before;
        while (owner->prev)
            owner = owner->prev;
    }
    // Unlinking comes first because realloc may move the node, which would leave its neighbours
    // pointing at the old address.
    qxIffListUnlink(node);
    auto* grown = static_cast<qxIffNode*>(std::realloc(node, sizeof(qxIffNode) + static_cast<size_t>(length)));
    if (!grown) {
        // A failed realloc leaves the old memory valid, so the block returns to its list, now at
        // the head.
        if (owner)
            qxIffListAddHead(reinterpret_cast<qxIffList*>(owner), node);
        qxIffSetError(33);
        return nullptr;
    }
    grown->id = static_cast<int>(length);
    if (owner)
        qxIffListAddHead(reinterpret_cast<qxIffList*>(owner), grown);
    return BlockData(grown);
}

void* qxIffBlockEnsure(qxIffList* owner, void* block, int64_t length)
{
    if (block && qxIffBlockLength(block) >= length)
        return block;
    // The old block goes before the new one is allocated, so the caller must drop the old pointer
    // even when null comes back.
    qxIffBlockFree(block);
    return qxIffBlockAlloc(owner, length);
}
