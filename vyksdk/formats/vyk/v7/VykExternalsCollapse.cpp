// The "Externals" document: for one write, the objects that written objects
// are instanced from, when they live in other documents, move into mirrors
// of those documents inside the written one; afterwards every moved object
// returns to the document it was in (or to none).
#include "vyksdk/formats/vyk/v7/VykExternalsCollapse.h"

#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <map>
#include <set>
#include <vector>

namespace vyk_native_writer7_externals_detail {

// Whether inner is outer or lies below it.
bool IsInside(const VykDocument* inner, const VykDocument* outer)
{
    // The walk goes up through the owning documents and stops after 4096 levels, so a cycle of
    // owners ends with false. A null inner document is inside nothing.
    for (int depth = 0; inner && depth < 4096; ++depth) {
        if (inner == outer)
            return true;
        inner = inner->GetDocument();
    }
    return false;
}

// Every object without a document that attaching object to a document would
// pull along: sources of its root and of its properties, through objects
// that have no document themselves.
void GatherDocumentless(VykObject* object, std::vector<VykObject*>& found)
{
    // The starting object is put in seen but not in found, so a connection leading back to it does
    // not report it as its own attachment.
    std::vector<VykObject*> pending{object};
    std::set<VykObject*> seen{object};
    const auto visit = [&](VykObject* source) {
        // Objects that have a document stop the search: they are neither reported nor followed,
        // since they already belong somewhere.
        if (source && !source->GetDocument() && seen.insert(source).second) {
            found.push_back(source);
            pending.push_back(source);
        }
    };
    while (!pending.empty()) {
        VykObject* current = pending.back();
        pending.pop_back();
        const VykProperty root = current->GetRootProperty();
        for (int i = 0; i < root.GetSrcObjectCount(); ++i)
            visit(root.GetSrcObject(i));
        for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
            for (int i = 0; i < p.GetSrcObjectCount(); ++i)
                visit(p.GetSrcObject(i));
        }
    }
}

// Keeps a URL's present value in a second property on the same info, named with the prefix:
// "DocumentUrl" becomes "Original_DocumentUrl". It has to run before the URL is overwritten.
void CopyUrlAsOriginal(VykDocumentInfo& info, VykProperty& url)
{
    if (!url.IsValid())
        return;
    VykString name("Original_");
    name += url.GetNameString();
    VykProperty original = VykProperty::CreateOnObject(&info, url.GetPropertyDataType(), name.Buffer(), "");
    if (original.IsValid())
        original.Set(url.GetString());
}

} // namespace vyk_native_writer7_externals_detail

// Just one such document can exist at a time. A second call returns false and leaves the first in
// place.
bool VykExternalsCollapse::CreateExternalsDocument(VykDocument* root)
{
    if (!root || mExternals)
        return false;
    mExternals = VykDocument::Create(static_cast<VykObject*>(root), "Externals");
    return mExternals != nullptr;
}

// Must be paired with Restore: while an "Externals" document exists, a further call is refused. A
// false result can still leave objects moved, because a failure partway does not undo earlier
// moves; they stay recorded in mCollapsed until Restore runs.
bool VykExternalsCollapse::Collapse(VykDocument* root)
{
    // The "Externals" document is made when a first object moves into it:
    // a write without externals leaves the written document's members alone.
    if (!root || mExternals)
        return false;
    mVisited.clear();
    const bool collected = CollectExternals(root);
    // If the document was made but nothing moved into it, it is removed at once, and the mirror
    // table is cleared with it since its entries were created below that document.
    if (mCollapsed.empty() && mExternals) {
        mExternals->Destroy(true);
        mExternals = nullptr;
        mMirrors.clear();
    }
    return collected;
}

bool VykExternalsCollapse::Restore()
{
    // Detach everything first, so that no return pulls an object that goes
    // back to no document into the document of another.
    for (const auto& [object, owner] : mCollapsed)
        object->SetDocument(nullptr);
    for (const auto& [object, owner] : mCollapsed) {
        if (owner)
            object->SetDocument(owner);
    }
    // Returning an object to its owner can pull connected objects without a document along with
    // it. Those that began with none are therefore detached once more, after all the returns.
    for (const auto& [object, owner] : mCollapsed) {
        if (!owner)
            object->SetDocument(nullptr);
    }
    mCollapsed.clear();
    mVisited.clear();
    // The mirrors go last, when the moved objects have already left them.
    if (mExternals) {
        mExternals->Destroy(true);
        mExternals = nullptr;
    }
    mMirrors.clear();
    return true;
}

// Looks at the direct members of each document below root and moves the reference source of any
// member whose source lies outside. Implementations follow in a second step, because they are
// found through the objects moved in this one.
bool VykExternalsCollapse::CollectExternals(VykDocument* root)
{
    using namespace vyk_native_writer7_externals_detail;
    // Documents are walked with an explicit stack; each once.
    std::vector<VykDocument*> pending{root};
    std::set<VykDocument*> walked;
    while (!pending.empty()) {
        VykDocument* current = pending.back();
        pending.pop_back();
        if (!walked.insert(current).second)
            continue;
        const VykProperty property = current->GetRootProperty();
        // The count is read anew on each pass because creating the "Externals" document or moving
        // sources can change the connections while the loop runs.
        for (int i = 0; i < property.GetSrcObjectCount(); ++i) {
            VykObject* object = property.GetSrcObject(i);
            if (!object)
                continue;
            VykObject* source = object->GetReferenceSource();
            // The source is compared with the document being walked, not with root, so each nested
            // document is judged by its own contents.
            if (source && !IsInside(source->GetDocument(), current)) {
                const bool made = mExternals || CreateExternalsDocument(root);
                VykDocument* mirror = made ? MirrorDocument(source->GetDocument()) : nullptr;
                if (!mirror)
                    return false;
                MoveToDocument(source, mirror);
            }
            // The "Externals" document can turn up among root's members once it has been made. It
            // is not walked, as its contents are the result of this search.
            if (object != mExternals && object->GetClassId().Is(VykDocument::ClassId))
                pending.push_back(static_cast<VykDocument*>(object));
        }
    }
    return CollectExternalImplementations(root);
}

// Rebuilds the chain of owners under "Externals": a document A held by B gives Externals, then B's
// mirror, then A's. Each original has one mirror, found again through mMirrors, so two documents
// in the same outer one share its mirror. A null original gives null, and so does a failure
// anywhere up the chain.
VykDocument* VykExternalsCollapse::MirrorDocument(VykDocument* original)
{
    using namespace vyk_native_writer7_externals_detail;
    if (!mExternals || !mExternals->GetDocument() || !original)
        return nullptr;
    const auto known = mMirrors.find(original);
    if (known != mMirrors.end())
        return known->second;
    VykDocument* parent = mExternals;
    if (VykDocument* outer = original->GetDocument()) {
        parent = MirrorDocument(outer);
        if (!parent)
            return nullptr;
    }
    VykDocument* mirror = VykDocument::Create(static_cast<VykObject*>(parent), original->GetName());
    if (!mirror)
        return nullptr;
    // Recorded right after creation, so that later requests for this original or for documents
    // inside it reuse the mirror.
    mMirrors.emplace(original, mirror);
    VykDocumentInfo* info = mirror->GetDocumentInfo();
    const VykDocumentInfo* written = mExternals->GetDocument()->GetDocumentInfo();
    if (info && written) {
        // Both values are saved under their "Original_" names before the sets below replace them
        // with the URLs of the document being written.
        CopyUrlAsOriginal(*info, info->SrcDocumentUrl);
        CopyUrlAsOriginal(*info, info->DocumentUrl);
        info->SrcDocumentUrl.Set(written->SrcDocumentUrl.GetString());
        info->DocumentUrl.Set(written->DocumentUrl.GetString());
    }
    return mirror;
}

// Moves the object and everything reachable from it through reference sources, root connections
// and property connections. Objects already in the destination are not moved, but their
// connections are still followed. The former owner of each moved object is recorded for Restore.
void VykExternalsCollapse::MoveToDocument(VykObject* object, VykDocument* destination)
{
    using namespace vyk_native_writer7_externals_detail;
    // An explicit stack, and each object once per destination: cycles of
    // connections end.
    std::vector<VykObject*> pending{object};
    while (!pending.empty()) {
        VykObject* current = pending.back();
        pending.pop_back();
        if (!current || !mVisited.insert({current, destination}).second)
            continue;
        VykDocument* owner = current->GetDocument();
        if (owner != destination) {
            // emplace keeps an existing entry. An object moved first from D to one mirror and then
            // to another is still recorded with D, so Restore sends it back to where it began.
            mCollapsed.emplace(current, owner);
            std::vector<VykObject*> documentless;
            // This has to happen before SetDocument: once the object is attached, the objects
            // pulled along would have a document and could no longer be told apart. They are
            // recorded with a null owner, meaning they return to none.
            GatherDocumentless(current, documentless);
            for (VykObject* attached : documentless)
                mCollapsed.emplace(attached, nullptr);
            current->SetDocument(nullptr);
            current->SetDocument(destination);
        }
        // Pushed in reverse so that they are handled in index order.
        std::vector<VykObject*> next;
        next.push_back(current->GetReferenceSource());
        const VykProperty root = current->GetRootProperty();
        for (int i = 0; i < root.GetSrcObjectCount(); ++i)
            next.push_back(root.GetSrcObject(i));
        for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
            for (int i = 0; i < p.GetSrcObjectCount(); ++i)
                next.push_back(p.GetSrcObject(i));
        }
        for (auto it = next.rbegin(); it != next.rend(); ++it) {
            if (*it)
                pending.push_back(*it);
        }
    }
}

// Handles the default and the listed implementations of each moved object when they lie outside
// root. Those that came along in an earlier move are already inside root and drop out of the test.
bool VykExternalsCollapse::CollectExternalImplementations(VykDocument* root)
{
    using namespace vyk_native_writer7_externals_detail;
    // All groups are formed before anything moves, since MoveToDocument adds entries to
    // mCollapsed, which the loop below is reading. The sets also remove duplicates, such as a
    // default implementation that is listed as well.
    std::map<VykDocument*, std::set<VykObject*>> groups;
    for (const auto& [object, owner] : mCollapsed) {
        std::vector<VykObject*> implementations;
        if (VykObject* implementation = object->GetDefaultImplementation())
            implementations.push_back(implementation);
        for (int i = 0; i < object->GetImplementationCount(); ++i)
            implementations.push_back(object->GetImplementation(i));
        for (VykObject* implementation : implementations) {
            if (implementation && !IsInside(implementation->GetDocument(), root))
                groups[implementation->GetDocument()].insert(implementation);
        }
    }
    for (const auto& [group, members] : groups) {
        // Implementations without a document have nothing to mirror and go directly into the
        // "Externals" document.
        if (!group) {
            for (VykObject* member : members)
                MoveToDocument(member, mExternals);
            continue;
        }
        VykDocument* mirror = MirrorDocument(group);
        if (!mirror)
            return false;
        const VykCriteria ofImplementation = VykCriteria::ObjectType(VykImplementation::ClassId);
        const VykProperty property = group->GetRootProperty();
        // The matches are copied out first because moving one changes the connections of the
        // group's document and would shift the indices still to be read. Going through the source
        // list also gives connection order, where the set would give pointer order.
        std::vector<VykObject*> listed;
        for (int i = 0; i < property.GetSrcObjectCountByCriteria(ofImplementation); ++i) {
            VykObject* implementation = property.GetSrcObjectByCriteria(ofImplementation, i);
            if (members.count(implementation) != 0)
                listed.push_back(implementation);
        }
        for (VykObject* implementation : listed)
            MoveToDocument(implementation, mirror);
    }
    return true;
}
