// A cluster of a skin: the control points bound to one link node, their
// weights, the link mode and the four bind matrices.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/geometry/VykSubDeformer.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/kernel/VykProperty.h"

class VykNode;

class VykCluster : public VykSubDeformer
{
    VYK_OBJECT_DECLARE(VykCluster, VykSubDeformer)

    // 0 normalize (no text form), 1 additive ("Additive"), 2 total-one ("Total1").
    enum LinkMode { eNormalize = 0, eAdditive = 1, eTotalOne = 2 };

    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    VykStringList GetTypeFlags() const override;
    int GetSubDeformerType() const override { return 1; }

    void SetLinkMode(int mode) { mLinkMode = mode; }
    int GetLinkMode() const { return mLinkMode; }

    // Null is ignored; a previous link stays connected.
    void SetLink(VykNode* node);
    VykNode* GetLink();
    const VykNode* GetLink() const;
    void SetAssociateModel(VykNode* node);
    VykNode* GetAssociateModel() const;
    const char* GetLinkName() const { return mLinkName.Buffer(); }
    const char* GetAssociateModelName() const { return mAssociateModelName.Buffer(); }
    // The stored names alone, as files that name the nodes give them; the
    // link and associate model are connected by name later.
    void SetLinkName(const char* name) { mLinkName = name ? name : ""; }
    void SetAssociateModelName(const char* name) { mAssociateModelName = name ? name : ""; }

    // A negative index is ignored; the weight is stored unchanged.
    void AddControlPointIndex(int index, double weight);
    int GetControlPointIndicesCount() const { return mIndices.GetCount(); }
    // Null when empty.
    int* GetControlPointIndices() const;
    double* GetControlPointWeights() const;
    // Both arrays get exactly count entries (new ones zero).
    void SetControlPointIWCount(int count);

    // The getters rebuild the matrix from the stored one's translation,
    // rotation and scaling: shear and projection are dropped.
    void SetTransformMatrix(const VykAffineMatrix& matrix) { mTransform = matrix; }
    VykAffineMatrix GetTransformMatrix() const;
    void SetTransformLinkMatrix(const VykAffineMatrix& matrix) { mTransformLink = matrix; }
    VykAffineMatrix GetTransformLinkMatrix() const;
    void SetTransformAssociateModelMatrix(const VykAffineMatrix& matrix) { mTransformAssociate = matrix; }
    VykAffineMatrix GetTransformAssociateModelMatrix() const;
    void SetTransformParentMatrix(const VykAffineMatrix& matrix);
    VykAffineMatrix GetTransformParentMatrix() const;

    void SetUserData(const char* id, const char* data);
    const char* GetUserDataID() const { return mUserDataId.Buffer(); }
    const char* GetUserData() const { return mUserData.Buffer(); }
    // The user data when id equals the stored id ignoring case, else "".
    const char* GetUserDataFor(const char* id) const;

    void Reset();

    // Set only by SetTransformParentMatrix; writers store the parent matrix when set.
    bool mIsTransformParentSet = false;
    VykProperty SrcModelReference;

protected:
    VykCluster(VykManager* manager, const char* name);
    ~VykCluster() override;

private:
    // Disconnects the link node, if any.
    void DisconnectLink();

    VykString mLinkName;
    VykString mAssociateModelName;
    int mLinkMode = 1;
    VykString mUserDataId;
    VykString mUserData;
    VykArray<int> mIndices;
    VykArray<double> mWeights;
    VykAffineMatrix mTransform;
    VykAffineMatrix mTransformLink;
    VykAffineMatrix mTransformAssociate;
    VykAffineMatrix mTransformParent;
};
