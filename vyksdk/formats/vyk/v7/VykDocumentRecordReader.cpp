// The "Documents" section: the target document and the further documents of
// the file, each with its id, root node, properties and scene information.
#include "vyksdk/formats/vyk/v7/VykDocumentRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

// The first entry fills the document passed in, and later entries create new ones. A missing
// section, or one without a block, counts as success and changes nothing. Each field or block that
// was opened is closed again on the failing paths too, so the reader's position stays balanced for
// the next section.
bool VykDocumentRecordReader::ReadDocuments(VykDocument* document)
{
    VykFieldIO& io = *mRecords.fieldIO;
    VykManager* const manager = mRecords.manager;
    if (!io.BeginReadField("Documents"))
        return true;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return true;
    }
    bool ok = true;
    // "Count" serves just as a validity check, and a missing one reads as 0 and fails. The loop
    // goes by the "Document" fields actually present: a count of 1 with three entries still reads
    // three.
    if (io.ReadIntField("Count", 0) <= 0) {
        mRecords.ReportCorrupt();
        ok = false;
    }
    const int32_t entries = ok ? io.GetFieldInstanceCount("Document") : 0;
    for (int32_t i = 0; i < entries && ok; ++i) {
        if (!io.BeginReadFieldInstance("Document", i))
            break;
        // The values are positional: id, name, type name. A short entry gets 0 or an empty string
        // for what it lacks instead of failing.
        const int64_t id = io.GetRemainingValueCount() > 0 ? io.ReadInt64() : 0;
        const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        const VykString typeName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        if (io.BeginReadBlock()) {
            // -1 stands for an entry without a root node, both in choosing the class below and in
            // registering the node.
            const int64_t rootNodeId = io.ReadInt64Field("RootNode", -1);
            VykDocument* target = document;
            if (i > 0) {
                // The class registered for the type name; else a scene when
                // a root node is given and a plain document otherwise.
                VykClassId classId = manager ? manager->FindClassByFileType(typeName.Buffer(), "") : VykClassId();
                if (!classId.IsValid())
                    classId = rootNodeId != -1 ? VykScene::ClassId : VykDocument::ClassId;
                VykObject* created = manager ? manager->CreateObject(classId, name.Buffer()) : nullptr;
                if (created && created->GetClassId().Is(VykDocument::ClassId)) {
                    target = static_cast<VykDocument*>(created);
                } else {
                    // An object that is not a document has no place here.
                    if (created)
                        created->Destroy();
                    target = nullptr;
                    // This ends the loop after the current entry. The block and field of the entry
                    // are still closed below, and documents created by earlier entries stay.
                    ok = false;
                }
            } else {
                target->SetInitialName(name.Buffer());
                target->SetName(name.Buffer());
            }
            if (ok) {
                // The ids are registered before the properties and the scene information are read,
                // and entirely outside that condition, so a failed property read still leaves the
                // document and its root node known by id.
                mRecords.RegisterObjectId(id, target);
                if (rootNodeId != -1) {
                    // A scene already has a root node, so the file's id is bound to that one. For
                    // any other document a node named "RootNode" is created to carry the id.
                    if (target->GetClassId().Is(VykScene::ClassId)) {
                        mRecords.RegisterObjectId(rootNodeId, reinterpret_cast<VykObject*>(
                                                                  static_cast<VykScene*>(target)->GetRootNode()));
                    } else if (VykNode* node = VykNode::Create(target, "RootNode")) {
                        mRecords.RegisterObjectId(rootNodeId, reinterpret_cast<VykObject*>(node));
                    }
                }
                // Scene information is looked for just after the properties were read
                // successfully. When there is none, the document keeps the information it has.
                if (mRecords.propertyBlocks.ReadObjectProperties(target)) {
                    if (VykDocumentInfo* info = mRecords.sceneInfoRecords.ReadSceneInfo())
                        target->SetDocumentInfo(info);
                }
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
    return ok;
}
