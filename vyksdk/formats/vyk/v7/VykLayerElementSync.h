// The layer-element passes of a scene write: material and texture elements
// are rebuilt from the nodes' materials (asset-reference materials stand
// aside for objects of their own), the elements of geometries no node holds
// are left out of the write, and everything is put back afterwards.
#pragma once
#include <vector>

class VykLayerContainer;
class VykLayerElement;
class VykNode;
class VykObject;
class VykScene;

class VykLayerElementSync
{
public:
    VykLayerElementSync() = default;
    VykLayerElementSync(const VykLayerElementSync&) = delete;
    VykLayerElementSync& operator=(const VykLayerElementSync&) = delete;

    // Undoes an earlier pass first; nothing more without a scene.
    void Sync(VykScene* scene);
    // Puts every element, node connection and material back as it was.
    void Undo();

    // What a pass changed, as it was before.
    struct SyncedElement {
        VykLayerContainer* geometry;
        int layer;
        int slot; // 4: the material element; 14 to 30: the texture elements
        VykLayerElement* element;
        int referenceMode;
        int nodeIndex;
        bool parked; // taken off its layer for the write
        std::vector<int> indices;
        std::vector<VykObject*> direct;
    };
    struct SyncedNode {
        VykNode* node;
        std::vector<VykObject*> materials;
        std::vector<VykObject*> textures;
    };

private:
    std::vector<SyncedElement> mElements;
    std::vector<SyncedNode> mNodes;
    std::vector<VykObject*> mReferences;
    std::vector<VykObject*> mUnsavedMaterials;
};
