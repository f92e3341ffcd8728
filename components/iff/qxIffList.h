// Doubly linked lists with a sentinel header, and tracked heap blocks that a
// list owns so that all blocks of a stream are freed together.
#pragma once

#include <cstdint>

// The node every record starts with. id holds a record's id, a block's
// length or a stream's mode; name is owned (may be null). A list's header
// also serves as its first and last pseudo-nodes, so both types may alias.
struct __attribute__((__may_alias__)) qxIffNode {
    qxIffNode* next = nullptr;
    qxIffNode* prev = nullptr;
    int id = 0;
    char* name = nullptr;
};

// The header: first node, a null tail and the last node. An empty list's
// first pointer points at the header's null tail, its last pointer at the
// header itself; a walk stops at the node whose successor is null.
struct __attribute__((__may_alias__)) qxIffList {
    qxIffNode* head;
    qxIffNode* tail;
    qxIffNode* tailPrev;
};

// A search list: the header followed by its flags (1: kept when another list
// becomes current).
struct qxIffSearchList {
    qxIffList list;
    int flags;
};

using qxIffNodeTest = int (*)(qxIffNode* node, void* user);

void qxIffListInit(qxIffList* list);
qxIffList* qxIffListCreate();
bool qxIffListIsEmpty(const qxIffList* list);
// Adds at the head; a node in some list is unlinked first; the current first
// node stays where it is.
void qxIffListAddHead(qxIffList* list, qxIffNode* node);
void qxIffListAddTail(qxIffList* list, qxIffNode* node);
void qxIffListInsertAfter(qxIffNode* after, qxIffNode* node);
void qxIffListUnlink(qxIffNode* node);
void qxIffListUnlinkFreeName(qxIffNode* node);
void qxIffListUnlinkFree(qxIffNode* node);
// Moves every node of from to the end of to.
void qxIffListAppendAll(qxIffList* to, qxIffList* from);
// First or last node, null for an empty list.
qxIffNode* qxIffListFirst(const qxIffList* list);
qxIffNode* qxIffListLast(const qxIffList* list);
// The first node (walking forward) or the last (walking backward) for which
// test returns non-zero; null when none does.
qxIffNode* qxIffListFindFirst(const qxIffList* list, qxIffNodeTest test, void* user);
qxIffNode* qxIffListFindLast(const qxIffList* list, qxIffNodeTest test, void* user);
// Frees every node with its name; the header stays (empty).
void qxIffListFreeAll(qxIffList* list);
// Frees every node and the header made by qxIffListCreate.
void qxIffListDestroy(qxIffList* list);

// Tracked blocks: length bytes behind a qxIffNode whose id holds the length,
// linked at the head of owner. A length of 0 (or beyond an int) yields no
// block; an allocation failure sets error 33.
void* qxIffBlockAlloc(qxIffList* owner, int64_t length);
void* qxIffBlockAllocZeroed(qxIffList* owner, int64_t length);
// A zeroed block whose first bytes hold id (4 bytes, memory order) and a copy
// of name with its NUL, cut to the block.
void* qxIffBlockAllocNamed(qxIffList* owner, int64_t length, int id, const char* name);
void qxIffBlockFree(void* block);
int64_t qxIffBlockLength(const void* block);
// Moves the block to the tail of another list.
void qxIffBlockMove(void* block, qxIffList* to);
// Grows (or shrinks) the block keeping its contents; it is relinked at the
// head of its list. Null (the old block kept) on failure.
void* qxIffBlockResize(void* block, int64_t length);
// A block of at least length bytes: block itself when long enough, else a new
// one (the old freed, its contents not kept) in owner.
void* qxIffBlockEnsure(qxIffList* owner, void* block, int64_t length);
