// A skeleton node attribute: marks its node as a bone of a skeleton (root,
// limb, limb node or effector), with a display size and limb length.
#pragma once

#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykSkeleton : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykSkeleton, VykNodeAttribute)

    enum EType : int32_t { eRoot = 0, eLimb = 1, eLimbNode = 2, eEffector = 3 };

    // "Size" (100.0) and "LimbLength" (1.0, hidden).
    VykProperty Size;
    VykProperty LimbLength;

    // Whether the limb length, the limb-node colour and the type were given explicitly.
    bool limbLengthSet = false;
    bool limbNodeColorSet = false;
    bool skeletonTypeSet = false;

    // Only for the same class: Reset, the properties, the source's type, its
    // limb length (a Limb) and colour (Limb or LimbNode); the markers follow
    // the source's.
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    // "Root" (also for an effector), "Limb", "LimbNode"; empty for other types.
    const char* GetTypeName() const override;
    VykStringList GetTypeFlags() const override;
    int32_t GetAttributeType() const override;

    // Stores the type and marks it set; "Color" is not saved unless the type
    // is Limb or LimbNode.
    void SetSkeletonType(int32_t type);
    int32_t GetSkeletonType() const { return mSkeletonType; }
    bool GetSkeletonTypeIsSet() const { return skeletonTypeSet; }
    static int32_t GetSkeletonTypeDefaultValue() { return eRoot; }

    // Only for Limb and LimbNode: writes the colour's r, g, b to "Color";
    // false and nothing changed for other types.
    bool SetLimbNodeColor(const VykColor& color);
    VykColor GetLimbNodeColor() const;
    bool GetLimbNodeColorIsSet() const { return limbNodeColorSet; }
    static VykColor GetLimbNodeColorDefaultValue() { return VykColor(0.8, 0.8, 0.8, 1.0); }
    static double GetLimbLengthDefaultValue() { return 1.0; }
    static double GetSizeDefaultValue() { return 100.0; }

    // True when the first node holding the attribute has no parent or a
    // parent without a skeleton; false without a node.
    bool IsSkeletonRoot() const;

    // Type Root; with resetValues, "Color", "Size" and "LimbLength" back to
    // their defaults; every marker false.
    void Reset(bool resetValues = true);

protected:
    VykSkeleton(VykManager* manager, const char* name);
    ~VykSkeleton() override;

private:
    int32_t mSkeletonType = eRoot;
};
