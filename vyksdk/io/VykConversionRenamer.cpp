/*
 * Renames the objects of a scene by a numbered mode, and the namespace components of its nodes
 * where the mode asks for it. RenameScene finds the mode's row, sets up a fresh renamer from it
 * and sorts the members by kind. Resolving then goes through ResolveObjects for a whole kind,
 * restoring through Process for one object at a time. Resolve checks names against the shared
 * mTable, and Restore takes the marks off again. The namespace walk over the nodes comes last,
 * because it works on the names the first step has stored.
 */
#include "vyksdk/io/VykConversionRenamer.h"

#include "vyksdk/io/VykNameEscaping.h"
#include "vyksdk/io/VykRenamingStrategy.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

namespace vyk_conversion_renamer_detail {

// Restore takes this text anywhere in a name as the sign of a clash suffix.
constexpr char kClashMark[] = "_ncl1_";
constexpr char kCaseMark[] = "_ncl2_";
constexpr char kNamespaceClashMark[] = "_NSclash";
// Must equal the length of kNamespaceClashMark without its NUL: UndoNamespaceClashes looks for the
// next separator this many bytes after the mark's start.
constexpr int kNamespaceClashMarkLength = 8;

enum NamespacePass { eNoNamespacePass, eResolveClashes, eUndoClashes };

struct ModeParameters
{
    int mode;
    int32_t direction;
    const char* findText;
    // Besides replacing findText, this text joins prefix and name in Restore and ends a clash
    // suffix in UndoNamespaceClashes.
    const char* replaceText;
    // When true, Resolve skips the look-up ignoring letter case, so "cube" after "Cube" passes
    // unmarked.
    bool caseSensitive;
    bool replaceInvalidChars;
    bool prefixDigits;
    NamespacePass namespacePass;
};

constexpr int32_t R = VykConversionRenamer::eResolve;
constexpr int32_t B = VykConversionRenamer::eRestore;

// The parameters of every renaming mode; the others do nothing.
constexpr ModeParameters kModes[] = {
    {1, R, ":", ":", false, true, false, eResolveClashes},
    {3, R, ":", ":", false, true, false, eResolveClashes},
    {2, R, ":", ":", false, true, false, eNoNamespacePass},
    {6, R, ":", ":", false, true, false, eNoNamespacePass},
    {4, R, ":", ":", true, false, false, eResolveClashes},
    {7, B, ":", ":", false, true, false, eUndoClashes},
    {10, R, ".", ":", true, true, false, eUndoClashes},
    {11, B, ":", ".", false, true, false, eResolveClashes},
    {12, R, ":", ":", true, false, false, eNoNamespacePass},
    {16, R, ":", ":", true, false, false, eNoNamespacePass},
    {13, B, ":", ":", true, false, false, eUndoClashes},
    {17, R, ":", "_", true, false, true, eUndoClashes},
};

// Matches by value, since the rows are not in numeric order and have gaps: mode 5, for example,
// gives null, which RenameScene takes as nothing to do.
const ModeParameters* FindMode(int mode)
{
    for (const ModeParameters& row : kModes) {
        if (row.mode == mode)
            return &row;
    }
    return nullptr;
}

// Plain range tests keep the result independent of the locale, and bytes of multi-byte characters
// fail whether char is signed or not.
bool IsAsciiLetterOrDigit(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Index of the first byte of text that is neither an ASCII letter or digit
// nor the separator (a zero byte inside the text counts); -1 when none.
int FindInvalidChar(const VykString& text, char separator)
{
    const char* start = text.Buffer();
    const char* scan = start;
    while (*scan && (IsAsciiLetterOrDigit(*scan) || *scan == separator))
        ++scan;
    // Stopping short of the full length means an invalid byte: "a b" stops at 1 of 3 and gives 1,
    // while "ab" stops at 2 of 2 and gives -1.
    return static_cast<size_t>(scan - start) == text.GetLen() ? -1 : static_cast<int>(scan - start);
}

// Splits names read in member order (kinds[i] the kind of item i) into
// each kind's names, in order: the kind with the most members takes the
// block itself, the others get copies of their items and texts.
void SplitNamesByKind(VykObjectNames& met, const std::vector<uint8_t>& kinds,
                      const VykArray<VykObject*> (&members)[kVykNamedKindCount],
                      VykObjectNames (&names)[kVykNamedKindCount])
{
    // On a tie the earlier kind stays the largest.
    int largest = 0;
    for (int kind = 1; kind < kVykNamedKindCount; ++kind) {
        if (members[kind].GetCount() > members[largest].GetCount())
            largest = kind;
    }
    // The copies must come before the compaction below, which moves met's items and so breaks
    // their pairing with kinds.
    for (int kind = 0; kind < kVykNamedKindCount; ++kind) {
        if (kind == largest || members[kind].GetCount() == 0)
            continue;
        VykObjectNames& own = names[kind];
        own.items.reserve(static_cast<size_t>(members[kind].GetCount()));
        for (size_t i = 0; i < met.items.size(); ++i) {
            if (kinds[i] != kind)
                continue;
            VykObjectNames::Item item = met.items[i];
            own.SetName(item, met.TextOf(item), item.length);
            // The copied original offset refers to met's text block, so it has to follow the item
            // into own's block.
            item.originalOffset = item.offset;
            own.items.push_back(item);
        }
    }
    // Compacts in place: kept never runs ahead of i, so no item is overwritten before it is read,
    // and the order stays.
    size_t kept = 0;
    for (size_t i = 0; i < met.items.size(); ++i) {
        if (kinds[i] == largest)
            met.items[kept++] = met.items[i];
    }
    met.items.resize(kept);
    names[largest] = std::move(met);
}

} // namespace vyk_conversion_renamer_detail

VykConversionRenamer::VykConversionRenamer(int32_t direction) : mDirection(direction) {}

VykConversionRenamer::~VykConversionRenamer() = default;

void VykConversionRenamer::Reset() {}

// The result tells only of clash and letter-case work: a name altered just by separator or
// character replacement gives false.
bool VykConversionRenamer::Process(VykNameRecord& record)
{
    return mDirection == eRestore ? Restore(record) : Resolve(record);
}

// Callers must expect null here.
VykNameProcessor* VykConversionRenamer::Clone()
{
    return nullptr;
}

const VykString& VykConversionRenamer::GetNamespacePrefix() const { return mNamespacePrefix; }
void VykConversionRenamer::SetFindText(const char* text) { mFindText = text; }
void VykConversionRenamer::SetReplaceText(const char* text) { mReplaceText = text; }
void VykConversionRenamer::SetCaseSensitive(bool on) { mCaseSensitive = on; }
void VykConversionRenamer::SetReplaceInvalidChars(bool on) { mReplaceInvalidChars = on; }
void VykConversionRenamer::SetPrefixDigits(bool on) { mPrefixDigits = on; }

void VykConversionRenamer::SetPass(int32_t pass)
{
    // Names left from the earlier pass would count as clashes in the new one. Setting the same
    // pass again keeps the table.
    if (pass != mPass)
        mTable.Clear();
    mPass = pass;
}

void VykConversionRenamer::ReplaceSeparators(VykString& name) const
{
    if (mFindText.IsEmpty() || mFindText == mReplaceText)
        return;
    // A replacement that holds the text it replaces would be found again
    // forever: it is replaced in one pass instead.
    if (mReplaceText.Find(mFindText) >= 0) {
        name.ReplaceAll(mFindText, mReplaceText);
        return;
    }
    // Each search starts at 0 again, until nothing is found: with "." to ":", "a.b.c" becomes
    // "a:b.c", then "a:b:c".
    while (name.ReplaceFirst(mFindText, mReplaceText, 0)) {
    }
}

// With keepNamespace the whole text is treated and its separators stay. Without it the text is
// split at the last separator: the treated front goes to mNamespacePrefix and only the treated
// tail is returned. With separator ':' and replacement "_", "a b:c d" leaves "a_b" in the member
// and returns "c_d".
VykString VykConversionRenamer::ReplaceInvalidChars(const VykString& text, const char* replacement, bool keepNamespace)
{
    const char separator = GetSeparator();
    VykString tail;
    const VykString* restOf = &text;
    if (!keepNamespace) {
        const int at = separator ? text.ReverseFind(separator) : -1;
        if (at >= 0) {
            mNamespacePrefix = ReplaceInvalidChars(text.Left(at), replacement, true);
            tail = text.Mid(at + 1);
            restOf = &tail;
        } else {
            // Cleared so that Restore does not put the previous name's prefix before this one.
            mNamespacePrefix = "";
        }
    }
    const VykString& rest = *restOf;
    if (rest.IsEmpty())
        return rest;
    // Most names hold nothing to replace: they come back as they are.
    if (vyk_conversion_renamer_detail::FindInvalidChar(rest, separator) < 0)
        return rest;
    // Only the first character of the replacement counts; a null or empty one drops invalid
    // characters.
    const char substitute = replacement ? replacement[0] : '\0';
    const char* from = rest.Buffer();
    VykString result;
    if (!result.AllocBuffer(rest.GetLen()))
        return result;
    char* to = result.Buffer();
    size_t length = 0;
    for (; *from; ++from) {
        if (vyk_conversion_renamer_detail::IsAsciiLetterOrDigit(*from) || *from == separator)
            to[length++] = *from;
        else if (substitute)
            to[length++] = substitute;
    }
    to[length] = '\0';
    // Dropped characters make the text shorter than the buffer, as when "a b" writes 2 of 3 bytes,
    // so a string of the written length is built.
    return length == rest.GetLen() ? result : VykString(to, length);
}

// Cleans the name first, so that look-ups compare it in its final spelling. The letter-case branch
// needs no exact match and the clash branch needs one, so at most one of them runs. The order of
// calls matters: each result depends on the names resolved before it.
bool VykConversionRenamer::Resolve(VykNameRecord& record)
{
    VykString name(record.GetCurrentName());
    ReplaceSeparators(name);
    // This class's own replacement gives a name without such bytes back as
    // it is; one a derived class makes may not.
    if (mReplaceInvalidChars && (typeid(*this) != typeid(VykConversionRenamer) ||
                                 vyk_conversion_renamer_detail::FindInvalidChar(name, GetSeparator()) >= 0))
        name = ReplaceInvalidChars(name, "_", true);
    if (mPrefixDigits && name[0] >= '0' && name[0] <= '9')
        name = "_" + name;
    // Most names come through unchanged: the record already holds them.
    if (std::strcmp(name.Buffer(), record.GetCurrentName()) != 0)
        record.SetCurrentName(name);

    bool changed = false;
    const int exact = mTable.FindExact(name);
    // Pass 1 leaves out this letter-case step and pass 2 the exact-clash step below; other pass
    // values allow both.
    if (!mCaseSensitive && mPass != 1 && exact < 0) {
        const int similar = mTable.FindNoCase(name);
        if (similar >= 0 && VykRecordLetterCase(name, VykString(mTable.GetName(similar)))) {
            record.SetCurrentName(name);
            changed = true;
        }
    }
    // FindExact gives the first entry with this text, and the count lives there: the second "Cube"
    // is suffixed with count 1, the third with 2.
    if (mPass != 2 && exact >= 0) {
        name = mTable.GetName(exact);
        VykAppendClashSuffix(name, mTable.IncrementCount(exact));
        record.SetCurrentName(name);
        changed = true;
    }
    const char separator = GetSeparator();
    const int at = separator ? name.ReverseFind(separator) : -1;
    if (at >= 0)
        record.SetNamespace(name.Left(at));
    // The final name is added, suffix included, so later names are checked against what was really
    // handed out.
    mTable.Add(name);
    return changed;
}

bool VykConversionRenamer::Restore(VykNameRecord& record)
{
    using namespace vyk_conversion_renamer_detail;
    VykString name(record.GetCurrentName());
    ReplaceSeparators(name);
    bool changed = false;

    const int clash = name.Find(kClashMark);
    if (clash >= 0) {
        // The cut starts at the last '(' if there is one, otherwise at the mark: both
        // "Cube_ncl1_3" and "Cube(3)_ncl1_" are cut at index 4 and give "Cube".
        const int open = name.ReverseFind('(');
        const int begin = open >= 0 ? open : clash;
        const int end = name.ReverseFind(')');
        bool cut = true;
        // A closed pair of parentheses must hold digits only; anything else is taken as part of
        // the name, and nothing is cut.
        if (open >= 0 && end >= 0 && begin < end) {
            for (int i = begin + 1; i < end; ++i) {
                if (name[i] < '0' || name[i] > '9') {
                    cut = false;
                    break;
                }
            }
        }
        // A cut at index 0 would leave an empty name, so it is not made.
        if (cut && begin >= 1) {
            name = name.Left(begin);
            changed = true;
        }
    }
    // Runs after the cut because Resolve puts clash suffixes on names from the table, which may
    // already carry a letter-case mark.
    if (VykRestoreLetterCase(name))
        changed = true;
    // Returns the part after the last separator and leaves the namespace in mNamespacePrefix, from
    // which the lines below rebuild the full name: "a" and "b" joined by "." give "a.b".
    if (mReplaceInvalidChars)
        name = ReplaceInvalidChars(name, "_", false);
    if (!mNamespacePrefix.IsEmpty()) {
        record.SetCurrentName(mNamespacePrefix + mReplaceText + name);
        record.SetNamespace(mNamespacePrefix);
    } else {
        record.SetCurrentName(name);
    }
    return changed;
}

// Sets name and namespace together so they cannot drift apart: with separator ':', "a:b:c" stores
// namespace "a:b", and a name without separator clears it.
void VykConversionRenamer::StoreNodeName(VykNode* node, const VykString& name) const
{
    const char separator = GetSeparator();
    const int at = separator ? name.ReverseFind(separator) : -1;
    node->SetName(name);
    node->SetNamespace(at >= 0 ? name.Left(at) : VykString());
}

// Adds each distinct component found on the way from the parent to the root. The strings added
// belong to the caller, who must free them with DeleteNamespaceArray.
void VykConversionRenamer::CollectAncestorNamespaces(VykNode* node, VykArray<VykString*>& components)
{
    for (VykNode* parent = node ? node->GetParent() : nullptr; parent; parent = parent->GetParent()) {
        if (!parent->GetNamespace() || !*parent->GetNamespace())
            continue;
        VykArray<VykString*> parts;
        VykArray<VykString*> held;
        parent->GetNamespaceArray(GetSeparator(), parts);
        for (VykString* part : parts) {
            bool found = false;
            for (const VykString* component : components)
                found = found || *component == *part;
            (found ? held : components).Add(part);
        }
        // Each string now belongs to components or to held, so parts only lets go of its pointers,
        // and the duplicates are freed.
        parts.Clear();
        VykNameRecord::DeleteNamespaceArray(held);
    }
}

bool VykConversionRenamer::RenameNamespacePrefix(VykNode* node, const char* oldText, const char* newText)
{
    bool renamed = false;
    if (!oldText || !*oldText)
        return false;
    VykForEachNode(node, [&](VykNode* visited) {
        VykString name(visited->GetName());
        if (name.ReplaceFirst(oldText, newText))
            renamed = true;
        // Stored even when nothing was replaced, so the namespace is derived from the name at
        // every visited node.
        StoreNodeName(visited, name);
        return true;
    });
    return renamed;
}

// Makes namespace components unique across the walk, leaving out those a node shares with its
// ancestors. With separator ':' and unrelated nodes "A:X:n" then "B:X:m", the first adds A and X;
// at the second, X is already known and the name becomes "B:X_NSclash1:m". Without clearFirst the
// known components carry over from call to call.
bool VykConversionRenamer::ResolveNamespaceClashes(VykNode* node, bool clearFirst)
{
    using namespace vyk_conversion_renamer_detail;
    if (clearFirst)
        mNamespaceEntries.Clear();
    bool changed = false;
    VykForEachNode(node, [&](VykNode* visited) {
        VykArray<VykString*> own;
        visited->GetNamespaceArray(GetSeparator(), own);
        // The ancestors' components only filter the node's own.
        VykArray<VykString*> ancestors;
        if (own.GetCount() > 0)
            CollectAncestorNamespaces(visited, ancestors);
        VykArray<const VykString*> remaining;
        for (const VykString* component : own) {
            // Empty components are treated as inherited, so they are never registered or renamed.
            bool inherited = component->IsEmpty();
            for (const VykString* ancestor : ancestors)
                inherited = inherited || *ancestor == *component;
            if (!inherited)
                remaining.Add(component);
        }
        // The search begins behind the first remaining component, so a match inside that one is
        // not replaced by mistake.
        int searchStart = remaining.GetCount() > 0 ? static_cast<int>(remaining[0]->GetLen()) : 0;
        for (int i = 0; i < remaining.GetCount(); ++i) {
            const VykString& component = *remaining[i];
            const int entry = mNamespaceEntries.FindExact(component);
            if (entry < 0) {
                mNamespaceEntries.Add(component);
                continue;
            }
            // The first remaining component may be shared, as by siblings "A:x" and "A:y", so a
            // repeat of it is no clash.
            if (i == 0)
                continue;
            VykString renamed = component + kNamespaceClashMark;
            renamed += static_cast<int>(mNamespaceEntries.IncrementCount(entry));
            mNamespaceEntries.Add(renamed);
            VykString name(visited->GetName());
            name.ReplaceFirst(component, renamed, searchStart);
            StoreNodeName(visited, name);
            searchStart += static_cast<int>(renamed.GetLen());
            changed = true;
            // Descendants take the new text too, so their components still match this node's and
            // count as inherited. The call stands left of ||, so it runs for every child even when
            // changed is already true.
            for (int c = 0; c < visited->GetChildCount(false); ++c)
                changed = RenameNamespacePrefix(visited->GetChild(c), component, renamed) || changed;
        }
        // The entries of remaining point into own, so own is freed only after the loop.
        VykNameRecord::DeleteNamespaceArray(own);
        VykNameRecord::DeleteNamespaceArray(ancestors);
        return true;
    });
    if (clearFirst)
        mNamespaceEntries.Clear();
    return changed;
}

bool VykConversionRenamer::UndoNamespaceClashes(VykNode* node)
{
    using namespace vyk_conversion_renamer_detail;
    bool changed = false;
    VykForEachNode(node, [&](VykNode* visited) {
        VykString name(visited->GetName());
        bool held = false;
        // Each round cuts from the mark up to the next separator, number included: with ":" as
        // replacement text, "B:X_NSclash1:m" has the mark at 3 and the separator at 12 and becomes
        // "B:X:m". The loop ends when no mark is left.
        for (int at; (at = name.Find(kNamespaceClashMark)) >= 0;) {
            held = true;
            const int next = mReplaceText.IsEmpty() ? -1 : name.Find(mReplaceText, at + kNamespaceClashMarkLength);
            // No separator after the suffix: this node's part of the walk ends.
            if (next < 0)
                return false;
            name = name.Left(at) + name.Mid(next);
            StoreNodeName(visited, name);
        }
        changed = changed || held;
        return true;
    });
    return changed;
}

VykSceneRenamer::~VykSceneRenamer()
{
    // mRenamer is owned here and is null after a completed RenameScene; deleting null does
    // nothing.
    delete mRenamer;
}

void VykSceneRenamer::RenameScene(int mode)
{
    using namespace vyk_conversion_renamer_detail;
    const ModeParameters* parameters = FindMode(mode);
    if (!parameters || !mScene)
        return;
    // A new renamer starts with an empty table, so names from an earlier run cause no clashes.
    delete mRenamer;
    mRenamer = new VykConversionRenamer(parameters->direction);
    VykConversionRenamer& renamer = *mRenamer;
    renamer.SetFindText(parameters->findText);
    renamer.SetReplaceText(parameters->replaceText);
    renamer.SetCaseSensitive(parameters->caseSensitive);
    renamer.SetReplaceInvalidChars(parameters->replaceInvalidChars);
    renamer.SetPrefixDigits(parameters->prefixDigits);

    VykArray<VykObject*> members[kVykNamedKindCount];
    // Resolving reads every name: the sweep over the members reads them
    // while their memory is at hand (the name text asked for a few members
    // before it is copied), into one block in member order sized once from
    // the member count; each kind's names are split off afterwards. When an
    // object is of two kinds, the earlier kind may rename it before the
    // later one reads its name: every kind then reads its names when its
    // turn comes.
    const bool resolve = parameters->direction != VykConversionRenamer::eRestore;
    VykObjectNames met;
    std::vector<uint8_t> metKinds;
    if (resolve) {
        // A negative count cast to size_t would become a huge reservation, hence the floor of 0.
        const size_t memberCount = static_cast<size_t>(std::max(mScene->GetMemberCount(), 0));
        met.items.reserve(memberCount);
        // An estimate of 16 bytes a name: 1000 members reserve 16000 bytes, and longer names just
        // grow the block.
        met.text.reserve(memberCount * 16);
        metKinds.reserve(memberCount);
    }
    bool severalKinds = false;
    struct Met
    {
        VykObject* object;
        int kind;
    };
    constexpr int kLag = 8;
    Met lagging[kLag];
    int metCount = 0;
    auto readName = [&](const Met& lagged) {
        met.Add(lagged.object);
        metKinds.push_back(static_cast<uint8_t>(lagged.kind));
    };
    VykSweepMembersByKind(mScene, [&](VykObject* object, const bool (&kinds)[kVykNamedKindCount]) {
        int kind = -1;
        for (int k = 0; k < kVykNamedKindCount; ++k) {
            if (!kinds[k])
                continue;
            members[k].Add(object);
            // Set once an object shows a second kind; the names read in the sweep are then not
            // used.
            severalKinds = severalKinds || kind >= 0;
            kind = k;
        }
        if (!resolve || kind < 0)
            return;
        __builtin_prefetch(object->GetNameRecord().GetCurrentName());
        // The ring holds the last eight members met. A slot's old member is read just before it is
        // overwritten, so names are read in member order, eight members after their prefetch.
        Met& slot = lagging[metCount % kLag];
        if (metCount >= kLag)
            readName(slot);
        slot = Met{object, kind};
        ++metCount;
    });
    // Reads what is still in the ring, oldest first: after 10 members, 0 and 1 have been read and
    // this loop reads 2 to 9.
    for (int i = metCount > kLag ? metCount - kLag : 0; i < metCount; ++i)
        readName(lagging[i % kLag]);
    VykObjectNames names[kVykNamedKindCount];
    // Sweep, ring and split all keep member order, so the items of names[kind] line up with the
    // objects in members[kind].
    if (resolve && !severalKinds)
        SplitNamesByKind(met, metKinds, members, names);
    VykNameRecord record;
    for (int kind = 0; kind < kVykNamedKindCount; ++kind) {
        const VykArray<VykObject*>& objects = members[kind];
        if (resolve) {
            renamer.ResolveObjects(objects, severalKinds ? nullptr : &names[kind]);
            continue;
        }
        for (VykObject* object : objects) {
            record.SetCurrentName(object->GetName());
            // The record is reused, and Restore sets a namespace only when there is a prefix, so
            // the previous object's must be cleared first.
            if (*record.GetNamespace())
                record.SetNamespace("");
            renamer.Process(record);
            VykApplyNameRecord(object, record);
        }
    }
    // The clash pass changes only nodes that hold a namespace: when no object
    // holds one, its walk over the hierarchy is spared.
    if (parameters->namespacePass == eResolveClashes && VykNameRecord::GetNamespacedCount() > 0)
        renamer.ResolveNamespaceClashes(mScene->GetRootNode(), true);
    else if (parameters->namespacePass == eUndoClashes)
        renamer.UndoNamespaceClashes(mScene->GetRootNode());
    delete mRenamer;
    // Reset so that the destructor and the next call do not delete the same renamer again.
    mRenamer = nullptr;
}
