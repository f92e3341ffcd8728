#include "vyksdk/formats/3ds/toolkit/Tk3dsHierarchy.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFinishedObjects.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNameList.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsState.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr Tk3dsChunkTag kTk3dsHierarchyTags[] = {
    Tk3dsChunkTag::TARGET_NODE_TAG, Tk3dsChunkTag::OBJECT_NODE_TAG,    Tk3dsChunkTag::CAMERA_NODE_TAG,
    Tk3dsChunkTag::LIGHT_NODE_TAG,  Tk3dsChunkTag::L_TARGET_NODE_TAG, Tk3dsChunkTag::SPOTLIGHT_NODE_TAG};

// Printed branches go no deeper: parent ids of a file may form cycles.
constexpr int kTk3dsMaxPrintDepth = 256;

Tk3dsHierarchyNode*& Tk3dsHierHead()
{
    return Tk3dsThreadState().hierarchy;
}

bool Tk3dsHierIsTarget(uint16_t tag)
{
    return tag == uint16_t(Tk3dsChunkTag::TARGET_NODE_TAG) || tag == uint16_t(Tk3dsChunkTag::L_TARGET_NODE_TAG);
}

Tk3dsChunk* Tk3dsHierChild(Tk3dsChunk* node, Tk3dsChunkTag tag)
{
    Tk3dsChunk* found = nullptr;
    FindChunkDeep3ds(node, tag, &found);
    return found;
}

// The key of a name and instance in the indexes of PARENT_NAME texts.
std::string Tk3dsHierKey(const char* name, size_t length, const char* instance)
{
    std::string key(name, length);
    key += '\0';
    if (instance)
        key.append("+").append(instance);
    return key;
}

using Tk3dsHierFirsts = Tk3dsFinishedHierarchy::Firsts;

// Takes the entry at the order into the firsts of its key, unless one came before it.
void Tk3dsHierNote(Tk3dsHierFirsts& first, bool target, Tk3dsHierarchyPlace place)
{
    Tk3dsHierarchyPlace& slot = target ? first.target : first.other;
    if (slot.order < 0)
        slot = place;
}

// The earlier in list order of two places (either may be none).
Tk3dsHierarchyPlace Tk3dsHierEarlier(Tk3dsHierarchyPlace a, Tk3dsHierarchyPlace b)
{
    if (a.order < 0 || b.order < 0)
        return a.order < 0 ? b : a;
    return a.order < b.order ? a : b;
}

// The node a PARENT_NAME text names among the firsts the lookup gives for a
// key: "name" an entry without instance, "name.instance" one with it. A
// camera or spot light and its target share a name; the text names the
// camera or light, never the target. Sets other when the node is no target.
template <typename Lookup>
Tk3dsHierarchyPlace Tk3dsHierByParentName(const char* text, const Lookup& firstsOf, bool* other = nullptr)
{
    const char* dot = std::strchr(text, '.');
    const size_t length = dot ? size_t(dot - text) : std::strlen(text);
    // No instance: a null one and an empty one both match, the earlier entry first.
    const Tk3dsHierFirsts a = firstsOf(Tk3dsHierKey(text, length, dot ? dot + 1 : nullptr));
    const Tk3dsHierFirsts b = dot ? Tk3dsHierFirsts{} : firstsOf(Tk3dsHierKey(text, length, ""));
    const Tk3dsHierarchyPlace found = Tk3dsHierEarlier(a.other, b.other);
    if (other)
        *other = found.order >= 0;
    return found.order >= 0 ? found : Tk3dsHierEarlier(a.target, b.target);
}

// The entries by name and instance, for the PARENT_NAME texts of a write:
// those of the finished nodes, then those of the list, in list order.
class Tk3dsHierNameIndex
{
public:
    explicit Tk3dsHierNameIndex(const Tk3dsFinishedHierarchy* finished) : mFinished(finished)
    {
        int64_t order = finished ? finished->count : 0;
        for (const Tk3dsHierarchyNode* entry = Tk3dsHierHead(); entry; entry = entry->next, ++order)
            Tk3dsHierNote(mFirst[Tk3dsHierKey(entry->name, std::strlen(entry->name), entry->instance)],
                          Tk3dsHierIsTarget(entry->tag), {order, entry->id});
    }

    // The node the text names; order -1 when none.
    Tk3dsHierarchyPlace ByParentName(const char* text) const
    {
        return Tk3dsHierByParentName(text, [this](const std::string& key) {
            // A finished node comes before every node of the list.
            Tk3dsHierFirsts first = Find(mFirst, key);
            if (mFinished) {
                const Tk3dsHierFirsts before = Find(mFinished->firsts, key);
                first.other = Tk3dsHierEarlier(before.other, first.other);
                first.target = Tk3dsHierEarlier(before.target, first.target);
            }
            return first;
        });
    }

private:
    static Tk3dsHierFirsts Find(const std::unordered_map<std::string, Tk3dsHierFirsts>& firsts, const std::string& key)
    {
        const auto found = firsts.find(key);
        return found == firsts.end() ? Tk3dsHierFirsts{} : found->second;
    }

    const Tk3dsFinishedHierarchy* mFinished;
    std::unordered_map<std::string, Tk3dsHierFirsts> mFirst;
};

} // namespace

bool IsHierarchyNodeTag3ds(Tk3dsChunkTag tag)
{
    for (Tk3dsChunkTag kind : kTk3dsHierarchyTags)
        if (kind == tag)
            return true;
    return false;
}

void FreeHierarchy3ds()
{
    Tk3dsHierarchyNode* entry = Tk3dsHierHead();
    Tk3dsHierHead() = nullptr;
    Tk3dsThreadState().hierarchyTail = nullptr;
    while (entry) {
        Tk3dsHierarchyNode* next = entry->next;
        Free3ds(entry->name);
        Free3ds(entry->instance);
        Free3ds(entry);
        entry = next;
    }
}

bool AddHierarchyNode3ds(Tk3dsChunk* node)
{
    if (!node || ErrorPending3ds())
        return false;
    // The header, id and instance name, found in one walk of the node.
    constexpr Tk3dsChunkTag kTags[] = {Tk3dsChunkTag::NODE_HDR, Tk3dsChunkTag::NODE_ID,
                                       Tk3dsChunkTag::INSTANCE_NAME};
    Tk3dsChunk* found[3];
    FindChunksDeep3ds(node, kTags, 3, found);
    Tk3dsChunk* headerChunk = found[0];
    const auto* header =
        headerChunk ? static_cast<const Tk3dsNodeHeaderData*>(LoadChunkData3ds(headerChunk)) : nullptr;
    if (!header || !header->name)
        return false;
    auto* entry = static_cast<Tk3dsHierarchyNode*>(Alloc3ds("3dshier", 1, sizeof(Tk3dsHierarchyNode)));
    entry->name = DupString3ds(header->name);
    entry->parent = header->parentIndex;
    entry->tag = static_cast<uint16_t>(node->tag);
    entry->node = node;
    entry->id = -1;
    if (Tk3dsChunk* idChunk = found[1]) {
        if (Tk3dsWordData id; CopyChunkRecord3ds(idChunk, id))
            entry->id = static_cast<int16_t>(id.value);
        DropLoadedData3ds(idChunk);
    }
    if (node->tag == Tk3dsChunkTag::OBJECT_NODE_TAG) {
        if (Tk3dsChunk* instance = found[2]) {
            const auto* text = static_cast<const Tk3dsNameData*>(LoadChunkData3ds(instance));
            if (text && text->name)
                entry->instance = DupString3ds(text->name);
            DropLoadedData3ds(instance);
        }
    }
    // The header stays loaded: the node list and the node's record read it next.
    // Appended behind the last entry, kept rather than searched for.
    Tk3dsState& state = Tk3dsThreadState();
    Tk3dsHierarchyNode* last =
        state.hierarchy ? (state.hierarchyTail ? state.hierarchyTail : state.hierarchy) : nullptr;
    while (last && last->next)
        last = last->next;
    (last ? last->next : state.hierarchy) = entry;
    state.hierarchyTail = entry;
    return !ErrorPending3ds();
}

namespace {

void Tk3dsHierRenumberWhenAnyLacksId()
{
    bool missing = false;
    for (const Tk3dsHierarchyNode* entry = Tk3dsHierHead(); entry; entry = entry->next)
        missing |= entry->id == -1;
    int16_t id = 0;
    for (Tk3dsHierarchyNode* entry = Tk3dsHierHead(); missing && entry; entry = entry->next)
        entry->id = id++;
}

} // namespace

bool BuildHierarchy3ds(Tk3dsChunk* root)
{
    Tk3dsChunk* section = nullptr;
    if (root)
        FindChunkDeep3ds(root, Tk3dsChunkTag::KFDATA, &section);
    if (!section)
        return true;
    for (Tk3dsChunk* node = section->children; node; node = node->sibling)
        if (IsHierarchyNodeTag3ds(node->tag) && !AddHierarchyNode3ds(node))
            return false;
    Tk3dsHierRenumberWhenAnyLacksId();
    return true;
}

namespace {

// The first entry of each node chunk and of each id. A long list is looked
// up in sorted copies instead of a walk of the list per node.
class Tk3dsHierIndex
{
public:
    Tk3dsHierIndex()
    {
        int count = 0;
        for (const Tk3dsHierarchyNode* entry = Tk3dsHierHead(); entry && count <= kWalked; entry = entry->next)
            ++count;
        if (count <= kWalked)
            return;
        for (const Tk3dsHierarchyNode* entry = Tk3dsHierHead(); entry; entry = entry->next)
            mByNode.push_back(entry);
        mById = mByNode;
        std::stable_sort(mByNode.begin(), mByNode.end(),
                         [](const auto* a, const auto* b) { return std::less<const Tk3dsChunk*>()(a->node, b->node); });
        std::stable_sort(mById.begin(), mById.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
    }
    const Tk3dsHierarchyNode* OfNode(const Tk3dsChunk* node) const
    {
        if (mByNode.empty()) {
            const Tk3dsHierarchyNode* entry = Tk3dsHierHead();
            while (entry && entry->node != node)
                entry = entry->next;
            return entry;
        }
        const auto at = std::lower_bound(mByNode.begin(), mByNode.end(), node, [](const auto* entry, const Tk3dsChunk* n) {
            return std::less<const Tk3dsChunk*>()(entry->node, n);
        });
        return at != mByNode.end() && (*at)->node == node ? *at : nullptr;
    }
    const Tk3dsHierarchyNode* OfId(int16_t id) const
    {
        if (mById.empty()) {
            const Tk3dsHierarchyNode* entry = Tk3dsHierHead();
            while (entry && entry->id != id)
                entry = entry->next;
            return entry;
        }
        const auto at = std::lower_bound(mById.begin(), mById.end(), id,
                                         [](const auto* entry, int16_t value) { return entry->id < value; });
        return at != mById.end() && (*at)->id == id ? *at : nullptr;
    }

private:
    // Lists of up to this many entries are walked.
    static constexpr int kWalked = 32;
    std::vector<const Tk3dsHierarchyNode*> mByNode, mById;
};

} // namespace

void ApplyParentNames3ds(Tk3dsDatabase* db)
{
    Tk3dsChunk* section = FindKeyframerSection3ds(db);
    if (!section)
        return;
    const Tk3dsHierIndex index;
    // The first node of each kind, from one walk of the section: a kind the
    // file lacks no longer costs a walk of its own. Parent names added below
    // are no node kind, so these stay the first.
    constexpr int kKinds = int(sizeof kTk3dsHierarchyTags / sizeof kTk3dsHierarchyTags[0]);
    Tk3dsChunk* firsts[kKinds];
    FindChunksDeep3ds(section, kTk3dsHierarchyTags, kKinds, firsts);
    for (int k = 0; k < kKinds; ++k) {
        const Tk3dsChunkTag kind = kTk3dsHierarchyTags[k];
        Tk3dsChunk* node = firsts[k];
        for (; node && !ErrorPending3ds(); FindSibling3ds(node->sibling, kind, &node)) {
            Tk3dsChunk* headerChunk = Tk3dsHierChild(node, Tk3dsChunkTag::NODE_HDR);
            // The node's own entry, also when the nodes were renumbered
            // because one lacked its id: parent indexes then refer to the new numbers.
            const Tk3dsHierarchyNode* self = index.OfNode(node);
            if (!headerChunk || !self || self->parent == -1)
                continue;
            const Tk3dsHierarchyNode* parent = index.OfId(self->parent);
            // A node never becomes its own parent, whatever the ids say.
            if (!parent || parent == self)
                continue;
            char text[160];
            JoinInstanceName3ds(text, sizeof text, parent->name, parent->instance);
            Tk3dsChunk* parentName = Tk3dsHierChild(headerChunk, Tk3dsChunkTag::PARENT_NAME);
            auto* data = parentName ? static_cast<Tk3dsNameData*>(parentName->data) : nullptr;
            if (data && data->name) {
                Free3ds(data->name);
                data->name = DupString3ds(text);
            } else {
                AddParentName3ds(headerChunk, text);
            }
        }
    }
}

void ResolveHierarchyOnLoad3ds(Tk3dsDatabase* db)
{
    if (!db) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    FreeHierarchy3ds();
    if (Tk3dsChunk* section = FindKeyframerSection3ds(db)) {
        for (Tk3dsChunk* node = section->children; node; node = node->sibling) {
            if (IsHierarchyNodeTag3ds(node->tag) && !AddHierarchyNode3ds(node)) {
                if (!ErrorPending3ds())
                    RaiseError3ds(kTk3dsErrInvalidArg);
                return;
            }
        }
        Tk3dsHierRenumberWhenAnyLacksId();
    }
    ApplyParentNames3ds(db);
    FreeHierarchy3ds();
}

void ApplyNodeIds3ds(Tk3dsDatabase* db)
{
    FreeHierarchy3ds();
    Tk3dsChunk* section = FindKeyframerSection3ds(db);
    if (!section)
        return;
    // The nodes in the tree follow the finished ones: their ids go on from there.
    const Tk3dsFinishedHierarchy* finished = FinishedHierarchy3ds(db);
    auto counter = static_cast<int16_t>(static_cast<uint16_t>(finished ? finished->count : 0));
    for (Tk3dsChunk* node = section->children; node && !ErrorPending3ds(); node = node->sibling) {
        const bool ambient = node->tag == Tk3dsChunkTag::AMBIENT_NODE_TAG;
        if (!ambient && !IsHierarchyNodeTag3ds(node->tag))
            continue;
        if (Tk3dsChunk* idChunk = Tk3dsHierChild(node, Tk3dsChunkTag::NODE_ID)) {
            if (auto* id = static_cast<Tk3dsWordData*>(EnsureChunkData3ds(idChunk)))
                id->value = static_cast<uint16_t>(ambient ? -1 : counter);
        }
        if (ambient)
            continue;
        AddHierarchyNode3ds(node);
        ++counter;
    }
    const Tk3dsHierNameIndex names(finished);
    for (Tk3dsChunk* node = section->children; node && !ErrorPending3ds(); node = node->sibling) {
        if (!IsHierarchyNodeTag3ds(node->tag))
            continue;
        Tk3dsChunk* headerChunk = Tk3dsHierChild(node, Tk3dsChunkTag::NODE_HDR);
        auto* header = headerChunk ? static_cast<Tk3dsNodeHeaderData*>(EditChunkData3ds(headerChunk)) : nullptr;
        if (!header)
            continue;
        Tk3dsChunk* parentName = Tk3dsHierChild(headerChunk, Tk3dsChunkTag::PARENT_NAME);
        const auto* text = parentName ? static_cast<const Tk3dsNameData*>(parentName->data) : nullptr;
        header->parentIndex = text && text->name ? names.ByParentName(text->name).id : -1;
    }
}

bool FinishHierarchyNode3ds(Tk3dsFinishedHierarchy& finished, Tk3dsChunk* node)
{
    if (!node || ErrorPending3ds())
        return false;
    Tk3dsChunk* headerChunk = Tk3dsHierChild(node, Tk3dsChunkTag::NODE_HDR);
    Tk3dsChunk* parentName = headerChunk ? Tk3dsHierChild(headerChunk, Tk3dsChunkTag::PARENT_NAME) : nullptr;
    const auto* text = parentName ? static_cast<const Tk3dsNameData*>(parentName->data) : nullptr;
    Tk3dsHierarchyPlace parent;
    if (text && text->name) {
        // The first node of the name that is not a target, found before this
        // one, is the one a write finds, whatever comes later. Where none is,
        // the caller's nodes name no node put after them: no parent, unless a
        // target was found, which a node put later could still outrank.
        bool other = false;
        parent = Tk3dsHierByParentName(
            text->name,
            [&finished](const std::string& key) {
                const auto found = finished.firsts.find(key);
                return found == finished.firsts.end() ? Tk3dsFinishedHierarchy::Firsts{} : found->second;
            },
            &other);
        if (!other && parent.order >= 0)
            return false;
    }
    const auto id = static_cast<int16_t>(static_cast<uint16_t>(finished.count));
    Tk3dsChunk* idChunk = Tk3dsHierChild(node, Tk3dsChunkTag::NODE_ID);
    if (idChunk) {
        if (auto* data = static_cast<Tk3dsWordData*>(EnsureChunkData3ds(idChunk)))
            data->value = static_cast<uint16_t>(id);
    }
    auto* header = headerChunk ? static_cast<Tk3dsNodeHeaderData*>(EditChunkData3ds(headerChunk)) : nullptr;
    if (header)
        header->parentIndex = parent.id;
    if (ErrorPending3ds())
        return false;
    // Listed under its name as the write's list would list it.
    if (header && header->name) {
        const char* instance = nullptr;
        Tk3dsChunk* instanceChunk = nullptr;
        if (node->tag == Tk3dsChunkTag::OBJECT_NODE_TAG && (instanceChunk = Tk3dsHierChild(node, Tk3dsChunkTag::INSTANCE_NAME))) {
            const auto* name = static_cast<const Tk3dsNameData*>(LoadChunkData3ds(instanceChunk));
            instance = name && name->name ? name->name : nullptr;
        }
        Tk3dsHierNote(finished.firsts[Tk3dsHierKey(header->name, std::strlen(header->name), instance)],
                      Tk3dsHierIsTarget(static_cast<uint16_t>(node->tag)), {finished.count, idChunk ? id : int16_t(-1)});
    }
    ++finished.count;
    return true;
}

void ResolveHierarchyOnWrite3ds(Tk3dsDatabase* db)
{
    if (!db) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    FreeHierarchy3ds();
    ApplyNodeIds3ds(db);
    FreeHierarchy3ds();
}

void PrintHierarchyList3ds(FILE* stream)
{
    for (const Tk3dsHierarchyNode* entry = Tk3dsHierHead(); entry && stream; entry = entry->next) {
        if (entry->instance)
            std::fprintf(stream, "ID:%d\tName:%s.%s\tParent:%d\n", entry->id, entry->name, entry->instance,
                         entry->parent);
        else
            std::fprintf(stream, "ID:%d\tName:%s\tParent:%d\n", entry->id, entry->name, entry->parent);
    }
}

void PrintHierarchyBranch3ds(FILE* stream, const Tk3dsHierarchyNode* entry, int depth)
{
    if (!stream || !entry || depth > kTk3dsMaxPrintDepth)
        return;
    for (int i = 0; i < depth; ++i)
        std::fputc('-', stream);
    std::fprintf(stream, "%s\n", entry->name);
    for (const Tk3dsHierarchyNode* child = Tk3dsHierHead(); child; child = child->next)
        if (child->parent == entry->id && child != entry)
            PrintHierarchyBranch3ds(stream, child, depth + 1);
}

void PrintHierarchyTree3ds(FILE* stream)
{
    for (const Tk3dsHierarchyNode* root = Tk3dsHierHead(); root && stream; root = root->next) {
        if (root->parent != -1)
            continue;
        std::fprintf(stream, "%s\n", root->name);
        for (const Tk3dsHierarchyNode* child = Tk3dsHierHead(); child; child = child->next)
            if (child->parent == root->id && child != root)
                PrintHierarchyBranch3ds(stream, child, 1);
    }
}
