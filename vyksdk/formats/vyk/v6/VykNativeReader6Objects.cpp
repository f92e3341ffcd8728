/*
 * Reads the objects section and turns its records into scene objects. ReadObjectsSection goes
 * through the record types in the order of typeNames and passes the records to ReadObjectRecord,
 * which picks a special reader or falls back on the shared ones. Models take a longer path:
 * ReadModel reads the node's fields, has ReadModelAttribute find or build the attribute, then
 * reads the property block and copies shared values across. Objects refer to one another by full
 * name through mObjectsByName, so a lookup succeeds only after the object in question has been
 * stored.
 */
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"

#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/formats/vyk/common/VykClassLookup.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykLODGroup.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstring>

namespace vyk_native_reader6_objects_detail {

// The text after the first "::"; the whole text without one.
const char* StripNamePrefix(const char* fullName)
{
    // "Model::Cube" gives "Cube" and "A::B::C" gives "B::C"; null gives an empty text. The result
    // points into the argument, which has to outlive it.
    const char* cut = fullName ? std::strstr(fullName, "::") : nullptr;
    return cut ? cut + 2 : (fullName ? fullName : "");
}

VykString NextString(VykFieldIO& io)
{
    // A record header may hold fewer values than the caller asks for; the missing ones come back
    // as empty strings instead of being read past the end.
    return io.GetRemainingValueCount() > 0 ? VykString(io.ReadString()) : VykString();
}

void SetDouble(VykObject* object, const char* name, double value)
{
    VykProperty property = object->FindProperty(name);
    // Classes differ in the properties they have, so a name the object lacks is skipped without an
    // error.
    if (property.IsValid())
        property.Set(value);
}

void SetDouble3(VykObject* object, const char* name, const double* values)
{
    VykProperty property = object->FindProperty(name);
    if (property.IsValid())
        property.Set(VykDouble3(values[0], values[1], values[2]));
}

VykDouble3 GetDouble3(VykObject* object, const char* name)
{
    VykDouble3 value;
    const VykProperty property = object->FindProperty(name);
    // Without the property the caller gets a default-constructed value and no sign that it was
    // missing.
    if (property.IsValid())
        property.Get(value);
    return value;
}

} // namespace vyk_native_reader6_objects_detail

void VykNativeReader6::Store(const char* fullName, VykObject* object)
{
    // An entry already present is kept, so storing the same object twice under one name is
    // harmless. This happens to named attributes, which ReadNodeAttribute stores before
    // ReadObjectRecord does so again.
    if (object && fullName)
        mObjectsByName.emplace(fullName, object);
}

VykObject* VykNativeReader6::Find(const char* fullName) const
{
    const auto found = mObjectsByName.find(fullName ? fullName : "");
    return found == mObjectsByName.end() ? nullptr : found->second;
}

VykObject* VykNativeReader6::ResolveReference(const char* referenceName) const
{
    // The table is set only while ReadDocument runs; outside it no reference resolves.
    if (!mReferences)
        return nullptr;
    for (const VykReferenceRecordReader::Entry& entry : *mReferences) {
        if (entry.name != referenceName)
            continue;
        // An external entry carries its object with it. Others are looked up by name among the
        // objects read so far, so a reference to a record that comes later gives null, and the
        // caller then goes on without a source to clone.
        return entry.external ? entry.object : Find(entry.objectName.Buffer());
    }
    return nullptr;
}

bool VykNativeReader6::ReadObjectsSection(VykDocument* document, const std::vector<VykString>& typeNames)
{
    using namespace vyk_native_reader6_objects_detail;
    VykFieldIO& io = *mFieldIO;
    mExtractedBindingUrls.clear();
    // A file without this section, or with one that has no block, is not an error: the read goes
    // on with no objects.
    if (!io.BeginReadField("Objects"))
        return true;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return true;
    }
    // Records are taken type by type, not in file order, and a type that typeNames does not list
    // is not read. An object can thus be found by name only by records of its own type further on
    // or of types later in the list.
    for (const VykString& recordName : typeNames) {
        const int32_t records = io.GetFieldInstanceCount(recordName.Buffer());
        for (int32_t r = 0; r < records; ++r) {
            if (!io.BeginReadFieldInstance(recordName.Buffer(), r))
                continue;
            // The code and a copy of the message are taken before the record is read, since
            // reading it may overwrite the status.
            const int32_t codeBefore = mStatus ? mStatus->GetCode() : 0;
            const VykString messageBefore = mStatus ? VykString(mStatus->GetErrorString()) : VykString();
            // The header values are read strictly in order: full name, subtype, then optionally
            // "ReferenceTo" and a reference name. They must be taken before the block is opened.
            const VykString fullName = NextString(io);
            const VykString subtype = NextString(io);
            const VykString extra = NextString(io);
            VykObject* referenced = nullptr;
            if (extra == "ReferenceTo")
                referenced = ResolveReference(NextString(io).Buffer());
            if (io.BeginReadBlock()) {
                ReadObjectRecord(document, recordName.Buffer(), subtype.Buffer(), StripNamePrefix(fullName.Buffer()),
                                 fullName.Buffer(), referenced);
                io.EndReadBlock();
            }
            // An error of an earlier record survives this one's success.
            if (mStatus && codeBefore != 0 && mStatus->GetCode() == 0)
                mStatus->SetCodeMessage(codeBefore, "%s", messageBefore.Buffer());
            io.EndReadField();
        }
    }
    io.EndReadBlock();
    io.EndReadField();
    return true;
}

// The first branch that fits takes the record and returns, so the order of the tests matters:
// records with a layout of their own are caught before the shared readers at the end. A failed
// creation also ends the record here and is not reported by this method.
void VykNativeReader6::ReadObjectRecord(VykDocument* document, const char* recordName, const char* subtype,
                                        const char* name, const char* fullName, VykObject* referenced)
{
    using namespace vyk_native_reader6_objects_detail;
    VykNativeReader7Impl& impl = *mImpl;
    VykFieldIO& io = *mFieldIO;
    const bool inScene = document->GetClassId().Is(VykScene::ClassId);
    const VykString record(recordName);
    if (record == "SceneInfo") {
        // The record's subtype is the type text.
        if (VykDocumentInfo* info = impl.sceneInfoRecords.ReadSceneInfoBody(subtype))
            document->SetDocumentInfo(info);
        return;
    }
    if (record == "Model") {
        VykString type(subtype);
        // A model without a subtype counts as a mesh, except the one named "Camera Switcher".
        if (type.IsEmpty())
            type = std::strcmp(name, "Camera Switcher") == 0 ? "CameraSwitcher" : "Mesh";
        VykObject* node = impl.CreateOrCloneObject(VykNode::ClassId, name, referenced);
        if (!node)
            return;
        // The node enters nodesByName before its body is read but mObjectsByName only afterwards,
        // so an attribute name looked up in ReadModel cannot find the node itself.
        impl.nodesByName.emplace_back(node->GetName(), static_cast<VykNode*>(node));
        ReadModel(static_cast<VykNode*>(node), type.Buffer());
        Store(fullName, node);
        document->GetRootProperty().ConnectSrcObject(node);
        return;
    }
    if (record == "NodeAttribute") {
        if (VykNodeAttribute* attribute = ReadNodeAttribute(subtype, name, fullName, referenced)) {
            ReadProperties(attribute);
            Store(fullName, attribute);
            document->GetRootProperty().ConnectSrcObject(attribute);
        }
        return;
    }
    // A second material of the same full name is skipped whole. Models, by contrast, are still
    // created when a name repeats, but lookups by full name go on giving the first.
    if (record == "Material" && Find(fullName))
        return;
    if (record == "Geometry") {
        ReadGeometryRecord(document, subtype, name, fullName, referenced);
        return;
    }
    // Outside a scene there are no global settings to fill, and the record goes on to the branches
    // below.
    if (inScene && record == "GlobalSettings") {
        if (VykGlobalSettings* settings = static_cast<VykScene*>(document)->GetGlobalSettings())
            impl.globalSettingsRecords.ReadGlobalSettings(settings);
        return;
    }
    if (record == "Document") {
        VykObject* nested = impl.CreateOrCloneObject(VykDocument::ClassId, name, referenced);
        if (nested) {
            io.ReadIntField("Version", 100);
            ReadProperties(nested);
            Store(fullName, nested);
            document->GetRootProperty().ConnectSrcObject(nested);
        }
        return;
    }
    // These two report whether the record was theirs, not whether it gave an object, so true ends
    // the dispatch either way.
    if (ReadMediaRecord(document, recordName, name, fullName, referenced))
        return;
    if (ReadCharacterOrPoseRecord(document, record, subtype, name, fullName))
        return;
    // Every other record goes through the record readers shared with the
    // VYK 7 reader, under a local id the object is then found by.
    const int64_t id = --mNextLocalId;
    impl.ReadObject(document, recordName, subtype, name, id, referenced);
    if (VykObject* object = impl.FindObjectById(id))
        Store(fullName, object);
}

// The order of the steps matters: ReadModelAttribute decides whether the property block may hold
// entries for the attribute, and the copy from node to attribute further down needs the node's
// values as the block leaves them.
void VykNativeReader6::ReadModel(VykNode* node, const char* subtype)
{
    VykFieldIO& io = *mFieldIO;
    // Models of files before version 232 get the skeleton fix after reading.
    if (io.ReadIntField("Version", 100) < 232) {
        node->legacyModelVersion = true;
        mImpl->legacyModelsRead = true;
    }
    if (io.BeginReadField("Hidden"))
        io.EndReadField();
    node->SetShadingMode(VykNodeRecordReader::ReadShadingField(io));
    const VykString culling = io.ReadStringField("Culling", "");
    // A missing field or an unknown text gives 0.
    node->cullingMode = culling == "CullingOnCCW" ? 1 : culling == "CullingOnCW" ? 2 : 0;
    double rotation[3] = {0.0, 0.0, 0.0};
    io.ReadDouble3Field("PostTargetRotation", rotation);
    node->SetPostTargetRotation(VykVector4(rotation[0], rotation[1], rotation[2], 0.0));
    // Cleared again so that the post-target rotation cannot carry over when "UpTargetRotation" is
    // missing.
    rotation[0] = rotation[1] = rotation[2] = 0.0;
    io.ReadDouble3Field("UpTargetRotation", rotation);
    node->SetTargetUpVectorRotation(VykVector4(rotation[0], rotation[1], rotation[2], 0.0));

    bool acceptAttributeEntries = true;
    ReadModelAttribute(node, subtype, acceptAttributeEntries);
    ReadProperties(node, acceptAttributeEntries);
    // Must follow the property block, because the pivots and limits are taken from the properties
    // it has just set.
    node->UpdatePivotsAndLimitsFromProperties();
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    if (!attribute)
        return;
    // Attribute properties the node carries too take the node's values. Most
    // have no namesake: the names of both rule those out.
    std::vector<const char*>& nodeNames = mNodePropertyNames;
    // The lists are members so that their storage is reused from model to model, and they must be
    // emptied for each one. The names are borrowed pointers, to be used only while the node and
    // attribute still hold those properties.
    nodeNames.clear();
    const VykProperty nodeRoot = node->GetRootProperty();
    for (VykProperty property = nodeRoot.GetFirstDescendent(); property.IsValid();
         property = nodeRoot.GetNextDescendent(property))
        nodeNames.push_back(property.GetName());
    std::vector<VykProperty>& attributeProperties = mAttributeProperties;
    std::vector<const char*>& attributeNames = mAttributePropertyNames;
    attributeProperties.clear();
    attributeNames.clear();
    const VykProperty attributeRoot = attribute->GetRootProperty();
    for (VykProperty property = attributeRoot.GetFirstDescendent(); property.IsValid();
         property = attributeRoot.GetNextDescendent(property)) {
        // Both lists are filled in the same loop, so one index serves for the property and its
        // name below.
        attributeProperties.push_back(property);
        attributeNames.push_back(property.GetName());
    }
    for (const int32_t index : mSharedNames.Find(nodeNames, attributeNames)) {
        VykProperty& property = attributeProperties[static_cast<size_t>(index)];
        const VykProperty same = node->FindProperty(attributeNames[static_cast<size_t>(index)]);
        // The types have to agree as well: if both have a double "Size", 5 on the node replaces
        // 100 on the attribute, but if the node's were an integer, the attribute would keep its
        // 100.
        if (same.IsValid() && same.GetPropertyDataType() == property.GetPropertyDataType())
            property.CopyValue(same);
    }
    // Binary files carry a stereo camera's precomputation file.
    if (attribute->IsRuntime(VykCameraStereo::ClassId) && io.IsBinary())
        mImpl->mediaRecords.ExtractStereoPrecomp(static_cast<VykCameraStereo*>(attribute));
    static const char* const kProducers[] = {"Producer Perspective", "Producer Top",   "Producer Front",
                                             "Producer Back",        "Producer Right", "Producer Left",
                                             "Producer Bottom"};
    if (!attribute->IsRuntime(VykCamera::ClassId))
        return;
    // The cameras with these names go back to the vectors ReadCameraFields kept, as the property
    // block and the copy above may have replaced them.
    for (const char* producer : kProducers) {
        if (std::strcmp(node->GetName(), producer) != 0)
            continue;
        const char* names[3] = {"Position", "UpVector", "InterestPosition"};
        const VykDouble3 position = vyk_native_reader6_objects_detail::GetDouble3(attribute, "Position");
        // Position alone decides, but all three vectors are put back. With (0, 0, 300) kept and
        // (0, 0, 0) on the attribute now, position, up vector and interest are restored; if only
        // the up vector differs, it stays as it is.
        const bool differs = position[0] != mKeptCamera[0][0] || position[1] != mKeptCamera[0][1] ||
                             position[2] != mKeptCamera[0][2];
        for (int i = 0; differs && i < 3; ++i)
            vyk_native_reader6_objects_detail::SetDouble3(attribute, names[i], mKeptCamera[i]);
        break;
    }
}

// There are three cases. Without "NodeAttributeName" the body lies in the model record and the
// attribute stays unnamed. With a name alone, an object already stored under it is shared, or else
// the body is read here. With "NodeAttributeRefTo" as well, the attribute is made from the object
// that reference resolves to.
bool VykNativeReader6::ReadModelAttribute(VykNode* node, const char* subtype, bool& acceptAttributeEntries)
{
    using namespace vyk_native_reader6_objects_detail;
    VykFieldIO& io = *mFieldIO;
    acceptAttributeEntries = true;
    const VykString referenceName = io.ReadStringField("NodeAttributeRefTo", "");
    const VykString attributeName = io.ReadStringField("NodeAttributeName", "");
    VykNodeAttribute* attribute = nullptr;
    if (attributeName.IsEmpty()) {
        attribute = ReadNodeAttribute(subtype, "", "", nullptr);
    } else if (referenceName.IsEmpty()) {
        if (VykObject* found = Find(attributeName.Buffer())) {
            // A shared attribute was filled when it was first read, so this model's property block
            // is told not to take attribute entries. The copy of properties with the same name in
            // ReadModel still reaches it, so the last model read decides those values.
            acceptAttributeEntries = false;
            // The name may belong to an object that is no attribute; the node is then left without
            // one.
            if (!found->IsRuntime(VykNodeAttribute::ClassId))
                return false;
            node->SetNodeAttribute(static_cast<VykNodeAttribute*>(found));
            return true;
        }
        attribute = ReadNodeAttribute(subtype, StripNamePrefix(attributeName.Buffer()), attributeName.Buffer(),
                                      nullptr);
    } else {
        attribute = ReadNodeAttribute(subtype, StripNamePrefix(attributeName.Buffer()), attributeName.Buffer(),
                                      ResolveReference(referenceName.Buffer()));
    }
    // With no attribute there is nothing that such entries could go to. The result is still true,
    // so callers must look at the node to learn whether it got one.
    if (!attribute)
        acceptAttributeEntries = false;
    else
        node->SetNodeAttribute(attribute);
    return true;
}

// Makes the attribute the type text asks for and reads the fields particular to it; the property
// block is left to the caller. An unknown type gives null, and so does a creation that fails.
VykNodeAttribute* VykNativeReader6::ReadNodeAttribute(const char* subtype, const char* name, const char* fullName,
                                                      VykObject* referenced)
{
    using namespace vyk_native_reader6_objects_detail;
    VykNativeReader7Impl& impl = *mImpl;
    VykFieldIO& io = *mFieldIO;
    const VykString type(subtype);
    VykObject* object = nullptr;
    const auto make = [&](const VykClassId& classId) { return impl.CreateOrCloneObject(classId, name, referenced); };
    // Inside a "Properties" block: "Size", and a limb colour for skeletons.
    const auto readSizeBlock = [&](VykObject* target, bool colour) {
        // The result tells whether the "Properties" field exists at all, not whether it held a
        // size; the skeleton branch uses that to choose its fallback.
        if (!io.BeginReadField("Properties"))
            return false;
        if (io.BeginReadBlock()) {
            // The count is checked first so that a missing "Size" leaves the property alone
            // instead of setting it to 0.
            if (io.GetFieldInstanceCount("Size") > 0)
                SetDouble(target, "Size", io.ReadDoubleField("Size", 0.0));
            double color[3] = {0.0, 0.0, 0.0};
            if (colour && io.BeginReadField("Color")) {
                io.ReadDouble3(color);
                io.EndReadField();
                // The cast is unchecked, so colour may be passed as true only with a skeleton.
                static_cast<VykSkeleton*>(target)->SetLimbNodeColor(VykColor(color[0], color[1], color[2]));
            }
            io.EndReadBlock();
        }
        io.EndReadField();
        return true;
    };
    if (type == "LodGroup") {
        object = make(VykLODGroup::ClassId);
    } else if (type == "Null") {
        if ((object = make(VykNull::ClassId)))
            readSizeBlock(object, false);
    } else if (type == "Marker" || type == "OpticalMarker" || type == "IKEffector" || type == "FKEffector") {
        if ((object = make(VykMarker::ClassId))) {
            VykMarker* marker = static_cast<VykMarker*>(object);
            // 3 stands for "IKEffector" by elimination, so a marker type added to the condition
            // above needs its own case here.
            marker->SetType(type == "Marker" ? 0 : type == "OpticalMarker" ? 1 : type == "FKEffector" ? 2 : 3);
            ReadMarkerLook(marker);
        }
    } else if (type == "Root" || type == "Limb" || type == "LimbNode" || type == "Effector") {
        if ((object = make(VykSkeleton::ClassId))) {
            VykSkeleton* skeleton = static_cast<VykSkeleton*>(object);
            // As with the markers, the last value is what remains, here "Effector".
            const int32_t skeletonType = type == "Root" ? 0 : type == "Limb" ? 1 : type == "LimbNode" ? 2 : 3;
            skeleton->SetSkeletonType(skeletonType);
            if (skeletonType == 1 && io.GetFieldInstanceCount("LimbLength") > 0)
                SetDouble(skeleton, "LimbLength", io.ReadDoubleField("LimbLength", 1.0));
            // The order of the tests matters, because readSizeBlock does its reading as part of
            // the condition. It runs for roots, limbs and limb nodes, with a colour for the last
            // two. Only a limb node without a "Properties" field goes on to the plain "Size"
            // field, which is scaled: 1.5 becomes 150, while a size inside the block is taken as
            // it stands.
            if (skeletonType < 3 && !readSizeBlock(skeleton, skeletonType != 0) && skeletonType == 2 &&
                io.GetFieldInstanceCount("Size") > 0) {
                SetDouble(skeleton, "Size", io.ReadDoubleField("Size", 0.0) * 100.0);
            }
        }
    } else if (type == "Light") {
        VykClassId classId = mManager ? mManager->FindClass("QRVNLightDefinition") : VykClassId();
        // The class found by name is used only if it counts as a light; otherwise, or without a
        // manager, the plain light class serves.
        if (!classId.IsValid() || !classId.Is(VykLight::ClassId))
            classId = VykLight::ClassId;
        if ((object = make(classId)))
            ReadLightFields(object);
    } else if (type == "Camera") {
        if ((object = make(VykCamera::ClassId)))
            ReadCameraFields(static_cast<VykCamera*>(object));
    } else if (type == "CameraStereo") {
        if ((object = make(VykCameraStereo::ClassId)))
            io.ReadIntField("Version", 0);
    } else if (type == "CameraSwitcher") {
        if ((object = make(VykCameraSwitcher::ClassId)))
            impl.switcherRecords.ReadSwitcher(static_cast<VykCameraSwitcher*>(object));
    } else if (type == "Optical") {
        object = make(VykOpticalReference::ClassId);
    } else if (type == "Mesh" || type == "Nurb" || type == "Patch") {
        object = ReadInlineGeometry(type == "Mesh"   ? VykMesh::ClassId
                                    : type == "Nurb" ? VykNurbs::ClassId
                                                     : VykPatch::ClassId,
                                    name, referenced);
    }
    // An object that is not an attribute must not reach the cast at the end, so it is destroyed
    // and null returned.
    if (object && !object->IsRuntime(VykNodeAttribute::ClassId)) {
        object->Destroy();
        object = nullptr;
    }
    // Storing it here lets a later model share the attribute by naming it. Attributes read from
    // the model's own body come with an empty name and stay out of the map.
    if (object && fullName && *fullName)
        Store(fullName, object);
    return static_cast<VykNodeAttribute*>(object);
}

void VykNativeReader6::ReadMarkerLook(VykMarker* marker)
{
    using namespace vyk_native_reader6_objects_detail;
    VykFieldIO& io = *mFieldIO;
    // The marker's present values serve as defaults throughout, so a field missing from the file
    // leaves that part of the look as it was.
    VykColor color = marker->GetColor();
    if (io.BeginReadField("Properties")) {
        if (io.BeginReadBlock()) {
            marker->Look.Set(io.ReadIntField("Look", marker->Look.GetInt()));
            marker->Size.Set(io.ReadDoubleField("Size", marker->Size.GetDouble()));
            if (io.BeginReadField("Color")) {
                double rgb[3] = {color.GetRed(), color.GetGreen(), color.GetBlue()};
                io.ReadDouble3(rgb);
                color = VykColor(rgb[0], rgb[1], rgb[2]);
                io.EndReadField();
            }
            if (io.BeginReadField("IKPivot")) {
                double pivot[3] = {0.0, 0.0, 0.0};
                io.ReadDouble3(pivot);
                marker->IKPivot.Set(VykDouble3(pivot[0], pivot[1], pivot[2]));
                io.EndReadField();
            }
            marker->ShowLabel.Set(io.ReadIntField("ShowLabel", marker->ShowLabel.GetBool() ? 1 : 0) != 0);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    marker->SetColor(color);
}

void VykNativeReader6::ReadCameraFields(VykCamera* camera)
{
    using namespace vyk_native_reader6_objects_detail;
    VykFieldIO& io = *mFieldIO;
    io.ReadIntField("Version", 0);
    const struct
    {
        const char* field;
        // The field names differ from the properties they fill: "Up" goes to UpVector and "LookAt"
        // to InterestPosition.
        VykProperty* property;
    } vectors[3] = {{"Position", &camera->Position}, {"Up", &camera->UpVector}, {"LookAt", &camera->InterestPosition}};
    for (int i = 0; i < 3; ++i) {
        VykDouble3 value;
        vectors[i].property->Get(value);
        // A missing field leaves the property at the value it had, which is then what the second
        // loop keeps.
        if (io.BeginReadField(vectors[i].field)) {
            io.ReadDouble3(value.mData);
            io.EndReadField();
            vectors[i].property->Set(value);
        }
    }
    // Kept here, before the property block can change them, for the comparison in ReadModel. The
    // rows are position, up vector and interest, and the list of names there must stay in the same
    // order.
    for (int i = 0; i < 3; ++i) {
        VykDouble3 value;
        vectors[i].property->Get(value);
        for (int k = 0; k < 3; ++k)
            mKeptCamera[i][k] = value[k];
    }
    // Missing fields are not skipped from here on: they count as 1 for "ShowInfoOnMoving", 0 for
    // "ShowAudio", black for the audio colour and 1.0 for the zoom.
    VykProperty property = camera->FindProperty("ShowInfoOnMoving");
    if (property.IsValid())
        property.Set(io.ReadIntField("ShowInfoOnMoving", 1) != 0);
    property = camera->FindProperty("ShowAudio");
    if (property.IsValid())
        property.Set(io.ReadIntField("ShowAudio", 0) != 0);
    double audio[3] = {0.0, 0.0, 0.0};
    io.ReadDouble3Field("AudioColor", audio);
    SetDouble3(camera, "AudioColor", audio);
    SetDouble(camera, "OrthoZoom", io.ReadDoubleField("CameraOrthoZoom", 1.0));
}

void VykNativeReader6::ReadLightFields(VykObject* light)
{
    using namespace vyk_native_reader6_objects_detail;
    VykFieldIO& io = *mFieldIO;
    // At 202 and above these values come from fields of their own; at 201 and below, or without a
    // version, they are left untouched here.
    if (io.ReadIntField("LightTypeVersion", 0) > 201) {
        if (io.BeginReadField("Color")) {
            double color[3] = {0.0, 0.0, 0.0};
            io.ReadDouble3(color);
            io.EndReadField();
            SetDouble3(light, "Color", color);
        }
        // Unlike the colour, which is set only when present, these three are written even when
        // their field is missing, and then become 0. "ConeAngle" fills the outer angle.
        SetDouble(light, "Intensity", io.ReadDoubleField("Intensity", 0.0));
        SetDouble(light, "OuterAngle", io.ReadDoubleField("ConeAngle", 0.0));
        SetDouble(light, "Fog", io.ReadDoubleField("Fog", 0.0));
    }
    VykProperty property = light->FindProperty("LightType");
    if (property.IsValid())
        property.SetInt(io.ReadIntField("LightType", 0));
    property = light->FindProperty("CastLightOnObject");
    // A light without the "CastLight" field does cast light.
    if (property.IsValid())
        property.Set(io.ReadIntField("CastLight", 1) != 0);
}
