/*
 * Finds and changes typed connections between objects through their root properties: lookups
 * filter by class, SetOwner uses one to move an object to another owner, and DisconnectSources
 * releases an object's parts.
 */
#include "vyksdk/scene/geometry/VykDeformerLinks.h"

#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykProperty.h"

namespace vyk_deformer_links {

int SourceCount(const VykObject* object, const VykClassId& classId)
{
    return object->GetRootProperty().GetSrcObjectCountByCriteria(VykCriteria::ObjectType(classId));
}

VykObject* Source(const VykObject* object, const VykClassId& classId, int index)
{
    if (index < 0)
        return nullptr;
    return object->GetRootProperty().GetSrcObjectByCriteria(VykCriteria::ObjectType(classId), index);
}

VykObject* FirstDestination(const VykObject* object, const VykClassId& classId)
{
    return object->GetRootProperty().GetDstObjectByCriteria(VykCriteria::ObjectType(classId), 0);
}

bool SetOwner(VykObject* object, const VykClassId& classId, VykObject* owner)
{
    VykObject* current = FirstDestination(object, classId);
    if (current && current == owner)
        return true;
    // The old link is cut before the new one is made, so a refused connection leaves the object
    // without its former owner.
    if (current)
        current->GetRootProperty().DisconnectSrcObject(object);
    if (!owner)
        return true;
    return owner->GetRootProperty().ConnectSrcObject(object);
}

void DisconnectSources(VykObject* object, const VykClassId& classId)
{
    // Counting down keeps the remaining indices valid as the list shrinks; counting up would skip
    // sources.
    for (int i = SourceCount(object, classId) - 1; i >= 0; --i) {
        if (VykObject* source = Source(object, classId, i))
            object->GetRootProperty().DisconnectSrcObject(source);
    }
}

} // namespace vyk_deformer_links
