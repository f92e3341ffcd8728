// Lists with a sentinel header, tracked blocks, and the small helpers of the
// stream sources.
#include "components/iff/qxIffStream.h"
#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Checks the linked list under the stream code, the memory blocks tracked on such a list, and a
// few file helpers. Ids turns a list into a vector of node ids, so that the order after each
// change can be compared at once; it also counts the tracked blocks, which hang on the same kind
// of list. A list must go through qxIffListInit before use, because the walk starts from its head
// without a null check.
std::vector<int> Ids(const qxIffList& list)
{
    std::vector<int> ids;
    // The walk stops at the node whose next is null, which is the sentinel and not an entry. In an
    // empty list head already points there, so the result is empty.
    for (qxIffNode* node = list.head; node->next; node = node->next)
        ids.push_back(node->id);
    return ids;
}

TEST(IffLists, NodesAreLinkedFoundAndMoved)
{
    qxIffList list;
    qxIffListInit(&list);
    EXPECT_TRUE(qxIffListIsEmpty(&list));
    EXPECT_EQ(nullptr, qxIffListFirst(&list));
    EXPECT_EQ(nullptr, qxIffListLast(&list));
    qxIffNode nodes[4];
    for (int i = 0; i < 4; ++i)
        nodes[i].id = i;
    qxIffListAddTail(&list, &nodes[1]);
    qxIffListAddHead(&list, &nodes[0]);
    qxIffListAddTail(&list, &nodes[3]);
    // Takes only the two nodes and no list. The order grows as 1, then 0 1, then 0 1 3, and now 0
    // 1 2 3.
    qxIffListInsertAfter(&nodes[1], &nodes[2]);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), Ids(list));
    qxIffListAddHead(&list, &nodes[0]); // already first: nothing changes
    qxIffListAddHead(&list, &nodes[2]); // unlinked first, then added
    EXPECT_EQ((std::vector<int>{2, 0, 1, 3}), Ids(list));
    auto odd = [](qxIffNode* node, void*) { return node->id % 2; };
    // In the order 2 0 1 3 the odd ids are 1 and 3, so the two search directions must give
    // different nodes.
    EXPECT_EQ(&nodes[1], qxIffListFindFirst(&list, odd, nullptr));
    EXPECT_EQ(&nodes[3], qxIffListFindLast(&list, odd, nullptr));
    qxIffListUnlink(&nodes[0]);
    EXPECT_EQ((std::vector<int>{2, 1, 3}), Ids(list));
    qxIffList other;
    qxIffListInit(&other);
    qxIffListAddTail(&other, &nodes[0]);
    // The destination comes first. The nodes are moved and not copied: they follow node 0 in their
    // old order and the source list is left empty.
    qxIffListAppendAll(&other, &list);
    EXPECT_TRUE(qxIffListIsEmpty(&list));
    EXPECT_EQ((std::vector<int>{0, 2, 1, 3}), Ids(other));
    EXPECT_EQ(&nodes[3], qxIffListLast(&other));
}

TEST(IffLists, TrackedBlocksAreOwnedByTheirList)
{
    qxIffList owner;
    qxIffListInit(&owner);
    EXPECT_EQ(nullptr, qxIffBlockAlloc(&owner, 0));
    auto* a = static_cast<char*>(qxIffBlockAllocZeroed(&owner, 16));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(16, qxIffBlockLength(a));
    std::memcpy(a, "keep", 4);
    // The block may move, so the returned pointer replaces the old one. Its contents are kept, and
    // no list has to be passed.
    a = static_cast<char*>(qxIffBlockResize(a, 64));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0, std::memcmp(a, "keep", 4));
    EXPECT_EQ(64, qxIffBlockLength(a));
    // The id takes the first 4 of the 12 bytes, which leaves 8 for the name: 7 characters and the
    // NUL.
    void* named = qxIffBlockAllocNamed(&owner, 12, 7, "a long name");
    int id = 0;
    std::memcpy(&id, named, 4);
    EXPECT_EQ(7, id);
    EXPECT_STREQ("a long ", static_cast<const char*>(named) + 4); // cut to the block, NUL kept
    EXPECT_EQ(a, qxIffBlockEnsure(&owner, a, 32));
    // 32 fitted into the 64 bytes and gave back the same block, but 128 does not. The old block
    // leaves the list, so the count below is 2, and a must not be used again.
    void* longer = qxIffBlockEnsure(&owner, a, 128);
    EXPECT_EQ(128, qxIffBlockLength(longer));
    EXPECT_EQ(2u, Ids(owner).size());
    EXPECT_EQ(nullptr, qxIffBlockAlloc(&owner, int64_t(1) << 40));
    EXPECT_EQ(33, qxIffGetError());
    // Frees the blocks along with their links, so named and longer are dangling from here on.
    qxIffListFreeAll(&owner);
    EXPECT_TRUE(qxIffListIsEmpty(&owner));
}

TEST(IffHelpers, TemporaryFilesTerminalsAndCreation)
{
    VykTestTempFolder temp;
    const std::string name = qxIffTempName("vyk");
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(0, qxIffAccess(name.c_str(), 4));
    EXPECT_NE(std::string::npos, name.find("/vyk"));
    // The name comes with a file already behind it, as the access check shows, so the caller has
    // to delete it.
    std::remove(name.c_str());
    const int fd = qxIffTempFile();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(5, qxIffWriteAll(fd, "bytes", 5));
    VykPlatformCloseDescriptor(fd);
    EXPECT_FALSE(qxIffIsTerminal("fd:-1"));
    EXPECT_FALSE(qxIffIsTerminal("mem:12"));
    const std::string created = temp.PathOf("created.bin");
    EXPECT_TRUE(qxIffCanCreate(created.c_str()));
    EXPECT_FALSE(qxIffIsTerminal(created.c_str()));
    // Creation is refused because the parent folder does not exist.
    EXPECT_FALSE(qxIffCanCreate(temp.PathOf("missing/x.bin").c_str()));
    VykFileStatus status;
    EXPECT_EQ(0, qxIffStat((temp.Path() + "/").c_str(), status));
    // A failed write reports 0 bytes, not a negative value; the cause is found only through
    // qxIffGetError.
    EXPECT_EQ(0, qxIffWriteAll(-1, "x", 1));
    EXPECT_EQ(40, qxIffGetError());
}

} // namespace
