/*
 * Keeps a camera index as an animatable property and, beside it, a list of camera names that the
 * object owns. Each name is a separately allocated string, built when it is added and destroyed
 * when the list is cleared. Copying, destruction and the destructor all go through that same
 * clearing step, which does nothing on an empty list.
 */
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/kernel/VykDataType.h"

#include <new>

VYK_OBJECT_IMPLEMENT(VykCameraSwitcher)

VykCameraSwitcher::VykCameraSwitcher(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykCameraSwitcher::~VykCameraSwitcher()
{
    // Destruct has emptied the list; this covers a switcher that never went
    // through it.
    ClearCameraNames();
}

VykObject& VykCameraSwitcher::Copy(const VykObject& other)
{
    // The self test must come before the clearing, which would otherwise destroy the names about
    // to be copied.
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    const VykCameraSwitcher& switcher = static_cast<const VykCameraSwitcher&>(other);
    ClearCameraNames();
    VykNodeAttribute::Copy(other);
    for (const VykString* name : switcher.mCameraNames)
        AddCameraName(name->Buffer());
    return *this;
}

void VykCameraSwitcher::DefineProperties(bool forceSet)
{
    VykNodeAttribute::DefineProperties(forceSet);
    CameraIndex = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Integer),
                                              "Camera Index", int32_t(1), forceSet);
    CameraIndex.ModifyFlag(eVykPropertyAnimatable, true);
}

void VykCameraSwitcher::Destruct(bool recursive)
{
    ClearCameraNames();
    VykNodeAttribute::Destruct(recursive);
}

int32_t VykCameraSwitcher::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::CameraSwitcher);
}

int VykCameraSwitcher::GetDefaultCameraIndex() const
{
    return CameraIndex.GetInt();
}

void VykCameraSwitcher::SetDefaultCameraIndex(int index)
{
    CameraIndex.Set(static_cast<int32_t>(index));
}

void VykCameraSwitcher::AddCameraName(const char* name)
{
    void* block = VykMalloc(sizeof(VykString));
    VykString* text = nullptr;
    try {
        text = new (block) VykString(name ? name : "");
        mCameraNames.Add(text);
    } catch (...) {
        // A set text means that the string was built and only the list failed to grow, so it needs
        // its destructor before the block is freed.
        if (text)
            text->~VykString();
        VykFree(block);
        throw;
    }
}

const char* VykCameraSwitcher::GetCameraName(int index) const
{
    if (index < 0 || index >= mCameraNames.GetCount())
        return nullptr;
    // The pointer leads into the stored string and ends with it, when the names are cleared,
    // copied over or destructed.
    return mCameraNames[index]->Buffer();
}

int VykCameraSwitcher::GetCameraNameCount() const
{
    return mCameraNames.GetCount();
}

void VykCameraSwitcher::ClearCameraNames()
{
    for (VykString* name : mCameraNames) {
        // The string was built by placement new in a VykMalloc block, so delete does not fit here.
        name->~VykString();
        VykFree(name);
    }
    mCameraNames.Clear();
}
