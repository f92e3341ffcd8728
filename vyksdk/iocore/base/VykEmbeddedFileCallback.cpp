/*
 * Gives the read and the write callback each a slot, an index into the base class's table that
 * starts at -1. The setters store through SetSlot; the call methods look the slot up, cast the
 * function back and pass it the stored user data and the current class id.
 */
#include "vyksdk/iocore/base/VykEmbeddedFileCallback.h"

VYK_OBJECT_IMPLEMENT(VykEmbeddedFileCallback)

VykEmbeddedFileCallback::VykEmbeddedFileCallback(VykManager* manager, const char* name)
    : VykCallback(manager, name)
{
}

VykEmbeddedFileCallback::~VykEmbeddedFileCallback() = default;

VykObject& VykEmbeddedFileCallback::Copy(const VykObject& other)
{
    VykCallback::Copy(other);
    // The slots index the tables the base copy has just taken over, so they have to be copied with
    // them.
    if (const auto* source = dynamic_cast<const VykEmbeddedFileCallback*>(&other); source && source != this) {
        mReadSlot = source->mReadSlot;
        mWriteSlot = source->mWriteSlot;
    }
    return *this;
}

int VykEmbeddedFileCallback::SetSlot(int& slot, VykCallbackFunction function, void* userData)
{
    if (!function)
        return -1;
    if (slot == -1) {
        // A refused function gives -1, which leaves the slot unset, so a later call adds again.
        slot = AddCallback(function, userData);
        return slot;
    }
    ReplaceCallback(slot, function, userData);
    return slot;
}

int VykEmbeddedFileCallback::SetReadCallback(VykEmbeddedReadFunc function, void* userData)
{
    return SetSlot(mReadSlot, reinterpret_cast<VykCallbackFunction>(function), userData);
}

int VykEmbeddedFileCallback::SetWriteCallback(VykEmbeddedWriteFunc function, void* userData)
{
    return SetSlot(mWriteSlot, reinterpret_cast<VykCallbackFunction>(function), userData);
}

int VykEmbeddedFileCallback::CallReadCallback(const char* fileName, const void* buffer, size_t size) const
{
    VykCallbackFunction function = nullptr;
    void* userData = nullptr;
    // An unset slot, -1, fails GetCallback's range check.
    if (!GetCallback(mReadSlot, function, userData) || !function)
        return 0;
    // The cast must name the type the setter took: calling through another function type is
    // undefined.
    return reinterpret_cast<VykEmbeddedReadFunc>(function)(userData, GetCurrentClassId(), fileName, buffer, size);
}

int VykEmbeddedFileCallback::CallWriteCallback(const char* fileName, void** buffer, size_t* size) const
{
    VykCallbackFunction function = nullptr;
    void* userData = nullptr;
    if (!GetCallback(mWriteSlot, function, userData) || !function)
        return 0;
    return reinterpret_cast<VykEmbeddedWriteFunc>(function)(userData, GetCurrentClassId(), fileName, buffer, size);
}
