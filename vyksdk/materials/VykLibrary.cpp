/*
 * Clones an asset together with its dependents and supplies the criteria that select both.
 * CloneAsset gathers everything in one set, clones that set in a single pass, then looks up the
 * asset's own clone.
 */
#include "vyksdk/materials/VykLibrary.h"

#include "vyksdk/materials/VykBindingTable.h"
#include "vyksdk/materials/VykImplementation.h"
#include "vyksdk/objectmodel/VykCloneManager.h"
#include "vyksdk/objectmodel/VykCollection.h"
#include "vyksdk/objectmodel/VykGlobalSettings.h"

VYK_OBJECT_IMPLEMENT(VykLibrary)

VykLibrary::VykLibrary(VykManager* manager, const char* name)
    : VykDocument(manager, name)
{
}

VykLibrary::~VykLibrary() = default;

VykObject* VykLibrary::CloneAsset(const VykObject* asset, VykObject* container)
{
    if (!asset)
        return nullptr;
    VykCloneSet cloneSet;
    VykCloneManager manager;
    const VykCloneSetElement element(eVykCloneSourcesToClones, 0, 1);
    cloneSet.Add(asset, element);
    // Dependents share the asset's element, so they are cloned under the same settings as the
    // asset.
    manager.AddDependents(cloneSet, asset, element, GetAssetDependentsCriteria(), 255);
    manager.Clone(cloneSet, container);
    return cloneSet.GetClone(asset);
}

VykCriteria VykLibrary::GetAssetCriteria()
{
    // The strict match is by exact class, so classes derived from these two still pass.
    return !VykCriteria::ObjectTypeStrict(VykCollection::ClassId)
           && !VykCriteria::ObjectTypeStrict(VykGlobalSettings::ClassId);
}

VykCriteria VykLibrary::GetAssetDependentsCriteria()
{
    return VykCriteria::ObjectType(VykObject::ClassId) && !VykCriteria::ObjectType(VykImplementation::ClassId)
           && !VykCriteria::ObjectType(VykBindingTable::ClassId);
}
