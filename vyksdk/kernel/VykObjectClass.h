// The common shape of a registered object class, written once: its
// process-wide class identifier, its allocate callback (the block from the
// manager's pool), its two Create forms
// (both going through VykManager::CreateObject) and its GetClassId slot.
//
// In the class body, before any other member:
//
//     class VykNode : public VykObject
//     {
//         VYK_OBJECT_DECLARE(VykNode, VykObject)
//     protected:
//         VykNode(VykManager* manager, const char* name);
//         ~VykNode() override;
//         ...
//     };
//
// and in the class's source file, once:
//
//     VYK_OBJECT_IMPLEMENT(VykNode)            // a class that can be created
//     VYK_OBJECT_IMPLEMENT_ABSTRACT(VykNode)   // or: an abstract class
//
// The declaration leaves the class body in public access. The class needs a
// constructor (manager, name), reachable from its own members. An abstract
// class is registered with a null allocate callback: creating it gives null,
// and its Allocate member is declared but never defined.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/kernel/VykObject.h"

#include <cstdint>
#include <new>
#include <type_traits>

#define VYK_OBJECT_DECLARE(Class, Parent)                                                                    \
public:                                                                                                      \
    using ParentClass = Parent;                                                                              \
    /* The process-wide identifier of this class (null until registered). */                                \
    static VykClassId ClassId;                                                                               \
    /* The allocate callback stored in the class record. */                                                  \
    static VykObject* Allocate(VykManager* manager, const char* name, VykObject* source);                     \
    /* Null for a null manager or when the class is not registered or abstract. */                          \
    static Class* Create(VykManager* manager, const char* name);                                             \
    /* Created in the container's manager and connected as a source of the container; null for a null */   \
    /* container or one without a manager. */                                                                \
    static Class* Create(VykObject* container, const char* name);                                            \
    VykClassId GetClassId() const override;

#define VYK_OBJECT_IMPLEMENT_COMMON(Class)                                                                   \
    VykClassId Class::ClassId;                                                                               \
    Class* Class::Create(VykManager* manager, const char* name)                                              \
    {                                                                                                        \
        return static_cast<Class*>(VykObject::CreateOfClass(manager, ClassId, name));                        \
    }                                                                                                        \
    Class* Class::Create(VykObject* container, const char* name)                                             \
    {                                                                                                        \
        return static_cast<Class*>(VykObject::CreateInContainer(container, ClassId, name));                  \
    }                                                                                                        \
    VykClassId Class::GetClassId() const { return ClassId; }

// The VykObject::BaseSlot bits of the class, read where its members are
// accessible: each slot whose member the class reaches is VykObject's own;
// ConnectNotify hears only changes when the class reaches the one of the
// class named in ConnectNotifyHearsOnlyChanges (an override below that
// class reaches another); PropertyNotify alike with
// PropertyNotifyHearsOnlyWrites.
#define VYK_OBJECT_BASE_SLOTS(Class)                                                                         \
    static_cast<uint8_t>(                                                                                    \
        (std::is_same_v<decltype(&Class::ConnectNotify), decltype(&VykObject::ConnectNotify)>                \
             ? VykObject::kBaseConnectNotify                                                                 \
             : 0) |                                                                                          \
        (std::is_same_v<decltype(&Class::DefineProperties), decltype(&VykObject::DefineProperties)>          \
             ? VykObject::kBaseDefineProperties                                                              \
             : 0) |                                                                                          \
        (std::is_same_v<decltype(&Class::ConnectNotify),                                                     \
                        decltype(&Class::ConnectNotifyHearsOnlyChanges::ConnectNotify)>                      \
             ? VykObject::kConnectChangesOnly                                                                \
             : 0) |                                                                                          \
        (std::is_same_v<decltype(&Class::PropertyNotify),                                                    \
                        decltype(&Class::PropertyNotifyHearsOnlyWrites::PropertyNotify)>                     \
             ? VykObject::kPropertyWritesOnly                                                                \
             : 0))

// roomNodes: the entries the page of an instance made in a container holds
// (see VykObject::TakeBlock), -1 when the class does not know.
#define VYK_OBJECT_IMPLEMENT_WITH_ROOM(Class, roomNodes)                                                     \
    VYK_OBJECT_IMPLEMENT_COMMON(Class)                                                                       \
    VykObject* Class::Allocate(VykManager* manager, const char* name, VykObject* source)                     \
    {                                                                                                        \
        const VykObjectBlockPool::Block block =                                                              \
            VykObject::TakeBlock(manager, sizeof(Class), ClassId, roomNodes);                                \
        Class* object = nullptr;                                                                             \
        try {                                                                                                \
            object = new (block.memory) Class(manager, name);                                                \
        } catch (...) {                                                                                      \
            VykObject::GiveBackBlock(manager, block);                                                        \
            throw;                                                                                           \
        }                                                                                                    \
        return VykObject::FinishAllocate(object, source, block, VYK_OBJECT_BASE_SLOTS(Class));               \
    }

#define VYK_OBJECT_IMPLEMENT(Class) VYK_OBJECT_IMPLEMENT_WITH_ROOM(Class, -1)

#define VYK_OBJECT_IMPLEMENT_ABSTRACT(Class) VYK_OBJECT_IMPLEMENT_COMMON(Class)
