// The base of every geometry: a layer container with control points, the
// visibility and shadow switches and a bounding box. Instantiable on its own.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/geometry/VykLayerContainer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykLayerElement;
class VykLayerElementBinormal;
class VykLayerElementCrease;
class VykLayerElementHole;
class VykLayerElementMaterial;
class VykLayerElementNormal;
class VykLayerElementPolygonGroup;
class VykLayerElementSmoothing;
class VykLayerElementTangent;
class VykLayerElementUV;
class VykLayerElementUserData;
class VykLayerElementVertexColor;
class VykLayerElementVisibility;
class VykStringList;
template <typename T>
class VykLayerElementArrayTemplate;

class VykGeometryBase : public VykLayerContainer
{
    VYK_OBJECT_DECLARE(VykGeometryBase, VykLayerContainer)

    VykObject& Copy(const VykObject& other) override;
    // Count, points, then the layers' count (native byte order, in-process
    // only). False at the first short transfer.
    bool WriteSwapData(VykIOStream* stream) override;
    bool ReadSwapData(VykIOStream* stream) override;
    // Drops spare capacity of the control points.
    void Compact() override;
    void DefineProperties(bool forceSet) override;
    // Frees the control points and the layers after a swap-out.
    void ClearSwapData() override;

    // ---- Control points. Indexes below zero are refused: nothing is written.
    // Frees the points, then makes count zero points (none for count <= 0).
    virtual void InitControlPoints(int count);
    // InitControlPoints with the points left unset, for a caller that writes
    // every one before anything reads them; the first point, null for none.
    VykVector4* InitControlPointsForOverwrite(int count);
    // Grows to index + 1 points (new ones zero) when needed, then stores the point.
    virtual void SetControlPointAt(const VykVector4& point, int index);
    // Nothing at all without layer 0; otherwise the point, then the normal when
    // layer 0 holds a normal element.
    virtual void SetControlPointAt(const VykVector4& point, const VykVector4& normal, int index,
                                   bool searchIndexToDirect = false);
    // (0, 0, 0, 0) outside the points.
    virtual VykVector4 GetControlPointAt(int index) const;
    // Writes into layer 0's normal element; creates no element.
    virtual void SetControlPointNormalAt(const VykVector4& normal, int index, bool searchIndexToDirect = false);
    virtual int GetControlPointsCount() const;
    // The raw block, read and written in place; null without points.
    virtual VykVector4* GetControlPoints() const;
    // Resizes keeping the existing points; 0 frees them, a negative count is ignored.
    virtual void SetControlPointCount(int count);
    // The object, its points and its layers.
    virtual unsigned int GetMemorySize() const;

    // Sets "BBoxMin" and "BBoxMax" from the points ((0, 0, 0) without points);
    // nothing while the object is swapped out.
    void ComputeBBox();

    // ---- Elements by type (1 to 13; 14 to 30 with isUV for UV sets)
    // Creates the element in every layer lacking one and returns the last
    // created; adds a layer when none lacked one (or there are none). Null,
    // with no layer added, for a type outside 1 to 30.
    VykLayerElement* CreateElementOfType(int type, bool isUV = false);
    // Empties the first slot holding exactly this element; the element lives on
    // until the layers are cleared. False when no layer holds it.
    bool RemoveElementOfType(int type, VykLayerElement* element, bool isUV = false);
    // The element of the i-th layer among those holding one; null when out of range.
    VykLayerElement* GetElementOfType(int type, int i, bool isUV = false);
    const VykLayerElement* GetElementOfType(int type, int i, bool isUV = false) const;
    int GetElementOfTypeCount(int type, bool isUV = false) const { return GetLayerCountOfType(type, isUV); }

    // One family per element type: CreateElementNormal, RemoveElementNormal,
    // GetElementNormal and GetElementNormalCount, and so on.
#define VYK_GEOMETRY_ELEMENT_FAMILY(X, Type, Class)                                                          \
    Class* CreateElement##X();                                                                               \
    bool RemoveElement##X(Class* element);                                                                   \
    Class* GetElement##X(int i = 0);                                                                         \
    const Class* GetElement##X(int i = 0) const;                                                             \
    int GetElement##X##Count() const { return GetElementOfTypeCount(Type); }

    VYK_GEOMETRY_ELEMENT_FAMILY(Normal, 1, VykLayerElementNormal)
    VYK_GEOMETRY_ELEMENT_FAMILY(Binormal, 2, VykLayerElementBinormal)
    VYK_GEOMETRY_ELEMENT_FAMILY(Tangent, 3, VykLayerElementTangent)
    VYK_GEOMETRY_ELEMENT_FAMILY(Material, 4, VykLayerElementMaterial)
    VYK_GEOMETRY_ELEMENT_FAMILY(PolygonGroup, 5, VykLayerElementPolygonGroup)
    VYK_GEOMETRY_ELEMENT_FAMILY(VertexColor, 7, VykLayerElementVertexColor)
    VYK_GEOMETRY_ELEMENT_FAMILY(Smoothing, 8, VykLayerElementSmoothing)
    VYK_GEOMETRY_ELEMENT_FAMILY(VertexCrease, 9, VykLayerElementCrease)
    VYK_GEOMETRY_ELEMENT_FAMILY(EdgeCrease, 10, VykLayerElementCrease)
    VYK_GEOMETRY_ELEMENT_FAMILY(Hole, 11, VykLayerElementHole)
    VYK_GEOMETRY_ELEMENT_FAMILY(UserData, 12, VykLayerElementUserData)
    VYK_GEOMETRY_ELEMENT_FAMILY(Visibility, 13, VykLayerElementVisibility)
#undef VYK_GEOMETRY_ELEMENT_FAMILY

    // ---- UV sets (channels 14 to 30)
    // Null when a UV set of that exact name exists in any channel, or for a
    // channel outside 14 to 30.
    VykLayerElementUV* CreateElementUV(const char* name, int channel = eVykTextureDiffuse);
    bool RemoveElementUV(VykLayerElementUV* element);
    // Channel 0: the i-th of all UV sets, layer by layer, channel by channel.
    // Null for a channel outside 14 to 30 (other than 0).
    VykLayerElementUV* GetElementUV(int i = 0, int channel = eVykTextureDiffuse);
    const VykLayerElementUV* GetElementUV(int i = 0, int channel = eVykTextureDiffuse) const;
    int GetElementUVCount(int channel = eVykTextureDiffuse) const;
    VykLayerElementUV* GetElementUV(const char* name);
    const VykLayerElementUV* GetElementUV(const char* name) const;
    // Every UV set's name in the same order, duplicates kept.
    void GetUVSetNames(VykStringList& names) const;

    // ---- Normals (layer 0), tangents and binormals (a given layer)
    // Direct values, one per control point, or count per polygon vertex when
    // count is positive and differs from the control-point count.
    void InitNormals(int count = 0);
    void InitTangents(int count = 0, int layer = 0, const char* name = "");
    void InitBinormals(int count = 0, int layer = 0, const char* name = "");
    // Copies the source's element of the same layer; nothing when it lacks one.
    void InitNormals(const VykGeometryBase* source);
    void InitTangents(const VykGeometryBase* source, int layer = 0);
    void InitBinormals(const VykGeometryBase* source, int layer = 0);
    // The element's own direct array; false (and *out null) without the element.
    bool GetNormals(VykLayerElementArrayTemplate<VykVector4>** out) const;
    bool GetTangents(VykLayerElementArrayTemplate<VykVector4>** out, int layer = 0) const;
    bool GetBinormals(VykLayerElementArrayTemplate<VykVector4>** out, int layer = 0) const;
    // The index array; also false when the element is Direct.
    bool GetNormalsIndices(VykLayerElementArrayTemplate<int>** out) const;
    bool GetTangentsIndices(VykLayerElementArrayTemplate<int>** out, int layer = 0) const;
    bool GetBinormalsIndices(VykLayerElementArrayTemplate<int>** out, int layer = 0) const;

    VykProperty PrimaryVisibility;
    VykProperty CastShadow;
    VykProperty ReceiveShadow;
    VykProperty BBoxMin;
    VykProperty BBoxMax;

protected:
    VykGeometryBase(VykManager* manager, const char* name);
    ~VykGeometryBase() override;

    VykArray<VykVector4> mControlPoints;

private:
    // The shared steps of the normal, tangent and binormal operations.
    void InitVectorElement(int type, int count, int layerNumber, const char* name);
    void CopyVectorElement(const VykGeometryBase* source, int type, int layerNumber, bool keepName);
    // Exactly one of direct and indices is given.
    bool GetVectorArrays(int type, int layerNumber, VykLayerElementArrayTemplate<VykVector4>** direct,
                         VykLayerElementArrayTemplate<int>** indices) const;
};
