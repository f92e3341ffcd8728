// The "References" section: the objects of other documents that records of
// the file are reference copies of, and the referenced-document events of the
// file's "FilePathUrl" entries.
#include "vyksdk/formats/vyk/v7/VykReferenceRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/materials/VykLibrary.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"

#include <vector>

// Fills a table of entries from the "References" section and later gives each entry the object it
// names. ReadReferences reads the "Reference" fields first and then the "FilePathUrl" fields,
// whose events depend on the entries already in the table; both take their paths from
// ReadDocumentPath. ResolveAllReferences runs afterwards on the same table, picks the manager's
// documents that may be searched and passes each to ResolveReferences, which matches on document
// path and prefixed object name. Each field or block that opens has to be closed before its level
// is left, as the reading position is shared through the field IO.
void VykReferenceRecordReader::ReadDocumentPath(VykString& first, VykString& joined, VykString& last)
{
    VykFieldIO& io = *mRecords.fieldIO;
    first = "";
    joined = "";
    last = "";
    // Names "Scene" and "Lib" give first "Scene", joined "Scene::Lib" and last "Lib". While first
    // and joined are both empty a name replaces them instead of being appended, so a leading empty
    // name leaves no "::" in front.
    const auto add = [&](const VykString& name) {
        last = name;
        if (joined.IsEmpty() && first.IsEmpty()) {
            first = name;
            joined = name;
        } else {
            joined += "::";
            joined += name;
        }
    };
    if (io.BeginReadField("DocumentPath")) {
        while (io.GetRemainingValueCount() > 0)
            add(VykString(io.ReadString()));
        io.EndReadField();
        return;
    }
    // The older form: nested "Document" fields, one level each.
    int32_t entered = 0;
    // The field and block of each level stay open while the next "Document" is looked for, so the
    // search goes one level deeper each time.
    while (io.BeginReadField("Document")) {
        const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        // A "Document" without a block ends the descent and its name is not added. Its field is
        // closed here because entered counts only levels with both field and block open.
        if (!io.BeginReadBlock()) {
            io.EndReadField();
            break;
        }
        add(name);
        ++entered;
    }
    // Closes the levels from the innermost outwards, the block before its field, which brings the
    // position back to where the method began.
    for (int32_t i = 0; i < entered; ++i) {
        io.EndReadBlock();
        io.EndReadField();
    }
}

bool VykReferenceRecordReader::ReadReferences(VykDocument* document, Table& table)
{
    VykFieldIO& io = *mRecords.fieldIO;
    // A file without the section is no failure: the table stays as it was and the result is true.
    if (!io.BeginReadField("References"))
        return true;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return true;
    }
    const int32_t references = io.GetFieldInstanceCount("Reference");
    for (int32_t i = 0; i < references; ++i) {
        if (!io.BeginReadFieldInstance("Reference", i))
            continue;
        Entry entry;
        entry.name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        const VykString kind = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        entry.external = kind == "External";
        if (io.BeginReadBlock()) {
            if (io.BeginReadField("Object")) {
                // The id stands before the name, so it has to be consumed first or ReadString
                // would meet the number. Entries marked "External" carry none, and id then stays
                // -1.
                if (mRecords.layout.referencesById && !entry.external && io.GetRemainingValueCount() > 0)
                    entry.id = io.ReadInt64();
                entry.objectName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
                io.EndReadField();
            }
            VykString last;
            ReadDocumentPath(entry.firstDocument, entry.path, last);
            io.EndReadBlock();
        }
        // An entry without a block is kept too, with an empty object name and path.
        table.push_back(entry);
        io.EndReadField();
    }
    const int32_t urls = io.GetFieldInstanceCount("FilePathUrl");
    for (int32_t i = 0; i < urls; ++i) {
        if (!io.BeginReadFieldInstance("FilePathUrl", i))
            continue;
        VykEventReferencedDocument event;
        event.mFilePathUrl = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        VykString joined;
        if (io.BeginReadBlock()) {
            event.mObjectType = io.ReadStringField("ObjectType", "");
            VykString first;
            VykString last;
            ReadDocumentPath(first, joined, last);
            event.mDocumentName = last;
            // The parent path is the joined path without its last element.
            const size_t length = joined.GetLen();
            const size_t lastLength = last.GetLen();
            // "Scene::Lib" has 10 characters and "Lib" has 3, so 10 > 5 holds and the first 5,
            // "Scene", are the parent path. A single name fails the test, which also keeps the
            // unsigned subtraction from wrapping.
            if (length > lastLength + 2)
                event.mParentPath = VykString(joined.Buffer(), length - lastLength - 2);
            io.EndReadBlock();
        }
        bool named = false;
        // Only an external entry with the same joined path counts, which is why the "Reference"
        // fields are read before this loop.
        for (const Entry& entry : table)
            named = named || (entry.external && entry.path == joined);
        // The VYK 6 layout tells every referenced document.
        if ((named || mRecords.layout.allReferencedDocumentsTold) && document)
            document->GetListeners().Emit(event);
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
    return true;
}

void VykReferenceRecordReader::ResolveReferences(Table& table, VykDocument* target, VykDocument* other,
                                                 bool external)
{
    if (!other)
        return;
    // A null target counts as having a null root, so a document with a root then differs from it.
    const bool differentRoots = other->GetRootDocument() != (target ? target->GetRootDocument() : nullptr);
    // Depth first into sub-documents, with an explicit stack.
    std::vector<VykDocument*> pending{other};
    std::vector<VykDocument*> visited;
    while (!pending.empty()) {
        VykDocument* current = pending.back();
        pending.pop_back();
        bool seen = false;
        for (VykDocument* done : visited)
            seen = seen || done == current;
        if (seen)
            continue;
        visited.push_back(current);
        const VykString currentPath = VykDocument::GetRootPathName(current);
        const VykProperty root = current->GetRootProperty();
        const int count = root.GetSrcObjectCount();
        // Pushed in reverse so that the sub-documents come off the stack in their source order.
        // The visited list keeps a document reachable by two ways from being searched twice.
        for (int i = count - 1; i >= 0; --i) {
            VykObject* object = root.GetSrcObject(i);
            if (object && object->GetClassId().Is(VykDocument::ClassId))
                pending.push_back(static_cast<VykDocument*>(object));
        }
        for (int i = 0; i < count; ++i) {
            VykObject* object = root.GetSrcObject(i);
            if (!object)
                continue;
            const VykString prefixed = object->GetNameWithPrefix();
            for (Entry& entry : table) {
                // The search goes on after a match, since several entries may name one object.
                // When a later object matches the same entry, it replaces the earlier one.
                if (entry.path == currentPath && entry.objectName == prefixed) {
                    entry.object = object;
                    // An entry the file called internal becomes external once its object is found
                    // under another root; the flag is never cleared here.
                    if (external || differentRoots)
                        entry.external = true;
                }
            }
        }
    }
}

void VykReferenceRecordReader::ResolveAllReferences(Table& table, VykDocument* target, VykDocument* replaced)
{
    VykManager* manager = mRecords.manager;
    if (!manager || !target || table.empty())
        return;
    VykDocument* targetRoot = target->GetRootDocument();
    VykDocument* replacedRoot = replaced ? replaced->GetRootDocument() : nullptr;
    const bool targetIsLibrary = target->GetClassId().Is(VykLibrary::ClassId);
    for (int i = 0; i < manager->GetDocumentCount(); ++i) {
        VykDocument* other = manager->GetDocument(i);
        // The document the read replaces holds nothing the file may name,
        // as the target itself does not.
        if (!other || other == target || other == replaced ||
            (replacedRoot && other->GetRootDocument() == replacedRoot && !targetIsLibrary))
            continue;
        // Documents under another root are searched for any target. Under the target's own root
        // only other libraries are, and only for a library target, leaving out the manager's three
        // root libraries; external is passed as true there because equal roots would not mark the
        // entry.
        if (other->GetRootDocument() != targetRoot) {
            ResolveReferences(table, target, other, false);
        } else if (targetIsLibrary && other->GetClassId().Is(VykLibrary::ClassId) &&
                   other != reinterpret_cast<VykDocument*>(manager->GetRootLibrary()) &&
                   other != reinterpret_cast<VykDocument*>(manager->GetSystemRootLibrary()) &&
                   other != reinterpret_cast<VykDocument*>(manager->GetUserRootLibrary())) {
            ResolveReferences(table, target, other, true);
        }
    }
    // One unresolved external entry is enough for the message, so the loop stops at the first.
    // Internal entries without an object are passed over silently.
    for (const Entry& entry : table) {
        if (entry.external && !entry.object) {
            if (mRecords.status)
                mRecords.status->SetCodeMessage(VykStatus::UnknownError, "Unresolved external references");
            break;
        }
    }
}
