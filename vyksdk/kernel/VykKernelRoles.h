// What a manager is made with (VykManager::Create): the interfaces by which
// the kernel reaches the levels above it. Any of them may be null: a bare
// manager of the kernel alone has the root class only, no document, no
// service and the kernel's own ownership rule. The first manager alive puts
// its roles in force for the process (the classes, the process set-up, the
// ownership rule); each manager keeps its own for its services and its
// file-type map. The objects pointed at outlive every manager.
#pragma once

class VykClassCatalogue;
class VykClassId;
class VykKernelClassRoles;
class VykManager;
class VykObject;
class VykOwnershipRule;
class VykProcessSetup;
class VykServiceProvider;

struct VykKernelRoles
{
    const VykKernelClassRoles* classes = nullptr;
    const VykOwnershipRule* ownership = nullptr;
    const VykProcessSetup* process = nullptr;
    const VykClassCatalogue* catalogue = nullptr;
    const VykServiceProvider* services = nullptr;

    // The roles in force: the first living manager's; all null while no
    // manager lives.
    static const VykKernelRoles& InForce();

private:
    // Set by the first manager made, cleared after the last one went.
    static void PutInForce(const VykKernelRoles& roles);
    friend class VykManager;
};

// The document, scene or implementation class in force; the null class while
// none is.
const VykClassId& VykKernelDocumentClass();
const VykClassId& VykKernelSceneClass();
const VykClassId& VykKernelImplementationClass();

// The first object that the object's root is connected to as a source and
// that is of the class; null when none (or for the null class).
VykObject* VykFirstDestinationOfClass(const VykObject* object, const VykClassId& classId);

// Whether the object is of the class (false for a null object or for a class
// that is not registered).
bool VykIsOfKernelClass(const VykObject* object, const VykClassId& classId);
