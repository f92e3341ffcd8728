// The VYK 6 writer's document description, definitions and "Objects"
// section: record headers, "Model" records with their inline attribute
// bodies, containers, scene information, thumbnails, global settings and the
// generic records of every other savable object.
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometryBase.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykLayerContainer.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykGenericNode.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykCollectionExclusive.h"
#include "vyksdk/scene/document/VykContainer.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykSelectionNode.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstring>

namespace vyk_native_writer6_objects_detail {

// Classes (with their derived ones) that records of their own carry; the
// objects of every other type get the generic record.
const VykClassId* const kOwnRecordClasses[] = {
    &VykSurfaceMaterial::ClassId, &VykVideo::ClassId,          &VykTexture::ClassId,
    &VykImplementation::ClassId,  &VykBindingTable::ClassId,   &VykBindingOperator::ClassId,
    &VykCollection::ClassId,      &VykThumbnail::ClassId,      &VykCache::ClassId,
    &VykGeometryWeightedMap::ClassId, &VykSkin::ClassId,       &VykCluster::ClassId,
    &VykVertexCacheDeformer::ClassId, &VykConstraint::ClassId, &VykNode::ClassId,
    &VykCharacterPose::ClassId,   &VykControlSetPlug::ClassId, &VykPose::ClassId,
    &VykNodeAttribute::ClassId,   &VykLayerContainer::ClassId, &VykGenericNode::ClassId,
    &VykGlobalSettings::ClassId,  &VykContainer::ClassId,      &VykSelectionNode::ClassId,
};

// The letters of shading modes 1 to 5.
constexpr char kShadingLetters[] = {'W', 'F', 'Y', 'T', 'U'};

// Turns the culling number into the file's word; any value but 1 and 2, negative ones included,
// becomes "CullingOff".
const char* CullingText(int32_t culling)
{
    switch (culling) {
    case 1: return "CullingOnCCW";
    case 2: return "CullingOnCW";
    default: return "CullingOff";
    }
}

// Reference-source hops of an object (0 for one that is no clone).
int ReferenceDepth(const VykObject* object)
{
    // Used as a sort key, so that sources come ahead of their clones. An original gives 0, its
    // clone 1, and a clone of that clone 2.
    int depth = 0;
    // The limit of 1000 hops ends the loop even if the sources form a ring.
    for (const VykObject* source = object->GetReferenceSource(); source && depth < 1000;
         source = source->GetReferenceSource())
        ++depth;
    return depth;
}

// Collects the document's sources of class T as typed pointers. The cast is unchecked and relies
// on the class filter of VykSourcesOfClass. The list holds plain pointers and owns nothing.
template <typename T>
std::vector<T*> SourcesOf(VykDocument* document)
{
    std::vector<T*> list;
    for (VykObject* object : VykSourcesOfClass(*document, T::ClassId))
        list.push_back(static_cast<T*>(object));
    return list;
}

} // namespace vyk_native_writer6_objects_detail

// Decides for each object type whether WriteGenericObjects writes its objects. It has to run
// before that method, which reads the flag, and a class that gains a record of its own must be
// added to the table, or its objects would be written twice.
void VykNativeWriter6::MarkGenericTypes()
{
    using namespace vyk_native_writer6_objects_detail;
    for (auto& entry : mRecords->objectTypes) {
        const VykClassId& id = entry.classId;
        entry.generic = true;
        // Tested ahead of the table, so this class stays generic even if an entry there, such as
        // VykCollection, would match it too.
        if (id.Is(VykCollectionExclusive::ClassId))
            continue;
        for (const VykClassId* own : kOwnRecordClasses) {
            if (id.Is(*own)) {
                entry.generic = false;
                break;
            }
        }
    }
}

// The description is a single "Document" block holding nothing but the document's name.
void VykNativeWriter6::WriteDocumentDescription(VykDocument* document)
{
    VykFieldIO& io = *mRecords->fieldIO;
    mRecords->WriteSectionBanner(" Document Description");
    io.BeginWriteField("Document");
    io.BeginWriteBlock();
    io.WriteStringField("Name", document->GetName());
    io.EndWriteBlockAndField();
}

// Writes one "ObjectType" block for each entry of objectTypes, then one for plugin parameters if
// there are any. The entries and their counts must be complete before this call, as nothing is
// counted here.
void VykNativeWriter6::WriteDefinitions(VykDocument* document)
{
    VykNativeWriter7Impl& records = *mRecords;
    VykFieldIO& io = *records.fieldIO;
    // Without a manager the plugin count is 0, which also drops the plugin block below.
    const int32_t plugins = mManager ? mManager->GetPluginObjectCount() : 0;
    const bool templates = records.layout.properties70;
    bool attributeTemplatesDone = false;
    // Stays set until WriteObjectsSection clears it, so writing the definitions does not move the
    // progress.
    records.progressSuppressed = true;
    records.WriteSectionBanner(" Object definitions");
    io.BeginWriteField("Definitions");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    // Counts the blocks that follow, not the objects: 12 types and 3 plugin objects give 13, since
    // all plugin objects share one block.
    io.WriteIntField("Count", static_cast<int32_t>(records.objectTypes.size()) + (plugins > 0 ? 1 : 0));
    for (const auto& entry : records.objectTypes) {
        io.BeginWriteField("ObjectType");
        io.WriteString(entry.typeName.Buffer());
        io.BeginWriteBlock();
        io.WriteIntField("Count", entry.count);
        if (templates) {
            records.WritePropertyTemplate(entry.classId);
            // The attribute templates follow the node's in its type's block.
            if (entry.classId.Is(VykNode::ClassId) && !attributeTemplatesDone) {
                // Set at the first node type met, so the attribute templates are written once even
                // when several entries derive from the node class.
                attributeTemplatesDone = true;
                WriteNodeAttributeTemplates(document);
            }
        }
        io.EndWriteBlockAndField();
    }
    // The same condition as the extra 1 in the total above; the two must stay in step.
    if (plugins > 0) {
        io.BeginWriteField("ObjectType");
        io.WriteString("PluginParameters");
        io.BeginWriteBlock();
        io.WriteIntField("Count", plugins);
        io.EndWriteBlockAndField();
    }
    io.EndWriteBlockAndField();
}

// Writes one template for each attribute class, in the order the classes are first met. Two
// cameras and a light on nodes give two templates, as the second camera's class is already in the
// list.
void VykNativeWriter6::WriteNodeAttributeTemplates(VykDocument* document)
{
    using namespace vyk_native_writer6_objects_detail;
    std::vector<VykClassId> met;
    for (VykNodeAttribute* attribute : SourcesOf<VykNodeAttribute>(document)) {
        // An attribute without a node, or one kept as separate geometry, is not written inside a
        // "Model" record, so it adds no template here.
        if (!attribute->GetNode(0) || VykNativeWriter7Impl::IsSeparateGeometry(attribute))
            continue;
        const VykClassId id = attribute->GetClassId();
        if (std::find(met.begin(), met.end(), id) != met.end())
            continue;
        met.push_back(id);
        mRecords->WritePropertyTemplate(id);
    }
}

// Gives false and writes nothing for a null object or record name; a missing type name becomes an
// empty string, and the result of the shared header writer is passed on.
bool VykNativeWriter6::WriteObjectHeader(VykObject* object, const char* recordName)
{
    if (!object || !recordName)
        return false;
    const char* typeName = object->GetTypeName();
    return mRecords->WriteObjectHeader(object, recordName, typeName ? typeName : "");
}

// The header leaves its field open, and the closing call ends both the block and that field. The
// object must not be null: the header's result is not looked at before the block begins.
void VykNativeWriter6::WriteVersionedRecord(VykObject* object, const char* recordName)
{
    VykFieldIO& io = *mRecords->fieldIO;
    WriteObjectHeader(object, recordName);
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    mRecords->WriteObjectProperties(object);
    io.EndWriteBlockAndField();
}

// Writes the whole "Objects" block along one of two paths: a scene gets its models, containers,
// poses, characters and settings, while a document without a scene gets its thumbnails, nodes and
// attributes. Nested documents come first and generic objects last on both paths. MarkGenericTypes
// must have run before.
void VykNativeWriter6::WriteObjectsSection(VykDocument* document)
{
    using namespace vyk_native_writer6_objects_detail;
    VykNativeWriter7Impl& records = *mRecords;
    VykFieldIO& io = *records.fieldIO;
    VykScene* scene = records.scene;
    records.progressSuppressed = false;
    records.WriteSectionBanner(" Object properties");
    io.BeginWriteField("Objects");
    io.BeginWriteBlock();
    for (VykDocument* nested : SourcesOf<VykDocument>(document))
        WriteVersionedRecord(nested, "Document");
    // Matters on the scene path only: with models off, standalone attributes and weighted maps are
    // left out there, while the other path writes its attributes regardless.
    const bool models = mWriteModels;
    const auto writeStandaloneAttributes = [this, document] {
        for (VykNodeAttribute* attribute : SourcesOf<VykNodeAttribute>(document)) {
            if (!attribute->GetObjectFlags(eVykObjectSavable) || !IsWrittenAsObject(attribute) ||
                attribute->GetAttributeType() == static_cast<int32_t>(VykAttributeType::Unknown))
                continue;
            // Decides the record name alone; the block below is filled in the same way for both
            // names.
            const bool geometry = attribute->GetClassId().Is(VykGeometryBase::ClassId);
            // Shapes travel inside their base geometry's record.
            if (attribute->GetAttributeType() == static_cast<int32_t>(VykAttributeType::Shape))
                continue;
            // A clone whose source is not listed still gets its body.
            WriteObjectHeader(attribute, geometry ? "Geometry" : "NodeAttribute");
            mRecords->fieldIO->BeginWriteBlock();
            mRecords->WriteObjectProperties(attribute);
            // No node is being written at this point, as WriteModel has set mWritingNode back to
            // null, so a geometry body here is written without one.
            WriteNodeAttribute(attribute);
            mRecords->fieldIO->EndWriteBlockAndField();
        }
    };
    if (scene) {
        PluginsWriteParameters(io, false);
        if (scene->GetRootNode())
            WriteSceneModels(scene);
        if (models) {
            writeStandaloneAttributes();
            records.deformerRecords.WriteGeometryWeightedMaps(document);
        }
        // The list may hold null entries, which are skipped.
        for (int i = 0; i < scene->GetGenericNodeCount(); ++i) {
            if (VykGenericNode* generic = scene->GetGenericNode(i))
                WriteVersionedRecord(generic, "GenericNode");
        }
        WriteContainers(scene);
        records.sceneInfoRecords.WriteSceneInfo(document->GetDocumentInfo());
        WritePoseRecords(scene);
        WriteShadingRecords(document, true);
        WriteCharacterRecords(scene);
        records.globalSettingsRecords.WriteGlobalSettings(scene);
    } else {
        records.sceneInfoRecords.WriteSceneInfo(document->GetDocumentInfo());
        WriteShadingRecords(document, false);
        std::vector<VykThumbnail*> thumbnails = SourcesOf<VykThumbnail>(document);
        // Puts each source ahead of its clones, which matters because a clone may leave its image
        // out. Depths 1, 0, 2, 0 become 0, 0, 1, 2, and the stable sort keeps thumbnails of equal
        // depth in their found order.
        std::stable_sort(thumbnails.begin(), thumbnails.end(), [](const VykThumbnail* a, const VykThumbnail* b) {
            return ReferenceDepth(a) < ReferenceDepth(b);
        });
        for (VykThumbnail* thumbnail : thumbnails) {
            // A thumbnail whose size was not set gets no record at all.
            if (thumbnail->GetSize() == VykThumbnail::eNotSet)
                continue;
            WriteObjectHeader(thumbnail, "Thumbnail");
            io.BeginWriteBlock();
            io.WriteIntField("Version", 100);
            // A clone that shows its source's image leaves the image out.
            const VykObject* source = thumbnail->GetReferenceSource();
            // The source may be of another class, so its class is tested before the cast;
            // otherwise it counts as no original and the image is written.
            const auto* original = source && source->GetClassId().Is(VykThumbnail::ClassId)
                                       ? static_cast<const VykThumbnail*>(source)
                                       : nullptr;
            // The cheap tests run first and keep memcmp valid: equal byte counts and two non-null
            // images are needed before any byte is read. A negative count is raised to 0, as it
            // would turn into a huge size_t.
            const bool sameImage =
                original && original->GetDataFormat() == thumbnail->GetDataFormat() &&
                original->GetSize() == thumbnail->GetSize() &&
                original->GetSizeInBytes() == thumbnail->GetSizeInBytes() && original->GetThumbnailImage() &&
                thumbnail->GetThumbnailImage() &&
                std::memcmp(original->GetThumbnailImage(), thumbnail->GetThumbnailImage(),
                            static_cast<size_t>(std::max(0, thumbnail->GetSizeInBytes()))) == 0;
            if (!sameImage)
                records.sceneInfoRecords.WriteThumbnailPixels(thumbnail);
            records.WriteObjectProperties(thumbnail);
            io.EndWriteBlockAndField();
        }
        for (VykNode* node : SourcesOf<VykNode>(document))
            WriteModel(node);
        writeStandaloneAttributes();
    }
    // Comes after all the records above; the generic flag keeps objects that have records of their
    // own from being repeated.
    WriteGenericObjects(document);
    io.EndWriteBlockAndField();
    // Progress counts only while the objects are written, so it is held back again for what
    // follows.
    records.progressSuppressed = true;
}

// Walks every object of the document and writes those whose type was marked generic. These records
// carry just a header and the properties, without a "Version" field.
void VykNativeWriter6::WriteGenericObjects(VykDocument* document)
{
    VykNativeWriter7Impl& records = *mRecords;
    VykFieldIO& io = *records.fieldIO;
    for (VykObject* object : VykSourcesOfClass(*document, VykObject::ClassId)) {
        if (!object->GetObjectFlags(eVykObjectSavable))
            continue;
        const char* typeName = object->GetRuntimeClassId().GetFileTypeName(true);
        // Looked up by the name of the runtime class, which is also the record name. An object
        // with no type name, or whose type is not in the table, is skipped.
        const auto* entry = typeName ? records.FindObjectType(typeName) : nullptr;
        if (!entry || !entry->generic)
            continue;
        WriteObjectHeader(object, typeName);
        io.BeginWriteBlock();
        records.WriteObjectProperties(object);
        io.EndWriteBlockAndField();
        // Looked at after the record is closed, so that a cancelled write does not leave this
        // block open.
        if (records.cancelled)
            return;
    }
}

// Writes the scene's nodes in list order. The root is passed over, as it gets no "Model" record.
void VykNativeWriter6::WriteSceneModels(VykScene* scene)
{
    const VykNode* root = scene->GetRootNode();
    for (int i = 0; i < scene->GetNodeCount(); ++i) {
        VykNode* node = scene->GetNode(i);
        if (!node || node == root || !node->GetObjectFlags(eVykObjectSavable))
            continue;
        WriteModel(node);
        // A cancel takes effect between two models, after the current one is closed.
        if (mRecords->cancelled)
            return;
    }
}

// Writes one node with its attribute inside the same block, unless the attribute is separate
// geometry, which then adds nothing here. A null or unsavable node writes nothing and still
// returns true, so the result does not tell whether a record was made.
bool VykNativeWriter6::WriteModel(VykNode* node)
{
    using namespace vyk_native_writer6_objects_detail;
    if (!node || !node->GetObjectFlags(eVykObjectSavable))
        return true;
    VykNativeWriter7Impl& records = *mRecords;
    VykFieldIO& io = *records.fieldIO;
    const char* typeName = records.nodeRecords.WrittenTypeName(node);
    // An empty type name is replaced by "Null"; the pointer itself is read without a test, so
    // WrittenTypeName must not return null.
    records.WriteObjectHeader(node, "Model", *typeName ? typeName : "Null");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 232);
    // The values are handed over for the one WriteObjectProperties call below and cleared right
    // after it, so they do not carry over to the next record.
    records.HandOverNodeValues(node);
    records.WriteObjectProperties(node);
    records.nodeValues.clear();
    io.WriteIntField("MultiLayer", 0);
    io.WriteIntField("MultiTake", 0);
    const int32_t shading = node->GetShadingMode();
    // Mode 1 is the first letter, so the index is one less: mode 3 takes index 2, 'Y'. Outside 1
    // to 5 the field is left out, which also keeps the index inside the array.
    if (shading >= 1 && shading <= 5)
        io.WriteCharField("Shading", kShadingLetters[shading - 1]);
    io.WriteStringField("Culling", CullingText(node->cullingMode));
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    if (attribute && records.leftOut.count(attribute)) {
        // Left out by the include switches: a plain node.
        records.nodeRecords.WriteNullAttribute(nullptr);
    } else if (!VykNativeWriter7Impl::IsSeparateGeometry(attribute)) {
        // WriteGeometryBody takes the node from here, so it must be set before the attribute is
        // written and reset after, or a standalone attribute would later be written with this
        // node.
        mWritingNode = node;
        WriteNodeAttribute(attribute);
        mWritingNode = nullptr;
    }
    io.EndWriteBlockAndField();
    return true;
}

// Follows the attribute's body with its prefixed name. A clone also names its source, but only if
// the reference records already know a name for it.
void VykNativeWriter6::WriteAttributeNameFields(VykNodeAttribute* attribute)
{
    VykNativeWriter7Impl& records = *mRecords;
    VykFieldIO& io = *records.fieldIO;
    io.WriteStringField("NodeAttributeName", attribute->GetNameWithPrefix().Buffer());
    if (const VykObject* source = attribute->GetReferenceSource()) {
        if (const VykString* name = records.referenceRecords.FindName(source))
            io.WriteStringField("NodeAttributeRefTo", name->Buffer());
    }
}

// Writes the attribute's body by type, then its name fields if it had a body to name. It opens no
// block of its own: the caller must have one open, be it a "Model" record or a standalone one.
void VykNativeWriter6::WriteNodeAttribute(VykNodeAttribute* attribute)
{
    VykNativeWriter7Impl& records = *mRecords;
    if (!attribute) {
        records.nodeRecords.WriteNullAttribute(nullptr);
        return;
    }
    // Unlike a null attribute, an unsavable one leaves no trace in the record. Both of these
    // returns come before SwapIn, so they need no SwapOut.
    if (!attribute->GetObjectFlags(eVykObjectSavable))
        return;
    attribute->SwapIn();
    const auto type = static_cast<VykAttributeType>(attribute->GetAttributeType());
    const bool models = mWriteModels;
    // Says whether the name fields follow. It starts as true, so types with an empty case, such as
    // LODGroup, still get their name.
    bool named = true;
    switch (type) {
    case VykAttributeType::Null: records.nodeRecords.WriteNullAttribute(attribute); break;
    case VykAttributeType::Marker:
    case VykAttributeType::Skeleton:
        // The flags are taken from the owning node; without one, the name fields are all that is
        // written.
        if (VykNode* node = attribute->GetNode(0))
            records.nodeRecords.WriteTypeFlags(node);
        break;
    case VykAttributeType::Camera: records.nodeRecords.WriteCamera(static_cast<VykCamera*>(attribute)); break;
    case VykAttributeType::Light: records.nodeRecords.WriteLight(attribute); break;
    case VykAttributeType::LODGroup: break;
    case VykAttributeType::CameraStereo:
        // With models off the camera's body is replaced by a null attribute, which is written
        // after the switch.
        if (models)
            records.nodeRecords.WriteCameraStereo(static_cast<VykCameraStereo*>(attribute));
        else
            named = false;
        break;
    case VykAttributeType::CameraSwitcher:
        if (models)
            records.nodeRecords.WriteCameraSwitcher(static_cast<VykCameraSwitcher*>(attribute));
        else
            named = false;
        break;
    case VykAttributeType::Shape: break;
    default:
        // The geometry bodies; the kinds without a body write nothing.
        named = models && WriteGeometryBody(attribute);
        // With models off WriteGeometryBody is not called at all, and a null attribute takes the
        // place of the geometry. With models on, a type without a body gets neither a body nor a
        // name.
        if (!models)
            records.nodeRecords.WriteNullAttribute(nullptr);
        break;
    }
    // The type test in the second branch keeps the null attribute from being written twice: the
    // default case has already written its own, while the two camera cases have only cleared the
    // flag.
    if (named)
        WriteAttributeNameFields(attribute);
    else if (!models && (type == VykAttributeType::CameraStereo || type == VykAttributeType::CameraSwitcher))
        records.nodeRecords.WriteNullAttribute(nullptr);
    if (type != VykAttributeType::Shape)
        attribute->SwapOut();
}

// Hands each savable container to the media records and returns true in every case, even when
// there is none.
bool VykNativeWriter6::WriteContainers(VykScene* scene)
{
    using namespace vyk_native_writer6_objects_detail;
    for (VykContainer* container : SourcesOf<VykContainer>(scene)) {
        if (container->GetObjectFlags(eVykObjectSavable))
            mRecords->mediaRecords.WriteContainer(container);
    }
    return true;
}
