// The services the levels above the kernel add to every manager (libraries,
// plug-ins, external references, the format registry), in the order of the
// manager's life.
#pragma once

class VykManager;
class VykObject;

class VykServiceProvider
{
public:
    // Made before the manager's classes are registered.
    virtual void Start(VykManager& manager) const = 0;
    // The system objects, made once the classes and data types exist.
    virtual void AddSystemObjects(VykManager& manager) const = 0;
    // The tear-down: first of all (plug-ins), once deferred removals are
    // applied (system objects), and once every object is gone (services).
    virtual void Stop(VykManager& manager) const = 0;
    virtual void RemoveSystemObjects(VykManager& manager) const = 0;
    virtual void End(VykManager& manager) const = 0;
    // A registered object leaves the manager: the pointers to it that the
    // services keep are dropped.
    virtual void ForgetObject(VykManager& manager, VykObject* object) const = 0;
    // Before every object of the manager goes (caches that point at them).
    virtual void ClearCaches(VykManager& manager) const = 0;

protected:
    ~VykServiceProvider() = default;
};
