#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"

#include "vyksdk/kernel/VykProperty.h"

#include <utility>

std::vector<std::vector<VykObject*>> VykSourcesOfClasses(const VykObject& owner,
                                                         std::initializer_list<VykClassId> classIds)
{
    // One walk over the plain source list, testing each object's class: a
    // query by class would fill (and keep up to date) a filtered list on the
    // owner for every class asked, and look it up again for every index.
    const VykProperty root = owner.GetRootProperty();
    std::vector<std::vector<VykObject*>> lists(classIds.size());
    const int count = root.GetSrcCount();
    for (int i = 0; i < count; ++i) {
        const VykProperty source = root.GetSrc(i);
        // Object roots only: a property connected as a source is no object.
        if (!source.IsValid() || source.GetHandle().GetId() != 0)
            continue;
        VykObject* object = source.GetOwner();
        if (!object)
            continue;
        const VykClassId runtime = object->GetRuntimeClassId();
        size_t list = 0;
        for (const VykClassId& classId : classIds) {
            if (runtime.Is(classId))
                lists[list].push_back(object);
            ++list;
        }
    }
    return lists;
}

std::vector<VykObject*> VykSourcesOfClass(const VykObject& owner, const VykClassId& classId)
{
    return std::move(VykSourcesOfClasses(owner, {classId}).front());
}
