// The writer's "Objects" section: the record header every object record
// starts with, the families in their order, and the generic records.
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykProceduralTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykGenericNode.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSceneReference.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/scene/document/VykContainer.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykSelectionNode.h"
#include "vyksdk/scene/document/VykSelectionSet.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include <algorithm>
#include <cstring>

namespace vyk_native_writer7_objects_detail {

// A class without a file type name yields an empty string rather than null. CollectObjects hands
// the result to FindObjectType, and the record writers pass it to WriteObjectHeader, which turns
// back on a null record name before it begins the field.
const char* FileTypeNameOf(const VykObject& object)
{
    const char* name = object.GetRuntimeClassId().GetFileTypeName(true);
    return name ? name : "";
}

// The same null guard for the subtype, which is written into each record header. Callers can
// therefore test for a missing subtype by looking at the first character, as WriteFamily does.
const char* TypeNameOf(const VykObject& object)
{
    const char* name = object.GetTypeName();
    return name ? name : "";
}

// Compares the runtime class for equality, so an object of a derived class fails here although a
// criteria query for the base class returns it. A null object gives false, so results of a query
// can be passed in unchecked.
bool IsExactly(const VykObject* object, const VykClassId& classId)
{
    return object && object->GetRuntimeClassId() == classId;
}

} // namespace vyk_native_writer7_objects_detail

// Gathers the objects of a class from root and the documents nested in it, ordered by reference
// depth, so that a reference source in the list comes ahead of the objects that refer to it.
// Entries are added to what the list already holds, and the placing relies on that part being in
// depth order too. Objects of equal depth keep the order in which they were found. A null root
// leaves the list as it was.
void VykNativeWriter7Impl::CollectObjects(VykDocument* root, const VykClassId& classId, ObjectDepthList& list,
                                          CollectVariant variant, const VykObject* skip)
{
    using namespace vyk_native_writer7_objects_detail;
    if (!root)
        return;
    // Made when a document holds an object of the class (or a document).
    std::optional<VykCriteria> ofClass;
    std::optional<VykCriteria> ofDocument;
    // Documents inside documents, depth first after their parent's objects,
    // with an explicit stack; each document once.
    std::vector<VykDocument*>& pending = collectPending;
    // Both work lists are members, so their storage is reused from call to call. A nested call of
    // CollectObjects from inside this loop would overwrite them; callers write their records only
    // after the list is complete.
    std::vector<VykDocument*>& visited = collectVisited;
    pending.assign(1, root);
    visited.clear();
    while (!pending.empty()) {
        VykDocument* document = pending.back();
        pending.pop_back();
        // The test is made when a document is taken off the stack, because one reached by two
        // paths may be pushed twice before its first visit. It also ends the walk where documents
        // contain each other.
        if (std::find(visited.begin(), visited.end(), document) != visited.end())
            continue;
        visited.push_back(document);
        const VykProperty property = document->GetRootProperty();
        // A count above zero means that ofClass has been filled, so the loop below may dereference
        // it. With a count of zero it can still be empty.
        const int count = CountSourcesOfClass(document, classId, ofClass);
        for (int i = 0; i < count; ++i) {
            VykObject* object = property.GetSrcObjectByCriteria(*ofClass, i);
            if (!object || object == skip)
                continue;
            // The generic pass filters here: only savable objects whose file type has an entry
            // marked generic stay. In the plain variant the savable flag is not looked at, and
            // callers test it themselves where it matters.
            if (variant == CollectVariant::Generic) {
                if (!object->GetObjectFlags(eVykObjectSavable))
                    continue;
                const ObjectType* entry = FindObjectType(FileTypeNameOf(*object));
                if (!entry || !entry->generic)
                    continue;
            }
            // Depth is the number of steps along the chain of reference sources: 0 for an object
            // without one, 1 for a reference to that object, 2 for a reference to the reference.
            // The limit of 1024 ends the count if a chain runs in a circle.
            int32_t depth = 0;
            for (VykObject* source = object->GetReferenceSource(); source && depth < 1024;
                 source = source->GetReferenceSource())
                ++depth;
            // After the last entry not deeper than this one.
            size_t at = list.size();
            // With depths 0, 0, 1, 2 in the list and a new depth of 1, the search starts at 4,
            // steps over the 2 and stops at 3, giving 0, 0, 1, 1, 2.
            while (at > 0 && list[at - 1].depth > depth)
                --at;
            list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), DepthEntry{object, depth});
        }
        const int documents = CountSourcesOfClass(document, VykDocument::ClassId, ofDocument);
        // Pushed from last to first, so that the stack gives them back in source order: for A and
        // B, B is pushed before A, and A with its own nested documents is finished before B.
        for (int i = documents - 1; i >= 0; --i) {
            VykObject* sub = property.GetSrcObjectByCriteria(*ofDocument, i);
            if (sub && sub != document)
                pending.push_back(static_cast<VykDocument*>(sub));
        }
    }
}

// Tells from a remembered list of distinct runtime classes whether a document has a source of the
// class, which spares a criteria query for each absent class. The list belongs to one owner and
// one source count. Code that exchanges sources without changing their number must reset
// sourceClassOwner, as WriteObjects does at its start.
bool VykNativeWriter7Impl::HoldsSourceOfClass(VykDocument* owner, const VykClassId& classId)
{
    const VykProperty property = owner->GetRootProperty();
    // The length of the whole source list tells a change without a query.
    const int count = property.GetSrcCount();
    // Only one document is remembered, so moving on to another one rebuilds the list, and so does
    // coming back to the first.
    if (owner != sourceClassOwner || count != sourceClassCount) {
        sourceClassOwner = owner;
        sourceClassCount = count;
        sourceClasses.clear();
        const int objects = property.GetSrcObjectCount();
        for (int i = 0; i < objects; ++i) {
            const VykObject* object = property.GetSrcObject(i);
            const VykClassId runtime = object ? object->GetRuntimeClassId() : VykClassId();
            // Each class is kept once, however many objects have it. A null object leaves the
            // identifier invalid and adds nothing.
            if (runtime.IsValid() && std::find(sourceClasses.begin(), sourceClasses.end(), runtime) == sourceClasses.end())
                sourceClasses.push_back(runtime);
        }
    }
    for (const VykClassId& runtime : sourceClasses) {
        // Is, unlike an equality test, also accepts a base class, so a request for VykObject is
        // met by sources of derived classes.
        if (runtime.Is(classId))
            return true;
    }
    return false;
}

// The criteria must describe the same class as classId: the identifier decides whether the query
// runs at all, the criteria what it counts.
int VykNativeWriter7Impl::CountSourcesOfClass(VykDocument* owner, const VykClassId& classId,
                                              const VykCriteria& ofClass)
{
    if (!HoldsSourceOfClass(owner, classId))
        return 0;
    return owner->GetRootProperty().GetSrcObjectCountByCriteria(ofClass);
}

// Builds the criteria on the first document that holds the class and keeps it for the following
// ones. An optional must therefore stay with one classId, and it may still be empty after a result
// of 0.
int VykNativeWriter7Impl::CountSourcesOfClass(VykDocument* owner, const VykClassId& classId,
                                              std::optional<VykCriteria>& ofClass)
{
    if (!HoldsSourceOfClass(owner, classId))
        return 0;
    if (!ofClass)
        ofClass.emplace(VykCriteria::ObjectType(classId));
    return owner->GetRootProperty().GetSrcObjectCountByCriteria(*ofClass);
}

// Begins the record's field and writes its leading values, but leaves the field open: the caller
// adds the block and closes both. False has two meanings. A null argument returns before anything
// is begun, while a reference source without a recorded name returns with the field already open.
bool VykNativeWriter7Impl::WriteObjectHeader(VykObject* object, const char* recordName, const char* subtype)
{
    if (!object || !recordName || !subtype)
        return false;
    // The reference source is looked up first: the field is whole either way.
    const VykObject* source = object->GetReferenceSource();
    const VykString* referenceName = source ? referenceRecords.FindName(source) : nullptr;
    VykFieldIO& io = *fieldIO;
    io.BeginWriteField(recordName);
    // Older records go by name alone and hold the objects of one document.
    if (layout.RecordsCarryIds())
        io.WriteInt64(ObjectId(object));
    io.WriteString(object->GetNameWithPrefix().Buffer());
    io.WriteString(subtype);
    if (source) {
        // The identifier, name and subtype are already out at this point. Only the reference pair
        // and the owner values after it are missing, and the caller can still complete the record.
        if (!referenceName)
            return false;
        io.WriteString("ReferenceTo");
        io.WriteString(referenceName->Buffer());
    }
    VykDocument* owner = object->GetDocument();
    // An object owned by a document other than the one being written, such as one collected from a
    // nested document, also names its owner by identifier. Layouts without identifiers have no
    // such value to give.
    if (owner != document && layout.RecordsCarryIds()) {
        io.WriteString("Doc");
        io.WriteInt64(ObjectId(owner));
    }
    return true;
}

// Writes a whole record from header to closing block. The header's result is not used, so a record
// whose reference name is missing is still closed. A null versionField leaves the version out, as
// the generic records do.
void VykNativeWriter7Impl::WriteSimpleRecord(VykObject* object, const char* recordName, const char* subtype,
                                             const char* versionField, int32_t version)
{
    VykFieldIO& io = *fieldIO;
    WriteObjectHeader(object, recordName, subtype);
    io.BeginWriteBlock();
    if (versionField)
        io.WriteIntField(versionField, version);
    WriteObjectProperties(object);
    io.EndWriteBlockAndField();
}

// The list is completed before the first call of write, so the callback does not run in the middle
// of the document walk. Nested documents are included, reference sources come first, and
// cancellation takes effect between two objects.
void VykNativeWriter7Impl::ForEachSavable(VykDocument* root, const VykClassId& classId,
                                          const std::function<void(VykObject*)>& write)
{
    ObjectDepthList list;
    CollectObjects(root, classId, list, CollectVariant::Plain, nullptr);
    for (const DepthEntry& entry : list) {
        if (cancelled)
            return;
        if (entry.object && entry.object->GetObjectFlags(eVykObjectSavable))
            write(entry.object);
    }
}

// Takes the record name from each object rather than from classId, so derived classes in one
// family are written under their own file type names. With exactClass they are dropped instead.
void VykNativeWriter7Impl::WriteFamily(VykDocument* root, const VykClassId& classId, int32_t version,
                                       bool exactClass)
{
    using namespace vyk_native_writer7_objects_detail;
    ForEachSavable(root, classId, [&](VykObject* object) {
        if (exactClass && !IsExactly(object, classId))
            return;
        const char* subtype = TypeNameOf(*object);
        // Poses of no kind of their own are bind poses.
        if (!*subtype && classId == VykPose::ClassId)
            subtype = "BindPose";
        WriteSimpleRecord(object, FileTypeNameOf(*object), subtype, "Version", version);
    });
}

// Unlike WriteFamily, this takes only the sources of root itself, in connection order, and does
// not look at the savable flag. A null recordName or subtype is replaced by the object's own
// names.
void VykNativeWriter7Impl::WriteSourcesOfClass(VykDocument* root, const VykClassId& classId, const char* recordName,
                                               const char* subtype, const char* versionField, int32_t version)
{
    using namespace vyk_native_writer7_objects_detail;
    const VykCriteria ofClass = VykCriteria::ObjectType(classId);
    const VykProperty property = root->GetRootProperty();
    const int count = CountSourcesOfClass(root, classId, ofClass);
    // The count is taken once and objects are fetched by index, so the sources must not be
    // connected or removed while the records are written.
    for (int i = 0; i < count && !cancelled; ++i) {
        VykObject* object = property.GetSrcObjectByCriteria(ofClass, i);
        if (object)
            WriteSimpleRecord(object, recordName ? recordName : FileTypeNameOf(*object),
                              subtype ? subtype : TypeNameOf(*object), versionField, version);
    }
}

// Writes the section in a fixed order of families, one order for scenes and another for other
// documents, and ends both with the generic records. A null root writes nothing and counts as
// success. Cancellation skips the remaining families but still closes the section and returns
// true, so callers must look at the cancelled flag itself.
bool VykNativeWriter7Impl::WriteObjects(VykDocument* root)
{
    using namespace vyk_native_writer7_objects_detail;
    if (!root)
        return true;
    VykFieldIO& io = *fieldIO;
    // Classes present are found afresh for each write.
    sourceClassOwner = nullptr;
    WriteSectionBanner(" Object properties");
    io.BeginWriteField("Objects");
    io.BeginWriteBlock();
    const bool isScene = root->GetClassId().Is(VykScene::ClassId);
    const bool models = GetBoolOption("Export|AdvOptGrp|Vyk|Model", true);
    const bool characters = GetBoolOption("Export|AdvOptGrp|Vyk|Character", true);
    const bool constraints = GetBoolOption("Export|AdvOptGrp|Vyk|Constraint", true);
    // Shading, animation and embedded media.
    const auto shading = [&]() {
        for (const VykClassId* classId : {&VykImplementation::ClassId, &VykBindingTable::ClassId,
                                          &VykBindingOperator::ClassId, &VykLayeredTexture::ClassId,
                                          &VykProceduralTexture::ClassId}) {
            if (!cancelled)
                shadingRecords.WriteShadingFamily(root, *classId);
        }
    };
    const auto animation = [&]() { animationRecords.WriteAnimation(root); };
    // Plain collections only: documents and selection sets are not theirs.
    const auto collections = [&]() {
        const VykCriteria ofCollection = VykCriteria::ObjectType(VykCollection::ClassId);
        const VykProperty property = root->GetRootProperty();
        const int count = CountSourcesOfClass(root, VykCollection::ClassId, ofCollection);
        for (int i = 0; i < count && !cancelled; ++i) {
            VykObject* object = property.GetSrcObjectByCriteria(ofCollection, i);
            // The query also returns objects of derived classes. Selection sets get their
            // "Collection" records from WriteSelectionSets, and without the exact test they would
            // be written a second time here.
            if (IsExactly(object, VykCollection::ClassId))
                WriteSimpleRecord(object, "Collection", TypeNameOf(*object), "Version", 100);
        }
    };
    const auto nodes = [&]() {
        ObjectDepthList list;
        // The scene's root node is passed as the object to skip, so it gets no model record.
        // Without a scene nothing is skipped.
        CollectObjects(root, VykNode::ClassId, list, CollectVariant::Plain,
                       scene ? reinterpret_cast<const VykObject*>(scene->GetRootNode()) : nullptr);
        for (const DepthEntry& entry : list) {
            if (cancelled)
                break;
            // A node the options leave out is not written.
            if (entry.object->GetObjectFlags(eVykObjectSavable))
                nodeRecords.WriteModel(static_cast<VykNode*>(entry.object));
        }
    };
    if (isScene) {
        if (writer)
            writer->PluginsWriteParameters(io, true);
        // The model option governs the attributes and weighted maps only. The nodes that follow
        // are always visited and are filtered by their savable flag.
        if (models && !cancelled) {
            nodeRecords.WriteNodeAttributes(root, nullptr);
            deformerRecords.WriteGeometryWeightedMaps(root);
        }
        if (!cancelled)
            nodes();
        if (!cancelled)
            WriteFamily(root, VykGenericNode::ClassId, 100, false);
        if (!cancelled)
            characterRecords.WritePoses(root);
        if (!cancelled)
            shadingRecords.WriteMaterials(root);
        if (!cancelled)
            deformerRecords.WriteDeformers(root);
        // Videos go ahead of file textures. WriteVideoProperties notes the file names that a clip
        // hands to its texture, and WrittenTextureName falls back on the texture's own names when
        // nothing has been noted yet. The branch for other documents keeps the same order.
        if (!cancelled)
            mediaRecords.WriteVideos(root);
        if (!cancelled)
            shadingRecords.WriteFileTextures(root);
        if (!cancelled)
            WriteFamily(root, VykCache::ClassId, 100, false);
        if (!cancelled)
            shading();
        if (characters && !cancelled) {
            characterRecords.WriteCharacterPoses(static_cast<VykScene*>(root));
            characterRecords.WriteControlSetPlugs(root);
        }
        if (!cancelled)
            mediaRecords.WriteContainers(root);
        if (!cancelled)
            selectionRecords.WriteSelectionNodes(root);
        if (!cancelled)
            selectionRecords.WriteSelectionSets(root);
        // A scene's own collections are counted in the definitions and
        // named by their members' connections: they need their records.
        if (!cancelled)
            collections();
        if (!cancelled) {
            ObjectDepthList list;
            CollectObjects(root, VykSceneReference::ClassId, list, CollectVariant::Plain, nullptr);
            for (const DepthEntry& entry : list) {
                VykObject* object = entry.object;
                if (cancelled || !object->GetObjectFlags(eVykObjectSavable))
                    continue;
                // A reference source missing from the references gives no
                // record at all, so that the file stays whole.
                const VykObject* source = object->GetReferenceSource();
                // The name is looked up before the record is begun, because WriteObjectHeader
                // would find it missing only after opening the field. A reference object with no
                // source at all passes and is written without the pair.
                if (source && !referenceRecords.FindName(source))
                    continue;
                WriteSimpleRecord(object, "SceneReference", TypeNameOf(*object), "Version", 100);
            }
        }
        // Either option is enough: with constraints off and characters on, WriteConstraints still
        // runs.
        if ((constraints || characters) && !cancelled)
            characterRecords.WriteConstraints(root);
        if (!cancelled)
            animation();
    } else {
        // Documents other than scenes have no poses, deformers, selections or constraints written,
        // but they do get thumbnails. Node attributes are written here whatever the model option
        // says.
        if (!cancelled)
            shadingRecords.WriteMaterials(root);
        if (!cancelled)
            mediaRecords.WriteVideos(root);
        if (!cancelled)
            shadingRecords.WriteFileTextures(root);
        if (!cancelled)
            shading();
        if (!cancelled)
            collections();
        if (!cancelled)
            shadingRecords.WriteThumbnails(root);
        if (!cancelled)
            nodeRecords.WriteNodeAttributes(root, nullptr);
        if (!cancelled)
            nodeRecords.WriteNodes(root, nullptr);
        if (!cancelled)
            animation();
    }
    if (!cancelled) {
        ObjectDepthList list;
        // Every object matches VykObject, so the generic variant does the choosing. Types whose
        // entry is not marked generic are passed over, which keeps them from getting a second
        // record here.
        CollectObjects(root, VykObject::ClassId, list, CollectVariant::Generic, nullptr);
        for (const DepthEntry& entry : list) {
            if (cancelled)
                break;
            WriteSimpleRecord(entry.object, FileTypeNameOf(*entry.object), TypeNameOf(*entry.object), nullptr, 0);
        }
    }
    io.EndWriteBlockAndField();
    return true;
}
