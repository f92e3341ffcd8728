// A camera switcher node attribute: the scene's choice among its cameras, as
// an animatable camera index and an ordered list of camera names.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykCameraSwitcher : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykCameraSwitcher, VykNodeAttribute)

    // "Camera Index" (1, animatable).
    VykProperty CameraIndex;

    // Replaces the names with copies of the other switcher's and copies the
    // properties. Nothing for itself or another class.
    VykObject& Copy(const VykObject& other) override;
    void DefineProperties(bool forceSet) override;
    // Frees the camera names, then destructs as every attribute does.
    void Destruct(bool recursive) override;
    int32_t GetAttributeType() const override;

    int GetDefaultCameraIndex() const;
    void SetDefaultCameraIndex(int index);

    // Appends a copy of the text (a null text as an empty name).
    void AddCameraName(const char* name);
    // The name at index; null for an index outside the list.
    const char* GetCameraName(int index) const;
    int GetCameraNameCount() const;
    // Frees every name and the list.
    void ClearCameraNames();

protected:
    VykCameraSwitcher(VykManager* manager, const char* name);
    ~VykCameraSwitcher() override;

private:
    // Each name in a VykMalloc block of its own; the block list is null when empty.
    VykArray<VykString*> mCameraNames;
};
