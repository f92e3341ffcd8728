// One row of a geometry's layered data: at most one element of each kind and,
// per texture channel, one texture element and one UV element. The layer only
// points at its elements; the owning container's registry owns them. Every
// slot counts as a holder of its element (VykLayerElement::GetHolderCount), so
// an element that several layers share is destroyed only by the last of them.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"

#include <cstdint>

class VykIOStream;
class VykLayerContainer;

class VykLayer
{
public:
    static constexpr int kElementTypeCount = 13;   // types 1..13
    static constexpr int kFirstTextureChannel = 14;
    static constexpr int kLastTextureChannel = 30;
    static constexpr int kTextureChannelCount = kLastTextureChannel - kFirstTextureChannel + 1;

    explicit VykLayer(VykLayerContainer* owner);
    // Lets go of the elements without destroying them (they belong to the
    // container's registry), dropping the references SetTextures took.
    virtual ~VykLayer();

    VykLayer(const VykLayer&) = delete;
    VykLayer& operator=(const VykLayer&) = delete;

    // A layer in a VykMalloc block; Delete runs the destructor and frees it.
    static VykLayer* New(VykLayerContainer* owner);
    static void Delete(VykLayer* layer);

    VykLayerContainer* GetOwner() const { return mOwner; }

    VykLayerElementNormal* GetNormals() { return static_cast<VykLayerElementNormal*>(mElements[0]); }
    const VykLayerElementNormal* GetNormals() const { return static_cast<VykLayerElementNormal*>(mElements[0]); }
    void SetNormals(VykLayerElementNormal* element) { Put(mElements[0], element); }
    VykLayerElementBinormal* GetBinormals() { return static_cast<VykLayerElementBinormal*>(mElements[1]); }
    const VykLayerElementBinormal* GetBinormals() const { return static_cast<VykLayerElementBinormal*>(mElements[1]); }
    void SetBinormals(VykLayerElementBinormal* element) { Put(mElements[1], element); }
    VykLayerElementTangent* GetTangents() { return static_cast<VykLayerElementTangent*>(mElements[2]); }
    const VykLayerElementTangent* GetTangents() const { return static_cast<VykLayerElementTangent*>(mElements[2]); }
    void SetTangents(VykLayerElementTangent* element) { Put(mElements[2], element); }
    VykLayerElementMaterial* GetMaterials() { return static_cast<VykLayerElementMaterial*>(mElements[3]); }
    const VykLayerElementMaterial* GetMaterials() const { return static_cast<VykLayerElementMaterial*>(mElements[3]); }
    void SetMaterials(VykLayerElementMaterial* element) { Put(mElements[3], element); }
    VykLayerElementPolygonGroup* GetPolygonGroups() { return static_cast<VykLayerElementPolygonGroup*>(mElements[4]); }
    const VykLayerElementPolygonGroup* GetPolygonGroups() const { return static_cast<VykLayerElementPolygonGroup*>(mElements[4]); }
    void SetPolygonGroups(VykLayerElementPolygonGroup* element) { Put(mElements[4], element); }
    VykLayerElementVertexColor* GetVertexColors() { return static_cast<VykLayerElementVertexColor*>(mElements[6]); }
    const VykLayerElementVertexColor* GetVertexColors() const { return static_cast<VykLayerElementVertexColor*>(mElements[6]); }
    void SetVertexColors(VykLayerElementVertexColor* element) { Put(mElements[6], element); }
    VykLayerElementSmoothing* GetSmoothing() { return static_cast<VykLayerElementSmoothing*>(mElements[7]); }
    const VykLayerElementSmoothing* GetSmoothing() const { return static_cast<VykLayerElementSmoothing*>(mElements[7]); }
    void SetSmoothing(VykLayerElementSmoothing* element) { Put(mElements[7], element); }
    VykLayerElementCrease* GetVertexCrease() { return static_cast<VykLayerElementCrease*>(mElements[8]); }
    const VykLayerElementCrease* GetVertexCrease() const { return static_cast<VykLayerElementCrease*>(mElements[8]); }
    void SetVertexCrease(VykLayerElementCrease* element) { Put(mElements[8], element); }
    VykLayerElementCrease* GetEdgeCrease() { return static_cast<VykLayerElementCrease*>(mElements[9]); }
    const VykLayerElementCrease* GetEdgeCrease() const { return static_cast<VykLayerElementCrease*>(mElements[9]); }
    void SetEdgeCrease(VykLayerElementCrease* element) { Put(mElements[9], element); }
    VykLayerElementHole* GetHole() { return static_cast<VykLayerElementHole*>(mElements[10]); }
    const VykLayerElementHole* GetHole() const { return static_cast<VykLayerElementHole*>(mElements[10]); }
    void SetHole(VykLayerElementHole* element) { Put(mElements[10], element); }
    VykLayerElementUserData* GetUserData() { return static_cast<VykLayerElementUserData*>(mElements[11]); }
    const VykLayerElementUserData* GetUserData() const { return static_cast<VykLayerElementUserData*>(mElements[11]); }
    void SetUserData(VykLayerElementUserData* element) { Put(mElements[11], element); }
    VykLayerElementVisibility* GetVisibility() { return static_cast<VykLayerElementVisibility*>(mElements[12]); }
    const VykLayerElementVisibility* GetVisibility() const { return static_cast<VykLayerElementVisibility*>(mElements[12]); }
    void SetVisibility(VykLayerElementVisibility* element) { Put(mElements[12], element); }

    // The UV element of a channel 14..30; null for any other number.
    VykLayerElementUV* GetUVs(int channel = kFirstTextureChannel);
    const VykLayerElementUV* GetUVs(int channel = kFirstTextureChannel) const;
    // Stores for channels 14..30 (others do nothing); channel 14 also fills
    // the plain UV slot.
    void SetUVs(VykLayerElementUV* element, int channel = kFirstTextureChannel);

    // The texture element of a channel 14..30; null otherwise.
    VykLayerElementTexture* GetTextures(int channel);
    const VykLayerElementTexture* GetTextures(int channel) const;
    // A non-null element gains one reference, held while the slot holds it,
    // and takes the channel's data type. Channels outside 14..30 are ignored.
    void SetTextures(int channel, VykLayerElementTexture* element);

    // Types 1..13: their slot; 14..30: the UV slot when isUV, else the
    // texture slot; anything else null.
    VykLayerElement* GetLayerElementOfType(int type, bool isUV = false);
    const VykLayerElement* GetLayerElementOfType(int type, bool isUV = false) const;
    // Stores into the slots that GetLayerElementOfType reads, without taking
    // a reference or touching the plain UV slot.
    void SetLayerElementOfType(VykLayerElement* element, int type, bool isUV = false);
    // Creates an element of the slot's kind, owned by the layer's owner, and
    // stores it. Type 12 creates nothing and returns the slot's content.
    VykLayerElement* CreateLayerElementOfType(int type, bool isUV = false);

    int GetUVSetCount() const;
    VykArray<int32_t> GetUVSetChannels() const;
    VykArray<VykLayerElementUV*> GetUVSets() const;

    // Empties the slots; an element that no other layer holds is cleared and
    // destroyed, one that another layer still holds keeps its data.
    void Clear();
    // Replaces this layer's content with copies of the other's elements; a
    // copy from the layer itself changes nothing. Raises std::runtime_error
    // when a source element lacks its direct array.
    void CopyFrom(const VykLayer& other);

    // Swap-stream form: 47 records of a number, a presence byte and the
    // element. Both return false on a short read or write.
    bool WriteToStream(VykIOStream* stream) const;
    bool ReadFromStream(VykIOStream* stream);

    virtual int32_t GetMemorySize() const;

private:
    static constexpr int kSlotCount = kElementTypeCount + 2 * kTextureChannelCount;

    // Every slot write: the holder counts follow the slots, and the reference
    // SetTextures took for a texture slot goes with the element it was taken for.
    void Put(VykLayerElement*& slot, VykLayerElement* element);
    // The texture channel index (0..16) of a slot, -1 for any other slot.
    int TextureIndexOf(const VykLayerElement* const* slot) const;
    // The slot that GetLayerElementOfType reads; null for other numbers.
    VykLayerElement** FindSlot(int type, bool isUV);
    // CreateLayerElementOfType with a name.
    VykLayerElement* CreateElement(int type, bool isUV, const char* name);
    // Reads one record into the slot of number; false on a short read or a
    // failing element.
    bool ReadElement(VykIOStream* stream, int32_t number, bool isUV);

    VykLayerContainer* mOwner = nullptr;
    // Slots of types 1..13 (index type - 1), then the UV and texture slots of
    // channels 14..30 (index channel - 14).
    VykLayerElement* mElements[kElementTypeCount] = {};
    VykLayerElement* mUVs[kTextureChannelCount] = {};
    VykLayerElement* mTextures[kTextureChannelCount] = {};
    // Bit i: the texture slot of channel 14 + i holds a reference SetTextures took.
    uint32_t mTextureReferences = 0;
};
