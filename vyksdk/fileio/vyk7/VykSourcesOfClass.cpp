#include "vyksdk/fileio/vyk7/VykSourcesOfClass.h"

#include "vyksdk/objectmodel/VykCriteria.h"
#include "vyksdk/objectmodel/VykProperty.h"

std::vector<VykObject*> VykSourcesOfClass(const VykObject& owner, const VykClassId& classId)
{
    const VykCriteria criteria = VykCriteria::ObjectType(classId);
    const VykProperty root = owner.GetRootProperty();
    std::vector<VykObject*> objects;
    const int count = root.GetSrcObjectCountByCriteria(criteria);
    objects.reserve(static_cast<size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        if (VykObject* object = root.GetSrcObjectByCriteria(criteria, i))
            objects.push_back(object);
    }
    return objects;
}
