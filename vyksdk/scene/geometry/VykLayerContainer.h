// A node attribute that holds layers of per-vertex data: an ordered list of
// layers it owns, and the registry of the layer elements that name it as
// their owner.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykLayer;
class VykLayerElement;
class VykNode;
class VykSurfaceMaterial;
class VykTexture;

class VykLayerContainer : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykLayerContainer, VykNodeAttribute)

    VykObject& Copy(const VykObject& other) override;
    void Destruct(bool recursive) override;
    // Moves the layers' textures into the document first; nothing when the
    // container already belongs to another document.
    void SetDocument(VykDocument* document) override;
    // On being attached to a node, rebinds every material element to it.
    // Requests and the notices before a change are accepted unheard.
    bool ConnectNotify(const VykConnectEvent& event) override;
    using ConnectNotifyHearsOnlyChanges = VykLayerContainer;

    // Layer numbers that AddTexture and AddMaterial create layers up to stay
    // below this: they come from files, and each layer costs memory.
    static constexpr int kMaxLayerCount = 4096;

    // ---- Layers (numbered by their position)
    // Appends a new empty layer; its number, -1 when the append fails.
    int CreateLayer();
    // Frees the layers from number count on (their elements stay registered
    // until their owner lets them go).
    void RemoveLayersFrom(int count);
    int GetLayerCount() const { return mFirstLayer ? 1 + mLayers.GetCount() : 0; }
    // Null for i < 0 or i >= the count.
    VykLayer* GetLayer(int i);
    const VykLayer* GetLayer(int i) const;
    // Layers holding an element of the type. With isUV only the UV elements of
    // the texture channels 14 to 30 count.
    int GetLayerCountOfType(int type, bool isUV = false) const;
    // Number of the i-th layer holding an element of the type, -1 when there
    // are not that many; isUV chooses UV or texture only for channels 14 to 30.
    int GetLayerIndex(int i, int type, bool isUV = false) const;
    VykLayer* GetLayerOfType(int i, int type, bool isUV = false);
    const VykLayer* GetLayerOfType(int i, int type, bool isUV = false) const;
    // The inverse of GetLayerIndex: -1 when the layer is missing or lacks the element.
    int GetLayerTypedIndex(int layerNumber, int type, bool isUV = false) const;
    // Replaces the layers by copies of the other's (no connections, no object data).
    void CopyLayers(const VykLayerContainer& other);

    // ---- Element registry: elements enter it when their owner becomes this
    // container and leave it when their owner changes.
    // Appends the element (once); its position, or -1 for a null element.
    int RegisterElement(VykLayerElement* element);
    // Removes the first occurrence; nothing when absent.
    void UnregisterElement(VykLayerElement* element);
    int GetRegisteredElementCount() const { return mElements.GetCount(); }
    // Null out of range.
    VykLayerElement* GetRegisteredElement(int i) const;

    // Frees every layer, then drops the registry's reference on each
    // registered element (after clearing it); an element that nothing else
    // references is destroyed. An element that a layer of another container
    // still holds keeps its data and goes when that layer lets go of it.
    void ClearLayers();
    // Whether this container's material elements neither fill from nor
    // write back to its nodes: while ClearLayers frees layers whose nodes
    // and their materials all go in the same teardown.
    bool AreElementsQuiet() const { return mElementsQuiet; }

    // ---- Textures of a layer's texture element (channels 14 to 30)
    // Direct or IndexToDirect: the direct array's count. Otherwise the number
    // of distinct indexes, capped by the textures of the first node holding
    // this container (0 without a node).
    int GetTextureCount(int layer, int channel);
    // Null when the layer, the element or the entry is missing.
    VykTexture* GetTexture(int i, int layer, int channel);
    // Creates layers up to the number and the element when missing (stored
    // as SetTextures stores it); the texture's position in the direct array
    // (appended when new), -1 for a negative layer number, one at or past
    // kMaxLayerCount or a channel outside 14 to 30.
    int AddTexture(VykTexture* texture, int layer, int channel);
    // Position of the first texture of that exact name; -1 when none.
    int GetTextureIndex(const char* name, int layer, int channel);

    // ---- Materials of the given node, or of the first node holding this
    // container when none is given (the layer is not consulted)
    int GetMaterialCount(int layer = 0, VykNode* node = nullptr) const;
    VykSurfaceMaterial* GetMaterial(int i, int layer = 0, VykNode* node = nullptr) const;
    int GetMaterialIndex(const char* name, int layer = 0, VykNode* node = nullptr) const;
    // Connects the material to the node; with useLayerElement it goes into the
    // layer's own material element instead (-1 when already there, for a
    // negative layer number or one at or past kMaxLayerCount).
    int AddMaterial(VykSurfaceMaterial* material, int layer = 0, VykNode* node = nullptr,
                    bool useLayerElement = false);
    // Turns a Direct material element into IndexToDirect with the index array
    // 0, 1, ..., count - 1; false when the layer, element or mode does not fit.
    bool ConvertMaterialReferenceMode(int layer);

protected:
    VykLayerContainer(VykManager* manager, const char* name);
    ~VykLayerContainer() override;

    // Layer 0 apart from the list: nearly every geometry has that one
    // layer alone, which then needs no list block to hold it. The list
    // holds the layers from number 1 on, and is empty while there is no
    // layer 0. (Layer 0 is not kept inside the object: larger objects
    // leave more room unused in the shared blocks the objects live in.)
    VykLayer* mFirstLayer = nullptr;
    VykArray<VykLayer*> mLayers;
    VykArray<VykLayerElement*> mElements;

private:
    // What the container reads of the nodes holding it (defined with the
    // nodes): whether a class is the node class, the root of its index-th
    // node (invalid when there is none), and the material connection of a
    // node (the first holding it when null).
    static bool IsNodeClass(const VykClassId& classId);
    VykProperty GetNodeRoot(int index) const;
    int AddMaterialToNode(VykSurfaceMaterial* material, VykNode* node);

    static constexpr int kFirstElementCapacity = 4;
    bool mElementsQuiet = false;
};
