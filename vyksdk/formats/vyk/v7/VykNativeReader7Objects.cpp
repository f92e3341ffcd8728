// The reader's "Objects" section: one object per record, made by the dispatch
// table below and registered under its file id.
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7.h"
#include "vyksdk/formats/vyk/common/VykClassLookup.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykGeometryBase.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykGenericNode.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSceneReference.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/scene/document/VykContainer.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykSelectionNode.h"
#include "vyksdk/scene/document/VykSelectionSet.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace vyk_native_reader7_objects_detail {

// The text after the first "::"; the whole text when there is none.
const char* ShortName(const char* fullName)
{
    // A null name is read as empty, so a caller gets a valid string in every case.
    if (!fullName)
        return "";
    // Only the first separator is cut: "Model::A::B" gives "A::B", and a text without "::" comes
    // back whole. The result points into the argument and lives no longer than it does.
    const char* cut = std::strstr(fullName, "::");
    return cut ? cut + 2 : fullName;
}

// A null object or an invalid class id gives false, so results of lookups and clones can be passed
// in unchecked before they are cast.
bool IsInstanceOf(const VykObject* object, const VykClassId& classId)
{
    return object && classId.IsValid() && object->GetClassId().Is(classId);
}

// Record names whose families are read by the records of their own Parts;
// until those bodies exist, each is read as "Version" and properties with
// the class the record's name and subtype give, derived from the base.
struct FamilyRow
{
    const char* recordName;
    // Null stands for VykObject itself as the base of the class.
    const VykClassId* base;
    // When set, the row applies only if the container is a scene.
    bool sceneOnly;
};

// The Deformer row is a second choice: ReadObject gets here for a deformer in a scene only after
// its own Deformer branch found no registered class for the subtype, or had no manager to ask.
const FamilyRow kFamilyRows[] = {
    {"Deformer", &VykDeformer::ClassId, true},
    {"ObjectMetaData", nullptr, false},
};

// Matches the whole name, case included. The result points into the static table and is null when
// no row fits.
const FamilyRow* FindFamilyRow(const char* recordName)
{
    for (const FamilyRow& row : kFamilyRows) {
        if (std::strcmp(row.recordName, recordName) == 0)
            return &row;
    }
    return nullptr;
}

} // namespace vyk_native_reader7_objects_detail

// Sets the order in which ReadObjects goes through the record types, whatever order the file has
// them in. Names in neither list keep their relative order in the middle. For example Constraint,
// Material, Model, Pose becomes Model, Material, Pose, Constraint.
void VykNativeReader7Impl::SortObjectTypes(std::vector<VykString>& typeNames)
{
    // Each name found is put before those already moved, so the list works backwards: the last
    // entry, NodeAttribute, ends up first, then Model, Material and so on down to Video.
    for (const char* front : {"Video", "Texture", "ProceduralTexture", "Material", "Model", "NodeAttribute"}) {
        const auto found = std::find(typeNames.begin(), typeNames.end(), VykString(front));
        if (found == typeNames.end())
            continue;
        // The name is copied before the erase, which invalidates the iterator.
        const VykString name = *found;
        typeNames.erase(found);
        typeNames.insert(typeNames.begin(), name);
    }
    // Here each name is appended after the one before, so the types end in the order of this list,
    // with Folder last.
    for (const char* back : {"Constraint", "TimelineX", "TimelineXTrack", "Clip", "Folder"}) {
        const auto found = std::find(typeNames.begin(), typeNames.end(), VykString(back));
        if (found == typeNames.end())
            continue;
        const VykString name = *found;
        typeNames.erase(found);
        typeNames.push_back(name);
    }
}

// Gives the nodes that pass the filter in ascending order of the name they were entered under. The
// filter must not change nodesByName, because pointers to its entries are held until the end.
std::vector<VykNode*> VykNativeReader7Impl::NodesByName(const std::function<bool(VykNode*)>& keep) const
{
    std::vector<const std::pair<std::string, VykNode*>*> kept;
    for (const auto& entry : nodesByName) {
        if (keep(entry.second))
            kept.push_back(&entry);
    }
    // The sort is stable, so nodes of the same name keep the order they have in nodesByName and
    // the result is the same on each run.
    std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    std::vector<VykNode*> nodes;
    nodes.reserve(kept.size());
    for (const auto* entry : kept)
        nodes.push_back(entry->second);
    return nodes;
}

// Takes a node out of both lookups and remembers its pointer in forgottenNodes, which later passes
// test. The node itself is not destroyed here.
void VykNativeReader7Impl::ForgetNode(VykNode* node)
{
    forgottenNodes.insert(node);
    std::erase_if(nodesByName, [node](const auto& entry) { return entry.second == node; });
    // A node is made by its own record alone: one id at most gives it.
    for (auto it = objectsById.begin(); it != objectsById.end(); ++it) {
        if (it->second == node) {
            // The erase invalidates the iterator, so the loop must end here.
            objectsById.erase(it);
            break;
        }
    }
}

void VykNativeReader7Impl::RegisterObjectId(int64_t id, VykObject* object)
{
    if (!object)
        return;
    // An entry already held under this id is not overwritten: a repeated id does not replace the
    // object registered first.
    objectsById.emplace(id, object);
}

// Enters the object under its id and links it to the container's root property. Branches that pass
// the container to CreateObject use RegisterObjectId instead and make no link here.
void VykNativeReader7Impl::RegisterObject(int64_t id, VykObject* object, VykObject* container)
{
    if (!object)
        return;
    RegisterObjectId(id, object);
    // An object is neither linked to itself nor linked twice to the same container. A null
    // container leaves just the id entry.
    if (container && container != object && !container->GetRootProperty().IsConnectedSrcObject(object))
        container->GetRootProperty().ConnectSrcObject(object, 0);
}

VykObject* VykNativeReader7Impl::FindObjectById(int64_t id) const
{
    // Id 0 means the scene's root node and bypasses the table. An object registered under 0 is
    // therefore not found this way while a scene is set.
    if (id == 0 && scene)
        return reinterpret_cast<VykObject*>(scene->GetRootNode());
    const auto found = objectsById.find(id);
    return found == objectsById.end() ? nullptr : found->second;
}

// Gives the object a record is read into: a clone of the reference source if that has the wanted
// class, otherwise a new object. The result is null without a manager, with an invalid class or
// when creation fails, so callers test it.
VykObject* VykNativeReader7Impl::CreateOrCloneObject(const VykClassId& classId, const char* name,
                                                      VykObject* referenceSource)
{
    using namespace vyk_native_reader7_objects_detail;
    if (!manager || !classId.IsValid())
        return nullptr;
    VykObject* object = nullptr;
    if (IsInstanceOf(referenceSource, classId)) {
        // The source must be in memory before it is cloned; SwapIn is called only if it is not.
        if (referenceSource->IsSwappedIn() || referenceSource->SwapIn() != 0) {
            VykObject* clone = referenceSource->Clone(1, nullptr);
            if (clone)
                clonedReferences = true;
            // The class is tested again on the clone, because callers cast the result to the class
            // they asked for.
            if (IsInstanceOf(clone, classId)) {
                clone->SetInitialName(name);
                clone->SetName(name);
                object = clone;
            } else if (clone) {
                // A clone of another class is dropped, and the creation below takes over.
                clone->Destroy();
            }
        } else {
            // A source that cannot come back from the swap store is never
            // taken as the record's own object: a new one is made instead.
        }
    }
    if (!object)
        object = manager->CreateObject(classId, name);
    // The template goes on before the caller reads the record's properties, so values stored in
    // the record come after the template's and replace them.
    if (object)
        definitionRecords.ApplyPropertyTemplate(object);
    return object;
}

// The common path for records without a body of their own: create, read the properties, then
// register. Null means that nothing was created, and then nothing is read or registered.
VykObject* VykNativeReader7Impl::ReadPlainObject(VykDocument* container, const VykClassId& classId, const char* name,
                                                 int64_t id, VykObject* referenceSource, bool readVersion)
{
    VykObject* object = CreateOrCloneObject(classId, name, referenceSource);
    if (!object)
        return nullptr;
    // The value is not used here. Callers pass false for records they read without a "Version"
    // field.
    if (readVersion)
        fieldIO->ReadIntField("Version", 100);
    propertyBlocks.ReadObjectProperties(object);
    RegisterObject(id, object, container);
    return object;
}

// Finds the branch for a record by its name and fills the object from the block ReadObjects has
// opened. All paths return true, also when a record is skipped or its object destroyed, so the
// result does not tell whether an object was made. Branches that also ask for inScene let the
// record go on down the chain when the container is not a scene.
bool VykNativeReader7Impl::ReadObject(VykDocument* container, const char* recordName, const char* subtype,
                                      const char* name, int64_t id, VykObject* referenceSource)
{
    using namespace vyk_native_reader7_objects_detail;
    VykFieldIO& io = *fieldIO;
    // True only if the container itself is a scene. A record placed in a nested plain document by
    // "Doc" is not in a scene, even if that document belongs to one.
    const bool inScene = container && container->GetClassId().Is(VykScene::ClassId);
    // The record's name and subtype are only compared: views, not copies.
    const std::string_view record(recordName ? recordName : "");
    const std::string_view type(subtype ? subtype : "");

    if (record == "PluginParameters" && reader)
        reader->PluginsReadParameters(name, subtype);
    // Taken without making an object, which keeps the record from the generic case at the end.
    if (record == "SceneInfo")
        return true;
    if (record == "Model") {
        VykObject* node = CreateOrCloneObject(VykNode::ClassId, name, referenceSource);
        if (node) {
            // The flag is true when the record has no reference source.
            nodeRecords.ReadModel(static_cast<VykNode*>(node), referenceSource == nullptr);
            RegisterObject(id, node, container);
            // The index is filled after ReadModel and uses the name the node has then. NodesByName
            // sorts by this stored text.
            nodesByName.emplace_back(node->GetName(), static_cast<VykNode*>(node));
        }
        return true;
    }
    if (record == "NodeAttribute") {
        if (VykObject* attribute = nodeRecords.ReadNodeAttribute(subtype, name, id, referenceSource))
            RegisterObject(id, attribute, container);
        return true;
    }
    if (record == "Geometry") {
        const bool shapes = GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Shape", true);
        VykClassId classId;
        // With the shape option off, a "Shape" gets no registered class here. It is still read, as
        // a class derived from VykGeometryBase by the lookup below.
        if (type != "Shape" || shapes)
            classId = manager ? manager->FindClassByFileType("Geometry", subtype) : VykClassId();
        if (!classId.IsValid())
            classId = VykFindOrRegisterClass(recordName, subtype, manager, VykGeometryBase::ClassId);
        VykObject* geometry = CreateOrCloneObject(classId, name, referenceSource);
        if (!geometry)
            return true;
        // The result has three cases: 0 means the object must go, a negative value leaves
        // "Version" and the properties to be read here, and a positive value means the body is
        // complete.
        const int body = geometryRecords.ReadGeometryBody(geometry);
        if (body == 0) {
            geometry->Destroy();
            return true;
        }
        if (body < 0) {
            io.ReadIntField("Version", 100);
            propertyBlocks.ReadObjectProperties(geometry);
        }
        RegisterObject(id, geometry, container);
        return true;
    }
    // Shading, animation and embedded media.
    if (shadingRecords.ReadShadingRecord(container, recordName, subtype, name, id, referenceSource))
        return true;
    if (animationRecords.ReadAnimationRecord(container, recordName, id, name, referenceSource))
        return true;
    // Outside a scene a "Container" record falls through to the generic case and becomes an object
    // of a class made for its name.
    if (record == "Container" && inScene) {
        VykObject* object = CreateOrCloneObject(VykContainer::ClassId, name, referenceSource);
        if (object && object->GetClassId().Is(VykContainer::ClassId)) {
            mediaRecords.ReadContainer(static_cast<VykContainer*>(object));
            RegisterObject(id, object, container);
        } else if (object) {
            // An object of another class cannot be passed to ReadContainer, so it is destroyed and
            // its id stays unknown.
            object->Destroy();
        }
        return true;
    }
    if (record == "Pose") {
        // A pose outside a scene is skipped here and does not reach the generic case.
        if (!inScene)
            return true;
        if (type == "CharacterPose") {
            const VykClassId classId = manager ? manager->FindClassByFileType("Pose", "CharacterPose") : VykClassId();
            // The container is given at creation, so a pose that was read gets only its id
            // registered afterwards.
            VykObject* pose = manager ? manager->CreateObject(classId, name, container) : nullptr;
            if (pose && pose->GetClassId().Is(VykCharacterPose::ClassId)) {
                // The id is entered only after a successful read, so the table never holds the
                // pose destroyed in the other case.
                if (characterRecords.ReadCharacterPose(static_cast<VykCharacterPose*>(pose)))
                    RegisterObjectId(id, pose);
                else
                    pose->Destroy();
            } else if (pose) {
                pose->Destroy();
            }
            return true;
        }
        // Other subtypes of "Pose" leave no object.
        if (type != "BindPose" && type != "RestPose")
            return true;
        VykObject* pose = manager ? manager->CreateObject(VykPose::ClassId, name) : nullptr;
        if (pose) {
            // Both subtypes share one class and differ by this flag, which is set before ReadPose
            // runs.
            static_cast<VykPose*>(pose)->SetIsBindPose(type == "BindPose");
            if (characterRecords.ReadPose(static_cast<VykPose*>(pose), type == "BindPose"))
                RegisterObject(id, pose, container);
            else
                pose->Destroy();
        }
        return true;
    }
    if (record == "GenericNode") {
        VykObject* node = manager ? manager->CreateObject(VykGenericNode::ClassId, name) : nullptr;
        if (node) {
            io.ReadIntField("Version", 100);
            propertyBlocks.ReadObjectProperties(node);
            RegisterObject(id, node, container);
        }
        return true;
    }
    if (record == "Constraint") {
        const VykClassId registered = manager ? manager->FindClassByFileType("Constraint", subtype) : VykClassId();
        // The registered class must derive from VykConstraint, because the object is cast to it
        // below. Subtypes without such a class take the plain path after this block.
        if (registered.IsValid() && registered.Is(VykConstraint::ClassId)) {
            // Only a character is created with the container. Other constraints are linked to it
            // by RegisterObject after their read succeeds.
            VykObject* constraint = manager->CreateObject(registered, name, type == "Character" ? container : nullptr);
            if (!constraint)
                return true;
            if (type == "Character" && constraint->GetClassId().Is(VykCharacter::ClassId)) {
                characterRecords.ReadCharacter(static_cast<VykCharacter*>(constraint));
                RegisterObjectId(id, constraint);
            } else if (characterRecords.ReadConstraint(static_cast<VykConstraint*>(constraint))) {
                RegisterObject(id, constraint, container);
            } else {
                constraint->Destroy();
            }
            return true;
        }
        const VykClassId classId =
            VykFindOrRegisterClass(recordName, subtype, manager, VykConstraint::ClassId);
        // An unknown subtype keeps its properties in a class derived from VykConstraint, with no
        // "Version" read.
        ReadPlainObject(container, classId, name, id, referenceSource, false);
        return true;
    }
    if (record == "ControlSetPlug" && inScene) {
        // In a scene any other subtype is skipped without an object.
        if (type != "ControlSetPlug")
            return true;
        const VykClassId classId =
            manager ? manager->FindClassByFileType("ControlSetPlug", "ControlSetPlug") : VykClassId();
        VykObject* plug = manager ? manager->CreateObject(classId, name, container) : nullptr;
        if (plug) {
            io.ReadIntField("Version", 100);
            propertyBlocks.ReadObjectProperties(plug);
            RegisterObjectId(id, plug);
        }
        return true;
    }
    if (record == "SelectionNode") {
        VykObject* node = CreateOrCloneObject(VykSelectionNode::ClassId, name, referenceSource);
        if (node && node->GetClassId().Is(VykSelectionNode::ClassId)) {
            selectionRecords.ReadSelectionNode(static_cast<VykSelectionNode*>(node));
            RegisterObject(id, node, container);
        } else if (node) {
            node->Destroy();
        }
        return true;
    }
    if (record == "GlobalSettings" && inScene) {
        // No object is made or registered: the values go into the settings the scene already owns.
        // The cast holds because inScene was tested.
        if (VykGlobalSettings* globalSettings = static_cast<VykScene*>(container)->GetGlobalSettings())
            globalSettingsRecords.ReadGlobalSettings(globalSettings);
        return true;
    }
    if (record == "Collection") {
        // The subtype chooses between two classes only; anything other than "SelectionSet" is read
        // as a plain collection.
        const VykClassId classId = type == "SelectionSet" ? VykSelectionSet::ClassId : VykCollection::ClassId;
        ReadPlainObject(container, classId, name, id, referenceSource, true);
        return true;
    }
    if (record == "Document") {
        ReadPlainObject(container, VykDocument::ClassId, name, id, referenceSource, true);
        return true;
    }
    if (record == "SceneReference") {
        VykObject* reference = CreateOrCloneObject(VykSceneReference::ClassId, name, referenceSource);
        if (reference) {
            io.ReadIntField("Version", 100);
            propertyBlocks.ReadObjectProperties(reference);
            // A scene reference is handed to the manager and not entered in objectsById, so
            // FindObjectById does not give it for this record's id.
            if (manager)
                manager->AddSceneReference(reference);
        }
        return true;
    }
    if (record == "Deformer" && inScene && manager) {
        // With the shape option off, blend shapes and their channels leave no object at all,
        // unlike "Shape" geometry, which is still read in a general class.
        if ((type == "BlendShape" || type == "BlendShapeChannel") &&
            !GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|Shape", true))
            return true;
        const VykClassId classId = manager->FindClassByFileType("Deformer", subtype);
        // Without a registered class the record goes on to the "Deformer" row of the family table,
        // which derives a class from VykDeformer.
        if (classId.IsValid()) {
            VykObject* deformer = CreateOrCloneObject(classId, name, referenceSource);
            if (!deformer)
                return true;
            const int32_t version = io.ReadIntField("Version", 100);
            propertyBlocks.ReadObjectProperties(deformer);
            // At most one of these bodies is read, after the common properties. A deformer of
            // another class has just its properties; the version matters only to the skin.
            if (deformer->GetClassId().Is(VykSkin::ClassId))
                deformerRecords.ReadDeformerSkin(static_cast<VykSkin*>(deformer), version);
            else if (deformer->GetClassId().Is(VykCluster::ClassId))
                deformerRecords.ReadDeformerCluster(static_cast<VykCluster*>(deformer));
            else if (deformer->GetClassId().Is(VykBlendShapeChannel::ClassId))
                deformerRecords.ReadBlendShapeChannel(static_cast<VykBlendShapeChannel*>(deformer));
            RegisterObject(id, deformer, container);
            return true;
        }
    }
    if (record == "GeometryWeightedMap") {
        VykObject* map = CreateOrCloneObject(VykGeometryWeightedMap::ClassId, name, referenceSource);
        if (map) {
            io.ReadIntField("Version", 100);
            propertyBlocks.ReadObjectProperties(map);
            deformerRecords.ReadGeometryWeightedMap(static_cast<VykGeometryWeightedMap*>(map));
            RegisterObject(id, map, container);
        }
        return true;
    }
    if (record == "Cache") {
        if (!inScene)
            return true;
        // The lookup starts from VykCache as base, so a subtype without a class of its own can
        // still be read as a cache.
        const VykClassId classId = VykFindOrRegisterClass(recordName, subtype, manager, VykCache::ClassId);
        VykObject* cache = CreateOrCloneObject(classId, name, referenceSource);
        if (cache && cache->GetClassId().Is(VykCache::ClassId)) {
            geometryRecords.ReadCache(static_cast<VykCache*>(cache));
            RegisterObject(id, cache, container);
        } else if (cache) {
            ReadPlainObject(container, classId, name, id, nullptr, true);
            cache->Destroy();
        }
        return true;
    }
    if (const FamilyRow* row = FindFamilyRow(recordName)) {
        // A scene-only row outside a scene is not used; the test below then ends the record there,
        // so that it is not read as a generic object.
        if (!row->sceneOnly || inScene) {
            // An "ObjectMetaData" record has no base in its row and gets VykObject. It differs
            // from the generic case below in that its "Version" is read.
            const VykClassId base = row->base ? *row->base : VykObject::ClassId;
            const VykClassId classId = VykFindOrRegisterClass(recordName, subtype, manager, base);
            ReadPlainObject(container, classId, name, id, referenceSource, true);
            return true;
        }
        if (std::strcmp(recordName, "Deformer") == 0)
            return true;
    }
    // Any other record: an object of the class registered for the record's
    // name and subtype, or of a runtime class made for them.
    const VykClassId classId = VykFindOrRegisterClass(recordName, subtype, manager, VykObject::ClassId);
    ReadPlainObject(container, classId, name, id, referenceSource, false);
    return true;
}

// Goes through the records type by type, not in file order: it reads a record's header values,
// settles its reference source and container, and lets ReadObject read the block. The type names
// should be unique, since a name listed twice has its records read twice. The result is false only
// when reading was aborted.
bool VykNativeReader7Impl::ReadObjects(VykDocument* document, std::vector<VykString>& typeNames,
                                       const VykReferenceRecordReader::Table& references)
{
    using namespace vyk_native_reader7_objects_detail;
    VykFieldIO& io = *fieldIO;
    // A file without this section, or with an empty one, is a success.
    if (!io.BeginReadField("Objects"))
        return true;
    if (!io.BeginReadBlock()) {
        // The field is already open and must be closed before leaving, or later reads would start
        // from inside it.
        io.EndReadField();
        return true;
    }
    // The order counts below: "ReferenceTo" by id and "Doc" find only objects that are already
    // registered.
    SortObjectTypes(typeNames);
    for (const VykString& recordName : typeNames) {
        if (aborted)
            break;
        const int32_t records = io.GetFieldInstanceCount(recordName.Buffer());
        for (int32_t r = 0; r < records && !aborted; ++r) {
            if (!io.BeginReadFieldInstance(recordName.Buffer(), r))
                continue;
            // The status is kept from before the record, since reading it may reset the code. The
            // message is copied while it still belongs to that code.
            const int32_t codeBefore = status ? status->GetCode() : 0;
            const VykString messageBefore = codeBefore != 0 ? VykString(status->GetErrorString()) : VykString();
            // Header values are taken strictly in order, and a missing one becomes 0 or empty.
            // With 12, "Model::Cube", "Mesh" the id is 12, the short name "Cube", the subtype
            // "Mesh" and extra stays empty.
            const int64_t id = io.GetRemainingValueCount() > 0 ? io.ReadInt64() : 0;
            // Each read of a text replaces the one before: the texts are
            // copied, most of them short enough to need no block of their own.
            const std::string fullName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
            const std::string subtype = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
            std::string extra = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
            VykObject* referenceSource = nullptr;
            // A reference takes two values, the keyword and a name. The next value then moves into
            // extra, so a "Doc" pair may follow a reference in the same header.
            if (extra == "ReferenceTo") {
                const VykString referenceName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
                for (const VykReferenceRecordReader::Entry& entry : references) {
                    if (entry.name != referenceName)
                        continue;
                    // The first entry of this name decides, even if it leads to null; the object
                    // is then created without a source.
                    referenceSource = entry.external ? entry.object : FindObjectById(entry.id);
                    break;
                }
                extra = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
            }
            VykDocument* container = document;
            if (extra == "Doc") {
                const int64_t documentId = io.GetRemainingValueCount() > 0 ? io.ReadInt64() : 0;
                VykObject* owner = FindObjectById(documentId);
                // The owner must be a document registered earlier. If it is unknown or of another
                // class, such as the root node that id 0 gives, the record stays in the document
                // being read.
                if (IsInstanceOf(owner, VykDocument::ClassId))
                    container = static_cast<VykDocument*>(owner);
            }
            // A record without a block makes no object, but its field is still closed below.
            if (io.BeginReadBlock()) {
                ReadObject(container, recordName.Buffer(), subtype.c_str(), ShortName(fullName.c_str()), id,
                           referenceSource);
                // Cancelling is noticed after a whole record. The flag only ends the loops, so the
                // open block and fields are still closed in order.
                if (progress && progress->IsCancelled())
                    aborted = true;
                io.EndReadBlock();
            }
            // An invalid file ends the whole section, while other errors let the next record be
            // read.
            if (status && status->GetCode() == VykStatus::InvalidFile) {
                ReportCorrupt();
                aborted = true;
            } else if (status && codeBefore != 0 && status->GetCode() == 0) {
                // An error of an earlier record survives this one's success.
                status->SetCodeMessage(codeBefore, "%s", messageBefore.Buffer());
            }
            io.EndReadField();
        }
    }
    io.EndReadBlock();
    io.EndReadField();
    return !aborted;
}
