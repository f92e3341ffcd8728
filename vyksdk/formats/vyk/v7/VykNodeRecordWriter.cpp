// The "Model" and "NodeAttribute" records of a VYK write: the node body (version,
// shading, culling), the attribute records with their subtype, and the
// attribute bodies by attribute type (null, marker, skeleton, camera, stereo
// camera, switcher, light); geometry bodies are written by their own files.
#include "vyksdk/formats/vyk/v7/VykNodeRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykMeshArraysAhead.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/geometry/VykGeometryBase.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <memory>

namespace vyk_native_writer7_nodes_detail {

// Attribute types of the node-attribute records.
enum : int32_t {
    // These numbers are compared with GetAttributeType() and decide which cast and which body
    // WriteNodeAttributeBody uses. A value that no longer agreed with the attribute classes would
    // lead to a cast to the wrong class.
    kNullType = 1,
    kMarkerType = 2,
    kSkeletonType = 3,
    kMeshType = 4,
    kNurbsType = 5,
    kPatchType = 6,
    kCameraType = 7,
    kStereoType = 8,
    kSwitcherType = 9,
    kLightType = 10,
    kNurbsCurveType = 13,
    kTrimNurbsSurfaceType = 14,
    kBoundaryType = 15,
    kNurbsSurfaceType = 16,
    kShapeType = 17,
    kLodGroupType = 18,
    kCachedEffectType = 20,
    kLineType = 21,
};

// Field and property names are passed separately because they can differ: the field "Up" is filled
// from "UpVector".
void WriteDouble3Property(VykFieldIO& io, const char* field, const VykObject& object, const char* property)
{
    const VykDouble3 value = object.FindProperty(property).GetDouble3();
    const double values[3] = {value[0], value[1], value[2]};
    io.WriteDouble3Field(field, values);
}

} // namespace vyk_native_writer7_nodes_detail

// The field is written even for a null object or an empty list; it then holds no values.
void VykNodeRecordWriter::WriteTypeFlags(const VykObject* object)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.BeginWriteField("TypeFlags");
    if (object) {
        const VykStringList flags = object->GetTypeFlags();
        for (int i = 0; i < flags.GetCount(); ++i)
            io.WriteString(flags.GetStringAt(i));
    }
    io.EndWriteField();
}

// Null is a valid argument and gives the single flag "Null". WriteNodeAttributeBody uses that for
// a missing attribute and for bodies that the model option turns off.
void VykNodeRecordWriter::WriteNullAttribute(const VykNodeAttribute* attribute)
{
    if (attribute) {
        WriteTypeFlags(attribute);
        return;
    }
    mRecords.fieldIO->BeginWriteField("TypeFlags");
    mRecords.fieldIO->WriteString("Null");
    mRecords.fieldIO->EndWriteField();
}

// The body is the same for each light, so the attribute is not looked at; what sets lights apart
// goes out with the properties that WriteNodeAttributes writes just before.
void VykNodeRecordWriter::WriteLight(const VykNodeAttribute*)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.BeginWriteField("TypeFlags");
    io.WriteString("Light");
    io.EndWriteField();
    io.WriteIntField("GeometryVersion", 124);
}

// The type flags come from the camera's first node, not from the camera. A null camera, or one
// without a node, gives false with nothing written.
bool VykNodeRecordWriter::WriteCamera(const VykCamera* camera)
{
    using namespace vyk_native_writer7_nodes_detail;
    if (!camera || !camera->GetNode(0))
        return false;
    VykFieldIO& io = *mRecords.fieldIO;
    WriteTypeFlags(camera->GetNode(0));
    io.WriteIntField("GeometryVersion", 124);
    // From here on the field names are the ones ReadCamera looks up, so a name changed on one side
    // has to change on the other.
    WriteDouble3Property(io, "Position", *camera, "Position");
    WriteDouble3Property(io, "Up", *camera, "UpVector");
    WriteDouble3Property(io, "LookAt", *camera, "InterestPosition");
    io.WriteBoolField("ShowInfoOnMoving", camera->FindProperty("ShowInfoOnMoving").GetBool());
    io.WriteBoolField("ShowAudio", camera->FindProperty("ShowAudio").GetBool());
    WriteDouble3Property(io, "AudioColor", *camera, "AudioColor");
    io.WriteDoubleField("CameraOrthoZoom", camera->FindProperty("OrthoZoom").GetDouble());
    return true;
}

// Without a node nothing is written, not even the version.
void VykNodeRecordWriter::WriteCameraStereo(const VykCameraStereo* stereo)
{
    if (!stereo || !stereo->GetNode(0))
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    WriteTypeFlags(stereo->GetNode(0));
    io.WriteIntField("Version", 100);
    // Embedding needs both the option, which is off unless set, and a layout that embeds media in
    // this IO.
    if (mRecords.GetBoolOption("Export|AdvOptGrp|Vyk|EMBEDDED", false) && mRecords.layout.EmbedsMediaIn(io)) {
        io.BeginWriteField("PrecompFileContent");
        io.WriteEmbeddedFile(stereo->PrecompFileName.GetString(), stereo->RelativePrecompFileName.GetString(),
                             VykCameraStereo::ClassId);
        io.EndWriteField();
    }
    // Both cameras go into the stereo camera's own block, left before right, each with its own
    // type flags. One that is missing or has no node is left out without affecting the other.
    if (const VykCamera* left = stereo->GetLeftCamera())
        WriteCamera(left);
    if (const VykCamera* right = stereo->GetRightCamera())
        WriteCamera(right);
}

void VykNodeRecordWriter::WriteCameraSwitcher(const VykCameraSwitcher* switcher)
{
    VykFieldIO& io = *mRecords.fieldIO;
    io.WriteIntField("Version", 101);
    io.WriteStringField("Name", "Model::Camera Switcher");
    io.WriteIntField("CameraId", switcher->GetDefaultCameraIndex());
    io.WriteIntField("CameraName", 100);
    io.BeginWriteField("CameraIndexName");
    // The names are values of one field in index order; without names the field stays empty.
    for (int i = 0; i < switcher->GetCameraNameCount(); ++i)
        io.WriteString(switcher->GetCameraName(i));
    io.EndWriteField();
}

// Writes what follows the properties inside the record's block. Markers, skeletons, nulls, cameras
// and lights are written whatever the model option says; geometries, shapes, stereo cameras and
// switchers depend on it. An attribute that is not savable returns before it is swapped in, so
// there is nothing to swap out.
void VykNodeRecordWriter::WriteNodeAttributeBody(VykNodeAttribute* attribute)
{
    using namespace vyk_native_writer7_nodes_detail;
    if (!attribute) {
        WriteNullAttribute(nullptr);
        return;
    }
    if (!attribute->GetObjectFlags(eVykObjectSavable))
        return;
    attribute->SwapIn();
    const int32_t type = attribute->GetAttributeType();
    VykNode* node = attribute->GetNode(0);
    const bool models = mRecords.GetBoolOption("Export|AdvOptGrp|Vyk|Model", true);
    if (type == kMarkerType || type == kSkeletonType) {
        // The unsigned cast lets one comparison test the range 0 to 3: a type of -1 becomes
        // 4294967295 and fails. An unknown skeleton type, like a missing node, writes no type
        // flags.
        const bool skeletonKnown =
            type != kSkeletonType || static_cast<uint32_t>(static_cast<VykSkeleton*>(attribute)->GetSkeletonType()) <= 3;
        if (node && skeletonKnown)
            WriteTypeFlags(node);
    } else if (type == kNullType) {
        WriteNullAttribute(attribute);
    } else if (type == kCameraType) {
        WriteCamera(static_cast<VykCamera*>(attribute));
    } else if (type == kLightType) {
        WriteLight(attribute);
    } else if (models) {
        // Only the geometry types are geometries: stereo cameras and
        // switchers are not.
        const auto geometry = [attribute] { return static_cast<VykGeometryBase*>(attribute); };
        // LOD groups and cached effects have no case here and get no body, which matches their
        // exception in the branch below.
        switch (type) {
        case kMeshType: mRecords.geometryRecords.WriteMesh(geometry()); break;
        case kNurbsType: mRecords.geometryRecords.WriteNurbs(geometry()); break;
        case kPatchType: mRecords.geometryRecords.WritePatch(geometry()); break;
        case kNurbsCurveType: mRecords.geometryRecords.WriteNurbsCurve(geometry()); break;
        case kTrimNurbsSurfaceType: mRecords.geometryRecords.WriteTrimNurbsSurface(geometry()); break;
        case kBoundaryType: mRecords.geometryRecords.WriteBoundary(geometry()); break;
        case kNurbsSurfaceType: mRecords.geometryRecords.WriteNurbsSurface(geometry()); break;
        case kLineType: mRecords.geometryRecords.WriteLine(geometry()); break;
        case kShapeType: mRecords.shapeRecords.WriteShape(geometry()); break;
        case kStereoType: WriteCameraStereo(static_cast<VykCameraStereo*>(attribute)); break;
        case kSwitcherType: WriteCameraSwitcher(static_cast<VykCameraSwitcher*>(attribute)); break;
        default: break;
        }
    } else if (type != 0 && type != kLodGroupType && type != kCachedEffectType) {
        // With the model option off, the body shrinks to a "Null" flag and the record itself
        // remains. Type 0, LOD groups and cached effects have no body to replace and are left
        // alone.
        WriteNullAttribute(nullptr);
    }
    // Shapes are the exception to the pairing with SwapIn above: they stay swapped in after their
    // body is written.
    if (type != kShapeType)
        attribute->SwapOut();
}

// False means that nothing was started, because of an earlier cancel or a null root. A cancel
// during the loop ends it early but still returns true, so callers have to look at the cancelled
// flag.
bool VykNodeRecordWriter::WriteNodeAttributes(VykDocument* root, const VykObject* passOn)
{
    if (mRecords.cancelled || !root)
        return false;
    VykNativeWriter7Impl::ObjectDepthList list;
    mRecords.CollectObjects(root, VykNodeAttribute::ClassId, list, VykNativeWriter7Impl::CollectVariant::Plain, passOn);
    VykFieldIO& io = *mRecords.fieldIO;
    // The meshes' large arrays are compressed on worker threads ahead of
    // their records (no thread starts when none is large enough).
    std::unique_ptr<VykMeshArraysAhead> ahead;
    if (io.IsBinary() && io.IsCompressionActive() && mRecords.layout.HasArrays()) {
        std::vector<VykObject*> objects;
        objects.reserve(list.size());
        // Null entries are copied too, so that a position in this vector equals the position in
        // the list, which Enter below is given.
        for (const VykNativeWriter7Impl::DepthEntry& entry : list)
            objects.push_back(entry.object);
        ahead = std::make_unique<VykMeshArraysAhead>(objects, io.GetCompressionLevel(), io.GetCompressionMinSize(),
                                                     mRecords.TargetFormatNumber() >= 201400);
    }
    // Puts the former pointer back on leaving the function by whatever way. Being declared after
    // the worker object, it is destroyed first, so the record state does not point at a destroyed
    // object.
    struct Installed
    {
        VykMeshArraysAhead*& slot;
        VykMeshArraysAhead* outer;
        ~Installed() { slot = outer; }
    } const installed{mRecords.meshArraysAhead, mRecords.meshArraysAhead};
    // Null when no arrays are prepared, which also hides a pointer set by an outer call for the
    // length of this loop.
    mRecords.meshArraysAhead = ahead.get();
    for (size_t index = 0; index < list.size(); ++index) {
        const VykNativeWriter7Impl::DepthEntry& entry = list[index];
        if (mRecords.cancelled)
            break;
        // Comes before the checks that skip entries, so indexes without a record are passed on as
        // well.
        if (ahead)
            ahead->Enter(index);
        VykObject* object = entry.object;
        if (!object || !object->GetClassId().Is(VykNodeAttribute::ClassId) ||
            !object->GetObjectFlags(eVykObjectSavable))
            continue;
        auto* attribute = static_cast<VykNodeAttribute*>(object);
        // A nonzero type is one of the attribute kinds with a body; type 0 is handled below from
        // its runtime class and has properties only.
        if (attribute->GetAttributeType() != 0) {
            const char* record = object->GetClassId().Is(VykGeometryBase::ClassId) ? "Geometry" : "NodeAttribute";
            const char* subtype = object->GetTypeName();
            // A refused header leaves no block open, so the entry can simply be skipped. Once it
            // is accepted, EndWriteBlockAndField has to close both the block and the header's
            // field.
            if (!mRecords.WriteObjectHeader(object, record, subtype ? subtype : ""))
                continue;
            io.BeginWriteBlock();
            mRecords.WriteObjectProperties(object);
            WriteNodeAttributeBody(attribute);
            io.EndWriteBlockAndField();
            continue;
        }
        const VykClassId runtime = object->GetRuntimeClassId();
        const char* record = runtime.GetFileTypeName(false);
        // A class registered without a file type still needs a record name
        // that the reader can find again.
        if (!record || !*record)
            record = "NodeAttribute";
        // Written as the subtype, from which ReadNodeAttribute finds or registers the class again.
        const char* className = runtime.GetName();
        if (!mRecords.WriteObjectHeader(object, record, className ? className : ""))
            continue;
        io.BeginWriteBlock();
        mRecords.WriteObjectProperties(object);
        io.EndWriteBlockAndField();
    }
    return true;
}

const char* VykNodeRecordWriter::WrittenTypeName(const VykNode* node) const
{
    // A node whose attribute the include switches left out is a plain node.
    const VykNodeAttribute* attribute = node->GetNodeAttribute();
    // A node that gives no type name ends as "Null" too, so the subtype is never a null pointer.
    const char* subtype = attribute && mRecords.leftOut.count(attribute) ? nullptr : node->GetTypeName();
    return subtype ? subtype : "Null";
}

// Returns true also when the header is refused and no record is written.
bool VykNodeRecordWriter::WriteModel(VykNode* node)
{
    VykFieldIO& io = *mRecords.fieldIO;
    const char* subtype = WrittenTypeName(node);
    if (!mRecords.WriteObjectHeader(node, "Model", subtype))
        return true;
    io.BeginWriteBlock();
    // Matches the limit in ReadModel, which marks nodes below 232 as legacy.
    io.WriteIntField("Version", 232);
    // The node's values are handed over just for the property write that follows and cleared after
    // it, so that they cannot carry over into the next object's properties.
    mRecords.HandOverNodeValues(node);
    mRecords.WriteObjectProperties(node);
    mRecords.nodeValues.clear();
    static const char kShading[] = {'W', 'F', 'Y', 'T', 'U'};
    const int32_t shading = node->GetShadingMode();
    // Mode 3 writes 'Y', at index 2. Modes outside 1 to 5 write no field, which ReadShadingField
    // turns into 0.
    if (shading >= 1 && shading <= 5)
        io.WriteCharField("Shading", kShading[shading - 1]);
    // Modes other than 1 and 2 are written as off, which ReadModel takes back as 0.
    const char* culling = "CullingOff";
    if (node->cullingMode == 1)
        culling = "CullingOnCCW";
    else if (node->cullingMode == 2)
        culling = "CullingOnCW";
    io.WriteStringField("Culling", culling);
    io.EndWriteBlockAndField();
    return true;
}

// Collects the nodes first and then writes them in list order, with the cancelled flag checked
// before each one. As with the attributes, a cancel on the way still returns true.
bool VykNodeRecordWriter::WriteNodes(VykDocument* root, const VykObject* passOn)
{
    if (mRecords.cancelled || !root)
        return false;
    VykNativeWriter7Impl::ObjectDepthList list;
    mRecords.CollectObjects(root, VykNode::ClassId, list, VykNativeWriter7Impl::CollectVariant::Plain, passOn);
    for (const VykNativeWriter7Impl::DepthEntry& entry : list) {
        if (mRecords.cancelled)
            break;
        VykObject* object = entry.object;
        if (!object || !object->GetClassId().Is(VykNode::ClassId) || !object->GetObjectFlags(eVykObjectSavable))
            continue;
        WriteModel(static_cast<VykNode*>(object));
    }
    return true;
}
