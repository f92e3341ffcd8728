/*
 * Keeps a library's assets and sub-libraries as connections on its root property, so adding,
 * counting, finding and removing them are queries over the root's sources. The two settings are
 * properties of the document information and are reached through the helpers below, which give an
 * invalid property when there is no such information. Importing gathers objects from another
 * library's root first and moves them afterwards. Translation starts in Localize, which makes the
 * localisation manager on demand, points it at the folder found for the prefix and falls back to
 * the document's own translation.
 */
#include "vyksdk/scene/materials/VykLibrary.h"

#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/foundation/VykLocalization.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykProcessorXRefCopyUserLibrary.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/document/VykCloneManager.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykEnvironment.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/kernel/VykManager.h"

VYK_OBJECT_IMPLEMENT(VykLibrary)

namespace vyk_library_detail {

// Construct, the getters and the setters share these names, so a setting is written and read under
// the same key.
constexpr const char* kSystemLibrary = "SystemLibrary";
constexpr const char* kLocalizationPrefix = "LocalizationPrefix";

// Looks the setting up without creating it, so reading leaves the document information untouched.
// Callers must test IsValid before taking the value.
VykProperty Setting(const VykDocument* library, const char* name)
{
    const VykDocumentInfo* info = library->GetDocumentInfo();
    return info ? info->GetRootProperty().Find(name) : VykProperty();
}

// The writing side of the settings: the setters come through here as well as Construct, so a
// setting that is missing is made at the moment it is written.
VykProperty FindOrCreateSetting(VykDocument* library, const char* name, VykStandardDataType type)
{
    VykDocumentInfo* info = library->GetDocumentInfo();
    if (!info)
        return VykProperty();
    return VykProperty::CreateOnObject(info, VykGetStandardDataType(type), name, "");
}

// Matches VykLibrary and classes derived from it, which is what makes the static_casts in
// GetParentLibrary and GetSubLibrary valid.
VykCriteria LibraryCriteria()
{
    return VykCriteria::ObjectType(VykLibrary::ClassId);
}

} // namespace vyk_library_detail

bool VykIsShadingObject(const VykObject* object)
{
    if (!object)
        return false;
    const VykClassId classId = object->GetRuntimeClassId();
    // An invalid class identifier is skipped before the comparison, so a class without a valid
    // identifier matches nothing.
    for (const VykClassId& shading : {VykLight::ClassId, VykSurfaceMaterial::ClassId, VykTexture::ClassId})
        if (shading.IsValid() && classId.Is(shading))
            return true;
    return false;
}

VykCriteria VykShadingObjectCriteria()
{
    // An environment passes these criteria, yet AddShadingObject refuses it and
    // GetShadingObjectCount leaves it out, because both go by VykIsShadingObject.
    return VykCriteria::ObjectType(VykLight::ClassId) || VykCriteria::ObjectType(VykSurfaceMaterial::ClassId) ||
           VykCriteria::ObjectType(VykTexture::ClassId) || VykCriteria::ObjectType(VykEnvironment::ClassId);
}

VykLibrary::VykLibrary(VykManager* manager, const char* name)
    : VykDocument(manager, name)
{
}

VykLibrary::~VykLibrary() = default;

void VykLibrary::Construct(const VykObject* source)
{
    using namespace vyk_library_detail;
    // The source is handed to the base alone; the two settings are then given their defaults
    // whatever the source holds.
    VykDocument::Construct(source);
    mLocalization = nullptr;
    VykProperty system = FindOrCreateSetting(this, kSystemLibrary, VykStandardDataType::Bool);
    if (system.IsValid())
        system.Set(false);
    // The empty text stands for "no prefix named", which GetLocalizationPrefix turns into the
    // default one.
    VykProperty prefix = FindOrCreateSetting(this, kLocalizationPrefix, VykStandardDataType::KString);
    if (prefix.IsValid())
        prefix.Set("");
}

void VykLibrary::Destruct(bool recursive)
{
    if (mLocalization) {
        // The manager must forget the localisation manager before it is deleted, or it would keep
        // a pointer to freed memory.
        if (GetManager())
            GetManager()->RemoveLocalizationManager(mLocalization);
        delete mLocalization;
        mLocalization = nullptr;
    }
    // The base is torn down last, since the step above still asks this object for its manager.
    VykDocument::Destruct(recursive);
}

// The reverse of AddSubLibrary: that call connects the child as a source of the parent's root, so
// seen from the child the parent is a destination.
VykLibrary* VykLibrary::GetParentLibrary() const
{
    return static_cast<VykLibrary*>(GetRootProperty().GetDstObjectByCriteria(vyk_library_detail::LibraryCriteria()));
}

bool VykLibrary::SetSystemLibrary(bool value)
{
    VykProperty property = vyk_library_detail::FindOrCreateSetting(this, vyk_library_detail::kSystemLibrary,
                                                                   VykStandardDataType::Bool);
    // True needs both a valid property and a Set that answers true.
    return property.IsValid() && property.Set(value);
}

bool VykLibrary::IsSystemLibrary() const
{
    const VykProperty property = vyk_library_detail::Setting(this, vyk_library_detail::kSystemLibrary);
    // A setting that does not exist reads as false.
    return property.IsValid() && property.GetBool();
}

void VykLibrary::SetLocalizationPrefix(const char* prefix)
{
    VykProperty property = vyk_library_detail::FindOrCreateSetting(this, vyk_library_detail::kLocalizationPrefix,
                                                                   VykStandardDataType::KString);
    if (property.IsValid())
        property.Set(prefix ? prefix : "");
}

// Tells two empty cases apart. Without document information the result is empty, and
// GetLocalizationManager then neither searches nor scans; with it, a missing or empty setting
// gives the default prefix.
VykString VykLibrary::GetLocalizationPrefix() const
{
    if (!GetDocumentInfo())
        return VykString();
    const VykProperty property = vyk_library_detail::Setting(this, vyk_library_detail::kLocalizationPrefix);
    VykString prefix = property.IsValid() ? property.GetString() : VykString();
    return prefix.IsEmpty() ? VykString(kVykDefaultLocalizationPrefix) : prefix;
}

bool VykLibrary::AddSubLibrary(VykLibrary* library)
{
    // Null is refused before the root is touched.
    return library && GetRootProperty().ConnectSrcObject(library, 0);
}

bool VykLibrary::RemoveSubLibrary(VykLibrary* library)
{
    return library && GetRootProperty().DisconnectSrcObject(library);
}

int VykLibrary::GetSubLibraryCount() const
{
    return GetRootProperty().GetSrcObjectCountByCriteria(vyk_library_detail::LibraryCriteria());
}

// The index counts libraries alone, not the root's sources. With the sources texture, library A,
// library B, index 0 gives A and index 1 gives B.
VykLibrary* VykLibrary::GetSubLibrary(int index) const
{
    if (index < 0 || index >= GetSubLibraryCount())
        return nullptr;
    return static_cast<VykLibrary*>(GetRootProperty().GetSrcObjectByCriteria(vyk_library_detail::LibraryCriteria(),
                                                                              index));
}

bool VykLibrary::AddShadingObject(VykObject* object)
{
    return VykIsShadingObject(object) && GetRootProperty().ConnectSrcObject(object, 0);
}

// Tests for null but not for the class, so another kind of object connected to the root is
// disconnected as well.
bool VykLibrary::RemoveShadingObject(VykObject* object)
{
    return object && GetRootProperty().DisconnectSrcObject(object);
}

int VykLibrary::GetShadingObjectCount() const
{
    return GetShadingObjectCount(VykImplementationFilter());
}

int VykLibrary::GetShadingObjectCount(const VykImplementationFilter&) const
{
    int shading = 0;
    const int count = GetRootProperty().GetSrcObjectCount();
    // Walks the sources one by one; a null entry counts as 0 because VykIsShadingObject refuses
    // null.
    for (int i = 0; i < count; ++i)
        shading += VykIsShadingObject(GetRootProperty().GetSrcObject(i)) ? 1 : 0;
    return shading;
}

VykObject* VykLibrary::GetShadingObject(int index) const
{
    return GetShadingObject(index, VykImplementationFilter());
}

VykObject* VykLibrary::GetShadingObject(int index, const VykImplementationFilter&) const
{
    const int count = GetRootProperty().GetSrcObjectCount();
    // The index is used up as a countdown, lowered at shading objects and not at other sources.
    // With the sources library, texture, material and index 1, the library is passed over, the
    // texture lowers it to 0 and the material is returned. A negative index ends the loop at once.
    for (int i = 0; i < count && index >= 0; ++i) {
        VykObject* object = GetRootProperty().GetSrcObject(i);
        if (VykIsShadingObject(object) && index-- == 0)
            return object;
    }
    return nullptr;
}

VykObject* VykLibrary::CloneAsset(const VykObject* asset, VykObject* container)
{
    if (!asset)
        return nullptr;
    VykCloneSet cloneSet;
    VykCloneManager manager;
    const VykCloneSetElement element(eVykCloneSourcesToClones, 0, 1);
    // The asset and its dependents must all be in the set before Clone runs, as the set is both
    // the list of what to clone and the place where the asset's clone is looked up afterwards.
    cloneSet.Add(asset, element);
    manager.AddDependents(cloneSet, asset, element, GetAssetDependentsCriteria(), 255);
    manager.Clone(cloneSet, container);
    return cloneSet.GetClone(asset);
}

VykCriteria VykLibrary::GetAssetCriteria()
{
    // The strict tests match the named class alone, so objects of derived classes remain assets. A
    // nested library passes too, and ImportAssets therefore moves sub-libraries along with the
    // rest.
    return !VykCriteria::ObjectTypeStrict(VykCollection::ClassId)
           && !VykCriteria::ObjectTypeStrict(VykGlobalSettings::ClassId);
}

VykCriteria VykLibrary::GetAssetDependentsCriteria()
{
    // These tests take in derived classes, unlike the strict ones in GetAssetCriteria.
    return VykCriteria::ObjectType(VykObject::ClassId) && !VykCriteria::ObjectType(VykImplementation::ClassId)
           && !VykCriteria::ObjectType(VykBindingTable::ClassId);
}

bool VykLibrary::ImportAssets(VykLibrary* source)
{
    return ImportAssets(source, GetAssetCriteria());
}

bool VykLibrary::ImportAssets(VykLibrary* source, const VykCriteria& criteria)
{
    if (!source)
        return false;
    VykProperty sourceRoot = source->GetRootProperty();
    // Nothing to move counts as success, and the media folder is then not created.
    const int count = sourceRoot.GetSrcObjectCountByCriteria(criteria);
    if (count == 0)
        return true;
    // Gathering is finished before anything is moved, because disconnecting a source would shift
    // the indices this loop relies on. Keying by object also keeps a dependent shared by two
    // assets from being moved twice.
    VykCloneObjectSet assets;
    for (int i = 0; i < count; ++i) {
        VykObject* asset = sourceRoot.GetSrcObjectByCriteria(criteria, i);
        if (!asset)
            continue;
        assets.Insert(asset, asset);
        VykCloneManager::CollectDependents(assets, asset, GetAssetDependentsCriteria(), 255);
    }

    // With a file of its own, the library copies the referenced files into its media folder.
    const VykDocumentInfo* info = GetDocumentInfo();
    const VykString url = info ? info->SrcDocumentUrl.GetString() : VykString();
    VykProcessorXRefCopyUserLibrary* copy = nullptr;
    // A library without a file has nowhere to put a media folder, so its assets are moved without
    // copying files. For a library stored as lib/wood with some extension, the folder is
    // lib/wood.vym.
    if (!url.IsEmpty()) {
        const VykString media = VykPathUtils::ChangeExtension(url.Buffer(), ".vym");
        copy = VykProcessorXRefCopyUserLibrary::Create(GetManager(), "");
        if (copy) {
            copy->OutputDirectory.Set(media.Buffer());
            copy->CopyExternalAssets.Set(false);
            VykPathUtils::Create(media.Buffer());
        }
    }
    // Destroys the processor on leaving the function, after the last object has gone through it;
    // with no processor it does nothing.
    const VykObjectDestroyer processor(copy);
    for (auto* node = assets.First(); node; node = assets.Next(node)) {
        VykObject* object = node->key;
        if (copy)
            copy->ProcessObject(object);
        // Connected here before it is disconnected there, so the object is not left outside both
        // roots in between.
        GetRootProperty().ConnectSrcObject(object, 0);
        sourceRoot.DisconnectSrcObject(object);
    }
    // Counts again instead of trusting the loop, so a matching asset that stayed connected to the
    // source makes the result false.
    return sourceRoot.GetSrcObjectCountByCriteria(criteria) == 0;
}

VykLocalizationManager* VykLibrary::GetLocalizationManager() const
{
    if (!mLocalization) {
        mLocalization = new VykLocalizationManager();
        if (GetManager())
            GetManager()->AddLocalizationManager(mLocalization);
    }
    const VykString prefix = GetLocalizationPrefix();
    // Runs until the localisation manager has a prefix, so the folder search and the scan are not
    // repeated on later calls. A prefix set on the library after that does not reach the manager
    // through here.
    if (!prefix.IsEmpty() && mLocalization->GetPrefix().IsEmpty()) {
        // The prefix may carry a path: the manager receives its file name part, while the folder
        // search below uses the whole text.
        mLocalization->SetPrefix(VykPathUtils::GetFileName(prefix.Buffer(), true).Buffer());
        const VykString folder = FindLocalizationFolder(prefix.Buffer());
        if (!folder.IsEmpty())
            mLocalization->SetFolder(folder.Buffer());
        mLocalization->Scan();
    }
    return mLocalization;
}

VykString VykLibrary::FindLocalizationFolder(const char* prefix) const
{
    VykString start(prefix ? prefix : "");
    // The dash closes the prefix: "VYKASSET" becomes "VYKASSET-", so a file starting with
    // "VYKASSETS-" is not taken for it. A prefix already ending in a dash is left alone.
    if (!start.IsEmpty() && start.Buffer()[start.GetLen() - 1] != '-')
        start += "-";
    const VykXRefResolver* resolver = GetManager() ? GetManager()->GetXRefManager() : nullptr;
    VykString found;
    // Without a manager or a resolver there is no search, and the result is the same as when no
    // file matches.
    if (!resolver || !resolver->FindFirstMatchingFile(start.Buffer(), "xlf", this, found))
        return VykString();
    return VykPathUtils::GetFolderName(found.Buffer());
}

const char* VykLibrary::Localize(const char* text, const char* defaultText) const
{
    // The first translation may create the localisation manager and scan for tables.
    const VykLocalizationTable table = GetLocalizationManager()->GetCurrentTable();
    // Contains is asked before Lookup so that an unknown text goes on to the document's
    // translation instead of ending at defaultText.
    if (table && text && *text && table.Contains(text))
        return table.Lookup(text, defaultText);
    return VykDocument::Localize(text, defaultText);
}

void VykObjectDestroyer::Release()
{
    if (mObject)
        mObject->Destroy(false);
    // Cleared so that the destructor, which calls Release again, does not destroy the object
    // twice.
    mObject = nullptr;
}
