#include "vyksdk/scene/geometry/VykLayerContainer.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykKernelRoles.h"

#include <algorithm>
#include <cstring>

#include <utility>

VYK_OBJECT_IMPLEMENT(VykLayerContainer)

VykLayerContainer::VykLayerContainer(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

// Destruct has already released the layers and the elements.
VykLayerContainer::~VykLayerContainer() = default;

VykObject& VykLayerContainer::Copy(const VykObject& other)
{
    if (!IsSameClassAs(&other))
        return *this;
    VykNodeAttribute::Copy(other);
    CopyLayers(static_cast<const VykLayerContainer&>(other));
    return *this;
}

void VykLayerContainer::Destruct(bool recursive)
{
    ClearLayers();
    VykNodeAttribute::Destruct(recursive);
}

int VykLayerContainer::CreateLayer()
{
    if (!mFirstLayer) {
        mFirstLayer = VykLayer::New(this);
        return 0;
    }
    VykLayer* layer = VykLayer::New(this);
    const int index = mLayers.Add(layer);
    if (index < 0) {
        VykLayer::Delete(layer);
        return -1;
    }
    return index + 1;
}

void VykLayerContainer::RemoveLayersFrom(int count)
{
    // The last layer goes first, as a list would let them go.
    while (GetLayerCount() > 0 && GetLayerCount() > count) {
        if (mLayers.GetCount() > 0) {
            VykLayer::Delete(mLayers.GetArray()[mLayers.GetCount() - 1]);
            mLayers.RemoveLast();
        } else {
            VykLayer::Delete(std::exchange(mFirstLayer, nullptr));
        }
    }
}

void VykLayerContainer::SetDocument(VykDocument* document)
{
    // Already in that document (a shared mesh given to one more node): it
    // stays where it is. Asked of the connection, not by a search for the
    // first document among the mesh's many destinations.
    if (document && GetRootProperty().IsConnectedDstObject(document))
        return;
    VykDocument* current = GetDocument();
    if (document == current)
        return;
    if (document && current)
        return;
    if (document) {
        for (int l = 0; l < GetLayerCount(); ++l) {
            VykLayer* layer = GetLayer(l);
            if (!layer)
                continue;
            for (int c = VykLayer::kFirstTextureChannel; c <= VykLayer::kLastTextureChannel; ++c) {
                VykLayerElementTexture* element = layer->GetTextures(c);
                if (!element)
                    continue;
                const VykReferenceMode mode = element->GetReferenceMode();
                if (mode != eVykDirect && mode != eVykIndex && mode != eVykIndexToDirect)
                    continue;
                // The direct array is read in IndexToDirect form.
                if (mode == eVykIndex)
                    element->SetReferenceMode(eVykIndexToDirect);
                VykLayerElementArrayTemplate<VykTexture*>& direct = element->GetDirectArray();
                const int count = direct.GetCount();
                for (int i = 0; i < count; ++i) {
                    if (VykTexture* texture = direct.GetAt(i))
                        texture->SetDocument(document);
                }
                element->SetReferenceMode(mode);
            }
        }
    }
    VykNodeAttribute::SetDocument(document);
}

namespace vyk_layer_container_detail {

// Whether the container's root is connected first to a document's root: it
// then has a document, and SetDocument leaves it there whatever document it
// is given. Read off the first entry alone, unfiltered, as it is cheap.
bool FirstDestinationIsDocument(const VykObject& container)
{
    const VykObject* first = container.GetRootProperty().GetHandle().GetDst(0).GetRootOwner();
    return VykIsOfKernelClass(first, VykKernelDocumentClass());
}

} // namespace vyk_layer_container_detail

bool VykLayerContainer::ConnectNotify(const VykConnectEvent& event)
{
    if (event.phase != VykConnectPhase::Connected || event.direction != 0 || !event.src || !event.dst)
        return VykNodeAttribute::ConnectNotify(event);
    VykObject* target = event.dst->GetOwner();
    if (*event.src != GetRootProperty() || !target || !IsNodeClass(target->GetClassId()) ||
        *event.dst != target->GetRootProperty())
        return VykNodeAttribute::ConnectNotify(event);
    // Attached to one more node: all the base does then is hand the node's
    // document over, which a container already in a document keeps. A
    // shared mesh instanced by many nodes would otherwise look the node's
    // document up once per node for nothing.
    if (!vyk_layer_container_detail::FirstDestinationIsDocument(*this) && !VykNodeAttribute::ConnectNotify(event))
        return false;
    // Every layer holding a material element, in layer order, walked once.
    for (int l = 0; l < GetLayerCount(); ++l) {
        VykLayer* layer = GetLayer(l);
        VykLayerElementMaterial* element = layer ? layer->GetMaterials() : nullptr;
        if (!element)
            continue;
        element->SetOwner(nullptr, 0);
        VykLayerElementArrayTemplate<VykSurfaceMaterial*>& direct = element->GetDirectArray();
        // An empty array ends empty: what the new node would fill it with is
        // cleared at once, so it is not read.
        if (direct.GetCount() == 0) {
            direct.Clear();
        } else {
            element->SetOwner(this, GetNodeCount() - 1);
            if (element->GetReferenceMode() != eVykIndex)
                direct.GetCount();
        }
        element->SetOwner(this, 0);
    }
    return true;
}

VykLayer* VykLayerContainer::GetLayer(int i)
{
    return const_cast<VykLayer*>(std::as_const(*this).GetLayer(i));
}

const VykLayer* VykLayerContainer::GetLayer(int i) const
{
    if (i < 0 || i >= GetLayerCount())
        return nullptr;
    return i == 0 ? mFirstLayer : mLayers.GetArray()[i - 1];
}

namespace vyk_layer_container_detail {

// Whether the layer holds an element of the type, as GetLayerIndex tests it.
bool HoldsType(const VykLayer* layer, int type, bool isUV)
{
    if (!layer)
        return false;
    const bool channel = type >= VykLayer::kFirstTextureChannel && type <= VykLayer::kLastTextureChannel;
    return layer->GetLayerElementOfType(type, channel && isUV) != nullptr;
}

} // namespace vyk_layer_container_detail

int VykLayerContainer::GetLayerCountOfType(int type, bool isUV) const
{
    // With isUV only the texture channels have UV slots that count.
    if (isUV && (type < VykLayer::kFirstTextureChannel || type > VykLayer::kLastTextureChannel))
        return 0;
    int count = 0;
    for (int i = 0; i < GetLayerCount(); ++i) {
        if (vyk_layer_container_detail::HoldsType(GetLayer(i), type, isUV))
            ++count;
    }
    return count;
}

int VykLayerContainer::GetLayerIndex(int i, int type, bool isUV) const
{
    if (i < 0)
        return -1;
    int seen = 0;
    for (int layer = 0; layer < GetLayerCount(); ++layer) {
        if (!vyk_layer_container_detail::HoldsType(GetLayer(layer), type, isUV))
            continue;
        if (seen == i)
            return layer;
        ++seen;
    }
    return -1;
}

VykLayer* VykLayerContainer::GetLayerOfType(int i, int type, bool isUV)
{
    return GetLayer(GetLayerIndex(i, type, isUV));
}

const VykLayer* VykLayerContainer::GetLayerOfType(int i, int type, bool isUV) const
{
    return GetLayer(GetLayerIndex(i, type, isUV));
}

int VykLayerContainer::GetLayerTypedIndex(int layerNumber, int type, bool isUV) const
{
    if (!vyk_layer_container_detail::HoldsType(GetLayer(layerNumber), type, isUV))
        return -1;
    int count = 0;
    for (int layer = 0; layer <= layerNumber; ++layer) {
        if (vyk_layer_container_detail::HoldsType(GetLayer(layer), type, isUV))
            ++count;
    }
    return count - 1;
}

void VykLayerContainer::CopyLayers(const VykLayerContainer& other)
{
    if (&other == this)
        return;
    ClearLayers();
    for (int i = 0; i < other.GetLayerCount(); ++i) {
        const VykLayer* source = other.GetLayer(i);
        const int index = CreateLayer();
        if (index < 0)
            return;
        if (source)
            GetLayer(index)->CopyFrom(*source);
    }
}

int VykLayerContainer::RegisterElement(VykLayerElement* element)
{
    if (!element)
        return -1;
    // One entry per element: the registry releases each element once.
    const int existing = mElements.Find(element);
    if (existing >= 0)
        return existing;
    // A geometry usually registers a few elements (normals, UVs, materials):
    // room for four at once rather than growing by one, two and four.
    if (mElements.GetCapacity() == 0)
        mElements.Reserve(kFirstElementCapacity);
    return mElements.Add(element);
}

void VykLayerContainer::UnregisterElement(VykLayerElement* element)
{
    const int index = mElements.Find(element);
    if (index >= 0)
        mElements.RemoveAt(index);
}

VykLayerElement* VykLayerContainer::GetRegisteredElement(int i) const
{
    if (i < 0 || i >= mElements.GetCount())
        return nullptr;
    return mElements.GetArray()[i];
}

namespace vyk_layer_container_detail {

// Whether the container, every node holding it and every material of those
// nodes die together in a bulk teardown: nothing that stays would see the
// material elements hand their materials back to the nodes.
bool DiesWithItsNodes(const VykLayerContainer& container, bool (*isNodeClass)(const VykClassId&))
{
    if (!container.IsDyingWithScene() || VykIsFastDestroy())
        return false;
    // The nodes and their materials are read from the roots' own lists,
    // without the object queries by class.
    const VykPropertyHandle root = container.GetRootProperty().GetHandle();
    for (int i = 0; i < root.GetDstCount(); ++i) {
        const VykPropertyHandle nodeRoot = root.GetDst(i);
        const VykObject* node = nodeRoot.GetRootOwner();
        if (!node || !isNodeClass(node->GetRuntimeClassId()))
            continue;
        if (!node->IsDyingWithScene())
            return false;
        for (int m = 0; m < nodeRoot.GetSrcCount(); ++m) {
            const VykObject* material = nodeRoot.GetSrc(m).GetRootOwner();
            if (material && material->IsRuntime(VykSurfaceMaterial::ClassId) && !material->IsDyingWithScene())
                return false;
        }
    }
    return true;
}

// Whether a material element is registered with the container: only such
// an element fills from or writes back to the nodes.
bool HoldsMaterialElement(const VykArray<VykLayerElement*>& elements)
{
    for (int i = 0; i < elements.GetCount(); ++i) {
        if (dynamic_cast<const VykLayerElementMaterial*>(elements.GetArray()[i]))
            return true;
    }
    return false;
}

// Whether the container's material elements go quiet as it is cleared. The
// walk over the nodes holding the container decides; for a container held
// by more nodes than it has elements (a shared mesh), the elements are first
// looked through for a material one, without which the walk decides nothing.
bool ElementsGoQuiet(const VykLayerContainer& container, const VykArray<VykLayerElement*>& elements,
                     bool (*isNodeClass)(const VykClassId&))
{
    if (container.GetRootProperty().GetDstCount() > elements.GetCount() && !HoldsMaterialElement(elements))
        return false;
    return DiesWithItsNodes(container, isNodeClass);
}

// Sets a flag for its lifetime.
class FlagScope
{
public:
    FlagScope(bool& flag, bool value) : mFlag(flag), mOld(flag) { mFlag = value; }
    ~FlagScope() { mFlag = mOld; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& mFlag;
    bool mOld;
};

} // namespace vyk_layer_container_detail

void VykLayerContainer::ClearLayers()
{
    // A mesh's destruction clears once for the mesh and once for the
    // container: the second finds nothing and asks nothing of the nodes.
    if (!mFirstLayer && mElements.GetCount() == 0)
        return;
    // The material elements then neither fill from nor write back to the nodes.
    const vyk_layer_container_detail::FlagScope quiet(
        mElementsQuiet, vyk_layer_container_detail::ElementsGoQuiet(*this, mElements, &IsNodeClass));
    // The layers go in their order, the first one first.
    VykLayer::Delete(std::exchange(mFirstLayer, nullptr));
    for (VykLayer* layer : mLayers)
        VykLayer::Delete(layer);
    mLayers.Clear();

    // Take the registry first: an element that is destroyed unregisters
    // itself, which must not shift the entries being walked.
    VykArray<VykLayerElement*> elements = std::move(mElements);
    const int count = elements.GetCount();
    for (int i = 0; i < count; ++i) {
        VykLayerElement* element = elements.GetArray()[i];
        if (!element)
            continue;
        // This container's layers are gone, so a holder left is a layer of
        // another container: it keeps the data, and its last layer to let go
        // frees the element. An element that goes now while the elements are
        // quiet frees its arrays with itself: clearing them first would
        // free them one by one for nothing.
        const bool goesNow = element->GetReferenceCount() <= 1 && mElementsQuiet;
        if (element->GetHolderCount() == 0 && !goesNow)
            element->Clear();
        element->Destroy();
    }
}

// ---- Textures and materials ---------------------------------------------------

namespace vyk_layer_container_detail {

VykLayerElementTexture* TextureElement(VykLayerContainer& container, int layer, int channel)
{
    VykLayer* found = container.GetLayer(layer);
    return found ? found->GetTextures(channel) : nullptr;
}

// Creates layers until the number exists; null for a negative number or one
// at or past kMaxLayerCount.
VykLayer* LayerCreating(VykLayerContainer& container, int layer)
{
    if (layer < 0 || layer >= VykLayerContainer::kMaxLayerCount)
        return nullptr;
    while (container.GetLayerCount() <= layer) {
        if (container.CreateLayer() < 0)
            return nullptr;
    }
    return container.GetLayer(layer);
}

void ConnectToScene(VykLayerContainer& container, VykObject* object)
{
    if (VykScene* scene = container.GetScene())
        scene->GetRootProperty().ConnectSrcObject(object);
}

} // namespace vyk_layer_container_detail

int VykLayerContainer::GetTextureCount(int layer, int channel)
{
    VykLayerElementTexture* element = vyk_layer_container_detail::TextureElement(*this, layer, channel);
    if (!element)
        return 0;
    const VykReferenceMode mode = element->GetReferenceMode();
    if (mode == eVykDirect || mode == eVykIndexToDirect)
        return element->GetDirectArray().GetCount();
    const VykProperty nodeRoot = GetNodeRoot(0);
    if (!nodeRoot.IsValid())
        return 0;
    // Distinct values of a sorted copy: per-polygon arrays may be long.
    VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    const int count = indices.GetCount();
    VykArray<int> values;
    if (count > 0)
        values.Resize(count);
    for (int i = 0; i < count; ++i)
        values[i] = indices.GetAt(i);
    std::sort(values.begin(), values.end());
    int distinct = 0;
    for (int i = 0; i < count; ++i) {
        if (i == 0 || values[i] != values[i - 1])
            ++distinct;
    }
    const int textures = nodeRoot.GetSrcObjectCountByCriteria(VykCriteria::ObjectType(VykTexture::ClassId));
    return distinct < textures ? distinct : textures;
}

VykTexture* VykLayerContainer::GetTexture(int i, int layer, int channel)
{
    VykLayerElementTexture* element = vyk_layer_container_detail::TextureElement(*this, layer, channel);
    if (!element)
        return nullptr;
    const VykReferenceMode mode = element->GetReferenceMode();
    if (mode == eVykDirect || mode == eVykIndexToDirect) {
        VykLayerElementArrayTemplate<VykTexture*>& direct = element->GetDirectArray();
        if (i < 0 || i >= direct.GetCount())
            return nullptr;
        return direct.GetAt(i);
    }
    const VykProperty nodeRoot = GetNodeRoot(0);
    if (!nodeRoot.IsValid())
        return nullptr;
    return static_cast<VykTexture*>(
        nodeRoot.GetSrcObjectByCriteria(VykCriteria::ObjectType(VykTexture::ClassId), i));
}

int VykLayerContainer::AddTexture(VykTexture* texture, int layer, int channel)
{
    // Refused before any layer is made for it.
    if (channel < VykLayer::kFirstTextureChannel || channel > VykLayer::kLastTextureChannel)
        return -1;
    VykLayer* found = vyk_layer_container_detail::LayerCreating(*this, layer);
    if (!found)
        return -1;
    VykLayerElementTexture* element = found->GetTextures(channel);
    if (!element) {
        // Stored as SetTextures stores it: with the channel's data type.
        element = VykLayerElementTexture::Create(this, "");
        found->SetTextures(channel, element);
    }
    VykLayerElementArrayTemplate<VykTexture*>& direct = element->GetDirectArray();
    const int existing = direct.Find(texture);
    if (existing >= 0)
        return existing;
    vyk_layer_container_detail::ConnectToScene(*this, texture);
    return direct.Add(texture);
}

int VykLayerContainer::GetTextureIndex(const char* name, int layer, int channel)
{
    VykLayerElementTexture* element = vyk_layer_container_detail::TextureElement(*this, layer, channel);
    if (!element || !name)
        return -1;
    VykLayerElementArrayTemplate<VykTexture*>& direct = element->GetDirectArray();
    const int count = direct.GetCount();
    for (int i = 0; i < count; ++i) {
        const VykTexture* texture = direct.GetAt(i);
        if (texture && std::strcmp(texture->GetName(), name) == 0)
            return i;
    }
    return -1;
}

int VykLayerContainer::AddMaterial(VykSurfaceMaterial* material, int layer, VykNode* node, bool useLayerElement)
{
    if (!useLayerElement)
        return AddMaterialToNode(material, node);
    VykLayer* found = vyk_layer_container_detail::LayerCreating(*this, layer);
    if (!found)
        return -1;
    VykLayerElementMaterial* element = found->GetMaterials();
    if (!element) {
        // No live view of a node's materials, but registered with this
        // container like every element it holds, so that it is freed once and
        // leaves the registry when something else destroys it.
        element = VykLayerElementMaterial::Create(this, "");
        element->DetachFromNode();
        found->SetMaterials(element);
    }
    VykLayerElementArrayTemplate<VykSurfaceMaterial*>& direct = element->GetDirectArray();
    if (direct.Find(material) >= 0)
        return -1;
    if (element->GetMappingMode() == eVykAllSame && direct.GetCount() > 0)
        element->SetMappingMode(eVykByPolygon);
    vyk_layer_container_detail::ConnectToScene(*this, material);
    return direct.Add(material);
}

bool VykLayerContainer::ConvertMaterialReferenceMode(int layer)
{
    VykLayer* found = GetLayer(layer);
    VykLayerElementMaterial* element = found ? found->GetMaterials() : nullptr;
    if (!element || element->GetReferenceMode() != eVykDirect)
        return false;
    element->SetReferenceMode(eVykIndexToDirect);
    const int count = element->GetDirectArray().GetCount();
    VykLayerElementArrayTemplate<int>& indices = element->GetIndexArray();
    indices.Clear();
    indices.Resize(count);
    for (int i = 0; i < count; ++i)
        indices.SetAt(i, i);
    return true;
}
