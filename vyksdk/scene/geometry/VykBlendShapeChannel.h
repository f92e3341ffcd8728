// A channel of a blend shape: the animatable "DeformPercent" and the ordered
// target shapes, each with the percentage at which it is fully reached.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/geometry/VykSubDeformer.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/kernel/VykProperty.h"

class VykBlendShape;
class VykShape;

class VykBlendShapeChannel : public VykSubDeformer
{
    VYK_OBJECT_DECLARE(VykBlendShapeChannel, VykSubDeformer)

    // Targets are duplicated as new shapes; the full weights copied exactly.
    VykObject& Copy(const VykObject& other) override;
    VykObject* Clone(int cloneType, VykObject* container = nullptr, VykCloneSet* cloneSet = nullptr) const override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    VykStringList GetTypeFlags() const override;
    int GetSubDeformerType() const override { return 2; }

    bool SetBlendShapeDeformer(VykBlendShape* blendShape);
    VykBlendShape* GetBlendShapeDeformer() const;

    // The full weight is appended first; false (shape not connected) when that
    // fails, and false, changing nothing, for a shape already a target.
    bool AddTargetShape(VykShape* shape, double fullWeight = 100.0);
    // Drops the shape's full weight and disconnects it; null when it is no target.
    VykShape* RemoveTargetShape(VykShape* shape);
    int GetTargetShapeCount() const;
    VykShape* GetTargetShape(int index);
    const VykShape* GetTargetShape(int index) const;
    // The last position that holds the shape, -1 when absent.
    int GetTargetShapeIndex(const VykShape* shape) const;
    // Null when empty.
    double* GetTargetShapeFullWeights() const;
    int GetFullWeightCount() const { return mFullWeights.GetCount(); }
    // Exactly count entries (new ones 0.0; 0 frees them).
    bool SetFullWeightCount(int count);

    void Reset();

    VykProperty DeformPercent;

protected:
    VykBlendShapeChannel(VykManager* manager, const char* name);
    ~VykBlendShapeChannel() override;

private:
    VykArray<double> mFullWeights;
};
