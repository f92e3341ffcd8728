/*
 * Exercises two sorted containers that map a key to an integer value, one keyed by strings and one
 * by pointers. Both keep entries in key order in one array that grows by whole blocks, find keys
 * by that order, and sort lazily when a flag says the order was broken. A value of 0 doubles as
 * "not found", which shapes what the removal and lookup tests expect. Allocation is observed
 * through a replaceable realloc handler, process-wide state that a guard object sets and restores.
 */
#include "vyksdk/foundation/VykSet.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace vyk_set_test {

// Global because the handler is installed as a plain function and has no object to keep the sizes
// in. It is emptied when a recording starts and has to be emptied by hand between two sets within
// one recording.
std::vector<size_t> gReallocSizes;

void* RecordingRealloc(void* block, size_t size)
{
    gReallocSizes.push_back(size);
    return std::realloc(block, size);
}

// Records the sizes the sets ask for while it lives.
struct RecordReallocs {
    // Initialised before the constructor body runs, so it holds the earlier handler and not
    // RecordingRealloc. The destructor puts it back even if a test leaves its scope early.
    VykReallocHandler saved = VykGetReallocHandler();
    RecordReallocs()
    {
        gReallocSizes.clear();
        VykSetReallocHandler(RecordingRealloc);
    }
    ~RecordReallocs() { VykSetReallocHandler(saved); }
};

// Takes a non-const set because GetAt sorts entries that are marked as out of order. Reading the
// keys can therefore change the set, and the flag has to be checked before calling this.
std::vector<std::string> KeysInOrder(VykCharPtrSet& set)
{
    std::vector<std::string> keys;
    for (int i = 0; i < set.GetCount(); ++i) {
        char* key = nullptr;
        set.GetAt(i, &key);
        keys.push_back(key);
    }
    return keys;
}

std::vector<intptr_t> ValuesInOrder(VykPointerSet& set)
{
    std::vector<intptr_t> values;
    for (int i = 0; i < set.GetCount(); ++i)
        values.push_back(set.GetAt(i));
    return values;
}

// Turns small numbers into made-up addresses so that a test can choose the order of the keys. They
// point at nothing and must never be dereferenced.
void* Address(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

// The index shows which ordering is in force. Ignoring case, "other" sorts before "Position",
// which lands at 1; case-sensitive, 'P' is a smaller byte than 'o', so it lands at 0.
TEST(VykCharPtrSet, FindsKeysIgnoringCaseUnlessMadeCaseSensitive)
{
    struct Case {
        bool caseSensitive;
        const char* stored; // beside "other"
        const char* sought;
        int index;          // -1: not found
    };
    const Case cases[] = {
        {false, "Position", "POSITION", 1}, {true, "Position", "POSITION", -1},
        {true, "Position", "Position", 0},  {false, "abc", "abd", -1},
        {false, "abc", "ab", -1},           {false, "", "", 0},
    };
    for (const Case& c : cases) {
        VykCharPtrSet set(20);
        set.SetCaseSensitive(c.caseSensitive);
        set.Add("other", 5);
        set.Add(c.stored, 7);
        // Starting from 99 shows that a failed search writes -1 to the index instead of leaving it
        // alone.
        int index = 99;
        EXPECT_EQ(set.Find(c.sought, &index), c.index < 0 ? 0 : 7) << c.stored << " / " << c.sought;
        EXPECT_EQ(index, c.index) << c.stored << " / " << c.sought;
        EXPECT_EQ(set.FindEntry(c.sought) != nullptr, c.index >= 0);
    }
    VykCharPtrSet set(20);
    int index = 99;
    EXPECT_EQ(set.Find(nullptr, &index), 0);
    EXPECT_EQ(index, -1);
}

// A key that is the beginning of another sorts before it. The order of '_' depends on the mode
// because its code lies between the upper and lower case letters, so case must be set before keys
// are added for the stored order to match the lookups.
TEST(VykCharPtrSet, KeepsKeysInTheSetsOrder)
{
    struct Case {
        bool caseSensitive;
        std::vector<const char*> added;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {false, {"b", "a", "c"}, {"a", "b", "c"}},
        // Case folds to lower case: '_' (0x5F) sorts before every letter.
        {false, {"B", "_", "a"}, {"_", "a", "B"}},
        {true, {"B", "_", "a"}, {"B", "_", "a"}},
        // Bytes compare unsigned: a UTF-8 lead byte sorts after 'z'.
        {true, {"\xC3\xA9", "z", "A"}, {"A", "z", "\xC3\xA9"}},
        {false, {"\xC3\xA9", "z", "A"}, {"A", "z", "\xC3\xA9"}},
        {false, {"abc", "ab", "a", "abcd"}, {"a", "ab", "abc", "abcd"}},
    };
    for (const Case& c : cases) {
        VykCharPtrSet set(20);
        set.SetCaseSensitive(c.caseSensitive);
        for (const char* key : c.added)
            set.Add(key, 1);
        EXPECT_EQ(KeysInOrder(set), c.order) << "case-sensitive " << c.caseSensitive;
    }
}

// Keys need not be unique. After a, b, c, the key "B" equals "b" when case is ignored and goes in
// at index 1, pushing the older entry to 2; the next "b" does the same again.
TEST(VykCharPtrSet, AddsAnEqualKeyBeforeTheExistingOnes)
{
    VykCharPtrSet set(20);
    set.Add("b", 1);
    set.Add("a", 2);
    set.Add("c", 3);
    set.Add("B", 4);
    EXPECT_EQ(set.GetCount(), 4);
    char* key = nullptr;
    EXPECT_EQ(set.GetAt(1, &key), 4);
    EXPECT_STREQ(key, "B");
    EXPECT_EQ(set.GetAt(2, &key), 1);
    set.Add("b", 5);
    EXPECT_EQ(set.GetAt(1), 5);
    int index = -1;
    EXPECT_NE(set.Find("b", &index), 0);
    // With three equal keys at 1 to 3, Find may stop at whichever it meets first, so just the
    // range is checked.
    EXPECT_GE(index, 1);
    EXPECT_LE(index, 3);
}

TEST(VykCharPtrSet, KeepsItsOwnCopiesOfTheKeys)
{
    VykCharPtrSet set(20);
    char name[] = "Mesh";
    EXPECT_TRUE(set.Add(name, 1));
    name[0] = 'X';
    EXPECT_EQ(set.Find("mesh"), 1);
    char* key = nullptr;
    set.GetAt(0, &key);
    EXPECT_NE(key, name);
    EXPECT_FALSE(set.Add(nullptr, 2));
    EXPECT_EQ(set.GetCount(), 1);

    // Copying duplicates the key strings too. If the copy shared them with the original, clearing
    // one set would leave the other with dangling keys.
    VykCharPtrSet copy(set);
    set.Clear();
    EXPECT_EQ(copy.Find("MESH"), 1);
    // Clear drops the entries but keeps the case setting, while the assignment below replaces the
    // setting along with the entries.
    set.SetCaseSensitive(true);
    set.Clear();
    EXPECT_TRUE(set.IsCaseSensitive());
    set = copy;
    copy.Clear();
    EXPECT_EQ(set.Find("Mesh"), 1);
    EXPECT_FALSE(set.IsCaseSensitive()); // taken from the source
}

TEST(VykCharPtrSet, ChecksIndexesAndRefusesToRemoveZeroValues)
{
    VykCharPtrSet set(20);
    set.Add("zero", 0);
    set.Add("one", 1);
    for (int index : {-1, 2, 3, INT_MIN, INT_MAX}) {
        // A pointer that is not null to begin with, so the check shows that GetAt resets the key
        // when the index is out of range.
        char* key = reinterpret_cast<char*>(&set);
        EXPECT_EQ(set.GetAt(index, &key), 0) << index;
        EXPECT_EQ(key, nullptr) << index;
        EXPECT_FALSE(set.RemoveAt(index)) << index;
    }
    // Remove looks the key up by value and takes 0 to mean absent, so an entry storing 0 stays.
    // RemoveAt goes by index and can delete it, which happens below once "one" is gone and "zero"
    // has moved to index 0.
    EXPECT_FALSE(set.Remove("zero"));
    EXPECT_FALSE(set.Remove("absent"));
    EXPECT_EQ(set.GetCount(), 2);
    EXPECT_TRUE(set.Remove("ONE"));
    EXPECT_TRUE(set.RemoveAt(0));
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_FALSE(set.Remove("zero"));
}

TEST(VykCharPtrSetDeathTest, ValueAccessOutsideTheCountStopsTheProgram)
{
    VykCharPtrSet set(20);
    set.Add("a", 1);
    EXPECT_EQ(set[0], 1);
    // The set has room for 20 entries but holds one, so index 1 is inside the allocated memory and
    // still refused: the limit is the count, not the capacity. The statement runs in a child
    // process, leaving this one unaffected.
    EXPECT_DEATH(set[1] = 5, "index 1 is outside the 1 entries");
}

// An entry takes 16 bytes, so a block of 20 is 320 and the 21st entry asks for 40 * 16 = 640.
// Block sizes of 0 and below act as 1. The exact list also shows that the copies of the string
// keys are not made through the realloc handler.
TEST(VykSets, GrowByWholeBlocks)
{
    struct Case {
        int blockSize;
        int adds;
        std::vector<size_t> blockBytes;
        int capacity;
    };
    const Case cases[] = {
        {20, 20, {320}, 20},
        {20, 21, {320, 640}, 40},
        {1, 3, {16, 32, 48}, 3},
        {0, 3, {16, 32, 48}, 3},
        {-4, 2, {16, 32}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("block size " + std::to_string(c.blockSize) + ", adds " + std::to_string(c.adds));
        RecordReallocs record;
        VykCharPtrSet names(c.blockSize);
        for (int i = 0; i < c.adds; ++i)
            names.Add(std::to_string(i).c_str(), i);
        EXPECT_EQ(gReallocSizes, c.blockBytes);
        EXPECT_EQ(names.GetCapacity(), c.capacity);

        gReallocSizes.clear();
        VykPointerSet pointers(c.blockSize);
        // The first key is the null address. The pointer set accepts it, whereas the string set
        // refuses a null key.
        for (int i = 0; i < c.adds; ++i)
            EXPECT_TRUE(pointers.Add(Address(i), i));
        EXPECT_EQ(gReallocSizes, c.blockBytes);
        EXPECT_EQ(pointers.GetCapacity(), c.capacity);
    }
}

TEST(VykSets, LookupsSortEntriesMarkedAsOutOfOrder)
{
    struct Lookup {
        const char* name;
        std::function<void(VykCharPtrSet&)> names;
        std::function<void(VykPointerSet&)> pointers;
    };
    const Lookup lookups[] = {
        {"Find", [](VykCharPtrSet& s) { s.Find("c"); }, [](VykPointerSet& s) { s.Find(Address(3)); }},
        {"GetAt", [](VykCharPtrSet& s) { s.GetAt(0); }, [](VykPointerSet& s) { s.GetAt(0); }},
        {"Sort", [](VykCharPtrSet& s) { s.Sort(); }, [](VykPointerSet& s) { s.Sort(); }},
        {"Remove", [](VykCharPtrSet& s) { s.Remove("absent"); }, [](VykPointerSet& s) { s.Remove(Address(99)); }},
        {"SetValue / operator[]", [](VykCharPtrSet& s) { s[0]; }, [](VykPointerSet& s) { s.SetValue(Address(3), 3); }},
    };
    for (const Lookup& lookup : lookups) {
        SCOPED_TRACE(lookup.name);
        VykCharPtrSet names(20);
        for (const char* key : {"a", "b", "c", "d", "e"})
            names.Add(key, key[0]);
        // Rename "a" to "z" in place: the entries are now out of order.
        VykCharPtrEntry* entry = names.FindEntry("a");
        ASSERT_NE(entry, nullptr);
        // The set owns its key strings, so the old one is released and the new one allocated with
        // the library's own functions. The entry keeps its value, which is why "z" is later found
        // with 'a'.
        VykFree(entry->key);
        entry->key = VykStrDup("z");
        names.SetUnsorted(true);
        EXPECT_EQ(names.FindEntry("z"), nullptr); // no sorting here
        lookup.names(names);
        // Must come before KeysInOrder, whose GetAt calls would sort the entries themselves and
        // hide a lookup that failed to.
        EXPECT_FALSE(names.IsUnsorted());
        EXPECT_EQ(KeysInOrder(names), (std::vector<std::string>{"b", "c", "d", "e", "z"}));
        EXPECT_EQ(names.Find("z"), 'a');

        VykPointerSet pointers(20);
        for (uintptr_t key = 1; key <= 5; ++key)
            pointers.Add(Address(key), static_cast<intptr_t>(key));
        // Changing the key in place goes unnoticed by the set, so the flag on the next line is
        // what triggers the later sort. Key 9 then moves behind 5 and takes its value 1 to the
        // end.
        pointers.FindEntry(Address(1))->key = Address(9);
        pointers.SetNeedsSort(true);
        EXPECT_EQ(pointers.FindEntry(Address(9)), nullptr);
        lookup.pointers(pointers);
        EXPECT_FALSE(pointers.NeedsSort());
        EXPECT_EQ(ValuesInOrder(pointers), (std::vector<intptr_t>{2, 3, 4, 5, 1}));
    }
}

TEST(VykPointerSet, FindSetValueAndRemoveByKey)
{
    VykPointerSet set(20);
    int index = 99;
    EXPECT_EQ(set.Find(Address(8), &index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(set.Remove(Address(8)));

    set.Add(Address(8), 0);
    set.Add(Address(16), 2);
    set.Add(Address(4), 1);
    EXPECT_EQ(set.Find(Address(16), &index), 2);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(set.Find(Address(12), &index), 0);
    EXPECT_EQ(index, -1);

    EXPECT_FALSE(set.Remove(Address(8))); // a stored 0 reads as absent
    EXPECT_EQ(set.GetCount(), 3);
    // SetValue changes existing entries and never adds one, as the call for key 12 shows. Once key
    // 8 has a value other than 0, Remove accepts it.
    EXPECT_TRUE(set.SetValue(Address(8), 5));
    EXPECT_FALSE(set.SetValue(Address(12), 5));
    EXPECT_TRUE(set.Remove(Address(8)));
    EXPECT_EQ(ValuesInOrder(set), (std::vector<intptr_t>{1, 2}));

    for (int bad : {-1, 2, INT_MAX}) {
        void* key = Address(1);
        EXPECT_FALSE(set.RemoveAt(bad)) << bad;
        EXPECT_EQ(set.GetAt(bad, &key), 0) << bad;
        EXPECT_EQ(key, nullptr) << bad;
    }
    EXPECT_TRUE(set.RemoveAt(0));
    EXPECT_EQ(ValuesInOrder(set), std::vector<intptr_t>{2});
}

// The rows with two equal values side by side matter most: removing an entry moves the next one
// into its place, and a loop that stepped on regardless would skip it.
TEST(VykPointerSet, RemoveValueRemovesEveryMatchingEntry)
{
    const intptr_t v = 7;
    const intptr_t w = 9;
    struct Case {
        std::vector<intptr_t> values; // stored under keys 1, 2, 3 ...
        bool removed;
        std::vector<intptr_t> left;
    };
    const Case cases[] = {
        {{v, w, v}, true, {w}},
        {{v, v, w}, true, {w}},
        {{v, v}, true, {}},
        {{w}, false, {w}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        VykPointerSet set(20);
        for (size_t i = 0; i < c.values.size(); ++i)
            set.Add(Address(i + 1), c.values[i]);
        EXPECT_EQ(set.RemoveValue(v), c.removed);
        EXPECT_EQ(ValuesInOrder(set), c.left);
    }
}

TEST(VykPointerSet, SwapKeysAndValuesSortsByTheNewKeys)
{
    void* p1 = Address(0x1000);
    void* p2 = Address(0x2000);
    VykPointerSet set(20);
    set.Add(p1, 5);
    set.Add(p2, 3);
    // The entries (p1, 5) and (p2, 3) become (5, p1) and (3, p2), so they also change places to
    // stay in key order. Without that, the search for key 5 below could not be relied on.
    set.SwapKeysAndValues();
    void* key = nullptr;
    EXPECT_EQ(set.GetAt(0, &key), reinterpret_cast<intptr_t>(p2));
    EXPECT_EQ(key, Address(3));
    EXPECT_EQ(set.GetAt(1, &key), reinterpret_cast<intptr_t>(p1));
    EXPECT_EQ(key, Address(5));
    EXPECT_EQ(set.Find(Address(5)), reinterpret_cast<intptr_t>(p1));
}

TEST(VykPointerSet, CopiesTakeTheSourcesBlockSizeAndEntries)
{
    VykPointerSet source(3);
    for (uintptr_t key = 1; key <= 4; ++key)
        source.Add(Address(key * 8), static_cast<intptr_t>(key));
    source.SetNeedsSort(true);

    // Four entries in blocks of 3 need two blocks, hence a capacity of 6. The sort flag has to
    // travel with the entries, or a copy of an unordered set would be searched as if it were in
    // order.
    VykPointerSet copy(source);
    EXPECT_EQ(copy.GetBlockSize(), 3);
    EXPECT_EQ(copy.GetCapacity(), 6);
    EXPECT_TRUE(copy.NeedsSort());
    source.SetValue(Address(8), 100);
    EXPECT_EQ(copy.Find(Address(8)), 1);

    VykPointerSet assigned(20);
    assigned.Add(Address(1), 1);
    assigned = copy;
    EXPECT_EQ(assigned.GetBlockSize(), 3);
    EXPECT_EQ(ValuesInOrder(assigned), (std::vector<intptr_t>{1, 2, 3, 4}));
    const VykPointerSet& self = assigned;
    // Assigning a set to itself must not release the entries before they are copied.
    assigned = self;
    EXPECT_EQ(assigned.GetCount(), 4);

    assigned = VykPointerSet(20);
    EXPECT_EQ(assigned.GetCount(), 0);
    assigned.Add(Address(1), 1);
    EXPECT_EQ(assigned.GetCount(), 1);
}

// Runs random additions and removals next to a std::multimap as the reference. With 60 possible
// keys and 600 steps equal keys are common, and the fixed seed repeats the same sequence. Values
// start at 1, because an entry storing 0 could not be removed by key.
TEST(VykPointerSet, StaysOrderedLikeASortedMultimap)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<uintptr_t> keyOf(1, 60);
    VykPointerSet set(20);
    std::multimap<uintptr_t, intptr_t> reference;
    for (int step = 0; step < 600; ++step) {
        const uintptr_t key = keyOf(random) * 16;
        if (random() % 3 != 0) {
            set.Add(Address(key), step + 1);
            reference.emplace(key, step + 1);
        } else {
            const bool present = reference.count(key) > 0;
            ASSERT_EQ(set.Remove(Address(key)), present);
            if (present) // removes one of the equal entries; keep the reference's keys in step
                reference.erase(reference.find(key));
        }
    }
    // Checked before the walk so that the indexes used below stay within the set. Just the keys
    // are compared, since either side may have removed a different one of several equal entries.
    ASSERT_EQ(set.GetCount(), static_cast<int>(reference.size()));
    int i = 0;
    for (const auto& entry : reference) {
        void* key = nullptr;
        set.GetAt(i++, &key);
        ASSERT_EQ(key, Address(entry.first));
    }
}

} // namespace vyk_set_test
