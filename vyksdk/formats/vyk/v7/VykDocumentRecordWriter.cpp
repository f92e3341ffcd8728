// The "Documents" section of a VYK write: the written document and the
// documents nested in it.
#include "vyksdk/formats/vyk/v7/VykDocumentRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cstdint>

// The order of the list is also the order of the file, with the root first when the list starts
// empty. The once-only test searches the list itself, so documents a caller has already put there
// are skipped together with what is nested in them.
void VykDocumentRecordWriter::CollectDocuments(std::vector<VykDocument*>& list, VykDocument* root)
{
    // Depth first in pre-order with an explicit stack; each document once.
    std::vector<VykDocument*> pending{root};
    while (!pending.empty()) {
        VykDocument* current = pending.back();
        pending.pop_back();
        if (!current || std::find(list.begin(), list.end(), current) != list.end())
            continue;
        list.push_back(current);
        const VykProperty rootProperty = current->GetRootProperty();
        const int count = rootProperty.GetSrcObjectCount();
        // The stack hands back the last item pushed, so sources are pushed from the highest index
        // down. With nested documents A and B, B is pushed first, and A comes out first with
        // everything nested in it before B.
        for (int i = count - 1; i >= 0; --i) {
            VykObject* source = rootProperty.GetSrcObject(i);
            if (source && source->GetClassId().Is(VykDocument::ClassId))
                pending.push_back(static_cast<VykDocument*>(source));
        }
    }
}

bool VykDocumentRecordWriter::WriteDocuments(VykDocument* root)
{
    if (!root)
        return false;
    // The whole list is needed before the first entry, because "Count" comes ahead of the entries.
    std::vector<VykDocument*> documents;
    CollectDocuments(documents, root);
    VykFieldIO& io = *mRecords.fieldIO;
    mRecords.WriteSectionBanner(" Documents Description");
    io.BeginWriteField("Documents");
    io.BeginWriteBlock();
    io.WriteIntField("Count", static_cast<int32_t>(documents.size()));
    for (size_t i = 0; i < documents.size(); ++i) {
        VykDocument* current = documents[i];
        io.BeginWriteField("Document");
        // Id, name and type name are positional values and must keep this order, which
        // ReadDocuments relies on.
        io.WriteInt64(mRecords.ObjectId(current));
        io.WriteString(current->GetName());
        const char* typeName = current->GetRuntimeClassId().GetFileTypeName(true);
        io.WriteString(typeName ? typeName : "");
        io.BeginWriteBlock();
        mRecords.WriteObjectProperties(current);
        if (current->GetClassId().Is(VykScene::ClassId))
            io.WriteInt64Field("RootNode", mRecords.ObjectId(static_cast<VykScene*>(current)->GetRootNode()));
        // Index 0 is the root itself, whose scene information is not part of this section.
        if (i > 0)
            mRecords.sceneInfoRecords.WriteSceneInfo(current->GetDocumentInfo());
        io.EndWriteBlockAndField();
        // A failed status stops further entries, but the open block and field are still closed,
        // and CheckStatus then supplies the result.
        if (mRecords.status && mRecords.status->GetCode() != 0)
            break;
    }
    io.EndWriteBlockAndField();
    return mRecords.CheckStatus();
}
