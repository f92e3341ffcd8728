#include "vyksdk/kernel/VykRootObjects.h"

#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykPropertyHandle.h"

namespace vyk_root_objects_detail {

// Entries read one by one before the criteria query takes over: the query
// builds its filtered view once and answers long lists in constant time.
constexpr int kReadEntries = 16;

const VykConnectionEntries* EntriesOf(const VykObject* object, VykRootSide side)
{
    if (!object)
        return nullptr;
    const VykProperty root = object->GetRootProperty();
    if (!root.IsValid())
        return nullptr;
    const VykPropertyHandle& handle = root.GetHandle();
    return side == VykRootSide::Sources ? handle.GetSrcEntries() : handle.GetDstEntries();
}

// Whether objects of the class can be listed: only an object class has
// objects (what the criteria query tests of a connected root), so a list read
// as it stands answers as the query does.
bool ListsObjects(const VykClassId& classId)
{
    return classId.IsValid() && classId.Is(VykObject::ClassId);
}

// The owner of the root whose point the entry names, when it is of the class.
VykObject* OwnerOfClass(const VykConnectionEntry& entry, const VykClassId& classId)
{
    VykObject* owner = VykPropertyHandle::RootOwnerOf(entry.mPoint);
    return owner && owner->GetRuntimeClassId().Is(classId) ? owner : nullptr;
}

} // namespace vyk_root_objects_detail

int VykRootObjectCount(const VykObject* object, VykRootSide side, const VykClassId& classId)
{
    using namespace vyk_root_objects_detail;
    const VykConnectionEntries* entries = EntriesOf(object, side);
    const int count = entries ? entries->GetCount() : 0;
    if (count == 0 || !ListsObjects(classId))
        return 0;
    if (count > kReadEntries) {
        const VykProperty root = object->GetRootProperty();
        const VykCriteria criteria = VykCriteria::ObjectType(classId);
        return side == VykRootSide::Sources ? root.GetSrcObjectCountByCriteria(criteria)
                                            : root.GetDstObjectCountByCriteria(criteria);
    }
    int matching = 0;
    VykConnectionEntries::Cursor entry(*entries);
    for (int i = 0; i < count; ++i, entry.Next()) {
        if (OwnerOfClass(*entry, classId))
            ++matching;
    }
    return matching;
}

VykObject* VykRootObjectAt(const VykObject* object, VykRootSide side, const VykClassId& classId, int index)
{
    using namespace vyk_root_objects_detail;
    const VykConnectionEntries* entries = EntriesOf(object, side);
    const int count = entries ? entries->GetCount() : 0;
    if (index < 0 || index >= count)
        return nullptr;
    // The first entries are read as they stand: the usual answer (a node's
    // first attribute, an attribute's first node) sits among them. Whether
    // the class lists objects at all is asked of an answer only. An index
    // past them cannot be found among them: the query answers at once.
    const int read = index >= kReadEntries ? 0 : count < kReadEntries ? count : kReadEntries;
    VykConnectionEntries::Cursor entry(*entries);
    for (int i = 0, skip = index; i < read; ++i, entry.Next()) {
        VykObject* owner = OwnerOfClass(*entry, classId);
        if (owner && skip-- == 0)
            return ListsObjects(classId) ? owner : nullptr;
    }
    if (read == count || !ListsObjects(classId))
        return nullptr;
    const VykProperty root = object->GetRootProperty();
    const VykCriteria criteria = VykCriteria::ObjectType(classId);
    return side == VykRootSide::Sources ? root.GetSrcObjectByCriteria(criteria, index)
                                        : root.GetDstObjectByCriteria(criteria, index);
}
