/*
 * Refuses a new member that a collection of this class already holds, and otherwise adds it as the
 * base does.
 */
#include "vyksdk/scene/document/VykCollectionExclusive.h"

VYK_OBJECT_IMPLEMENT(VykCollectionExclusive)

VykCollectionExclusive::VykCollectionExclusive(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykCollectionExclusive::~VykCollectionExclusive() = default;

bool VykCollectionExclusive::AddMember(VykObject* object)
{
    if (!object)
        return false;
    const VykCriteria sameClass = VykCriteria::ObjectType(GetClassId());
    // This collection counts as well, so adding a present member again returns false.
    if (object->GetRootProperty().GetDstObjectCountByCriteria(sameClass) > 0)
        return false;
    return VykCollection::AddMember(object);
}
