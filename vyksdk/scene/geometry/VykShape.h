// A target shape of a blend-shape channel: control points and layers that may
// cover only the base geometry's points listed in the index array.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/geometry/VykGeometryBase.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykBlendShapeChannel;
class VykGeometry;

class VykShape : public VykGeometryBase
{
    VYK_OBJECT_DECLARE(VykShape, VykGeometryBase)

    int32_t GetAttributeType() const override;
    VykObject& Copy(const VykObject& other) override;
    VykObject* Clone(int cloneType, VykObject* container = nullptr, VykCloneSet* cloneSet = nullptr) const override;
    void Compact() override;
    void DefineProperties(bool forceSet) override;
    VykStringList GetTypeFlags() const override;

    // Each setter writes only a changed value.
    void SetLegacyStyle(bool legacy);
    bool GetLegacyStyle() const;
    void SetAbsoluteMode(bool absolute);
    // False whenever "LegacyStyle" is true.
    bool GetAbsoluteMode() const;

    bool SetBlendShapeChannel(VykBlendShapeChannel* channel);
    VykBlendShapeChannel* GetBlendShapeChannel() const;
    // The channel's blend shape's geometry; null when a link is missing.
    VykGeometry* GetBaseGeometry() const;

    int GetControlPointIndicesCount() const { return mIndices.GetCount(); }
    // Null when empty.
    int* GetControlPointIndices() const;
    // Exact resize (new entries 0, 0 frees, negative changes nothing).
    void SetControlPointIndicesCount(int count);
    // Ignored when negative.
    void AddControlPointIndex(int index);
    // Frees the index array; the channel link stays.
    void Reset();

    VykProperty LegacyStyle;
    VykProperty AbsoluteMode;

protected:
    // A shape that goes leaves its channels as RemoveTargetShape would.
    void Destruct(bool recursive) override;
    VykShape(VykManager* manager, const char* name);
    ~VykShape() override;

private:
    VykArray<int> mIndices;
};
