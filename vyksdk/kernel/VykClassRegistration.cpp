#include "vyksdk/kernel/VykClassRegistration.h"

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/kernel/VykClassCatalogue.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

#include <atomic>
#include <cstring>

namespace vyk_class_registration_detail {

struct NameLess
{
    // strcmp orders by unsigned bytes.
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Keys are the records' own names, which live as long as the records.
using Registry = VykMap<const char*, VykClassInfo*, NameLess>;

// Function-local and never destroyed: a manager made or destroyed by a
// program's static initialiser or exit function finds them whatever the order
// of initialisation and exit.
Registry& GetRegistry()
{
    static Registry& registry = *new Registry();
    return registry;
}

// Records taken out of the registry while managers live; freed with the rest.
VykArray<VykClassInfo*>& GetRetired()
{
    static VykArray<VykClassInfo*>& retired = *new VykArray<VykClassInfo*>();
    return retired;
}

// Starts above zero so that a caller's zeroed record of it never matches.
constinit std::atomic<uint64_t> gGeneration{1};

void NoteChange()
{
    gGeneration.fetch_add(1, std::memory_order_relaxed);
}

} // namespace vyk_class_registration_detail

bool VykClassRegistration::Insert(const VykClassId& classId)
{
    namespace detail = vyk_class_registration_detail;
    if (!classId.IsValid())
        return false;
    if (!detail::GetRegistry().Insert(classId.GetName(), classId.GetClassInfo()).second)
        return false;
    detail::NoteChange();
    // A retired record entered again is freed with the registry, once.
    detail::GetRetired().RemoveIt(classId.GetClassInfo());
    return true;
}

VykClassId VykClassRegistration::Find(const char* name)
{
    if (!name)
        return VykClassId();
    const auto* node = vyk_class_registration_detail::GetRegistry().Find(name);
    return VykClassId(node ? node->value : nullptr);
}

bool VykClassRegistration::Remove(const VykClassId& classId)
{
    namespace detail = vyk_class_registration_detail;
    if (!classId.IsValid())
        return false;
    detail::Registry::Node* node = detail::GetRegistry().Find(classId.GetName());
    if (!node || node->value != classId.GetClassInfo())
        return false;
    detail::Registry::DestroyNode(detail::GetRegistry().RemoveNode(node));
    detail::NoteChange();
    return true;
}

void VykClassRegistration::Retire(const VykClassId& classId)
{
    namespace detail = vyk_class_registration_detail;
    if (!classId.IsValid())
        return;
    Remove(classId);
    if (detail::GetRetired().Find(classId.GetClassInfo()) < 0)
        detail::GetRetired().Add(classId.GetClassInfo());
}

int VykClassRegistration::GetCount()
{
    return vyk_class_registration_detail::GetRegistry().GetCount();
}

uint64_t VykClassRegistration::GetGeneration()
{
    return vyk_class_registration_detail::gGeneration.load(std::memory_order_relaxed);
}

VykClassId VykClassRegistration::GetNext(const VykClassId& classId)
{
    namespace detail = vyk_class_registration_detail;
    if (!classId.IsValid()) {
        const detail::Registry::Node* first = detail::GetRegistry().First();
        return VykClassId(first ? first->value : nullptr);
    }
    const detail::Registry::Node* node = detail::GetRegistry().Find(classId.GetName());
    if (!node || node->value != classId.GetClassInfo())
        return VykClassId();
    const detail::Registry::Node* next = detail::Registry::Next(node);
    return VykClassId(next ? next->value : nullptr);
}

void VykClassRegistration::DestroyAll()
{
    namespace detail = vyk_class_registration_detail;
    while (detail::Registry::Node* node = detail::GetRegistry().First()) {
        VykClassId record(node->value);
        detail::Registry::DestroyNode(detail::GetRegistry().RemoveNode(node));
        detail::NoteChange();
        record.Destroy();
    }
    for (VykClassInfo* info : detail::GetRetired()) {
        VykClassId record(info);
        record.Destroy();
    }
    detail::GetRetired().Clear();
}

void VykClassRegistration::Clear(VykManager& manager)
{
    // The manager's file-type map must not keep records that are freed below.
    for (VykClassId classId = GetNext(VykClassId()); classId.IsValid(); classId = GetNext(classId))
        manager.RemoveFileTypeClass(classId.GetFileTypeName(), classId.GetTypeName(), classId);
    DestroyAll();
}

void VykManager::RegisterClasses()
{
    if (mRoles.catalogue) {
        mRoles.catalogue->Register(*this);
        return;
    }
    // A kernel linked alone has the root class only, registered as the first
    // row of the built-in table registers it.
    VykClassId classId = VykClassRegistration::Find("VykObject");
    if (!classId.IsValid()) {
        VykClassId::Register(classId, "VykObject", VykClassId(), &VykObject::Allocate, "Object", "");
        VykClassRegistration::Insert(classId);
        VykObject::ClassId = classId;
    }
    AddFileTypeClass("Object", "", classId);
}

void VykManager::UnregisterClasses()
{
    if (mRoles.catalogue) {
        mRoles.catalogue->Unregister(*this);
        return;
    }
    VykClassRegistration::Clear(*this);
    VykObject::ClassId = VykClassId();
}
