// What the object kernel asks of the levels above it: the classes it treats
// apart, the process-wide set-up above the kernel, the built-in classes, each
// manager's services and the ownership rules of those classes. The scene level
// offers them through VykSceneKernelHooks (found through a weak reference, so
// no static initialiser is involved) and every manager's construction takes
// them (VykResolveKernelHooks); a kernel linked alone runs without them (no
// built-in class but the ones its caller registers, no document, no service).
#pragma once

class VykClassId;
class VykDocument;
class VykManager;
class VykObject;

struct VykKernelHooks
{
    // The identifiers of the classes the kernel treats apart: objects join
    // the document they are connected to, a scene's sources all go with it,
    // objects find their implementations.
    const VykClassId* documentClass = nullptr;
    const VykClassId* sceneClass = nullptr;
    const VykClassId* implementationClass = nullptr;
    // A document as the object it is, and back: the kernel does not see the
    // document class, so it cannot convert the pointers itself.
    VykObject* (*documentObject)(VykDocument* document) = nullptr;
    VykDocument* (*objectDocument)(VykObject* object) = nullptr;

    // The first manager's set-up of the process-wide state above the kernel,
    // before its classes are registered; the last manager's tear-down, after
    // they are gone.
    void (*startProcess)() = nullptr;
    void (*endProcess)() = nullptr;
    // The built-in classes (VykManager::RegisterClasses and UnregisterClasses).
    void (*registerClasses)(VykManager& manager) = nullptr;
    void (*unregisterClasses)(VykManager& manager) = nullptr;
    // A manager's services: made before its classes are registered; its
    // system objects, made once its classes and data types exist.
    void (*startManager)(VykManager& manager) = nullptr;
    void (*addSystemObjects)(VykManager& manager) = nullptr;
    // Its tear-down: first of all (plug-ins), once deferred removals are
    // applied (system objects), and once every object is gone (services).
    void (*stopManager)(VykManager& manager) = nullptr;
    void (*removeSystemObjects)(VykManager& manager) = nullptr;
    void (*endManager)(VykManager& manager) = nullptr;
    // A registered object leaves the manager: the pointers to it that the
    // services above the kernel keep (the IO settings) are dropped.
    void (*forgetObject)(VykManager& manager, VykObject* object) = nullptr;
    // Before every object of the manager goes (caches that point at them).
    void (*clearCaches)(VykManager& manager) = nullptr;
    // Whether destroying owner also destroys source, for owners and sources
    // of those classes; the kernel's own answer is "when recursive".
    bool (*ownsSource)(const VykObject* owner, const VykObject* source, bool recursive) = nullptr;
};

// The hooks in force; all null until installed.
const VykKernelHooks& VykGetKernelHooks();
// Replaces the hooks; called before any manager exists.
void VykInstallKernelHooks(const VykKernelHooks& hooks);
// Installs the scene level's hooks unless hooks were installed already;
// true when hooks are in force. Called by every manager's construction.
bool VykResolveKernelHooks();

// The first object that the object's root is connected to as a source and
// that is of the class; null when none (or for the null class).
VykObject* VykFirstDestinationOfClass(const VykObject* object, const VykClassId& classId);

// Whether the object is of the class (false for a null object or for a class
// that is not installed or not registered).
bool VykIsOfKernelClass(const VykObject* object, const VykClassId* classId);
