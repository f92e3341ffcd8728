// Shared by the VYK 5 geometry tests: meshes, texture layers, surfaces and
// deformers built in a few calls, and a decoder of the fields of one model
// record of a written file.
#pragma once
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"

#include "tests/formats/vyk/common/VykFieldReadSteps.h"
#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vyk5_geometry_test {

// A node under the root holding the attribute.
inline VykNode* AddNode(VykScene* scene, const char* name, VykNodeAttribute* attribute)
{
    VykNode* node = VykNode::Create(scene, name);
    node->SetNodeAttribute(attribute);
    scene->GetRootNode()->AddChild(node);
    return node;
}

// A mesh of the points (x = index, y = index squared, z = 0.5) and
// polygons, with the groups given (-1 for the rest).
inline VykMesh* MakeMesh(VykScene* scene, int points, std::initializer_list<std::vector<int>> polygons,
                         std::vector<int> groups = {})
{
    VykMesh* mesh = VykMesh::Create(scene, "");
    mesh->InitControlPoints(points);
    for (int i = 0; i < points; ++i)
        mesh->SetControlPointAt(VykVector4(i, i * i, 0.5, 1.0), i);
    size_t index = 0;
    for (const std::vector<int>& polygon : polygons) {
        mesh->BeginPolygon(-1, -1, index < groups.size() ? groups[index] : -1);
        ++index;
        for (int corner : polygon)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    return mesh;
}

inline VykLayer* LayerOf(VykGeometryBase* geometry, int index)
{
    while (geometry->GetLayerCount() <= index)
        geometry->CreateLayer();
    return geometry->GetLayer(index);
}

// A diffuse texture element (IndexToDirect) on the layer: the textures, the
// mapping and the indices.
inline VykLayerElementTexture* AddTextures(VykGeometryBase* geometry, int layer, std::vector<VykTexture*> textures,
                                           VykMappingMode mapping, std::vector<int> indices)
{
    auto* element = static_cast<VykLayerElementTexture*>(LayerOf(geometry, layer)->CreateLayerElementOfType(14));
    element->SetMappingMode(mapping);
    element->SetReferenceMode(eVykIndexToDirect);
    for (VykTexture* texture : textures)
        element->GetDirectArray().Add(texture);
    for (int index : indices)
        element->GetIndexArray().Add(index);
    return element;
}

// A diffuse UV element on the layer.
inline VykLayerElementUV* AddUVs(VykGeometryBase* geometry, int layer, VykMappingMode mapping,
                                 VykReferenceMode reference, std::vector<VykVector2> uvs, std::vector<int> indices)
{
    auto* element = static_cast<VykLayerElementUV*>(LayerOf(geometry, layer)->CreateLayerElementOfType(14, true));
    element->SetMappingMode(mapping);
    element->SetReferenceMode(reference);
    for (const VykVector2& uv : uvs)
        element->GetDirectArray().Add(uv);
    for (int index : indices)
        element->GetIndexArray().Add(index);
    return element;
}

// An open 4 by 4 NURBS of order 4 (knots 0 0 0 0 1 1 1 1), weights 1 but
// the last 2.
inline VykNurbs* MakeNurbs(VykScene* scene, int uCount = 4, int vCount = 4)
{
    VykNurbs* nurbs = VykNurbs::Create(scene, "");
    nurbs->SetOrder(4, 4);
    nurbs->InitControlPoints(uCount, eVykNurbsOpen, vCount, eVykNurbsOpen);
    for (int i = 0; i < nurbs->GetControlPointsCount(); ++i)
        nurbs->SetControlPointAt(VykVector4(i % uCount, i / uCount, i * 0.25, 1.0), i);
    nurbs->SetControlPointAt(VykVector4(3, 3, 9, 2.0), nurbs->GetControlPointsCount() - 1);
    for (int i = 0; i < nurbs->GetUKnotCount(); ++i)
        nurbs->GetUKnotVector()[i] = i < 4 ? 0.0 : i - 3.0;
    for (int i = 0; i < nurbs->GetVKnotCount(); ++i)
        nurbs->GetVKnotVector()[i] = i < 4 ? 0.0 : (i - 3.0) * 2.0;
    for (int i = 0; i < uCount; ++i)
        nurbs->GetUMultiplicityVector()[i] = 1;
    for (int i = 0; i < vCount; ++i)
        nurbs->GetVMultiplicityVector()[i] = 1;
    return nurbs;
}

// Whether the skin holds one cluster, linked to the node "Bone" in mode 2
// over two control points.
inline ::testing::AssertionResult HoldsOneBoneCluster(VykSkin* skin)
{
    if (skin->GetClusterCount() != 1)
        return ::testing::AssertionFailure() << skin->GetClusterCount() << " clusters";
    VykCluster* cluster = skin->GetCluster(0);
    if (!cluster->GetLink() || std::strcmp(cluster->GetLink()->GetName(), "Bone") != 0)
        return ::testing::AssertionFailure() << "the cluster's link is not \"Bone\"";
    if (cluster->GetLinkMode() != 2)
        return ::testing::AssertionFailure() << "link mode " << cluster->GetLinkMode();
    if (cluster->GetControlPointIndicesCount() != 2)
        return ::testing::AssertionFailure() << cluster->GetControlPointIndicesCount() << " control points";
    return ::testing::AssertionSuccess();
}

// After reading, textures sit on the materials of the polygons: the names of
// the textures on the "DiffuseColor" of polygon p's material, those of a
// layered texture in its order, joined by "+".
inline std::string PolygonTextures(VykNode* node, VykMesh* mesh, int p)
{
    VykLayer* layer = mesh->GetLayer(0);
    VykLayerElementMaterial* materials = layer ? layer->GetMaterials() : nullptr;
    if (!materials)
        return "";
    const int index = materials->GetMappingMode() == eVykAllSame ? 0 : materials->GetIndexArray().GetAt(p);
    VykSurfaceMaterial* material = node->GetMaterial(index);
    VykProperty diffuse = material ? material->FindProperty("DiffuseColor") : VykProperty();
    std::string names;
    for (int i = 0; diffuse.IsValid() && i < diffuse.GetSrcObjectCount(); ++i) {
        VykObject* source = diffuse.GetSrcObject(i);
        if (source->GetClassId().Is(VykLayeredTexture::ClassId)) {
            for (int t = 0; t < source->GetRootProperty().GetSrcObjectCount(); ++t)
                names += std::string(names.empty() ? "" : "+") + source->GetRootProperty().GetSrcObject(t)->GetName();
        } else {
            names += std::string(names.empty() ? "" : "+") + source->GetName();
        }
    }
    return names;
}

// The fields of one model record of a written file.
class ModelFields
{
public:
    ModelFields(const std::string& path, const char* model) : mIo(false, &mStatus)
    {
        mOpen = vyk_field_read::OpenMain(mIo, path);
        for (int32_t i = 0; mOpen && i < mIo.GetFieldInstanceCount("Model"); ++i) {
            if (!mIo.BeginReadFieldInstance("Model", i))
                break;
            if (std::string(mIo.ReadString()) == model) {
                mEntered = mIo.BeginReadBlock();
                return;
            }
            mIo.EndReadField();
        }
    }
    bool Entered() const { return mEntered; }
    VykFieldIO& Io() { return mIo; }
    int Count(const char* field) { return mIo.GetFieldInstanceCount(field); }
    std::vector<int> Ints(const char* field, int instance = 0)
    {
        std::vector<int> values;
        if (mIo.BeginReadFieldInstance(field, instance)) {
            while (mIo.GetRemainingValueCount() > 0)
                values.push_back(mIo.ReadInt());
            mIo.EndReadField();
        }
        return values;
    }
    std::vector<double> Doubles(const char* field, int instance = 0)
    {
        std::vector<double> values;
        if (mIo.BeginReadFieldInstance(field, instance)) {
            while (mIo.GetRemainingValueCount() > 0)
                values.push_back(mIo.ReadDouble());
            mIo.EndReadField();
        }
        return values;
    }
    std::vector<std::string> Strings(const char* field, int instance = 0)
    {
        std::vector<std::string> values;
        if (mIo.BeginReadFieldInstance(field, instance)) {
            while (mIo.GetRemainingValueCount() > 0)
                values.emplace_back(mIo.ReadString());
            mIo.EndReadField();
        }
        return values;
    }
    // Enters the block of the field's instance; Leave goes back out.
    bool Enter(const char* field, int instance = 0) { return vyk_field_read::Enter(mIo, field, instance); }
    void Leave() { vyk_field_read::Leave(mIo); }

private:
    VykStatus mStatus;
    VykFieldIO mIo;
    bool mOpen = false;
    bool mEntered = false;
};

} // namespace vyk5_geometry_test
