// Layer elements: one channel of per-geometry data (normals, UVs, colours,
// smoothing, creases, holes, visibility, textures ...). Each says how its
// values map onto the geometry and how they are addressed, and keeps them in a
// direct array and an index array. Elements are plain heap objects made by the
// Create function of their kind and registered with their owner container.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykDataTypeRegistration.h"

#include <cstdint>

class VykIOStream;
class VykLayerContainer;
class VykSurfaceMaterial;
class VykTexture;

enum VykMappingMode : int32_t {
    eVykNoMappingInformation = 0,
    eVykByControlPoint = 1,
    eVykByPolygonVertex = 2,
    eVykByPolygon = 3,
    eVykByEdge = 4,
    eVykAllSame = 5,
};

enum VykReferenceMode : int32_t {
    eVykDirect = 0,
    eVykIndex = 1,
    eVykIndexToDirect = 2,
};

// The slot under which a layer holds an element; 14 to 30 are texture channels.
enum VykLayerElementType : int32_t {
    eVykLayerElementUnknown = 0,
    eVykLayerElementNormal = 1,
    eVykLayerElementBinormal = 2,
    eVykLayerElementTangent = 3,
    eVykLayerElementMaterial = 4,
    eVykLayerElementPolygonGroup = 5,
    eVykLayerElementUV = 6,
    eVykLayerElementVertexColor = 7,
    eVykLayerElementSmoothing = 8,
    eVykLayerElementVertexCrease = 9,
    eVykLayerElementEdgeCrease = 10,
    eVykLayerElementHole = 11,
    eVykLayerElementUserData = 12,
    eVykLayerElementVisibility = 13,
    eVykTextureDiffuse = 14,
    eVykTextureDiffuseFactor = 15,
    eVykTextureEmissive = 16,
    eVykTextureEmissiveFactor = 17,
    eVykTextureAmbient = 18,
    eVykTextureAmbientFactor = 19,
    eVykTextureSpecular = 20,
    eVykTextureSpecularFactor = 21,
    eVykTextureShininess = 22,
    eVykTextureNormalMap = 23,
    eVykTextureBump = 24,
    eVykTextureTransparency = 25,
    eVykTextureTransparencyFactor = 26,
    eVykTextureReflection = 27,
    eVykTextureReflectionFactor = 28,
    eVykTextureDisplacement = 29,
    eVykTextureVectorDisplacement = 30,
};

inline constexpr int kVykLayerElementKindCount = 13;  // types 1 to 13
inline constexpr int kVykTextureChannelFirst = 14;

// The texts the file formats use.
const char* VykMappingModeName(int mode);       // null outside 0 to 5
const char* VykReferenceModeName(int mode);     // null outside 0 to 2
// Names of the kinds in files: types 1 to 13, and texture and UV names of the
// channels 14 to 30; null outside those ranges.
const char* VykLayerElementTypeName(int type);
const char* VykLayerElementTextureName(int channel);
const char* VykLayerElementUVName(int channel);
extern const char* const VykLayerElementTypeNames[kVykLayerElementKindCount];
extern const char* const VykLayerElementTextureNames[kVykTextureChannelCount];
extern const char* const VykLayerElementUVNames[kVykTextureChannelCount];
// The data type of a texture channel (14 to 30), the entry of the process-wide
// texture-channel table; the invalid data type outside.
const VykDataType& VykTextureChannelDataType(int channel);

class VykLayerElement
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    VykLayerElement(const VykLayerElement&) = delete;

    virtual bool Clear() { return true; }
    virtual ~VykLayerElement();
    // Moves the element's registration from its current owner to the new one
    // (a null owner only unregisters).
    virtual void SetOwner(VykLayerContainer* owner, int nodeIndex = 0);
    virtual int GetMemorySize() const { return 0; }
    virtual bool WriteToStream(VykIOStream* stream);
    virtual bool ReadFromStream(VykIOStream* stream);

    // Ends one holder's use: unregisters from the owner, drops one reference
    // and deletes the element when none is left. While a layer slot still
    // holds it, the deletion waits until the last layer lets go.
    void Destroy();
    void AddReference() { ++mReferenceCount; }
    int GetReferenceCount() const { return mReferenceCount; }
    // Layer slots holding the element (one layer may hold it in several).
    int GetHolderCount() const { return mHolderCount; }

    VykMappingMode GetMappingMode() const { return static_cast<VykMappingMode>(mMappingMode); }
    void SetMappingMode(VykMappingMode mode) { mMappingMode = mode; }
    VykReferenceMode GetReferenceMode() const { return static_cast<VykReferenceMode>(mReferenceMode); }
    // Whether entries go through the index array (index or index-to-direct).
    bool IsIndexed() const { return mReferenceMode == eVykIndex || mReferenceMode == eVykIndexToDirect; }
    void SetReferenceMode(VykReferenceMode mode) { mReferenceMode = mode; }
    const char* GetName() const { return mName; }
    void SetName(const char* name) { mName = name ? name : ""; }
    const VykDataType& GetDataType() const { return *mDataType; }
    // The handle must outlive the element (the process-wide data types do).
    void SetDataType(const VykDataType& dataType) { mDataType = &dataType; }
    VykLayerContainer* GetOwner() const { return mOwner; }

protected:
    explicit VykLayerElement(const VykDataType& dataType);
    // Modes only (the name, owner and reference count stay).
    void CopyModesFrom(const VykLayerElement& other);
    // Stores modes read from a stream; false, storing nothing, for a value
    // outside its enumeration.
    bool SetModesFromStream(int32_t mapping, int32_t reference);

    int32_t mMappingMode = eVykNoMappingInformation;
    int32_t mReferenceMode = eVykDirect;
    VykString mName;
    const VykDataType* mDataType = nullptr;
    VykLayerContainer* mOwner = nullptr;
    int32_t mReferenceCount = 0;

private:
    // Layers count their slots here, so that no layer frees an element that
    // another still holds and no slot is left pointing at a freed one.
    friend class VykLayer;
    void Hold() { ++mHolderCount; }
    // Ends `holds` slot holds and drops `references` references (never below
    // 0); a destroyed element that no slot holds any more is deleted.
    void Unhold(int holds, int references);
    void DropReferences(int references);

    int32_t mHolderCount = 0;
    // Destroy dropped the last reference while a slot still held the element.
    bool mDestroyPending = false;
};

// The shared, type-independent part of the elements with two arrays.
class VykLayerElementArraysBase : public VykLayerElement
{
public:
    bool Clear() override;
    int GetMemorySize() const override;
    bool WriteToStream(VykIOStream* stream) override;
    bool ReadFromStream(VykIOStream* stream) override;

    // Throws std::runtime_error "VykLayerElementArrayTemplate - mDirectArray is NULL"
    // when the element has no direct array.
    VykLayerElementArray& GetDirectArrayBase() const;
    VykLayerElementArrayTemplate<int>& GetIndexArray() const { return *mIndexArray; }

    // Rewrites a by-polygon index array for polygon-vertex mapping: 0 when it
    // cannot (no index array, owner not a mesh), -1 for an unsupported change,
    // 1 when the element now has the new mapping.
    int RemapIndexTo(VykMappingMode newMapping, VykLayerElementArrayTemplate<int>* indexArray);
    // The same with the polygon sizes given: polygon i repeats entry i once
    // per corner.
    int RemapIndexTo(VykMappingMode newMapping, VykLayerElementArrayTemplate<int>* indexArray,
                     const int* polygonSizes, int polygonCount);

protected:
    explicit VykLayerElementArraysBase(const VykDataType& dataType) : VykLayerElement(dataType) {}
    ~VykLayerElementArraysBase() override;
    // Copies the arrays the source's reference mode uses, and the modes.
    void AssignFrom(const VykLayerElementArraysBase& other);

    // The arrays in use, null until the kind's AllocateArrays; the derived
    // element holds them.
    VykLayerElementArray* mDirectArray = nullptr;
    VykLayerElementArrayTemplate<int>* mIndexArray = nullptr;
};

template <typename T>
class VykLayerElementTemplate : public VykLayerElementArraysBase
{
public:
    VykLayerElementArrayTemplate<T>& GetDirectArray() const
    {
        return static_cast<VykLayerElementArrayTemplate<T>&>(GetDirectArrayBase());
    }

    VykLayerElementTemplate& operator=(const VykLayerElementTemplate& other)
    {
        AssignFrom(other);
        return *this;
    }

protected:
    explicit VykLayerElementTemplate(const VykDataType& dataType) : VykLayerElementArraysBase(dataType) {}
    // Makes the two arrays the element's own.
    virtual void AllocateArrays()
    {
        mDirectArray = &mOwnDirectArray;
        mIndexArray = &mOwnIndexArray;
    }
    // The common end of every Create: arrays, name, registration.
    template <typename Kind>
    static Kind* Finish(Kind* element, VykLayerContainer* owner, const char* name)
    {
        static_cast<VykLayerElementTemplate*>(element)->AllocateArrays();
        element->SetName(name);
        element->SetOwner(owner, 0);
        return element;
    }

private:
    // The arrays live in the element: one allocation per element, not three.
    VykLayerElementArrayTemplate<T> mOwnDirectArray;
    VykLayerElementArrayTemplate<int> mOwnIndexArray;
};

// Normals, binormals and tangents share one implementation.
class VykLayerElementNormal : public VykLayerElementTemplate<VykVector4>
{
public:
    static VykLayerElementNormal* Create(VykLayerContainer* owner, const char* name);
    using VykLayerElementTemplate<VykVector4>::operator=;

protected:
    explicit VykLayerElementNormal(const VykDataType& dataType) : VykLayerElementTemplate(dataType) {}
};

class VykLayerElementBinormal : public VykLayerElementNormal
{
public:
    static VykLayerElementBinormal* Create(VykLayerContainer* owner, const char* name);
    using VykLayerElementNormal::operator=;

protected:
    VykLayerElementBinormal();
};

class VykLayerElementTangent : public VykLayerElementNormal
{
public:
    static VykLayerElementTangent* Create(VykLayerContainer* owner, const char* name);
    using VykLayerElementNormal::operator=;

protected:
    VykLayerElementTangent();
};

class VykLayerElementPolygonGroup : public VykLayerElementTemplate<int>
{
public:
    static VykLayerElementPolygonGroup* Create(VykLayerContainer* owner, const char* name);
    using VykLayerElementTemplate<int>::operator=;

protected:
    VykLayerElementPolygonGroup();
};

class VykLayerElementUV : public VykLayerElementTemplate<VykVector2>
{
public:
    static VykLayerElementUV* Create(VykLayerContainer* owner, const char* name);
    using VykLayerElementTemplate<VykVector2>::operator=;

protected:
    VykLayerElementUV();
};

class VykLayerElementVertexColor : public VykLayerElementTemplate<VykColor>
{
public:
    static VykLayerElementVertexColor* Create(VykLayerContainer* owner, const char* name);
    using VykLayerElementTemplate<VykColor>::operator=;

protected:
    VykLayerElementVertexColor();
};

class VykLayerElementSmoothing : public VykLayerElementTemplate<int>
{
public:
    static VykLayerElementSmoothing* Create(VykLayerContainer* owner, const char* name);
    using VykLayerElementTemplate<int>::operator=;

protected:
    VykLayerElementSmoothing();
};

// Vertex and edge creases alike; the layer slot tells them apart.
class VykLayerElementCrease : public VykLayerElementTemplate<double>
{
public:
    static VykLayerElementCrease* Create(VykLayerContainer* owner, const char* name);
    using VykLayerElementTemplate<double>::operator=;

protected:
    VykLayerElementCrease();
};

class VykLayerElementHole : public VykLayerElementTemplate<bool>
{
public:
    static VykLayerElementHole* Create(VykLayerContainer* owner, const char* name);
    using VykLayerElementTemplate<bool>::operator=;

protected:
    VykLayerElementHole();
};

class VykLayerElementVisibility : public VykLayerElementTemplate<bool>
{
public:
    static VykLayerElementVisibility* Create(VykLayerContainer* owner, const char* name);
    using VykLayerElementTemplate<bool>::operator=;

protected:
    VykLayerElementVisibility();
};

// Texture assignments; made with reference mode IndexToDirect. A layer that
// stores it for a channel gives it that channel's data type.
class VykLayerElementTexture : public VykLayerElementTemplate<VykTexture*>
{
public:
    static VykLayerElementTexture* Create(VykLayerContainer* owner, const char* name);

    VykLayerElementTexture& operator=(const VykLayerElementTexture& other);
    int GetMemorySize() const override;

    int GetBlendMode() const { return mBlendMode; }
    void SetBlendMode(int mode) { mBlendMode = mode; }
    double GetAlpha() const { return mAlpha; }
    void SetAlpha(double alpha) { mAlpha = alpha; }

protected:
    VykLayerElementTexture();

    int32_t mBlendMode = 0;
    double mAlpha = 1.0;
};
