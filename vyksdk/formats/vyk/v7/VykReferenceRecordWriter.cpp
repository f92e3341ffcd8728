// The "References" section of a VYK write: the documents and objects that written
// objects are instanced from, each object under a name the object records
// refer to.
#include "vyksdk/formats/vyk/v7/VykReferenceRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykLibrary.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"

#include <cstdio>

namespace vyk_native_writer7_references_detail {

// "DocumentPath": the names of the documents from the outermost one down.
// The VYK 6 layout nests one "Document" field per document instead, the
// document itself outermost, then the one holding it, and so on.
void WriteDocumentPath(VykFieldIO& io, const VykDocument* document, bool nested)
{
    VykArray<VykObject*> chain;
    VykDocument::GetDocumentChain(document, chain);
    if (nested) {
        const int count = chain.GetCount();
        // The chain is walked backwards, so its last link becomes the outermost field. Every field
        // and block stays open until the loop below closes one pair per link.
        for (int i = count - 1; i >= 0; --i) {
            io.BeginWriteField("Document");
            io.WriteString(chain[i]->GetNameWithoutNamespace().Buffer());
            io.BeginWriteBlock();
        }
        for (int i = 0; i < count; ++i)
            io.EndWriteBlockAndField();
        return;
    }
    io.BeginWriteField("DocumentPath");
    for (VykObject* link : chain)
        io.WriteString(link->GetNameWithoutNamespace().Buffer());
    io.EndWriteField();
}

} // namespace vyk_native_writer7_references_detail

// Goes over the referred documents twice: first for their file paths, then for the objects taken
// from them. The second pass also fills mNames, so FindName gives results only after this method
// has run.
bool VykReferenceRecordWriter::WriteReferences(VykDocument* root)
{
    using namespace vyk_native_writer7_references_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    // Numbering starts again at 1 for each write, so names kept from an earlier one would clash
    // with the new ones.
    mNames.clear();
    mRecords.WriteSectionBanner(" Document References");
    io.BeginWriteField("References");
    io.BeginWriteBlock();
    VykArray<VykDocument*> referenced;
    // With a null root the list stays empty, both loops are skipped, and an empty section is
    // written.
    if (root)
        root->CollectReferredDocuments(referenced);
    for (VykDocument* other : referenced) {
        VykDocumentInfo* info = other->GetDocumentInfo();
        const VykString url = info ? info->SrcDocumentUrl.GetString() : VykString();
        // A document without a source URL gets no "FilePathUrl" field, but its objects are still
        // listed in the second loop.
        if (url.IsEmpty())
            continue;
        const VykString full = VykPathUtils::GetFullPath(url.Buffer());
        io.BeginWriteField("FilePathUrl");
        io.WriteString(io.GetRelativeFilePath(full.Buffer()));
        io.BeginWriteBlock();
        const bool library = other->GetRuntimeClassId() == VykLibrary::ClassId;
        const char* typeName = other->GetRuntimeClassId().GetFileTypeName(true);
        io.WriteStringField("ObjectType", library ? "Library" : (typeName ? typeName : ""));
        WriteDocumentPath(io, other, mRecords.layout.NestsDocumentPaths());
        io.EndWriteBlockAndField();
    }
    int number = 1;
    for (VykDocument* other : referenced) {
        VykArray<VykObject*> chain;
        VykDocument::GetDocumentChain(other, chain);
        bool internal = false;
        // A document is internal when the written root is itself among the links of its chain.
        for (VykObject* link : chain)
            internal = internal || link == root;
        VykArray<VykObject*> objects;
        root->CollectReferredObjects(other, objects);
        for (VykObject* object : objects) {
            char name[32];
            // The number runs on across documents: two objects of one and one of the next become
            // Reference_1, Reference_2 and Reference_3. The longest int still fits the 32 bytes.
            std::snprintf(name, sizeof(name), "Reference_%d", number++);
            mNames.push_back(Name{object, VykString(name)});
            io.BeginWriteField("Reference");
            io.WriteString(name);
            io.WriteString(internal ? "Internal" : "External");
            io.BeginWriteBlock();
            io.BeginWriteField("Object");
            // The id goes before the name and only for internal objects, the order and condition
            // under which the section's reader expects it.
            if (internal && mRecords.layout.RecordsCarryIds())
                io.WriteInt64(mRecords.ObjectId(object));
            io.WriteString(object->GetNameWithPrefix().Buffer());
            if (mRecords.layout.NestsDocumentPaths()) {
                io.BeginWriteBlock();
                io.EndWriteBlock();
            }
            io.EndWriteField();
            WriteDocumentPath(io, other, mRecords.layout.NestsDocumentPaths());
            io.EndWriteBlockAndField();
        }
    }
    io.EndWriteBlockAndField();
    return mRecords.CheckStatus();
}

const VykString* VykReferenceRecordWriter::FindName(const VykObject* source) const
{
    // Compares by address. The returned pointer leads into mNames, so it holds only until the
    // names are cleared or written anew.
    for (const Name& entry : mNames) {
        if (entry.object == source)
            return &entry.name;
    }
    return nullptr;
}
