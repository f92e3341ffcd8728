// An animation key: a handle to a key implementation that it creates, copies
// and destroys through three process-wide hooks, so the storage behind every
// key of the SDK can be chosen in one place (class registration installs the
// default key implementation).
#pragma once

#include "vyksdk/scene/animation/VykKeyImplementation.h"
#include "vyksdk/foundation/VykTime.h"

using VykKeyCreateHook = VykKeyImplementation* (*)();
using VykKeyCopyHook = VykKeyImplementation* (*)(const VykKeyImplementation* key);
using VykKeyDestroyHook = void (*)(VykKeyImplementation* key);

// What every key has: its time.
class VykAnimCurveKeyBase
{
public:
    VykAnimCurveKeyBase() = default;
    VykAnimCurveKeyBase(const VykAnimCurveKeyBase&) = default;
    VykAnimCurveKeyBase& operator=(const VykAnimCurveKeyBase&) = default;
    virtual ~VykAnimCurveKeyBase() = default;

    VykTime GetTime() const { return mTime; }
    void SetTime(VykTime time) { mTime = time; }

private:
    VykTime mTime;
};

class VykAnimCurveKey : public VykAnimCurveKeyBase
{
public:
    static void SetCreateHook(VykKeyCreateHook hook);
    static void SetCopyHook(VykKeyCopyHook hook);
    static void SetDestroyHook(VykKeyDestroyHook hook);
    static VykKeyCreateHook GetCreateHook();
    static VykKeyCopyHook GetCopyHook();
    static VykKeyDestroyHook GetDestroyHook();

    // A key whose implementation comes from the create hook (none while no
    // hook is installed).
    VykAnimCurveKey();
    VykAnimCurveKey(const VykAnimCurveKey& other);
    VykAnimCurveKey& operator=(const VykAnimCurveKey& other);
    ~VykAnimCurveKey() override;

    // Null while no hook was installed at creation.
    VykKeyImplementation* GetImplementation() const { return mImplementation; }

private:
    void Release();

    VykKeyImplementation* mImplementation = nullptr;
};
