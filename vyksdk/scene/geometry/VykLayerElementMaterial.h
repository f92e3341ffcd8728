// The material element: its direct array is a live view of the surface
// materials connected to the node that instances the geometry. The view fills
// itself from the node when locked empty, and a released write lock puts the
// array's order back into the node's connections.
#pragma once

#include "vyksdk/scene/geometry/VykLayerElement.h"

class VykNode;

// The storage behind a material element's direct array; its hooks fill the
// array from the owner's node and write it back.
class VykLayerElementMaterialStorage : public VykLayerElementArrayStorage
{
public:
    VykLayerElementMaterialStorage();
    // Frees the block; the node's connections stay as they are.
    ~VykLayerElementMaterialStorage() override;

    // Fills an empty array with the node's materials.
    void LockHook() override { Fill(); }
    // Reorders the node's materials after the array.
    void UnlockHook() override { WriteBack(); }

    void Fill();
    void WriteBack();

    // The node-index-th node that instances the owner; null without one.
    VykNode* GetOwnerNode() const;

    VykLayerContainer* mOwner = nullptr;
    int32_t mNodeIndex = 0;

private:
    VykSurfaceMaterial** Elements() const;
};

class VykLayerElementMaterial : public VykLayerElementTemplate<VykSurfaceMaterial*>
{
public:
    static VykLayerElementMaterial* Create(VykLayerContainer* owner, const char* name);
    using VykLayerElementTemplate<VykSurfaceMaterial*>::operator=;
    // The values and modes; the storage keeps its owner and node.
    VykLayerElementMaterial& operator=(const VykLayerElementMaterial& other)
    {
        VykLayerElementTemplate<VykSurfaceMaterial*>::operator=(other);
        return *this;
    }

    // Moves the registration as every element does, then points the storage
    // at the owner and node index.
    void SetOwner(VykLayerContainer* owner, int nodeIndex = 0) override;
    void SetOwnerNodeIndex(int index);
    // Keeps the registration with the owner but ends the live view: the array
    // then neither fills from nor writes back to a node until SetOwner binds
    // it again.
    void DetachFromNode();
    int GetOwnerNodeIndex() const;

protected:
    VykLayerElementMaterial();
    // Installs the material storage (no owner, node index 0).
    void AllocateArrays() override;

private:
    VykLayerElementMaterialStorage* Storage() const;

    // The direct array's storage, kept in the element (one heap block less
    // per element). It goes before the arrays, which belong to the base:
    // an array never touches a lent storage as it goes.
    VykLayerElementMaterialStorage mStorage;
};
