#include "vyksdk/fileio/vyk7/VykSourcesOfClass.h"

#include "vyksdk/objectmodel/VykProperty.h"

std::vector<VykObject*> VykSourcesOfClass(const VykObject& owner, const VykClassId& classId)
{
    // One walk over the plain source list, testing each object's class: a
    // query by class would fill (and keep up to date) a filtered list on the
    // owner for every class asked, and look it up again for every index.
    const VykProperty root = owner.GetRootProperty();
    std::vector<VykObject*> objects;
    const int count = root.GetSrcCount();
    for (int i = 0; i < count; ++i) {
        const VykProperty source = root.GetSrc(i);
        // Object roots only: a property connected as a source is no object.
        if (!source.IsValid() || source.GetHandle().GetId() != 0)
            continue;
        VykObject* object = source.GetOwner();
        if (object && object->GetRuntimeClassId().Is(classId))
            objects.push_back(object);
    }
    return objects;
}
