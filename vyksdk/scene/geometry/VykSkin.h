// A skin deformer: clusters that bind a geometry to bones, with the skinning
// type, the deform accuracy and the per-point blend weights of blended skinning.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykCluster;
class VykGeometry;

class VykSkin : public VykDeformer
{
    VYK_OBJECT_DECLARE(VykSkin, VykDeformer)

    // 0 none given, 1 linear, 2 dual quaternion, 3 blend.
    enum SkinningType { eRigid = 0, eLinear = 1, eDualQuaternion = 2, eBlend = 3 };

    VykObject& Copy(const VykObject& other) override;
    VykObject* Clone(int cloneType, VykObject* container = nullptr, VykCloneSet* cloneSet = nullptr) const override;
    void Compact() override;
    void Construct(const VykObject* source) override;
    VykStringList GetTypeFlags() const override;
    int GetDeformerType() const override { return 1; }

    void SetDeformAccuracy(double accuracy) { mDeformAccuracy = accuracy; }
    double GetDeformAccuracy() const { return mDeformAccuracy; }
    void SetSkinningType(int type) { mSkinningType = type; }
    int GetSkinningType() const { return mSkinningType; }

    bool SetGeometry(VykGeometry* geometry);
    VykGeometry* GetGeometry() const;

    bool AddCluster(VykCluster* cluster);
    // The cluster when it was disconnected, else null.
    VykCluster* RemoveCluster(VykCluster* cluster);
    int GetClusterCount() const;
    VykCluster* GetCluster(int index);
    const VykCluster* GetCluster(int index) const;

    // A negative index is ignored; the weight is clamped to 0..1.
    void AddControlPointIndex(int index, double weight);
    int GetControlPointIndicesCount() const { return mIndices.GetCount(); }
    // Null when empty.
    int* GetControlPointIndices() const;
    double* GetControlPointBlendWeights() const;
    // Both arrays get exactly count entries (new ones zero; 0 frees them).
    bool SetControlPointIndicesCount(int count);

protected:
    VykSkin(VykManager* manager, const char* name);
    ~VykSkin() override;

private:
    double mDeformAccuracy = 50.0;
    int mSkinningType = 0;
    VykArray<int> mIndices;
    VykArray<double> mWeights;
};
