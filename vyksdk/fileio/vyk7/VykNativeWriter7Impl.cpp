/*
 * Writes the sections of a version 7 file from a document: scene info, global settings, document
 * list, type definitions with property templates, and takes, while references, objects and
 * connections are written as empty frames. All output goes through the shared fieldIO, which must
 * be set before a section is written. WriteDefinitions counts the savable objects by file type
 * name into objectTypes, and WritePropertyBlock later looks an object up there to decide which
 * properties its template already covers. Definitions therefore have to come before object
 * properties that are to be shortened; with an empty list, each savable property is written in
 * full.
 */
#include "vyksdk/fileio/vyk7/VykNativeWriter7Impl.h"

#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/VykProgressTracker.h"
#include "vyksdk/fileio/vykfield/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykDocument.h"
#include "vyksdk/objectmodel/VykDocumentInfo.h"
#include "vyksdk/objectmodel/VykGlobalSettings.h"
#include "vyksdk/objectmodel/VykManager.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace vyk_native_writer7_impl_detail {

constexpr const char* kRule = "------------------------------------------------------------------";

// False for a null object or an invalid class id, so CollectDocuments can test a source and cast
// it without a null check of its own.
bool IsOfClass(const VykObject* object, const VykClassId& classId)
{
    return object && classId.IsValid() && object->GetClassId().Is(classId);
}

// Takes the name from the runtime class and turns a missing one into "", which AddObjectType
// ignores and WriteDocuments can write as it is.
const char* FileTypeNameOf(const VykObject& object)
{
    const char* name = object.GetRuntimeClassId().GetFileTypeName(true);
    return name ? name : "";
}

// The digit of a four-bit flag group: "1" to "9", "a" to "e"; 15 has none.
void AppendGroup(char* flags, size_t& length, char letter, uint32_t value)
{
    // A group of zero leaves no trace, not even its letter. Value 3 with letter 'L' gives "L3", 12
    // gives "Lc", and 15 gives a bare "L", so a bare letter still differs from an absent group.
    if (value == 0)
        return;
    flags[length++] = letter;
    if (value < 10)
        flags[length++] = static_cast<char>('0' + value);
    else if (value < 15)
        flags[length++] = static_cast<char>('a' + value - 10);
}

// Whether a limit is a usable number.
bool HasFiniteLimit(const VykProperty& property)
{
    // One finite side is enough. Infinite and NaN limits count as absent, which makes
    // WriteProperty supply limits of its own.
    return (property.HasMinLimit() && std::isfinite(property.GetMinLimit())) ||
           (property.HasMaxLimit() && std::isfinite(property.GetMaxLimit()));
}

// A limit converted to an integer type, saturated at the type's range.
template <typename T>
T Saturate(double value)
{
    // The negated comparison also catches NaN, which becomes the lowest value instead of reaching
    // the cast, where it would be undefined behaviour. For int8_t, 300.0 gives 127, -200.0 gives
    // -128 and 2.9 is cut to 2.
    if (!(value > static_cast<double>(std::numeric_limits<T>::lowest())))
        return std::numeric_limits<T>::lowest();
    // For 64-bit types the maximum rounds up to a power of two as a double, so "not less than" is
    // needed: a value equal to that power would no longer fit the integer.
    if (!(value < static_cast<double>(std::numeric_limits<T>::max())))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

} // namespace vyk_native_writer7_impl_detail

// Only stores the four pointers. The field IO, settings, scene and progress are not passed in here
// and have to be set separately.
VykNativeWriter7Impl::VykNativeWriter7Impl(VykManager* manager_, VykExporter* exporter_, VykNativeWriter7* writer_,
                                           VykStatus* status_)
    : manager(manager_), status(status_), exporter(exporter_), writer(writer_)
{
}

VykNativeWriter7Impl::~VykNativeWriter7Impl() = default;

bool VykNativeWriter7Impl::GetBoolOption(const char* path, bool fallback) const
{
    // Without settings the caller's fallback is the answer, so options can be asked for before any
    // settings are attached.
    return settings ? settings->GetBool(path, fallback) : fallback;
}

int VykNativeWriter7Impl::GetIntOption(const char* path, int fallback) const
{
    return settings ? settings->GetInt(path, fallback) : fallback;
}

VykString VykNativeWriter7Impl::GetStringOption(const char* path, const char* fallback) const
{
    return settings ? settings->GetString(path, fallback) : VykString(fallback);
}

// The id is the object's address, so it is unique among live objects and stable only while the
// object exists; two runs give different ids for the same scene. The root node is the exception
// and gets 0, which is also what WriteDocuments writes as "RootNode" for the current scene.
int64_t VykNativeWriter7Impl::ObjectId(const VykObject* object) const
{
    if (scene && object == reinterpret_cast<const VykObject*>(scene->GetRootNode()))
        return 0;
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(object));
}

// A null status counts as success. Any code other than 0 is replaced by UnknownError with this one
// message, so an earlier, more precise error does not survive the call.
bool VykNativeWriter7Impl::CheckStatus()
{
    if (status && status->GetCode() != 0) {
        status->SetCodeMessage(VykStatus::UnknownError, "out of disk space");
        return false;
    }
    return true;
}

void VykNativeWriter7Impl::WriteSectionBanner(const char* title)
{
    // Comments belong to the text form only; a binary file gets no banner.
    if (fieldIO->IsBinary())
        return;
    fieldIO->WriteComment("");
    fieldIO->WriteComment(title);
    fieldIO->WriteComment(vyk_native_writer7_impl_detail::kRule);
    fieldIO->WriteComment("");
}

void VykNativeWriter7Impl::WriteSceneInfo(VykDocumentInfo* info)
{
    // A document without info simply gets no "SceneInfo" field, so callers pass GetDocumentInfo()
    // on unchecked.
    if (!info)
        return;
    VykFieldIO& io = *fieldIO;
    io.BeginWriteField("SceneInfo");
    io.WriteString("SceneInfo::GlobalInfo");
    io.WriteString("UserData");
    io.BeginWriteBlock();
    io.WriteStringField("Type", "UserData");
    io.WriteIntField("Version", 100);
    io.BeginWriteField("MetaData");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    io.WriteStringField("Title", info->mTitle.Buffer());
    io.WriteStringField("Subject", info->mSubject.Buffer());
    io.WriteStringField("Author", info->mAuthor.Buffer());
    io.WriteStringField("Keywords", info->mKeywords.Buffer());
    io.WriteStringField("Revision", info->mRevision.Buffer());
    io.WriteStringField("Comment", info->mComment.Buffer());
    io.EndWriteBlockAndField();
    // The info's properties go after the closed "MetaData" block but still inside "SceneInfo", so
    // the two blocks are siblings.
    WriteObjectProperties(info);
    io.EndWriteBlockAndField();
}

bool VykNativeWriter7Impl::WriteGlobalSettings(VykDocument* target)
{
    // A target that is not a scene has no global settings to write, which counts as success. The
    // check also guards the static_cast below.
    if (!target || !target->GetClassId().Is(VykScene::ClassId))
        return true;
    VykGlobalSettings* globalSettings = static_cast<VykScene*>(target)->GetGlobalSettings();
    if (!globalSettings)
        return true;
    VykFieldIO& io = *fieldIO;
    io.BeginWriteField("GlobalSettings");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 1000);
    WriteObjectProperties(globalSettings);
    io.EndWriteBlockAndField();
    return true;
}

// Appends root and the documents below it to list, which doubles as the visited set: a document
// already in it is skipped together with its children. That ends cycles and keeps shared documents
// from appearing twice.
void VykNativeWriter7Impl::CollectDocuments(std::vector<VykDocument*>& list, VykDocument* root)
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
        // Sources are pushed last to first because the stack hands back the latest push first.
        // With root holding A and B, and A holding A1, the list becomes root, A, A1, B.
        for (int i = count - 1; i >= 0; --i) {
            VykObject* source = rootProperty.GetSrcObject(i);
            if (vyk_native_writer7_impl_detail::IsOfClass(source, VykDocument::ClassId))
                pending.push_back(static_cast<VykDocument*>(source));
        }
    }
}

bool VykNativeWriter7Impl::WriteDocuments(VykDocument* root)
{
    if (!root)
        return false;
    std::vector<VykDocument*> documents;
    CollectDocuments(documents, root);
    VykFieldIO& io = *fieldIO;
    WriteSectionBanner(" Documents Description");
    io.BeginWriteField("Documents");
    io.BeginWriteBlock();
    // The count is written ahead of the records, so the whole list has to be collected before the
    // section starts.
    io.WriteIntField("Count", static_cast<int32_t>(documents.size()));
    for (size_t i = 0; i < documents.size(); ++i) {
        VykDocument* current = documents[i];
        io.BeginWriteField("Document");
        io.WriteInt64(ObjectId(current));
        io.WriteString(current->GetName());
        io.WriteString(vyk_native_writer7_impl_detail::FileTypeNameOf(*current));
        io.BeginWriteBlock();
        WriteObjectProperties(current);
        if (current->GetClassId().Is(VykScene::ClassId))
            io.WriteInt64Field("RootNode", ObjectId(static_cast<VykScene*>(current)->GetRootNode()));
        // Index 0 is the root, since the list starts empty and the walk puts it first. Only the
        // documents below it get their scene info inside this section.
        if (i > 0)
            WriteSceneInfo(current->GetDocumentInfo());
        io.EndWriteBlockAndField();
        // Stops after the first failed record but still falls through to close the section, so
        // blocks stay balanced; CheckStatus then returns false.
        if (status && status->GetCode() != 0)
            break;
    }
    io.EndWriteBlockAndField();
    return CheckStatus();
}

bool VykNativeWriter7Impl::WriteReferences(VykDocument*)
{
    // Reference copies of objects in other documents join with the object
    // records; until then the section is written empty.
    VykFieldIO& io = *fieldIO;
    WriteSectionBanner(" Document References");
    io.BeginWriteField("References");
    io.BeginWriteBlock();
    io.EndWriteBlockAndField();
    return CheckStatus();
}

// Entries are keyed by type name. Classes that share a file type name share one entry, and the
// first one met fixes its class id and thereby the template written for all of them. An object
// without a name is left out of both the entry and the total.
void VykNativeWriter7Impl::AddObjectType(const char* typeName, const VykClassId& classId, bool runtimeClass)
{
    if (!typeName || !*typeName)
        return;
    if (ObjectType* known = FindObjectType(typeName)) {
        ++known->count;
    } else {
        ObjectType entry;
        entry.classId = classId;
        entry.typeName = typeName;
        entry.runtimeClass = runtimeClass;
        objectTypes.push_back(entry);
    }
    ++objectTypeTotal;
}

// The pointer leads into the objectTypes vector, so it must not be kept across AddObjectType,
// whose push_back may move the entries.
VykNativeWriter7Impl::ObjectType* VykNativeWriter7Impl::FindObjectType(const char* typeName)
{
    for (ObjectType& entry : objectTypes) {
        if (entry.typeName == typeName)
            return &entry;
    }
    return nullptr;
}

void VykNativeWriter7Impl::CollectObjectTypes(VykDocument* root)
{
    // Sub-documents contribute their objects, not themselves.
    std::vector<VykDocument*> pending{root};
    // Guards against documents that contain each other, which would otherwise keep the loop
    // running and count objects repeatedly.
    std::vector<VykDocument*> visited;
    while (!pending.empty()) {
        VykDocument* current = pending.back();
        pending.pop_back();
        if (!current || std::find(visited.begin(), visited.end(), current) != visited.end())
            continue;
        visited.push_back(current);
        const VykProperty rootProperty = current->GetRootProperty();
        const int count = rootProperty.GetSrcObjectCount();
        for (int i = 0; i < count; ++i) {
            VykObject* object = rootProperty.GetSrcObject(i);
            if (!object)
                continue;
            // The root node is left out of the counts; ObjectId likewise treats it apart, with id
            // 0.
            if (scene && object == reinterpret_cast<VykObject*>(scene->GetRootNode()))
                continue;
            // Tested before the document case, so a sub-document that is not savable is dropped
            // with everything that could be reached only through it.
            if (!object->GetObjectFlags(eVykObjectSavable))
                continue;
            if (object->GetClassId().Is(VykDocument::ClassId)) {
                pending.push_back(static_cast<VykDocument*>(object));
                continue;
            }
            // The last argument is true when the runtime class differs from the class the object
            // reports through GetClassId.
            AddObjectType(vyk_native_writer7_impl_detail::FileTypeNameOf(*object), object->GetRuntimeClassId(),
                          object->GetRuntimeClassId() != object->GetClassId());
        }
    }
}

// Has to run after CollectObjectTypes, because it works on the finished entries, and before
// anything reads withTemplate: WriteDefinitions for the templates and WritePropertyBlock for
// leaving out defaults.
void VykNativeWriter7Impl::SetObjectTypeFlags()
{
    for (ObjectType& entry : objectTypes) {
        const VykClassId& id = entry.classId;
        // Classes with record writers of their own join with their records;
        // these are the ones the generic writer never takes.
        if (id.Is(VykGlobalSettings::ClassId) || id.Is(VykDocumentInfo::ClassId) || id.Is(VykDocument::ClassId))
            entry.generic = false;
        // Without a template there is nothing to fall back on, so objects of these three classes
        // have their savable properties written even at default values.
        entry.withTemplate = !(id.Is(VykDocumentInfo::ClassId) || id.Is(VykGlobalSettings::ClassId) ||
                               id.Is(VykDocument::ClassId));
    }
}

void VykNativeWriter7Impl::WritePropertyTemplate(const VykClassId& classId)
{
    // The properties come from the class itself, not from an object. A class without a valid root
    // property gets no template.
    const VykPropertyHandle* rootHandle = classId.GetRootProperty();
    if (!rootHandle)
        return;
    const VykProperty root(*rootHandle);
    if (!root.IsValid())
        return;
    const VykProperty first = root.GetFirstDescendent();
    // Only the first property decides whether a template is written at all; later ones that are
    // not savable are skipped singly by WriteProperty.
    if (!first.IsValid() || first.GetFlag(eVykPropertyNotSavable))
        return;
    VykFieldIO& io = *fieldIO;
    io.BeginWriteField("PropertyTemplate");
    io.WriteString(classId.GetName());
    io.BeginWriteBlock();
    io.BeginWriteField("Properties70");
    io.BeginWriteBlock();
    for (VykProperty property = first; property.IsValid(); property = root.GetNextDescendent(property))
        WriteProperty(property);
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
}

bool VykNativeWriter7Impl::WriteDefinitions(VykDocument* root)
{
    if (!root)
        return true;
    // The counts are rebuilt on each call; without the reset, a second write would add to those of
    // the first.
    objectTypes.clear();
    objectTypeTotal = 0;
    CollectObjectTypes(root);
    // The total is the number of counted objects, matching the one step WriteObjectProperties
    // advances per object.
    if (progress)
        progress->SetTotal(static_cast<float>(objectTypeTotal));
    SetObjectTypeFlags();
    progressSuppressed = true;

    const int32_t pluginObjects = manager ? manager->GetPluginCount() : 0;
    VykFieldIO& io = *fieldIO;
    WriteSectionBanner(" Object definitions");
    io.BeginWriteField("Definitions");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    // Counts objects, not types, plus 1 for the plugin entry however many plugins there are: 12
    // objects and 3 plugins give 13 here and a "Count" of 3 in "PluginParameters".
    io.WriteIntField("Count", objectTypeTotal + (pluginObjects > 0 ? 1 : 0));
    for (const ObjectType& entry : objectTypes) {
        io.BeginWriteField("ObjectType");
        io.WriteString(entry.typeName.Buffer());
        io.BeginWriteBlock();
        io.WriteIntField("Count", entry.count);
        if (entry.withTemplate)
            WritePropertyTemplate(entry.classId);
        io.EndWriteBlockAndField();
    }
    if (pluginObjects > 0) {
        io.BeginWriteField("ObjectType");
        io.WriteString("PluginParameters");
        io.BeginWriteBlock();
        io.WriteIntField("Count", pluginObjects);
        io.EndWriteBlockAndField();
    }
    io.EndWriteBlockAndField();
    // From here on each WriteObjectProperties call advances the progress by one.
    progressSuppressed = false;
    return true;
}

bool VykNativeWriter7Impl::WriteObjects(VykDocument*)
{
    // The object records join with the record writers; the section frame is
    // written so that readers find it.
    VykFieldIO& io = *fieldIO;
    WriteSectionBanner(" Object properties");
    io.BeginWriteField("Objects");
    io.BeginWriteBlock();
    io.EndWriteBlockAndField();
    return true;
}

bool VykNativeWriter7Impl::WriteConnections(VykDocument*)
{
    VykFieldIO& io = *fieldIO;
    WriteSectionBanner(" Object connections");
    io.BeginWriteField("Connections");
    io.BeginWriteBlock();
    io.EndWriteBlockAndField();
    return true;
}

bool VykNativeWriter7Impl::WriteTakes(VykDocument* target)
{
    if (!target || !target->GetClassId().Is(VykScene::ClassId))
        return true;
    VykFieldIO& io = *fieldIO;
    // Writes its own comment lines, shorter than WriteSectionBanner's, and like them only in text
    // files.
    if (!io.IsBinary()) {
        io.WriteComment("Takes section");
        io.WriteComment("----------------------------------------------------");
        io.WriteComment("");
    }
    io.BeginWriteField("Takes");
    io.BeginWriteBlock();
    // The section holds just the name of the active animation stack.
    io.WriteStringField("Current", target->ActiveAnimStackName.GetString().Buffer());
    io.EndWriteBlockAndField();
    return true;
}

// The entry point for an object's properties: it rejects null, which WritePropertyBlock would
// dereference, and reports progress under the object's name.
bool VykNativeWriter7Impl::WriteObjectProperties(VykObject* object)
{
    if (!object)
        return false;
    if (progress && !progressSuppressed)
        progress->Advance(1.0f, object->GetName());
    return WritePropertyBlock(object);
}

bool VykNativeWriter7Impl::WritePropertyBlock(VykObject* object)
{
    // Found by the same type name that CollectObjectTypes used, so the entry is the one whose
    // template was written. An object of an unlisted type has no template and is written in full.
    const ObjectType* entry = FindObjectType(vyk_native_writer7_impl_detail::FileTypeNameOf(*object));
    const bool hasTemplate = entry && entry->withTemplate;
    const VykProperty root = object->GetRootProperty();
    bool opened = false;
    for (VykProperty property = root.GetFirstDescendent(); property.IsValid();
         property = root.GetNextDescendent(property)) {
        if (property.GetFlag(eVykPropertyNotSavable))
            continue;
        // A default value is left out only if a template covers it. The mask 0x7f80 joins the two
        // flag groups WriteProperty emits as 'L' (0x780) and 'M' (0x7800); a property with any of
        // these bits set is written even at its default, so that the object's flags are kept.
        const bool write = !hasTemplate || !property.HasDefaultValue() || (property.GetFlags() & 0x7f80u) != 0;
        if (!write)
            continue;
        // The block is opened by the first property that qualifies, so an object with nothing but
        // template defaults gets no empty "Properties70".
        if (!opened) {
            fieldIO->BeginWriteField("Properties70");
            fieldIO->BeginWriteBlock();
            opened = true;
        }
        WriteProperty(property);
    }
    if (opened)
        fieldIO->EndWriteBlockAndField();
    return true;
}

// Writes the block of a field the caller has already opened, and the block appears even when there
// is no data. The size is not written here; the blob case of WriteProperty puts it in front.
void VykNativeWriter7Impl::WriteBinaryData(const void* data, int32_t size)
{
    VykFieldIO& io = *fieldIO;
    io.BeginWriteBlock();
    if (size > 0 && data) {
        // At least 1, since a step of zero would never end the loop. With a limit of 4, ten bytes
        // go out as pieces of 4, 4 and 2 within one "BinaryData" field.
        const int32_t chunk = std::max<int32_t>(1, io.GetMaxRawSize());
        io.BeginWriteField("BinaryData");
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (int32_t done = 0; done < size; done += chunk)
            io.WriteRaw(bytes + done, std::min(chunk, size - done));
        io.EndWriteField();
    }
    io.EndWriteBlock();
}

// Writes one "P" field whose order is fixed: name, type name, second type name, flags, value, then
// limits or enum names for some user-defined properties. Values carry no labels, so their position
// is what tells them apart.
void VykNativeWriter7Impl::WriteProperty(VykProperty property)
{
    using namespace vyk_native_writer7_impl_detail;
    if (!property.IsValid() || property.GetFlag(eVykPropertyNotSavable))
        return;
    VykFieldIO& io = *fieldIO;
    const VykDataType dataType = property.GetPropertyDataType();
    const uint32_t flags = property.GetFlags();
    const bool animatable = (flags & eVykPropertyAnimatable) != 0;
    const bool userDefined = (flags & eVykPropertyUserDefined) != 0;

    io.BeginWriteField("P");
    io.WriteString(property.GetHierarchicalName().Buffer());
    // Sized for the longest text, "A+UH" plus a letter and digit for each of the two groups: eight
    // characters and the terminating zero. Another flag letter needs a larger array.
    char flagText[9] = {};
    size_t flagLength = 0;
    const char* typeName = animatable ? dataType.GetName() : dataType.GetWriteTypeName();
    if (animatable) {
        flagText[flagLength++] = 'A';
        if (flags & eVykPropertyAnimated)
            flagText[flagLength++] = '+';
    }
    io.WriteString(typeName);
    // The data type's own name is added only when it differs from the name just written.
    // Animatable properties already use their own name, so this string is empty for them.
    io.WriteString(std::strcmp(dataType.GetName(), typeName) != 0 ? dataType.GetName() : "");
    if (userDefined)
        flagText[flagLength++] = 'U';
    if (flags & eVykPropertyHidden)
        flagText[flagLength++] = 'H';
    // Flags of 0x180 give (0x180 & 0x780) >> 7 = 3, written as "L3"; an animated, user-defined
    // property with them ends up as "A+UL3".
    AppendGroup(flagText, flagLength, 'L', (flags & 0x780u) >> 7);
    AppendGroup(flagText, flagLength, 'M', (flags & 0x7800u) >> 11);
    io.WriteString(flagText);

    const int type = property.GetPropertyType();
    switch (type) {
    case eVykChar: io.WriteInt8(property.GetChar()); break;
    case eVykUChar: io.WriteUInt8(property.GetUChar()); break;
    case eVykShort: io.WriteInt16(property.GetShort()); break;
    case eVykUShort: io.WriteUInt16(property.GetUShort()); break;
    case eVykUInt: io.WriteUInt32(property.GetUInt()); break;
    case eVykLongLong: io.WriteInt64(property.GetInt64()); break;
    case eVykULongLong: io.WriteUInt64(property.GetUInt64()); break;
    // Read through a conversion to float and written as one.
    case eVykHalfFloat: {
        float value = 0.0f;
        property.Get(&value, eVykFloat);
        io.WriteFloat(value);
        break;
    }
    case eVykBool: io.WriteInt(property.GetBool() ? 1 : 0); break;
    case eVykInt: io.WriteInt(property.GetInt()); break;
    case eVykFloat: io.WriteFloat(property.GetFloat()); break;
    case eVykDouble: io.WriteDouble(property.GetDouble()); break;
    case eVykDouble2: io.WriteDoubles(property.GetDouble2().mData, 2); break;
    case eVykDouble3: io.WriteDoubles(property.GetDouble3().mData, 3); break;
    case eVykDouble4: io.WriteDoubles(property.GetDouble4().mData, 4); break;
    case eVykDouble4x4: {
        const VykDouble4x4 matrix = property.GetMatrix();
        for (int row = 0; row < 4; ++row)
            io.WriteDoubles(matrix[row].mData, 4);
        break;
    }
    case eVykEnum:
    case eVykEnumM: io.WriteInt(property.GetInt()); break;
    case eVykString: io.WriteString(property.GetString().Buffer()); break;
    case eVykTime: io.WriteTime(property.GetTime()); break;
    case eVykBlob: {
        const VykBlob blob = property.GetBlob();
        // The total size goes first as the field's value, because the block that follows may split
        // the bytes into several pieces.
        io.WriteInt(blob.GetSize());
        WriteBinaryData(blob.GetData(), blob.GetSize());
        break;
    }
    case eVykDistance: {
        const VykDistance distance = property.GetDistance();
        io.WriteFloat(distance.GetValue());
        io.WriteString(distance.GetUnitName().Buffer());
        break;
    }
    case eVykDateTime: io.WriteString(property.GetString().Buffer()); break;
    // Other types leave a field with just the four strings and no value.
    default: break;
    }

    // The range test depends on the order of the type enumerators between eVykChar and
    // eVykHalfFloat; a type inserted there would start to get limits.
    const bool limited = (type >= eVykChar && type <= eVykHalfFloat) || type == eVykInt || type == eVykDouble;
    if (animatable && userDefined && limited) {
        // Minimum and maximum are written as a pair, so with no finite limit the current value
        // stands in for both: a value of 5 gives 5 and 5.
        if (!HasFiniteLimit(property)) {
            double value = 0.0;
            property.Get(&value, eVykDouble);
            property.SetLimits(value, value);
        }
        const double minimum = property.GetMinLimit();
        const double maximum = property.GetMaxLimit();
        for (const double limit : {minimum, maximum}) {
            // Limits are held as doubles but written in the value's own integer type, saturated to
            // fit. Half floats and doubles take the default case and are written as doubles.
            switch (type) {
            case eVykChar: io.WriteInt8(Saturate<int8_t>(limit)); break;
            case eVykUChar: io.WriteUInt8(Saturate<uint8_t>(limit)); break;
            case eVykShort: io.WriteInt16(Saturate<int16_t>(limit)); break;
            case eVykUShort: io.WriteUInt16(Saturate<uint16_t>(limit)); break;
            case eVykUInt: io.WriteUInt32(Saturate<uint32_t>(limit)); break;
            case eVykLongLong: io.WriteInt64(Saturate<int64_t>(limit)); break;
            case eVykULongLong: io.WriteUInt64(Saturate<uint64_t>(limit)); break;
            case eVykInt: io.WriteInt(Saturate<int32_t>(limit)); break;
            default: io.WriteDouble(limit); break;
            }
        }
    }
    if (userDefined && (type == eVykEnum || type == eVykEnumM)) {
        VykString names;
        const int count = property.GetEnumCount();
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                names += "~";
            // A missing name becomes an empty slot instead of being dropped, so later names keep
            // their index: "Red", none, "Blue" gives "Red~~Blue". With no values an empty string
            // is still written.
            const char* name = property.GetEnumValue(i);
            names += name ? name : "";
        }
        io.WriteString(names.Buffer());
    }
    io.EndWriteField();
}
