/*
 * Drives the saving of a document: it creates the file, picks the target version, and writes the
 * sections in a fixed order, from description and references through definitions, objects and
 * connections to takes and settings. Everything goes through the shared record state, whose field
 * IO, scene and type list are set up here for one write and reset after it. Objects of nested
 * documents are moved into the written document under path names for that time, because the
 * sections work on one flat document. They are moved back at the end, whether or not the write
 * succeeded.
 */
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"

#include "vyksdk/formats/vyk/common/VykNativeOptionVersion.h"
#include "vyksdk/io/VykNativeFileOpen.h"
#include "vyksdk/io/VykNativeVersions.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykShape.h"

#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/formats/vyk/common/VykNativePassword.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/foundation/platform/VykPlatformLocale.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>

namespace vyk_native_writer6_detail {

// The one target whose property blocks are "Properties70" with templates.
constexpr const char* kVersion7CompatibleTarget = "VYK200900v7";
// Used when neither the caller nor the export option gives a version.
constexpr const char* kDefaultTarget = "VYK201000";

} // namespace vyk_native_writer6_detail

VykFileWriter* VykNativeWriter6::Construct(VykManager* manager, VykExporter* exporter, int fileType, int writerId,
                                           VykStatus* status)
{
    return new VykNativeWriter6(manager, exporter, fileType, writerId, status);
}

VykNativeWriter6::VykNativeWriter6(VykManager* manager, VykExporter* exporter, int fileType, int writerId,
                                   VykStatus* status)
    : VykNativeWriterBase(manager, exporter, fileType, writerId, status)
{
    // The shared records switch to their version 6 form once, here; Write later sets only the
    // switches that depend on the target.
    mRecords->layout.UseVersion6();
}

bool VykNativeWriter6::PrepareFieldIO()
{
    // An existing field IO is kept, so repeated calls are harmless and the cache size option path
    // is passed only when one is made.
    if (!mRecords->fieldIO)
        mRecords->fieldIO =
            VykNewNativeFieldIO(false, mStatus, mRecords->settings, "Export|AdvOptGrp|Cache|CacheSize");
    return true;
}

bool VykNativeWriter6::FileCreate(const char* name)
{
    // The callback prepares the field IO before it is dereferenced for the file creation. A null
    // name goes on as an empty one, since a null name is what the stream overload passes.
    return mFile.Create(mRecords->fieldIO, [&] {
        PrepareFieldIO();
        return VykCreateNativeFile(*mRecords->fieldIO, name ? name : "", nullptr, nullptr, this,
                                   mRecords->fileType, kFileVersion,
                                   mRecords->exporter ? mRecords->exporter->GetHeaderInfo() : nullptr);
    });
}

bool VykNativeWriter6::FileCreate(VykIOStream* stream, void* streamData)
{
    mFile.BeginStream(mRecords->fieldIO);
    PrepareFieldIO();
    return VykCreateNativeFile(*mRecords->fieldIO, nullptr, stream, streamData, this, mRecords->fileType,
                               kFileVersion, mRecords->exporter ? mRecords->exporter->GetHeaderInfo() : nullptr);
}

bool VykNativeWriter6::Write(VykDocument* document)
{
    using namespace vyk_native_writer6_detail;
    // The document is checked before the version and layout are touched, so a refused call leaves
    // both as they were.
    if (!document) {
        if (mStatus)
            mStatus->SetCodeMessage(VykStatus::UnknownError, "Invalid document handle");
        return false;
    }
    // Numbers are formatted in the C locale on this thread only.
    VykPlatformCLocaleScope cLocale;
    // A version the caller set keeps priority over the option's.
    if (mExportVersion.IsEmpty())
        mExportVersion = VykOptionExportVersion(mRecords->manager, mRecords->settings, kVykNative6Versions, "VYK 6.0");
    if (mExportVersion.IsEmpty())
        mExportVersion = kDefaultTarget;
    // Only an exact match turns on the two layout switches. They are assigned on every write, so a
    // compatible write does not leave them on for the next one.
    const bool compatible = mExportVersion == kVersion7CompatibleTarget;
    mRecords->layout.properties70 = compatible;
    mRecords->layout.skipInherited = compatible;
    // No property records from an earlier write may carry over, as the layout can differ between
    // writes.
    mRecords->layout.propertyRecords.Clear();
    return WriteBetweenEvents(document);
}

bool VykNativeWriter6::WriteDocument(VykDocument* document, VykFieldIO* fieldIO)
{
    VykNativeWriter7Impl& records = *mRecords;
    if (!document) {
        if (mStatus)
            mStatus->SetCodeMessage(VykStatus::UnknownError, "Invalid document handle");
        return false;
    }
    // A plain document leaves scene null, which skips the layer sync, the media clips, the
    // settings block and the summary.
    VykScene* scene = document->GetClassId().Is(VykScene::ClassId) ? static_cast<VykScene*>(document) : nullptr;
    records.scene = scene;
    records.document = document;
    records.cancelled = false;
    mWriteModels = records.GetBoolOption("Export|AdvOptGrp|Vyk|Model", true);

    mFlattenedObjects.clear();
    // Must come before the first section, so that types, objects and connections are all gathered
    // from the flattened document.
    GatherNestedDocumentObjects(document, mFlattenedObjects, true);

    // Kept because adopting the caller's field IO can replace the member; the saved pointer is put
    // back at the end.
    VykFieldIO* own = records.fieldIO;
    bool ok = records.AdoptFieldIO(fieldIO);

    // A scene's material and texture elements as the file wants them, and
    // media clips for the file textures without one; both undone at the end.
    if (scene) {
        records.layerSync.Sync(scene);
        records.mediaRecords.CreateMissingMediaClips(document);
    }

    // From here each section runs only while ok holds. There is no early return: a failure skips
    // the remaining sections but still reaches the clean-up below.
    if (ok) {
        WriteDocumentDescription(document);
        ok = records.CheckStatus();
    }
    records.referenceRecords.ClearNames();
    if (ok)
        ok = records.referenceRecords.WriteReferences(document);
    if (ok) {
        // The type list comes first because both the progress total and the definitions are built
        // from it.
        CollectObjectTypes(document);
        if (records.progress)
            records.progress->SetTotal(static_cast<float>(records.objectTypeTotal));
        MarkGenericTypes();
        WriteDefinitions(document);
        ok = records.CheckStatus();
    }
    if (ok) {
        WriteObjectsSection(document);
        // A cancelled write counts as failed, so no later section is written.
        ok = records.CheckStatus() && !records.cancelled;
    }
    if (ok) {
        const VykString password = VykNativeFilePassword(records.settings, records.fileType);
        if (!password.IsEmpty())
            records.fieldIO->WritePassword(password.Buffer());
    }
    if (ok)
        ok = records.CheckStatus();
    if (ok) {
        WriteConnections(document);
        ok = records.CheckStatus();
    }
    if (ok && records.GetBoolOption("Export|AdvOptGrp|Vyk|Animation", true)) {
        // A stack without layers is a take without channels.
        const bool takes = WriteTakes(document);
        ok = records.CheckStatus() && takes;
    }
    if (scene && ok && records.GetBoolOption("Export|AdvOptGrp|Vyk|Global_Settings", true)) {
        WriteVersion5(scene);
        // A settings block that failed fails the write.
        ok = records.CheckStatus();
    }

    // A caller's field IO is left open for the caller. The writer's own section is closed even
    // after a failure, but the summary follows only for a scene written in full.
    if (fieldIO) {
        records.fieldIO = own;
    } else if (own) {
        own->CloseSection();
        if (scene && ok)
            WriteSummary(scene, 0);
    }
    // The temporary scene changes are undone in reverse order, clips first and then the layers,
    // whatever ok says.
    if (scene) {
        records.mediaRecords.RemoveCreatedMediaClips();
        records.layerSync.Undo();
    }
    RestoreNestedDocumentObjects(document);
    records.objectTypes.clear();
    records.objectTypeTotal = 0;
    records.scene = nullptr;
    records.document = nullptr;
    return ok;
}

// Works depth first. Each nested document adds its objects to the table and detaches them, and
// only the top-level call renames them and attaches them to the written document. An object Mat in
// Scene::Lib::Sub gets the path "Lib::Sub" and so the new name "Lib::Sub::Mat", which keeps equal
// names from different documents apart.
void VykNativeWriter6::GatherNestedDocumentObjects(VykDocument* document, std::vector<FlattenedObject>& table,
                                                   bool topLevel)
{
    if (!document)
        return;
    if (topLevel)
        table.clear();
    std::vector<VykDocument*> nested;
    const VykProperty root = document->GetRootProperty();
    for (VykObject* source : VykSourcesOfClass(*document, VykDocument::ClassId))
        nested.push_back(static_cast<VykDocument*>(source));
    for (VykDocument* inner : nested) {
        std::vector<FlattenedObject> innerTable;
        GatherNestedDocumentObjects(inner, innerTable, false);
        table.insert(table.end(), innerTable.begin(), innerTable.end());
    }
    if (!topLevel) {
        // The document's path without its outermost document: Scene::Lib::Sub
        // gives Lib::Sub.
        VykArray<VykObject*> chain;
        VykDocument::GetDocumentChain(document, chain);
        VykString path;
        for (int i = 1; i < chain.GetCount(); ++i) {
            if (!path.IsEmpty())
                path += "::";
            path += chain[i]->GetNameWithoutNamespace();
        }
        // Walked from the last index down, so that detaching an object does not shift the indices
        // still to be visited. Nested documents themselves stay where they are.
        for (int i = root.GetSrcObjectCount() - 1; i >= 0; --i) {
            VykObject* object = root.GetSrcObject(i);
            if (!object || object->GetClassId().Is(VykDocument::ClassId))
                continue;
            const VykString bare = object->GetNameWithoutNamespace();
            VykString newName = path;
            newName += "::";
            newName += bare;
            object->SetDocument(nullptr);
            table.push_back(FlattenedObject{object, document, bare, newName});
        }
        return;
    }
    // Renaming waits until the table is complete, so each saved name and path was taken before any
    // object changed.
    for (const FlattenedObject& entry : table) {
        entry.object->SetInitialName(entry.newName.Buffer());
        entry.object->SetName(entry.newName.Buffer());
        entry.object->SetDocument(document);
    }
}

// Works from the table kept by the gathering, not from the argument. Each object gets its bare
// name back and leaves the written document before it rejoins its own. Clearing the table makes a
// second call do nothing.
void VykNativeWriter6::RestoreNestedDocumentObjects(VykDocument*)
{
    for (const FlattenedObject& entry : mFlattenedObjects) {
        entry.object->SetInitialName(entry.savedName.Buffer());
        entry.object->SetName(entry.savedName.Buffer());
        entry.object->SetDocument(nullptr);
        entry.object->SetDocument(entry.document);
    }
    mFlattenedObjects.clear();
}

bool VykNativeWriter6::IsWrittenAsObject(const VykObject* object) const
{
    // Blend shapes, their channels and target shapes travel as "Shape"
    // sub-records of their base geometry.
    if (object && (object->GetClassId().Is(VykBlendShape::ClassId) ||
                   object->GetClassId().Is(VykBlendShapeChannel::ClassId) ||
                   object->GetClassId().Is(VykShape::ClassId)))
        return false;
    // Anything that is not a node attribute, null included, passes as a record of its own.
    if (!object || !object->GetClassId().Is(VykNodeAttribute::ClassId))
        return true;
    const auto* attribute = static_cast<const VykNodeAttribute*>(object);
    VykNode* node = attribute->GetNode(0);
    // The further attributes of a node that holds a subdivision (its level
    // meshes) are records of their own, linked to the node by name.
    if (node && node->GetSubdiv() && attribute != node->GetNodeAttribute())
        return true;
    // An attribute without a node has no record to go into and needs its own; one with a node
    // needs it only as separate geometry.
    return !node || VykNativeWriter7Impl::IsSeparateGeometry(object);
}

void VykNativeWriter6::CollectObjectTypes(VykDocument* document)
{
    VykNativeWriter7Impl& records = *mRecords;
    records.objectTypes.clear();
    records.objectTypeTotal = 0;
    const auto addObject = [&records](const VykObject& object) {
        // The name comes from the runtime class, and the last argument tells whether that class
        // differs from the object's built-in one.
        const VykClassId runtime = object.GetRuntimeClassId();
        const char* name = runtime.GetFileTypeName(true);
        records.AddObjectType(name ? name : "", runtime, runtime != object.GetClassId());
    };
    if (VykDocumentInfo* info = document->GetDocumentInfo())
        addObject(*info);
    const bool characters = records.GetBoolOption("Export|AdvOptGrp|Vyk|Character", true);
    const VykObject* rootNode = records.scene ? reinterpret_cast<VykObject*>(records.scene->GetRootNode()) : nullptr;
    for (VykObject* object : VykSourcesOfClass(*document, VykObject::ClassId)) {
        // The root node is left out of the counts, as are unsavable objects and those stored
        // inside another record.
        if (object == rootNode || !object->GetObjectFlags(eVykObjectSavable) || !IsWrittenAsObject(object))
            continue;
        // With the character option on, character constraints are counted under "Character"; with
        // it off they fall under their own class name like other objects.
        const bool character =
            characters && object->GetClassId().Is(VykConstraint::ClassId) &&
            static_cast<VykConstraint*>(object)->GetConstraintType() == static_cast<int32_t>(VykConstraintType::Character);
        if (character)
            records.AddObjectType("Character", object->GetRuntimeClassId(),
                                  object->GetRuntimeClassId() != object->GetClassId());
        else
            addObject(*object);
    }
    // "Model", "Material", "Texture" and "Video" lead; the animation-side
    // types close the list.
    auto& types = records.objectTypes;
    // Takes the named entry out and puts it back at the position, cut to the shortened list's
    // size. In a list of three, position 3 becomes 2, the new end. A name not in the list changes
    // nothing, so a missing "Material" leaves slot 1 to whatever type is there.
    const auto move = [&types](const char* name, size_t position) {
        const auto found = std::find_if(types.begin(), types.end(), [name](const auto& entry) {
            return entry.typeName == name;
        });
        if (found == types.end())
            return;
        auto entry = *found;
        types.erase(found);
        types.insert(types.begin() + static_cast<std::ptrdiff_t>(std::min(position, types.size())), entry);
    };
    move("Model", 0);
    move("Material", 1);
    move("Texture", 2);
    move("Video", 3);
    // Each found type goes to the very end in turn, so they finish in the order listed here, with
    // "Folder" last.
    for (const char* last : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"})
        move(last, types.size());
}
