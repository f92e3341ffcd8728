/*
 * Copies the files named by an object's reference properties into the output folder and rewrites
 * the properties to match. BeginProcessing creates the folder, DoProcessObject walks the
 * properties and filters them through ValidPropertyForXRefCopy, and ProcessProperty resolves each
 * entry and passes it to CopyEntry. With tracking on, ProcessProperty records the earlier texts in
 * mUpdated, from which RevertUpdatedProperties restores them.
 */
#include "vyksdk/scene/materials/VykProcessorXRefCopy.h"

#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykMaterialProperties.h"
#include "vyksdk/kernel/VykManager.h"

VYK_OBJECT_IMPLEMENT(VykProcessorXRefCopy)

namespace vyk_processor_xref_copy_detail {

using T = VykStandardDataType;
using K = VykMaterialDefault;
using P = VykProcessorXRefCopy;
constexpr VykEnumNames kNone = kVykNoEnumNames;

const VykMaterialPropertyRow<VykProcessorXRefCopy> kProperties[] = {
    {&P::OutputDirectory, {"OutputDirectory", T::KString, K::Text, {}, "", false, kNone}},
    {&P::UpdateProperties, {"UpdateProperties", T::Bool, K::Bool, {1}, nullptr, false, kNone}},
    {&P::TrackUpdatedProperties, {"TrackUpdatedProperties", T::Bool, K::Bool, {0}, nullptr, false, kNone}},
    {&P::ForceCopy, {"ForceCopy", T::Bool, K::Bool, {1}, nullptr, false, kNone}},
    {&P::CopyFileTimes, {"CopyFileTimes", T::Bool, K::Bool, {1}, nullptr, false, kNone}},
};

// The name a copy gets below the output folder: relative entries keep their
// folders, absolute ones their file name. A cleaned name that is absolute or
// climbs out of the folder is cut to its file name, so that no copy is
// written outside it.
VykString CopyName(const VykString& entry)
{
    // "maps/wood.png" stays as it is, while "/lib/wood.png" and "../wood.png" both become
    // "wood.png".
    const bool relative = VykPathUtils::IsRelative(entry.Buffer());
    VykString name = relative ? VykPathUtils::Clean(entry.Buffer()) : VykPathUtils::GetFileName(entry.Buffer(), true);
    const char* text = name.Buffer();
    // The third character is checked so that a plain name such as "..wood.png" is not taken for a
    // parent folder.
    const bool climbs = text[0] == '.' && text[1] == '.' && (text[2] == '\0' || text[2] == '/' || text[2] == '\\');
    if (!VykPathUtils::IsRelative(text) || climbs)
        name = VykPathUtils::GetFileName(text, true);
    return name;
}

} // namespace vyk_processor_xref_copy_detail

VykProcessorXRefCopy::VykProcessorXRefCopy(VykManager* manager, const char* name)
    : VykProcessor(manager, name)
{
}

VykProcessorXRefCopy::~VykProcessorXRefCopy() = default;

void VykProcessorXRefCopy::Construct(const VykObject* source)
{
    VykProcessor::Construct(source);
    // The handler is not taken over from the source object; it has to be set on each processor.
    mMissingUrlHandler = nullptr;
}

void VykProcessorXRefCopy::DefineProperties(bool forceSet)
{
    VykProcessor::DefineProperties(forceSet);
    VykDefineMaterialProperties(this, vyk_processor_xref_copy_detail::kProperties, forceSet);
}

bool VykProcessorXRefCopy::BeginProcessing(VykObject*)
{
    // On false, ProcessCollection returns before any object is visited.
    return VykPathUtils::Create(OutputDirectory.GetString().Buffer());
}

bool VykProcessorXRefCopy::DoProcessObject(VykObject* object)
{
    if (!object)
        return true;
    const VykProperty& root = object->GetRootProperty();
    // Visits nested properties too, not just the root's direct children.
    for (VykProperty property = root.GetFirstDescendent(); property.IsValid();
         property = root.GetNextDescendent(property)) {
        if (ValidPropertyForXRefCopy(object, property))
            ProcessProperty(property);
    }
    return true;
}

bool VykProcessorXRefCopy::ValidPropertyForXRefCopy(const VykObject*, const VykProperty& property) const
{
    return property.GetPropertyDataType() == VykGetStandardDataType(VykStandardDataType::XRefUrl) &&
           !property.GetString().IsEmpty();
}

// Works together with "CopyFileTimes": a copy that was given its source's time compares equal on
// the next run and is skipped when "ForceCopy" is off.
bool VykProcessorXRefCopy::NeedsCopy(const char* destination, const char* source) const
{
    if (ForceCopy.GetBool() || !VykFileUtils::Exist(destination))
        return true;
    return VykFileUtils::GetModificationTime(destination) != VykFileUtils::GetModificationTime(source) ||
           VykFileUtils::Size(destination) != VykFileUtils::Size(source);
}

void VykProcessorXRefCopy::CopyEntry(const VykProperty& property, const char* source, const char* destination)
{
    // Comparing the paths keeps a file already in its place from being copied onto itself.
    if (std::strcmp(source, destination) == 0 || !NeedsCopy(destination, source))
        return;
    // A relative entry such as "maps/wood.png" needs its subfolder below the output folder before
    // the copy.
    VykPathUtils::Create(VykPathUtils::GetFolderName(destination).Buffer());
    if (VykFileUtils::Copy(destination, source)) {
        if (CopyFileTimes.GetBool())
            VykFileUtils::SetFileTime(destination, VykFileUtils::GetModificationTime(source));
        return;
    }
    // A failed copy is only reported; the caller gets no result and goes on with the next entry.
    VykLogMsg* message = VykCreateLogMsgError("{object}.{property}: Unable to copy copy \"{source}\" to \"{dest}\".",
                                              nullptr);
    if (!message)
        return;
    VykObject* owner = property.GetOwner();
    message->SetAttribute("object", owner ? owner->GetName() : "");
    message->SetAttribute("property", property.GetHierarchicalName().Buffer());
    message->SetAttribute("source", source);
    message->SetAttribute("dest", destination);
    EmitLogMessage(message);
}

// Keeps the number and order of the entries. "maps/a.png|/x/b.png" becomes "maps/a.png|b.png" when
// both resolve; if the second does not, its entry stays "/x/b.png". The new names are relative to
// the output folder, not full paths.
bool VykProcessorXRefCopy::ProcessProperty(VykProperty& property)
{
    const VykString value = property.GetString();
    const int count = VykXRefResolver::GetUrlCount(value.Buffer());
    // Without a manager or resolver every entry is treated as missing: nothing is copied and the
    // handler, if set, is told of each.
    const VykXRefResolver* resolver = GetManager() ? GetManager()->GetXRefManager() : nullptr;
    const VykString folder = OutputDirectory.GetString();
    VykString updated;
    for (int i = 0; i < count; ++i) {
        const VykString entry = VykXRefResolver::GetUrl(value.Buffer(), i);
        VykString name = vyk_processor_xref_copy_detail::CopyName(entry);
        VykString source;
        if (resolver && resolver->ResolveUrl(property, i, source)) {
            const VykString destination = VykPathUtils::Bind(folder.Buffer(), name.Buffer(), true);
            CopyEntry(property, source.Buffer(), destination.Buffer());
        } else {
            name = entry;
            if (mMissingUrlHandler)
                mMissingUrlHandler->HandleMissingUrl(entry.Buffer(), property);
        }
        if (i > 0)
            updated += "|";
        updated += name;
    }
    // The files are copied by now; only the rewriting and the recording of the property are
    // skipped.
    if (!UpdateProperties.GetBool())
        return true;
    VykObject* owner = property.GetOwner();
    // Recorded before Set, while value still holds the earlier text. A property without an owner
    // is rewritten but not recorded, as the records are grouped by owner.
    if (TrackUpdatedProperties.GetBool() && owner) {
        auto* node = mUpdated.Find(owner);
        if (!node)
            node = mUpdated.Insert(owner, PropertyTexts()).first;
        node->value.Insert(property, value);
    }
    property.Set(updated.Buffer());
    return true;
}

void VykProcessorXRefCopy::RevertUpdatedProperties()
{
    for (auto* owner = mUpdated.First(); owner; owner = mUpdated.Next(owner))
        for (auto* entry = owner->value.First(); entry; entry = owner->value.Next(entry)) {
            // A separate handle is taken from the map's key in order to call Set. The records are
            // not cleared, so a second call sets the same texts again.
            VykProperty property = entry->key;
            property.Set(entry->value.Buffer());
        }
}
