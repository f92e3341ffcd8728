/*
 * Writes the Definitions section of a version 7 file and the property block of each object.
 * WriteDefinitions walks the document tree, counts objects by type name and writes a property
 * template for the types that have one. WritePropertyBlock later looks up the same type table to
 * leave out properties that a template already gives, so without a table filled beforehand it
 * treats a type as having no template. Templates and objects both end in WriteProperty, which
 * gathers one record in a shared value list and sends it to the field IO. That IO has to be set
 * through AdoptFieldIO first, and node pivots and limits handed over by HandOverNodeValues take
 * the place of the properties' own values.
 */
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykProgressTracker.h"
#include "vyksdk/formats/vyk/v7/VykChunkSource.h"
#include "vyksdk/formats/vyk/v7/VykNativeExportIncludes.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/vyk/common/VykPre7PropertyLimits.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykGenericNode.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykSceneReference.h"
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
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vyk_native_writer7_impl_detail {

constexpr const char* kRule = "------------------------------------------------------------------";

// A class without a file type name gives an empty string. AddObjectType refuses that, so such
// objects are not counted, and later find no table entry and are written as if they had no
// template.
const char* FileTypeNameOf(const VykObject& object)
{
    const char* name = object.GetRuntimeClassId().GetFileTypeName(true);
    return name ? name : "";
}

// The digit of a four-bit flag group: "1" to "9", "a" to "e"; 15 has none.
void AppendGroup(char* flags, size_t& length, char letter, uint32_t value)
{
    // A group of zero leaves no trace in the flag text, not even its letter.
    if (value == 0)
        return;
    // Value 12 with letter 'L' gives 'a' + 2, so "Lc"; value 15 leaves a bare "L". The caller's
    // buffer needs room for two characters per group.
    flags[length++] = letter;
    if (value < 10)
        flags[length++] = static_cast<char>('0' + value);
    else if (value < 15)
        flags[length++] = static_cast<char>('a' + value - 10);
}

// Whether a limit is a usable number.
bool HasFiniteLimit(const VykProperty& property)
{
    // One finite side is enough. An infinite limit counts as no limit, although it is still
    // written when the other side is finite.
    return (property.HasMinLimit() && std::isfinite(property.GetMinLimit())) ||
           (property.HasMaxLimit() && std::isfinite(property.GetMaxLimit()));
}

// Whether the property holds the value given as three doubles (bools and
// ints in x), as a node's pivot and limit values are handed to the writer.
bool SameValue(const VykProperty& property, const VykDouble3& value)
{
    // The comparison is exact, without a tolerance. A type not listed here counts as different,
    // which makes WritePropertyBlock write the property instead of leaving it to the template.
    switch (property.GetPropertyType()) {
    case eVykBool: return property.GetBool() == (value[0] != 0.0);
    case eVykInt:
    // The cast drops the fraction, just as WriteProperty does when it writes the value: 2.9
    // matches a held 2.
    case eVykEnum: return property.GetInt() == static_cast<int32_t>(value[0]);
    case eVykDouble3: {
        const VykDouble3 held = property.GetDouble3();
        return held[0] == value[0] && held[1] == value[1] && held[2] == value[2];
    }
    default: return false;
    }
}

// A limit converted to an integer type, saturated at the type's range.
template <typename T>
T Saturate(double value)
{
    // The test is negated so that a NaN, which fails every comparison, ends here and not in the
    // cast below, where converting it would be undefined.
    if (!(value > static_cast<double>(std::numeric_limits<T>::lowest())))
        return std::numeric_limits<T>::lowest();
    // For 64-bit types the maximum rounds up when converted to double (2^63 for int64_t), so a
    // value that passes this test is below that and fits the type. For int8_t, 300 gives 127.
    if (!(value < static_cast<double>(std::numeric_limits<T>::max())))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// Whether the class root page of an object's page finds each of the page's
// properties by name as that property's own id: the page is instanced from
// it and defines nothing itself, and the class page names all children of a
// parent apart (see VykPropertyPage::FindsSourceIdsByName).
bool ReadsClassIds(const VykProperty& root, const VykProperty& classRoot)
{
    const VykPropertyPage* page = root.GetHandle().GetPage();
    const VykPropertyPage* classPage = classRoot.GetHandle().GetPage();
    // Id 0 is the root of a page. FindClassProperty climbs parent ids until it reaches 0, so the
    // class root has to be that root for the climb to cover the same path as a lookup by name.
    return page && classPage && classRoot.GetHandle().GetId() == 0 && page->GetInstancedFrom() == classPage &&
           page->FindsSourceIdsByName();
}

// What classRoot.FindHierarchical gives for the hierarchical name of
// property. With sameIds (ReadsClassIds of property's page) that is the class
// property of the same id, unless a name on its path holds the separator,
// which the path lookup cuts at: then, and without sameIds, the name is
// composed and looked up.
VykProperty FindClassProperty(const VykProperty& property, const VykProperty& classRoot, bool sameIds)
{
    // The class page defines each property of the path, its name and parent.
    VykPropertyPage* classPage = classRoot.GetHandle().GetPage();
    const int id = property.GetHandle().GetId();
    // Climbs from the property to the root, checking each name on the way. With id 7 under 3 and 3
    // under the root, entries 7 and 3 are checked and the class page's own 7 is returned. Without
    // sameIds the loop does not run at all.
    for (int at = sameIds ? id : 0; at > 0;) {
        const VykPageEntry* entry = classPage->FindLocal(at);
        // Leaving the loop is no failure: the lookup by composed name below takes over.
        if (!entry || !entry->definition || std::strchr(entry->definition->GetName().GetText(), '|'))
            break;
        at = entry->parentId;
        if (at == 0)
            return VykProperty(VykPropertyHandle(classPage, id));
    }
    return classRoot.FindHierarchical(property.GetHierarchicalName().Buffer(), "|", true);
}

} // namespace vyk_native_writer7_impl_detail

// Gives the name a record starts with: the plain name for a property directly under the root,
// otherwise the full path joined with '|'. The result may point into storage, so the caller has to
// keep storage alive until the record is written.
const char* VykNativeWriter7Impl::RecordName(const VykProperty& property, VykString& storage)
{
    const VykProperty parent = property.GetParent();
    if (!parent.IsValid() || parent.GetHandle().GetId() == 0)
        return property.GetName();
    // Siblings usually follow each other, so the path of the last parent is kept and composed
    // again only when the parent changes. Both block writers clear it before they start, so that
    // no path carries over from another object.
    if (!(recordParent.parent == parent.GetHandle())) {
        recordParent.parent = parent.GetHandle();
        recordParent.path = parent.GetHierarchicalName();
    }
    // The parent's path, '|' and the name, in one block.
    const char* name = property.GetName();
    // The block holds the path, one separator and the name: "A|B" and "C" need 3 + 1 + 1
    // characters. A missing name counts as length 0 and leaves the path with a trailing separator.
    const size_t nameLength = name ? std::strlen(name) : 0;
    const size_t pathLength = recordParent.path.GetLen();
    if (!storage.AllocBuffer(pathLength + 1 + nameLength))
        return "";
    char* out = storage.Buffer();
    std::memcpy(out, recordParent.path.Buffer(), pathLength);
    out[pathLength] = '|';
    if (nameLength)
        std::memcpy(out + pathLength + 1, name, nameLength);
    return storage.Buffer();
}

// Remembers the write name of each data type met in the current block, so that GetWriteTypeName is
// called once per type. The search is linear. The entries are cleared at the start of every block.
const char* VykNativeWriter7Impl::WriteTypeNames::Find(const VykDataType& dataType)
{
    for (const auto& [type, name] : entries) {
        if (type == dataType)
            return name;
    }
    const char* name = dataType.GetWriteTypeName();
    entries.emplace_back(dataType, name);
    return name;
}

// The field IO is not taken here; AdoptFieldIO has to supply it before a method that writes is
// called.
VykNativeWriter7Impl::VykNativeWriter7Impl(VykManager* manager_, VykExporter* exporter_, VykFileWriter* writer_,
                                           VykStatus* status_)
    : manager(manager_), status(status_), exporter(exporter_), writer(writer_)
{
}

VykNativeWriter7Impl::~VykNativeWriter7Impl() = default;

bool VykNativeWriter7Impl::GetBoolOption(const char* path, bool fallback) const
{
    return VykReadNativeWriterOption(settings, path, fallback);
}

// Without settings the caller's fallback applies; GetStringOption follows the same rule.
int VykNativeWriter7Impl::GetIntOption(const char* path, int fallback) const
{
    return settings ? settings->GetInt(path, fallback) : fallback;
}

VykString VykNativeWriter7Impl::GetStringOption(const char* path, const char* fallback) const
{
    return settings ? settings->GetString(path, fallback) : VykString(fallback);
}

// The scene's root node has id 0 and every other object uses its address as id. Ids are therefore
// distinct only among objects alive at the same time, and they differ from one run to the next.
int64_t VykNativeWriter7Impl::ObjectId(const VykObject* object) const
{
    if (scene && object == reinterpret_cast<const VykObject*>(scene->GetRootNode()))
        return 0;
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(object));
}

int32_t VykNativeWriter7Impl::TargetFormatNumber() const
{
    const char* identifier = writer ? writer->GetFileExportVersion().Buffer() : nullptr;
    // The prefix test comes first, so that index 3 is at worst the terminator. "VYK201900" gives
    // 201900, and strtol stops at the first character that is no digit.
    if (identifier && std::strncmp(identifier, "VYK", 3) == 0 && identifier[3] >= '0' && identifier[3] <= '9')
        return static_cast<int32_t>(std::strtol(identifier + 3, nullptr, 10));
    // Used when there is no writer or when its version string is not "VYK" followed by a digit.
    return 202000;
}

// A field IO passed in replaces the one held, and null keeps the earlier one. Only when there is
// neither does the call fail and set the status.
bool VykNativeWriter7Impl::AdoptFieldIO(VykFieldIO* given)
{
    if (given) {
        fieldIO = given;
        return true;
    }
    if (fieldIO)
        return true;
    if (status)
        status->SetCodeMessage(VykStatus::UnknownError, "File not created");
    return false;
}

bool VykNativeWriter7Impl::CheckStatus()
{
    if (status && status->GetCode() != 0) {
        // Whatever error was held is replaced by the layout's disk-full message, so a caller who
        // needs the first message has to read it before this call. The "%s" keeps percent signs in
        // the text from being taken as format codes.
        status->SetCodeMessage(VykStatus::UnknownError, "%s", layout.DiskFullMessage());
        return false;
    }
    return true;
}

void VykNativeWriter7Impl::WriteSectionBanner(const char* title)
{
    // The banner is made of comments alone, so a binary file gets nothing here.
    if (fieldIO->IsBinary())
        return;
    fieldIO->WriteComment("");
    fieldIO->WriteComment(title);
    fieldIO->WriteComment(vyk_native_writer7_impl_detail::kRule);
    fieldIO->WriteComment("");
}

void VykNativeWriter7Impl::AddObjectType(const char* typeName, const VykClassId& classId, bool runtimeClass)
{
    if (!typeName || !*typeName)
        return;
    // Types are told apart by name, not by class id. The first object of a name sets the class id,
    // and with it the template that all objects of that name share.
    if (ObjectType* known = FindObjectType(typeName)) {
        ++known->count;
    } else {
        ObjectType entry;
        entry.classId = classId;
        entry.typeName = typeName;
        entry.runtimeClass = runtimeClass;
        objectTypes.push_back(entry);
    }
    // Counted for known and new types alike, so the total stays the sum of all entry counts. It is
    // also the total given to the progress tracker.
    ++objectTypeTotal;
}

// The pointer refers into the vector and becomes invalid once AddObjectType appends a new type.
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
    const bool characters = GetBoolOption("Export|AdvOptGrp|Vyk|Character", true);
    // Sub-documents contribute their objects, not themselves.
    std::vector<VykDocument*> pending{root};
    // Documents can be reached by several paths or contain each other. The visited list keeps the
    // walk finite and counts the contents of each document once.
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
            if (scene && object == reinterpret_cast<VykObject*>(scene->GetRootNode()))
                continue;
            // Tested ahead of the document case below, so a sub-document that is not savable is
            // not entered from here and its objects are not counted through it.
            if (!object->GetObjectFlags(eVykObjectSavable))
                continue;
            if (object->GetClassId().Is(VykDocument::ClassId)) {
                pending.push_back(static_cast<VykDocument*>(object));
                continue;
            }
            // Characters have a type of their own while they are written.
            const bool character =
                characters && object->GetClassId().Is(VykConstraint::ClassId) &&
                (object->GetClassId().Is(VykCharacter::ClassId) ||
                 static_cast<VykConstraint*>(object)->GetConstraintType() == static_cast<int32_t>(VykConstraintType::Character));
            AddObjectType(character ? "Character" : vyk_native_writer7_impl_detail::FileTypeNameOf(*object),
                          object->GetRuntimeClassId(), object->GetRuntimeClassId() != object->GetClassId());
        }
    }
}

void VykNativeWriter7Impl::SetObjectTypeFlags()
{
    // Classes that have record writers of their own (their derived classes
    // included); the generic writer takes every other type.
    static const VykClassId* const kOwnWriters[] = {
        &VykSurfaceMaterial::ClassId, &VykVideo::ClassId, &VykTexture::ClassId, &VykImplementation::ClassId,
        &VykBindingTable::ClassId, &VykBindingOperator::ClassId, &VykCollection::ClassId,
        &VykSelectionNode::ClassId, &VykThumbnail::ClassId, &VykCache::ClassId, &VykGeometryWeightedMap::ClassId,
        &VykDeformer::ClassId, &VykBlendShapeChannel::ClassId, &VykCluster::ClassId, &VykConstraint::ClassId,
        &VykNode::ClassId, &VykCharacterPose::ClassId, &VykControlSetPlug::ClassId, &VykPose::ClassId,
        &VykNodeAttribute::ClassId, &VykGenericNode::ClassId, &VykGlobalSettings::ClassId,
        &VykDocumentInfo::ClassId, &VykAnimCurveNode::ClassId, &VykAnimCurve::ClassId, &VykAudio::ClassId,
        &VykContainer::ClassId, &VykSceneReference::ClassId,
    };
    for (ObjectType& entry : objectTypes) {
        const VykClassId& id = entry.classId;
        entry.generic = true;
        // Checked before the list, so that an exclusive collection stays with the generic writer
        // even where it also counts as a VykCollection.
        if (!id.Is(VykCollectionExclusive::ClassId)) {
            for (const VykClassId* own : kOwnWriters) {
                if (id.Is(*own)) {
                    entry.generic = false;
                    break;
                }
            }
        }
        // Types without a template get only a count in the definitions, and WritePropertyBlock
        // then writes their properties even at default values, because a reader has nothing to
        // restore them from.
        entry.withTemplate = !(id.Is(VykDocumentInfo::ClassId) || id.Is(VykGlobalSettings::ClassId) ||
                               id.Is(VykDocument::ClassId));
    }
}

// Writes the properties of the class itself, whose values serve as the defaults that objects of
// the type may leave out.
void VykNativeWriter7Impl::WritePropertyTemplate(const VykClassId& classId)
{
    const VykPropertyHandle* rootHandle = classId.GetRootProperty(manager);
    if (!rootHandle)
        return;
    const VykProperty root(*rootHandle);
    if (!root.IsValid())
        return;
    // The first property decides for the whole class: if there is none, or if it is not savable,
    // no template is written at all.
    const VykProperty first = root.GetFirstDescendent();
    if (!first.IsValid() || first.GetFlag(eVykPropertyNotSavable))
        return;
    writeTypeNames.Clear();
    recordParent.Clear();
    VykFieldIO& io = *fieldIO;
    io.BeginWriteField("PropertyTemplate");
    io.WriteString(classId.GetName());
    io.BeginWriteBlock();
    io.BeginWriteField("Properties70");
    io.BeginWriteBlock();
    // Older templates of attribute classes mark their entries as the attribute's.
    const bool attributeEntries = layout.MarksAttributeEntries() && classId.Is(VykNodeAttribute::ClassId);
    for (VykProperty property = first; property.IsValid(); property = root.GetNextDescendent(property))
        WriteProperty(property, attributeEntries);
    // Closes "Properties70"; the next call closes "PropertyTemplate" around it.
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
}

bool VykNativeWriter7Impl::WriteDefinitions(VykDocument* root)
{
    // A missing document is no error: nothing is written and the call succeeds.
    if (!root)
        return true;
    // Starts afresh, so that a second call does not add to the counts of the first.
    objectTypes.clear();
    objectTypeTotal = 0;
    CollectObjectTypes(root);
    // One unit per counted object, matching the step of 1.0 that WriteObjectProperties makes for
    // each object it writes.
    if (progress)
        progress->SetTotal(static_cast<float>(objectTypeTotal));
    SetObjectTypeFlags();
    // Holds back the progress steps of WriteObjectProperties until the section is closed.
    progressSuppressed = true;

    const int32_t pluginObjects = manager ? manager->GetPluginObjectCount() : 0;
    VykFieldIO& io = *fieldIO;
    WriteSectionBanner(" Object definitions");
    io.BeginWriteField("Definitions");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    // The plugin entry adds one to the total, however many plugin objects it stands for: 5 objects
    // and 3 plugin objects give 6 here, and a count of 3 in the plugin entry.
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
    progressSuppressed = false;
    return true;
}

bool VykNativeWriter7Impl::WriteObjectProperties(VykObject* object)
{
    if (!object)
        return false;
    if (progress && !progressSuppressed) {
        progress->Advance(1.0f, object->GetName());
        // Cancelling is only noted here. The current object's block is still written, so the file
        // structure stays balanced, and the true result does not tell the caller of it.
        cancelled = progress->IsCancelled();
    }
    return WritePropertyBlock(object);
}

// True for geometry that is not a mesh, a NURBS or a patch. Null and objects that are no geometry
// give false.
bool VykNativeWriter7Impl::IsSeparateGeometry(const VykObject* object)
{
    if (!object || !object->GetClassId().Is(VykGeometry::ClassId))
        return false;
    const VykClassId& id = object->GetClassId();
    return !id.Is(VykMesh::ClassId) && !id.Is(VykNurbs::ClassId) && !id.Is(VykPatch::ClassId);
}

const VykDouble3* VykNativeWriter7Impl::FindNodeValue(const VykProperty& property) const
{
    if (nodeValues.empty())
        return nullptr;
    // The binary search needs nodeValues sorted by property, which HandOverNodeValues sees to.
    const auto at = std::lower_bound(nodeValues.begin(), nodeValues.end(), property,
                                     [](const auto& entry, const VykProperty& key) { return entry.first < key; });
    return at != nodeValues.end() && at->first == property ? &at->second : nullptr;
}

// Finds the same entry as FindNodeValue but goes on from where the last call stopped, so a walk in
// ascending order passes the list once. With keys 3, 5 and 9, asking for 9 leaves at on 2; asking
// for 4 next starts again at 0, stops at 5 and finds nothing.
const VykDouble3* VykNativeWriter7Impl::FindNodeValueFrom(const VykProperty& property, size_t& at) const
{
    // The entries before at are sorted: the last of them is the largest.
    if (at > 0 && !(nodeValues[at - 1].first < property))
        at = 0;
    while (at < nodeValues.size() && nodeValues[at].first < property)
        ++at;
    return at < nodeValues.size() && nodeValues[at].first == property ? &nodeValues[at].second : nullptr;
}

// False only if a handed-over value will replace the property's own and differs from it.
bool VykNativeWriter7Impl::WritesOwnValue(const VykProperty& property) const
{
    const VykDouble3* replaced = FindNodeValue(property);
    return !replaced || vyk_native_writer7_impl_detail::SameValue(property, *replaced);
}

void VykNativeWriter7Impl::HandOverNodeValues(VykNode* node)
{
    // The pivot set and limits as the node's properties show them, for this
    // record only: the caller's properties stay as they are.
    node->GetNodeProperties().CollectPivotAndLimitValues(node->GetPivots(), nodeValues);
    // Both lookups rely on this order; on an unsorted list they would miss entries and the
    // property's own value would be written instead.
    std::sort(nodeValues.begin(), nodeValues.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

bool VykNativeWriter7Impl::WritePropertyBlock(VykObject* object)
{
    // Data types live as long as one block at least.
    writeTypeNames.Clear();
    recordParent.Clear();
    // Layouts that write every property branch off here, before any template, reference or default
    // is considered.
    if (layout.WritesEveryProperty())
        return WriteVersion6PropertyBlock(object);
    // An object whose type is not in the table counts as having no template, so its defaults are
    // written out in full.
    const ObjectType* entry = FindObjectType(vyk_native_writer7_impl_detail::FileTypeNameOf(*object));
    const bool hasTemplate = entry && entry->withTemplate;
    const VykProperty root = object->GetRootProperty();
    bool opened = false;
    const VykPropertyHandle* classHandle = object->GetRuntimeClassId().GetRootProperty(object->GetManager());
    const VykProperty classRoot = classHandle ? VykProperty(*classHandle) : VykProperty();
    const bool sameIds = vyk_native_writer7_impl_detail::ReadsClassIds(root, classRoot);
    VykClassPropertyCache::Entries* classEntries =
        sameIds ? &classProperties.Of(classRoot.GetHandle().GetPage()) : nullptr;
    const VykObject* referenceSource = object->GetReferenceSource();
    const VykProperty sourceRoot = referenceSource ? referenceSource->GetRootProperty() : VykProperty();
    size_t nodeValueAt = 0;
    for (VykProperty property = root.GetFirstDescendent(); property.IsValid();
         property = root.GetNextDescendent(property)) {
        const uint32_t flags = property.GetFlags();
        if (flags & eVykPropertyNotSavable)
            continue;
        // A reference clone leaves out what its source already holds.
        if (referenceSource) {
            const VykProperty same = sourceRoot.FindHierarchical(property.GetHierarchicalName().Buffer(), "|", true);
            if (same.IsValid() && same.CompareValue(property))
                continue;
        }
        // A property the class does not define (one added to this object)
        // is no default a reader could restore: it is always written.
        const VykDouble3* replaced = FindNodeValueFrom(property, nodeValueAt);
        // HasDefaultValue speaks of the property's own value, so it is not asked when a
        // handed-over value takes its place; that value is compared with the class property below.
        // The mask 0x7f80 joins 0x780 and 0x7800, the two flag groups that WriteProperty writes as
        // 'L' and 'M': a property with either set is written even at its default.
        bool write = !hasTemplate || (!replaced && !property.HasDefaultValue()) || (flags & 0x7f80u) != 0;
        if (!write && classEntries) {
            // The class property of an id is the same for every object of
            // the class: found, and its value read, once.
            VykClassPropertyCache::Entry& defined =
                VykClassPropertyCache::Get(*classEntries, property.GetHandle().GetId(), [&] {
                    return vyk_native_writer7_impl_detail::FindClassProperty(property, classRoot, true);
                });
            // The class either lacks this property or holds another value than the one handed
            // over; in both cases the template would give a reader the wrong result.
            write = !defined.property.IsValid() || (replaced && !VykClassPropertyCache::Holds(defined, *replaced));
        } else if (!write && classRoot.IsValid()) {
            const VykProperty defined =
                vyk_native_writer7_impl_detail::FindClassProperty(property, classRoot, false);
            write = !defined.IsValid() || (replaced && !vyk_native_writer7_impl_detail::SameValue(defined, *replaced));
        }
        if (!write)
            continue;
        // The block is opened at the first property that needs writing, so an object with nothing
        // to say gets no empty block.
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

void VykNativeWriter7Impl::WriteBinaryData(VykChunkSource& source)
{
    VykFieldIO& io = *fieldIO;
    io.BeginWriteBlock();
    // An empty source still gets its block, only without a "BinaryData" field inside.
    if (source.GetSize() > 0) {
        // Kept at 1 or more, so that a limit of zero or less from the IO is not passed on as the
        // chunk size.
        const int32_t chunk = std::max<int32_t>(1, io.GetMaxRawSize());
        io.BeginWriteField("BinaryData");
        const void* data = nullptr;
        int32_t length = 0;
        while (source.NextChunk(data, length, chunk))
            io.WriteRaw(data, length);
        io.EndWriteField();
    }
    io.EndWriteBlock();
}

void VykNativeWriter7Impl::NoteUnwrittenLimits(const VykProperty& property) const
{
    // The layout stores limits only with the values of animatable numbers:
    // those of other kinds read back without their limits.
    VykIssueLog* log = manager ? manager->GetUserNotification() : nullptr;
    if (!log)
        return;
    const VykObject* owner = property.GetOwner();
    const VykString name = property.GetNameString();
    VykString detail = "The limits of property \"";
    detail += name.Buffer();
    detail += "\" of \"";
    detail += owner ? owner->GetName() : "";
    detail += "\" are not written: the file keeps limits for animatable numbers only";
    log->AddDetail(VykIssueLog::eReadingOrWriting, detail.Buffer());
}

// Builds one record whose parts are known by position: name, type, subtype if the layout has one,
// flags, value, then limits and enum names where they apply. Adding or moving a part shifts
// everything behind it for a reader.
void VykNativeWriter7Impl::WriteProperty(VykProperty property, bool attributeEntry)
{
    using namespace vyk_native_writer7_impl_detail;
    if (!property.IsValid())
        return;
    const uint32_t flags = property.GetFlags();
    // Templates hand over every property of a class unfiltered, so the check is needed here as
    // well as in WritePropertyBlock.
    if (flags & eVykPropertyNotSavable)
        return;
    const VykDataType dataType = property.GetPropertyDataType();
    const bool animatable = (flags & eVykPropertyAnimatable) != 0;
    const bool userDefined = (flags & eVykPropertyUserDefined) != 0;

    // Every text below stays alive until the record is written.
    VykString nameStorage;
    // This list is a member reused for every record, so it must not be filled by another call
    // before this record is written.
    VykFieldWriteValues& values = propertyValues;
    values.Clear();
    values.AddString(RecordName(property, nameStorage));
    // The longest text is 'A', '+', 'U', 'H' and two groups of two characters, 8 in all, plus the
    // terminator. A further flag needs a larger array.
    char flagText[9] = {};
    size_t flagLength = 0;
    const char* typeName = animatable ? dataType.GetName() : writeTypeNames.Find(dataType);
    if (animatable) {
        flagText[flagLength++] = 'A';
        if (flags & eVykPropertyAnimated)
            flagText[flagLength++] = '+';
    }
    values.AddString(typeName);
    switch (layout.PropertySubtypes()) {
    case VykNativeWriteLayout::SubtypeNames::Exact:
        // An equal name is written as an empty string, not left out, so that the flags keep their
        // position.
        values.AddString(std::strcmp(dataType.GetName(), typeName) != 0 ? dataType.GetName() : "");
        break;
    case VykNativeWriteLayout::SubtypeNames::IgnoringCase:
        values.AddString(VykCompareNoCase(dataType.GetName(), typeName) != 0 ? dataType.GetName() : "");
        break;
    case VykNativeWriteLayout::SubtypeNames::None: break;
    }
    if (userDefined)
        flagText[flagLength++] = 'U';
    if (flags & eVykPropertyHidden)
        flagText[flagLength++] = 'H';
    // The two kinds of layout exclude each other: one marks entries of attributes with 'N', the
    // other writes the flag groups.
    if (layout.MarksAttributeEntries()) {
        if (attributeEntry)
            flagText[flagLength++] = 'N';
    } else {
        // Each group is masked and shifted down to 0 to 15: flags of 0x280 give 5 and "L5", and
        // 0x6000 gives 12 and "Mc".
        AppendGroup(flagText, flagLength, 'L', (flags & 0x780u) >> 7);
        AppendGroup(flagText, flagLength, 'M', (flags & 0x7800u) >> 11);
    }
    values.AddString(flagText);

    VykString text;
    const int type = property.GetPropertyType();
    const VykDouble3* replaced = FindNodeValue(property);
    // Writes the handed-over value in the property's own type. For a type that cannot take it,
    // replaced is reset to null, so that the next switch writes the property's own value.
    switch (replaced ? type : eVykUndefined) {
    case eVykBool: values.AddInt((*replaced)[0] != 0.0 ? 1 : 0); break;
    case eVykInt:
    case eVykEnum: values.AddInt(static_cast<int32_t>((*replaced)[0])); break;
    case eVykDouble3: values.AddDoubles(replaced->mData, 3); break;
    default: replaced = nullptr; break;
    }
    // Once a replacement is written the type becomes undefined here and falls to the default case,
    // so the record never holds two values.
    switch (replaced ? eVykUndefined : type) {
    case eVykChar: values.AddInt8(property.GetChar()); break;
    case eVykUChar: values.AddUInt8(property.GetUChar()); break;
    case eVykShort: values.AddInt16(property.GetShort()); break;
    case eVykUShort: values.AddUInt16(property.GetUShort()); break;
    case eVykUInt: values.AddUInt32(property.GetUInt()); break;
    case eVykLongLong: values.AddInt64(property.GetInt64()); break;
    case eVykULongLong: values.AddUInt64(property.GetUInt64()); break;
    case eVykHalfFloat: {
        float value = 0.0f;
        property.Get(&value, eVykFloat);
        values.AddFloat(value);
        break;
    }
    case eVykBool: values.AddInt(property.GetBool() ? 1 : 0); break;
    case eVykInt: values.AddInt(property.GetInt()); break;
    case eVykFloat: values.AddFloat(property.GetFloat()); break;
    case eVykDouble: values.AddDouble(property.GetDouble()); break;
    case eVykDouble2: values.AddDoubles(property.GetDouble2().mData, 2); break;
    case eVykDouble3: values.AddDoubles(property.GetDouble3().mData, 3); break;
    case eVykDouble4: values.AddDoubles(property.GetDouble4().mData, 4); break;
    case eVykDouble4x4: {
        const VykDouble4x4 matrix = property.GetMatrix();
        for (int row = 0; row < 4; ++row)
            values.AddDoubles(matrix[row].mData, 4);
        break;
    }
    case eVykEnum:
    case eVykEnumM: values.AddInt(property.GetInt()); break;
    case eVykString:
    case eVykDateTime:
        // The text is declared outside the switch because its buffer has to last until WriteField
        // at the end.
        text = property.GetString();
        values.AddString(text.Buffer());
        break;
    case eVykTime: values.AddTime(property.GetTime()); break;
    case eVykBlob: {
        // The bytes follow in a block of the record.
        const VykBlob blob = property.GetBlob();
        // The size goes into the record and the bytes into the block behind it. This case writes
        // its own field and returns, so a blob has neither limits nor enum names.
        values.AddInt(blob.GetSize());
        VykFieldIO& io = *fieldIO;
        io.BeginWriteField(layout.PropertyEntryName());
        io.WriteValues(values);
        VykBlobChunkSource source(blob);
        WriteBinaryData(source);
        io.EndWriteField();
        return;
    }
    case eVykDistance: {
        const VykDistance distance = property.GetDistance();
        values.AddFloat(distance.GetValue());
        text = distance.GetUnitName();
        values.AddString(text.Buffer());
        break;
    }
    // A type without a case of its own adds no value, and its record goes on straight after the
    // flags.
    default: break;
    }

    if (layout.LimitsWithEntryValues() && userDefined)
        VykAddPre7Limits(values, property);
    // The range test depends on the order of the type enumerators; a type inserted between
    // eVykChar and eVykHalfFloat would count as limited too.
    const bool limited = (type >= eVykChar && type <= eVykHalfFloat) || type == eVykInt || type == eVykDouble;
    // A property without limits ends its record after the value, so that it
    // reads back without limits; the caller's property is never changed. The
    // older layout writes its limits with the entry's values.
    const bool unlimited = !HasFiniteLimit(property);
    const bool limitsAfter = !layout.LimitsWithEntryValues() && userDefined && !unlimited;
    // The note does not stop the writing: the record follows with its value, only without limits.
    if (limitsAfter && !(animatable && limited))
        NoteUnwrittenLimits(property);
    if (limitsAfter && animatable && limited) {
        const double minimum = property.GetMinLimit();
        const double maximum = property.GetMaxLimit();
        // Both limits are written, minimum first, even if only one is finite. An int with limits 0
        // and infinity gets 0 and 2147483647, while the default case passes an infinite limit on
        // as a double.
        for (const double limit : {minimum, maximum}) {
            switch (type) {
            case eVykChar: values.AddInt8(Saturate<int8_t>(limit)); break;
            case eVykUChar: values.AddUInt8(Saturate<uint8_t>(limit)); break;
            case eVykShort: values.AddInt16(Saturate<int16_t>(limit)); break;
            case eVykUShort: values.AddUInt16(Saturate<uint16_t>(limit)); break;
            case eVykUInt: values.AddUInt32(Saturate<uint32_t>(limit)); break;
            case eVykLongLong: values.AddInt64(Saturate<int64_t>(limit)); break;
            case eVykULongLong: values.AddUInt64(Saturate<uint64_t>(limit)); break;
            case eVykInt: values.AddInt(Saturate<int32_t>(limit)); break;
            default: values.AddDouble(limit); break;
            }
        }
    }
    // Declared outside the condition so that its buffer is still alive when the record is written.
    VykString names;
    if (userDefined && (type == eVykEnum || type == eVykEnumM)) {
        const int count = property.GetEnumCount();
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                names += "~";
            const char* name = property.GetEnumValue(i);
            // A missing name leaves an empty place between two separators, so the names after it
            // keep their index. Three names X, Y and Z become "X~Y~Z".
            names += name ? name : "";
        }
        values.AddString(names.Buffer());
    }
    fieldIO->WriteField(layout.PropertyEntryName(), values);
}
