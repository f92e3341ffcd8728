/*
 * Turns every membership operation into a call on the root property, whose source objects are the
 * members. Adding, removing, counting and looking up all read or change those same connections, so
 * there is no second list to keep in step. Null arguments are answered here, before the property
 * is asked.
 */
#include "vyksdk/scene/document/VykCollection.h"

VYK_OBJECT_IMPLEMENT(VykCollection)

VykCollection::VykCollection(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykCollection::~VykCollection() = default;

void VykCollection::Clear()
{
    GetRootProperty().DisconnectAllSrcObject();
}

bool VykCollection::AddMember(VykObject* object)
{
    if (!object)
        return false;
    return GetRootProperty().ConnectSrcObject(object);
}

bool VykCollection::RemoveMember(VykObject* object)
{
    if (!object)
        return false;
    return GetRootProperty().DisconnectSrcObject(object);
}

bool VykCollection::IsMember(const VykObject* object) const
{
    if (!object)
        return false;
    return GetRootProperty().IsConnectedSrcObject(object);
}

void VykCollection::SetSelectedAll(bool selected)
{
    // Re-read the count on every step: a member's selection handler may
    // change the membership, and a vanished member ends the walk.
    for (int index = 0; index < GetMemberCount(); ++index) {
        VykObject* member = GetMember(index);
        if (!member)
            break;
        member->SetSelected(selected);
    }
}

int VykCollection::GetMemberCount() const
{
    return GetRootProperty().GetSrcObjectCount();
}

int VykCollection::GetMemberCount(const VykCriteria& criteria) const
{
    return GetRootProperty().GetSrcObjectCountByCriteria(criteria);
}

VykObject* VykCollection::GetMember(int index) const
{
    return GetRootProperty().GetSrcObject(index);
}

// The index counts matching members only: if just the third and fifth members match, index 1 gives
// the fifth.
VykObject* VykCollection::GetMember(const VykCriteria& criteria, int index) const
{
    return GetRootProperty().GetSrcObjectByCriteria(criteria, index);
}

VykObject* VykCollection::FindMember(const char* name) const
{
    if (!name)
        return nullptr;
    // The name is compared by the property among its sources, so an object that is not a member is
    // not found.
    return GetRootProperty().FindSrcObject(name);
}
