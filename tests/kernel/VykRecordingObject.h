// A small object class for the property tests: it defines a fixed table of
// properties through the common definition step, records every property and
// connection notification it receives (into a log shared by all instances, so
// the order between objects shows), and can be told to veto.
#pragma once

#include "vyksdk/kernel/VykNamePool.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykProperty.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

namespace vyk_recording_object {

// One notification: which object, what kind ("set0", "connect2", ...), and for
// connections the direction.
struct Note {
    std::string object;
    std::string kind;
    int direction = -1;
    bool operator==(const Note& other) const = default;
};

inline std::vector<Note>& Log()
{
    static std::vector<Note> log;
    return log;
}

// The data types the tests use, made per test and destroyed after it.
struct DataTypes {
    VykDataType number{"Number", eVykDouble};
    VykDataType integer{"Integer", eVykInt};
    VykDataType text{"KString", eVykString};
    VykDataType enumeration{"Enum", eVykEnum};
    VykDataType stringList{"stringlist", eVykEnumM};
    VykDataType vector{"Vector", eVykDouble3};
    VykDataType boolean{"Bool", eVykBool};
    VykDataType matrix{"Matrix", eVykDouble4x4};
    VykDataType distance{"Distance", eVykDistance};
    VykDataType reference{"object", eVykReference};

    void Destroy()
    {
        for (VykDataType* type : {&number, &integer, &text, &enumeration, &stringList, &vector, &boolean, &matrix,
                                  &distance, &reference})
            type->Destroy();
    }
};

inline DataTypes*& Types()
{
    static DataTypes* types = nullptr;
    return types;
}

} // namespace vyk_recording_object

class VykRecordingObject : public VykObject
{
public:
    inline static VykClassId ClassId;

    // What the allocate callback of a registered class does.
    static VykRecordingObject* Make(const char* name, VykObject* source = nullptr)
    {
        void* block = VykMalloc(sizeof(VykRecordingObject));
        VykRecordingObject* object = new (block) VykRecordingObject(name);
        object->Construct(source);
        object->SetObjectFlags(eVykObjectConstructed, true);
        return object;
    }

    VykClassId GetClassId() const override { return ClassId; }

    // The class's properties in definition order with their defaults; "Limits"
    // has a child "Weight", and a top-level "Weight" shares its name.
    void DefineProperties(bool forceSet) override
    {
        VykObject::DefineProperties(forceSet);
        mForceSets.push_back(forceSet);
        vyk_recording_object::DataTypes& t = *vyk_recording_object::Types();
        VykProperty::DefineOnObject(this, t.number, "Visibility", 1.0, forceSet);
        VykProperty::DefineOnObject(this, t.integer, "Count", int32_t{3}, forceSet);
        VykProperty::DefineOnObject(this, t.text, "Title", "untitled", forceSet);
        VykProperty mode = VykProperty::DefineOnObject(this, t.enumeration, "Mode", int32_t{0}, forceSet);
        if (mode.GetEnumCount() == 0) {
            mode.AddEnumValue("Off");
            mode.AddEnumValue("On");
        }
        VykProperty::DefineOnObject(this, t.vector, "Position", VykDouble3(1.0, 2.0, 3.0), forceSet);
        VykProperty::DefineOnObject(this, t.boolean, "Enabled", true, forceSet);
        VykProperty::DefineOnObject(this, t.reference, "Link", nullptr, eVykReference, forceSet);
        VykProperty limits = VykProperty::DefineOnObject(this, t.number, "Limits", 0.0, forceSet);
        bool found = false;
        VykProperty weight = VykProperty::CreateChild(limits, t.number, "Weight", nullptr, true, &found);
        if (forceSet || !found)
            weight.Set(0.5);
        VykProperty::DefineOnObject(this, t.number, "Weight", 0.5, forceSet);
    }

    bool ConnectNotify(const VykConnectEvent& event) override
    {
        const int phase = static_cast<int>(event.phase);
        vyk_recording_object::Log().push_back({GetName(), "connect" + std::to_string(phase), event.direction});
        if (phase == mVetoConnectPhase)
            return false;
        return VykObject::ConnectNotify(event);
    }

    bool PropertyNotify(VykPropertyNotifyType type, VykProperty& property) override
    {
        const int kind = static_cast<int>(type);
        vyk_recording_object::Log().push_back({GetName(), "property" + std::to_string(kind), -1});
        if ((type == VykPropertyNotifyType::SetRequest && mVetoSet) ||
            (type == VykPropertyNotifyType::GetRequest && mVetoGet))
            return false;
        return VykObject::PropertyNotify(type, property);
    }

    VykProperty Property(const char* name) const { return FindProperty(name, true); }

    std::vector<bool> mForceSets;
    int mVetoConnectPhase = -1;
    bool mVetoSet = false;
    bool mVetoGet = false;

protected:
    explicit VykRecordingObject(const char* name) : VykObject(nullptr, name) {}
};

// Sets up what a manager would: the name pool, the data types and the two
// class records; tears them down again, with the process-wide caches.
class VykPropertyTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        VykNamePool::Create();
        vyk_recording_object::Types() = new vyk_recording_object::DataTypes();
        VykClassId::Register(VykObject::ClassId, "VykObject", VykClassId(), VykObject::Allocate, nullptr, nullptr);
        VykClassId::Register(VykRecordingObject::ClassId, "VykRecordingObject", VykObject::ClassId, nullptr,
                             "Recording", "Test");
        vyk_recording_object::Log().clear();
    }

    void TearDown() override
    {
        for (VykObject* object : mObjects)
            object->Destroy();
        mObjects.clear();
        VykRecordingObject::ClassId.Destroy();
        VykObject::ClassId.Destroy();
        vyk_recording_object::Types()->Destroy();
        delete vyk_recording_object::Types();
        vyk_recording_object::Types() = nullptr;
        VykQueryCache::Destroy();
        VykEventTypeRegistry::Release();
        VykNamePool::Destroy();
        vyk_recording_object::Log().clear();
    }

    // An object destroyed with the test.
    VykRecordingObject* Make(const char* name, VykObject* source = nullptr)
    {
        VykRecordingObject* object = VykRecordingObject::Make(name, source);
        mObjects.push_back(object);
        return object;
    }

    void DestroyObject(VykObject* object)
    {
        std::erase(mObjects, object);
        object->Destroy();
    }

    const vyk_recording_object::DataTypes& T() const { return *vyk_recording_object::Types(); }

    std::vector<VykObject*> mObjects;
};
