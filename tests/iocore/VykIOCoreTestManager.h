// A manager of the kernel and the IO core alone, for the IO core's tests: its
// catalogue registers the root class and the IO callback classes and, as the
// SDK's classes do, the standard kinds of log messages the issue log posts;
// it has no document class, service or format. The issue log a test makes on it is
// the test's to destroy (no service set releases it).
#pragma once

#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/iocore/base/VykCallback.h"
#include "vyksdk/iocore/base/VykEmbeddedFileCallback.h"
#include "vyksdk/kernel/VykClassCatalogue.h"
#include "vyksdk/kernel/VykClassRegistration.h"
#include "vyksdk/kernel/VykKernelRoles.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

namespace vyk_iocore_test_manager {

class Catalogue final : public VykClassCatalogue
{
public:
    void Register(VykManager& manager) const override
    {
        const bool fresh = Add(VykObject::ClassId, "VykObject", nullptr, &VykObject::Allocate, "Object");
        Add(VykCallback::ClassId, "VykCallback", &VykObject::ClassId, nullptr, nullptr);
        Add(VykEmbeddedFileCallback::ClassId, "VykEmbeddedFileCallback", &VykCallback::ClassId,
            &VykEmbeddedFileCallback::Allocate, nullptr);
        manager.AddFileTypeClass("Object", "", VykObject::ClassId);
        if (fresh)
            VykLogMsg::RegisterStandardKinds();
    }

    void Unregister(VykManager& manager) const override
    {
        VykLogMsg::UnregisterStandardKinds();
        VykClassRegistration::Clear(manager);
        VykObject::ClassId = VykClassId();
        VykCallback::ClassId = VykClassId();
        VykEmbeddedFileCallback::ClassId = VykClassId();
    }

private:
    // Registers a class unless a manager alive did; true when this call did.
    static bool Add(VykClassId& classId, const char* name, const VykClassId* parent, VykAllocateCallback allocate,
                    const char* fileTypeName)
    {
        VykClassId found = VykClassRegistration::Find(name);
        const bool fresh = !found.IsValid();
        if (fresh) {
            VykClassId::Register(found, name, parent ? *parent : VykClassId(), allocate, fileTypeName, "");
            VykClassRegistration::Insert(found);
        }
        classId = found;
        return fresh;
    }
};

inline constexpr Catalogue kCatalogue;
inline constexpr VykKernelRoles kRoles{nullptr, nullptr, nullptr, &kCatalogue, nullptr};

} // namespace vyk_iocore_test_manager

inline VykManager* VykCreateIOCoreManager()
{
    return VykManager::Create(vyk_iocore_test_manager::kRoles);
}
