// VYK 7 node, node-attribute, geometry and layer records: a three-level
// hierarchy with every attribute kind and geometry kind travels through the
// three file types; crafted records show the strict and relaxed checks.
#include "tests/formats/vyk/common/VykWriterTestScene.h"
#include "tests/formats/vyk/common/VykCraftedFields.h"
#include "tests/formats/vyk/v7/VykNativeVyk7CraftedFile.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/vyk/v7/VykLayerElementArrayCopy.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/iocore/field/VykHeaderInfo.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/geometry/VykWeightedMapping.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykLODGroup.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykCriteria.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

namespace vyk7_geometry_test {

using vyk7_test::NativeVyk7;

using vyk_writer_test::AddNode;

class NativeVyk7Geometry : public NativeVyk7
{
protected:
    int mCount = 0;
    // Crafted files are ASCII unless a test asks for binary ones.
    bool mBinary = false;

    // A scene file whose "Objects" section holds the records written by
    // objects (each named in types) and whose connections put every listed
    // model under the root and every attribute under its model.
    void WriteCrafted(const std::string& path, const std::vector<const char*>& types,
                      const std::function<void(VykFieldIO&)>& objects,
                      const std::vector<std::pair<int64_t, int64_t>>& links)
    {
        vyk7_test::CraftedFile file;
        file.types.assign(types.begin(), types.end());
        file.objects = objects;
        file.binary = mBinary;
        file.after = [&links](VykFieldIO& io) {
            io.BeginWriteField("Connections");
            io.BeginWriteBlock();
            for (const auto& link : links) {
                io.BeginWriteField("C");
                io.WriteString("OO");
                io.WriteInt64(link.first);
                io.WriteInt64(link.second);
                io.EndWriteField();
            }
            io.EndWriteBlockAndField();
        };
        file.Write(path);
    }
};

// Begins a record: id, name, subtype and block.
void BeginRecord(VykFieldIO& io, const char* record, int64_t id, const char* name, const char* subtype)
{
    io.BeginWriteField(record);
    io.WriteInt64(id);
    io.WriteString(name);
    io.WriteString(subtype);
    io.BeginWriteBlock();
}

// A model's "Version" 232 and its first attribute as default attribute.
void ModelBody(VykFieldIO& io, int32_t version = 232, int32_t inheritType = -1)
{
    io.WriteIntField("Version", version);
    io.BeginWriteField("Properties70");
    io.BeginWriteBlock();
    io.BeginWriteField("P");
    io.WriteString("DefaultAttributeIndex");
    io.WriteString("int");
    io.WriteString("Integer");
    io.WriteString("");
    io.WriteInt(0);
    io.EndWriteField();
    if (inheritType >= 0) {
        io.BeginWriteField("P");
        io.WriteString("InheritType");
        io.WriteString("enum");
        io.WriteString("");
        io.WriteString("");
        io.WriteInt(inheritType);
        io.EndWriteField();
    }
    io.EndWriteBlockAndField();
}

void IntArrayField(VykFieldIO& io, const char* name, const std::vector<int32_t>& values)
{
    io.BeginWriteField(name);
    io.WriteIntArray(static_cast<int32_t>(values.size()), values.data());
    io.EndWriteField();
}

void DoubleArrayField(VykFieldIO& io, const char* name, const std::vector<double>& values)
{
    io.BeginWriteField(name);
    io.WriteDoubleArray(static_cast<int32_t>(values.size()), values.data());
    io.EndWriteField();
}

VykMesh* MakeMesh(VykObject* container)
{
    VykMesh* mesh = VykMesh::Create(container, "mesh");
    mesh->InitControlPoints(4);
    const VykVector4 points[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
    for (int i = 0; i < 4; ++i)
        mesh->SetControlPointAt(points[i], i);
    for (const auto& polygon : {std::vector<int>{0, 1, 2}, std::vector<int>{2, 3, 0}}) {
        mesh->BeginPolygon();
        for (int corner : polygon)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    mesh->BuildEdges();
    mesh->SetSmoothness(2);
    mesh->SetPreviewDivisionLevels(3);
    mesh->SetBoundaryRule(1);
    mesh->SetPreserveHardEdges(true);

    VykLayer* layer0 = mesh->GetLayer(0) ? mesh->GetLayer(0) : mesh->GetLayer(mesh->CreateLayer());
    VykLayerElementNormal* normals = VykLayerElementNormal::Create(mesh, "n");
    normals->SetMappingMode(eVykByControlPoint);
    for (int i = 0; i < 4; ++i)
        normals->GetDirectArray().Add(VykVector4(0, 0, 1, 0.5 + i));
    layer0->SetNormals(normals);
    VykLayerElementUV* uvs = VykLayerElementUV::Create(mesh, "map1");
    uvs->SetMappingMode(eVykByPolygonVertex);
    uvs->SetReferenceMode(eVykIndexToDirect);
    for (int i = 0; i < 4; ++i)
        uvs->GetDirectArray().Add(VykVector2(i * 0.25, 1 - i * 0.25));
    for (int index : {0, 1, 2, 2, 3, 0})
        uvs->GetIndexArray().Add(index);
    layer0->SetUVs(uvs, eVykTextureDiffuse);
    VykLayerElementVertexColor* colors = VykLayerElementVertexColor::Create(mesh, "rgba");
    colors->SetMappingMode(eVykByPolygon);
    colors->GetDirectArray().Add(VykColor(1, 0, 0, 1));
    colors->GetDirectArray().Add(VykColor(0, 0.5, 1, 0.25));
    layer0->SetVertexColors(colors);
    VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(mesh, "");
    materials->SetMappingMode(eVykAllSame);
    materials->SetReferenceMode(eVykIndexToDirect);
    materials->GetIndexArray().Add(0);
    layer0->SetMaterials(materials);
    VykLayerElementSmoothing* smoothing = VykLayerElementSmoothing::Create(mesh, "");
    smoothing->SetMappingMode(eVykByPolygon);
    smoothing->GetDirectArray().Add(1);
    smoothing->GetDirectArray().Add(0);
    layer0->SetSmoothing(smoothing);
    VykLayerElementHole* holes = VykLayerElementHole::Create(mesh, "");
    holes->SetMappingMode(eVykByPolygon);
    holes->GetDirectArray().Add(false);
    holes->GetDirectArray().Add(true);
    layer0->SetHole(holes);
    VykLayerElementCrease* creases = VykLayerElementCrease::Create(mesh, "");
    creases->SetMappingMode(eVykByEdge);
    for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e)
        creases->GetDirectArray().Add(e * 0.125);
    layer0->SetEdgeCrease(creases);
    VykLayerElementPolygonGroup* groups = VykLayerElementPolygonGroup::Create(mesh, "");
    groups->SetMappingMode(eVykByPolygon);
    groups->SetReferenceMode(eVykIndex);
    groups->GetIndexArray().Add(4);
    groups->GetIndexArray().Add(7);
    layer0->SetPolygonGroups(groups);
    VykArray<VykDataType> types;
    types.Add(VykGetStandardDataType(VykStandardDataType::Number));
    VykArray<const char*> names;
    names.Add("weight");
    VykLayerElementUserData* user = VykLayerElementUserData::Create(mesh, 7, types, names, "extra");
    user->SetMappingMode(eVykByControlPoint);
    for (int k = 0; k < user->GetDataCount(); ++k)
        user->GetDataArray(k)->Resize(4);
    double* weights = static_cast<double*>(user->GetDataArray(0)->GetLocked(eVykArrayAccessReadWrite, 12));
    for (int i = 0; i < 4; ++i)
        weights[i] = i * 1.5;
    void* raw = weights;
    user->GetDataArray(0)->Release(&raw, 12);
    layer0->SetUserData(user);

    // An empty layer between two filled ones is not written: the third
    // comes back as layer 1.
    mesh->CreateLayer();
    VykLayer* layer2 = mesh->GetLayer(mesh->CreateLayer());
    VykLayerElementUV* second = VykLayerElementUV::Create(mesh, "map2");
    second->SetMappingMode(eVykByControlPoint);
    for (int i = 0; i < 4; ++i)
        second->GetDirectArray().Add(VykVector2(i, -i));
    layer2->SetUVs(second, eVykTextureDiffuse);
    VykLayerElementTangent* tangents = VykLayerElementTangent::Create(mesh, "t");
    tangents->SetMappingMode(eVykAllSame);
    tangents->GetDirectArray().Add(VykVector4(1, 0, 0, -1));
    layer2->SetTangents(tangents);
    return mesh;
}

TEST_F(NativeVyk7Geometry, AHierarchyOfEveryAttributeAndGeometryKindSurvivesEveryFileType)
{
    for (int format = 0; format < 3; ++format) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "source");
        VykNode* root = scene->GetRootNode();
        VykNode* parent = AddNode(scene, root, "parent", VykNull::Create(scene, "null"));
        parent->SetShadingMode(2);
        parent->cullingMode = 1;
        VykNode* meshNode = AddNode(scene, parent, "meshNode", MakeMesh(scene));
        meshNode->SetShadingMode(5);
        meshNode->cullingMode = 7;
        VykMarker* marker = VykMarker::Create(scene, "marker");
        marker->SetType(3);
        marker->SetColor(VykColor(0.25, 0.5, 0.75));
        marker->SetDefaultIKPull(0.5);
        VykNode* markerNode = AddNode(scene, meshNode, "markerNode", marker);
        VykSkeleton* limb = VykSkeleton::Create(scene, "limb");
        limb->SetSkeletonType(VykSkeleton::eLimbNode);
        AddNode(scene, markerNode, "limbNode", limb);
        VykSkeleton* effector = VykSkeleton::Create(scene, "effector");
        effector->SetSkeletonType(VykSkeleton::eEffector);
        AddNode(scene, markerNode, "effectorNode", effector);
        VykCamera* camera = VykCamera::Create(scene, "camera");
        camera->FindProperty("Position").Set(VykDouble3(1, 2, 3), false);
        camera->FindProperty("OrthoZoom").Set(2.5, false);
        AddNode(scene, parent, "cameraNode", camera);
        AddNode(scene, parent, "lightNode", VykLight::Create(scene, "light"));
        VykCameraStereo* stereo = VykCameraStereo::Create(scene, "stereo");
        VykNode* stereoNode = AddNode(scene, parent, "stereoNode", stereo);
        for (const char* side : {"left", "right"}) {
            VykCamera* eye = VykCamera::Create(scene, side);
            eye->FindProperty("OrthoZoom").Set(side[0] == 'l' ? 3.0 : 4.0, false);
            AddNode(scene, stereoNode, side, eye);
            side[0] == 'l' ? stereo->SetLeftCamera(eye) : stereo->SetRightCamera(eye);
        }
        AddNode(scene, parent, "opticalNode", VykOpticalReference::Create(scene, "optical"));
        VykLODGroup* lod = VykLODGroup::Create(scene, "lod");
        lod->MinMaxDistance.Set(true);
        lod->AddThreshold(VykDistance(12.5f, "cm"));
        AddNode(scene, parent, "lodNode", lod);

        VykNurbsSurface* surface = VykNurbsSurface::Create(scene, "surface");
        surface->SetOrder(2, 2);
        ASSERT_TRUE(surface->InitControlPoints(2, eVykNurbsOpen, 3, eVykNurbsClosed));
        for (int i = 0; i < 6; ++i)
            surface->SetControlPointAt(VykVector4(i, i * 2, i * 3, 1 + i * 0.5), i);
        for (int k = 0; k < surface->GetUKnotCount(); ++k)
            surface->GetUKnotVector()[k] = k;
        for (int k = 0; k < surface->GetVKnotCount(); ++k)
            surface->GetVKnotVector()[k] = k;
        surface->SetFlipNormals(true);
        AddNode(scene, parent, "surfaceNode", surface);
        VykNurbs* nurbs = VykNurbs::Create(scene, "nurbs");
        nurbs->SetOrder(2, 3);
        ASSERT_TRUE(nurbs->InitControlPoints(2, eVykNurbsPeriodic, 2, eVykNurbsOpen));
        for (int i = 0; i < 4; ++i)
            nurbs->SetControlPointAt(VykVector4(i, 0, 1, 1), i);
        nurbs->GetVMultiplicityVector()[1] = 2;
        AddNode(scene, parent, "nurbsNode", nurbs);
        VykNurbsCurve* curve = VykNurbsCurve::Create(scene, "curve");
        curve->SetOrder(3);
        curve->InitControlPoints(4, eVykCurvePeriodic);
        for (int i = 0; i < 4; ++i)
            curve->SetControlPointAt(VykVector4(i, i, 0, 2), i);
        for (int k = 0; k < curve->GetKnotCount(); ++k)
            curve->GetKnotVector()[k] = k * 0.5;
        AddNode(scene, parent, "curveNode", curve);
        VykPatch* patch = VykPatch::Create(scene, "patch");
        patch->InitControlPoints(2, eVykPatchBSpline, 2, eVykPatchCardinal);
        for (int i = 0; i < 4; ++i)
            patch->SetControlPointAt(VykVector4(i, 1, 2, 1), i);
        patch->SetClosed(true, false);
        patch->SetUCapped(false, true);
        AddNode(scene, parent, "patchNode", patch);
        VykLine* line = VykLine::Create(scene, "line");
        line->InitControlPoints(3);
        for (int i = 0; i < 3; ++i)
            line->SetControlPointAt(VykVector4(i, 0, 0, 0), i);
        line->AddPointIndex(0);
        line->AddPointIndex(1, true);
        line->AddPointIndex(2, true);
        AddNode(scene, parent, "lineNode", line);

        const std::string path = PathOf("hierarchy" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);

        VykNode* readParent = read->GetRootNode()->FindChild("parent", false);
        ASSERT_NE(readParent, nullptr);
        EXPECT_EQ(readParent->GetShadingMode(), 2);
        EXPECT_EQ(readParent->cullingMode, 1);
        EXPECT_FALSE(readParent->legacyModelVersion);
        ASSERT_NE(readParent->GetNodeAttribute(), nullptr);
        EXPECT_TRUE(readParent->GetNodeAttribute()->GetClassId().Is(VykNull::ClassId));

        VykNode* readMeshNode = readParent->FindChild("meshNode", false);
        ASSERT_NE(readMeshNode, nullptr);
        EXPECT_EQ(readMeshNode->GetShadingMode(), 5);
        EXPECT_EQ(readMeshNode->cullingMode, 0); // culling 7 is written as off
        auto* readMesh = static_cast<VykMesh*>(readMeshNode->GetNodeAttribute());
        ASSERT_TRUE(readMesh && readMesh->GetClassId().Is(VykMesh::ClassId));
        VykMesh* mesh = static_cast<VykMesh*>(meshNode->GetNodeAttribute());
        ASSERT_EQ(readMesh->GetControlPointsCount(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(readMesh->GetControlPointAt(i)[1], mesh->GetControlPointAt(i)[1]);
        ASSERT_EQ(readMesh->GetPolygonCount(), 2);
        for (int p = 0; p < 2; ++p)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(readMesh->GetPolygonVertex(p, c), mesh->GetPolygonVertex(p, c));
        ASSERT_EQ(readMesh->GetMeshEdgeCount(), mesh->GetMeshEdgeCount());
        for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e)
            EXPECT_EQ(readMesh->GetEdges()[e], mesh->GetEdges()[e]);
        EXPECT_EQ(readMesh->GetSmoothness(), 2);
        EXPECT_EQ(readMesh->GetPreviewDivisionLevels(), 3);
        EXPECT_EQ(readMesh->GetBoundaryRule(), 1);
        EXPECT_TRUE(readMesh->GetPreserveHardEdges());

        ASSERT_EQ(readMesh->GetLayerCount(), 2);
        VykLayer* layer0 = readMesh->GetLayer(0);
        ASSERT_NE(layer0->GetNormals(), nullptr);
        EXPECT_EQ(layer0->GetNormals()->GetDirectArray().GetAt(3)[3], 3.5);
        EXPECT_STREQ(layer0->GetNormals()->GetName(), "n");
        ASSERT_NE(layer0->GetUVs(eVykTextureDiffuse), nullptr);
        VykLayerElementUV* readUVs = layer0->GetUVs(eVykTextureDiffuse);
        EXPECT_STREQ(readUVs->GetName(), "map1");
        EXPECT_EQ(readUVs->GetMappingMode(), eVykByPolygonVertex);
        EXPECT_EQ(readUVs->GetReferenceMode(), eVykIndexToDirect);
        EXPECT_EQ(readUVs->GetIndexArray().GetCount(), 6);
        EXPECT_EQ(readUVs->GetIndexArray().GetAt(4), 3);
        EXPECT_EQ(readUVs->GetDirectArray().GetAt(3)[1], 0.25);
        ASSERT_NE(layer0->GetVertexColors(), nullptr);
        EXPECT_EQ(layer0->GetVertexColors()->GetDirectArray().GetAt(1)[3], 0.25);
        ASSERT_NE(layer0->GetMaterials(), nullptr);
        EXPECT_EQ(layer0->GetMaterials()->GetMappingMode(), eVykAllSame);
        EXPECT_EQ(layer0->GetMaterials()->GetIndexArray().GetCount(), 1);
        ASSERT_NE(layer0->GetSmoothing(), nullptr);
        EXPECT_EQ(layer0->GetSmoothing()->GetDirectArray().GetAt(0), 1);
        ASSERT_NE(layer0->GetHole(), nullptr);
        EXPECT_TRUE(layer0->GetHole()->GetDirectArray().GetAt(1));
        ASSERT_NE(layer0->GetEdgeCrease(), nullptr);
        EXPECT_EQ(layer0->GetEdgeCrease()->GetDirectArray().GetCount(), mesh->GetMeshEdgeCount());
        EXPECT_EQ(layer0->GetEdgeCrease()->GetDirectArray().GetAt(2), 0.25);
        ASSERT_NE(layer0->GetPolygonGroups(), nullptr);
        EXPECT_EQ(layer0->GetPolygonGroups()->GetIndexArray().GetAt(1), 7);
        ASSERT_NE(layer0->GetUserData(), nullptr);
        EXPECT_EQ(layer0->GetUserData()->GetId(), 7);
        EXPECT_STREQ(layer0->GetUserData()->GetDataName(0), "weight");
        ASSERT_EQ(layer0->GetUserData()->GetDataArray(0)->GetCount(), 4);
        double weight = 0;
        layer0->GetUserData()->GetDataArray(0)->GetAt(3, &weight, 12);
        EXPECT_EQ(weight, 4.5);
        VykLayer* layer1 = readMesh->GetLayer(1);
        ASSERT_NE(layer1->GetUVs(eVykTextureDiffuse), nullptr);
        EXPECT_STREQ(layer1->GetUVs(eVykTextureDiffuse)->GetName(), "map2");
        ASSERT_NE(layer1->GetTangents(), nullptr);
        EXPECT_EQ(layer1->GetTangents()->GetDirectArray().GetAt(0)[3], -1.0);
        EXPECT_EQ(layer1->GetNormals(), nullptr);

        VykNode* readMarkerNode = readMeshNode->FindChild("markerNode", false);
        ASSERT_NE(readMarkerNode, nullptr);
        auto* readMarker = static_cast<VykMarker*>(readMarkerNode->GetNodeAttribute());
        ASSERT_TRUE(readMarker && readMarker->GetClassId().Is(VykMarker::ClassId));
        EXPECT_EQ(readMarker->GetType(), 3);
        EXPECT_DOUBLE_EQ(readMarker->GetColor().GetGreen(), 0.5);
        EXPECT_DOUBLE_EQ(readMarker->GetDefaultIKPull(), 0.5);
        EXPECT_TRUE(readMarker->FindProperty("IK Pull Hips").IsValid());
        auto* readLimb = static_cast<VykSkeleton*>(readMarkerNode->FindChild("limbNode", false)->GetNodeAttribute());
        EXPECT_EQ(readLimb->GetSkeletonType(), VykSkeleton::eLimbNode);
        // An effector is written as a root and reads back as one.
        auto* readEffector =
            static_cast<VykSkeleton*>(readMarkerNode->FindChild("effectorNode", false)->GetNodeAttribute());
        EXPECT_EQ(readEffector->GetSkeletonType(), VykSkeleton::eRoot);

        auto* readCamera = static_cast<VykCamera*>(readParent->FindChild("cameraNode", false)->GetNodeAttribute());
        ASSERT_TRUE(readCamera && readCamera->GetClassId().Is(VykCamera::ClassId));
        EXPECT_EQ(readCamera->FindProperty("Position").GetDouble3()[2], 3.0);
        EXPECT_EQ(readCamera->FindProperty("OrthoZoom").GetDouble(), 2.5);
        EXPECT_TRUE(readParent->FindChild("lightNode", false)->GetNodeAttribute()->GetClassId().Is(VykLight::ClassId));

        VykNode* readStereoNode = readParent->FindChild("stereoNode", false);
        ASSERT_NE(readStereoNode, nullptr);
        auto* readStereo = static_cast<VykCameraStereo*>(readStereoNode->GetNodeAttribute());
        ASSERT_TRUE(readStereo && readStereo->GetClassId().Is(VykCameraStereo::ClassId));
        ASSERT_NE(readStereo->GetLeftCamera(), nullptr);
        ASSERT_NE(readStereo->GetRightCamera(), nullptr);
        EXPECT_EQ(readStereo->GetLeftCamera()->FindProperty("OrthoZoom").GetDouble(), 3.0);
        EXPECT_EQ(readStereo->GetRightCamera()->FindProperty("OrthoZoom").GetDouble(), 4.0);
        EXPECT_EQ(readStereo->GetLeftCamera()->GetNode(0), readStereoNode->FindChild("left", false));
        VykNodeAttribute* readOptical = readParent->FindChild("opticalNode", false)->GetNodeAttribute();
        ASSERT_TRUE(readOptical && readOptical->GetClassId().Is(VykOpticalReference::ClassId));
        auto* readLod = static_cast<VykLODGroup*>(readParent->FindChild("lodNode", false)->GetNodeAttribute());
        ASSERT_TRUE(readLod && readLod->GetClassId().Is(VykLODGroup::ClassId));
        EXPECT_TRUE(readLod->MinMaxDistance.GetBool());
        ASSERT_EQ(readLod->GetNumThresholds(), 1);

        auto* readSurface = static_cast<VykNurbsSurface*>(readParent->FindChild("surfaceNode", false)->GetNodeAttribute());
        ASSERT_TRUE(readSurface && readSurface->GetClassId().Is(VykNurbsSurface::ClassId));
        EXPECT_EQ(readSurface->GetUCount(), 2);
        EXPECT_EQ(readSurface->GetVCount(), 3);
        EXPECT_EQ(readSurface->GetNurbsVType(), eVykNurbsClosed);
        EXPECT_EQ(readSurface->GetControlPointAt(5)[3], 3.5);
        EXPECT_EQ(readSurface->GetUKnotVector()[3], 3.0);
        EXPECT_TRUE(readSurface->GetFlipNormals());
        auto* readNurbs = static_cast<VykNurbs*>(readParent->FindChild("nurbsNode", false)->GetNodeAttribute());
        ASSERT_TRUE(readNurbs && readNurbs->GetClassId().Is(VykNurbs::ClassId));
        EXPECT_EQ(readNurbs->GetNurbsUType(), eVykNurbsPeriodic);
        EXPECT_EQ(readNurbs->GetVOrder(), 3);
        EXPECT_EQ(readNurbs->GetVMultiplicityVector()[1], 2);
        auto* readCurve = static_cast<VykNurbsCurve*>(readParent->FindChild("curveNode", false)->GetNodeAttribute());
        ASSERT_TRUE(readCurve && readCurve->GetClassId().Is(VykNurbsCurve::ClassId));
        EXPECT_EQ(readCurve->GetType(), eVykCurvePeriodic);
        EXPECT_EQ(readCurve->GetOrder(), 3);
        EXPECT_EQ(readCurve->GetKnotVector()[4], 2.0);
        auto* readPatch = static_cast<VykPatch*>(readParent->FindChild("patchNode", false)->GetNodeAttribute());
        ASSERT_TRUE(readPatch && readPatch->GetClassId().Is(VykPatch::ClassId));
        EXPECT_EQ(readPatch->GetPatchUType(), eVykPatchBSpline);
        EXPECT_EQ(readPatch->GetPatchVType(), eVykPatchCardinal);
        EXPECT_TRUE(readPatch->GetUClosed());
        EXPECT_TRUE(readPatch->GetUCappedTop());
        EXPECT_EQ(readPatch->GetControlPointAt(3)[0], 3.0);
        auto* readLine = static_cast<VykLine*>(readParent->FindChild("lineNode", false)->GetNodeAttribute());
        ASSERT_TRUE(readLine && readLine->GetClassId().Is(VykLine::ClassId));
        ASSERT_EQ(readLine->GetIndexArraySize(), 3);
        EXPECT_EQ(readLine->GetPointIndexAt(2), 2);
        ASSERT_EQ(readLine->GetEndPointCount(), 2);
        EXPECT_EQ(readLine->GetEndPointAt(0), 1);
    }
}


// One node "n" (id 2) under the root holding the attribute or geometry of
// one record (id 1), whose body the test writes.
struct OneRecord
{
    const char* record;
    const char* subtype;
    std::function<void(VykFieldIO&)> body;
};

class NativeVyk7Records : public NativeVyk7Geometry
{
protected:
    // Writes the record, imports it; the code, and the node's attribute (null when none).
    VykNodeAttribute* ReadOne(const OneRecord& one, bool relaxed, int* code = nullptr, std::string* message = nullptr,
                              const std::function<void(VykFieldIO&)>& model = nullptr)
    {
        const std::string path = PathOf("one" + std::to_string(mCount++) + ".vyk");
        WriteCrafted(
            path, {one.record, "Model"},
            [&](VykFieldIO& io) {
                BeginRecord(io, one.record, 1, (std::string(one.record) + "::attribute").c_str(), one.subtype);
                if (one.body)
                    one.body(io);
                io.EndWriteBlockAndField();
                BeginRecord(io, "Model", 2, "Model::n", one.subtype);
                if (model)
                    model(io);
                else
                    io.WriteIntField("Version", 232);
                io.EndWriteBlockAndField();
            },
            {{1, 2}, {2, 0}});
        mRead = VykScene::Create(mManager, "read");
        const int result = ImportWith(mRead, path, relaxed, message);
        if (code)
            *code = result;
        mNode = mRead->GetRootNode()->FindChild("n", false);
        return mNode && mNode->GetNodeAttributeCount() > 0 ? mNode->GetNodeAttributeByIndex(0) : nullptr;
    }

    VykScene* mRead = nullptr;
    VykNode* mNode = nullptr;
};

// Four points of a unit square.
void SquarePoints(VykFieldIO& io)
{
    DoubleArrayField(io, "Vertices", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0});
}

TEST_F(NativeVyk7Records, PolygonVertexIndexDecodesPolygonsAndIsCheckedOnlyWhenStrict)
{
    const struct {
        std::vector<int32_t> values;
        bool relaxed;
        bool kept;
        std::vector<std::vector<int>> polygons;
    } cases[] = {
        {{0, 1, -3, 2, 3, -1}, false, true, {{0, 1, 2}, {2, 3, 0}}},
        {{0, 1, 2, 3}, false, true, {{0, 1, 2, 3}}},
        {{0, 1, -3, 3, -2, 2}, false, true, {{0, 1, 2}, {3, 1}, {2}}},
        {{-1, -2, -3}, false, true, {{0}, {1}, {2}}},
        {{0, 1, -5}, false, false, {}},
        {{0, 1, -5}, true, true, {{0, 1, 4}}},
        {{0, 1, -2147483647 - 1}, true, true, {{0, 1, 2147483646}}},
    };
    // A binary file reads the array straight into the mesh, an ASCII one from a list.
    for (const bool binary : {false, true}) {
        mBinary = binary;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.values) + (c.relaxed ? " relaxed" : " strict") +
                         (binary ? " binary" : " ascii"));
            int code = 0;
            std::string message;
            VykNodeAttribute* attribute = ReadOne({"Geometry", "Mesh",
                                                   [&](VykFieldIO& io) {
                                                       SquarePoints(io);
                                                       IntArrayField(io, "PolygonVertexIndex", c.values);
                                                   }},
                                                  c.relaxed, &code, &message);
            if (!c.kept) {
                EXPECT_EQ(attribute, nullptr);
                EXPECT_EQ(code, 4);
                EXPECT_EQ(message, "[Mesh] Bad value in array (PolygonVertexIndex) would cause an out of bounds access");
                continue;
            }
            ASSERT_TRUE(attribute && attribute->GetClassId().Is(VykMesh::ClassId));
            auto* mesh = static_cast<VykMesh*>(attribute);
            // Polygons always come with layer 0, where later elements go.
            EXPECT_NE(mesh->GetLayer(0), nullptr);
            ASSERT_EQ(mesh->GetPolygonCount(), static_cast<int>(c.polygons.size()));
            for (size_t p = 0; p < c.polygons.size(); ++p) {
                ASSERT_EQ(mesh->GetPolygonSize(static_cast<int>(p)), static_cast<int>(c.polygons[p].size()));
                for (size_t k = 0; k < c.polygons[p].size(); ++k)
                    EXPECT_EQ(mesh->GetPolygonVertex(static_cast<int>(p), static_cast<int>(k)), c.polygons[p][k]);
            }
        }
    }
}

TEST_F(NativeVyk7Records, EdgesPastTheCornersAreReportedAndTheMeshIsKept)
{
    int code = 0;
    std::string message;
    VykNodeAttribute* attribute = ReadOne({"Geometry", "Mesh",
                                           [&](VykFieldIO& io) {
                                               SquarePoints(io);
                                               IntArrayField(io, "PolygonVertexIndex", {0, 1, 2, -4});
                                               IntArrayField(io, "Edges", {0, 4, 2, -1});
                                           }},
                                          false, &code, &message);
    ASSERT_TRUE(attribute && attribute->GetClassId().Is(VykMesh::ClassId));
    EXPECT_EQ(code, 4);
    EXPECT_EQ(message, "[Mesh] Bad value in array (Edges) would cause an out of bounds access");
    auto* mesh = static_cast<VykMesh*>(attribute);
    ASSERT_EQ(mesh->GetMeshEdgeCount(), 4);
    EXPECT_EQ(mesh->GetEdges()[1], 0);
    EXPECT_EQ(mesh->GetEdges()[2], 2);
    EXPECT_EQ(mesh->GetEdges()[3], 0);
}

TEST_F(NativeVyk7Records, SurfaceRecordsCheckFormsWeightsAndDimensions)
{
    const auto nurb = [](int version, const char* form, double weight, int u, int v) {
        return [=](VykFieldIO& io) {
            io.WriteIntField("NurbVersion", version);
            io.BeginWriteField("NurbOrder");
            io.WriteInt(2);
            io.WriteInt(2);
            io.EndWriteField();
            io.BeginWriteField("Dimensions");
            io.WriteInt(u);
            io.WriteInt(v);
            io.EndWriteField();
            if (form) {
                io.BeginWriteField("Form");
                io.WriteString(form);
                io.WriteString(form);
                io.EndWriteField();
            }
            DoubleArrayField(io, "Points", {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 0, weight});
        };
    };
    int code = 0;
    std::string message;
    auto* closedOld = static_cast<VykNurbs*>(ReadOne({"Geometry", "Nurb", nurb(100, "Closed", 1, 2, 2)}, false, &code));
    ASSERT_TRUE(closedOld && closedOld->GetClassId().Is(VykNurbs::ClassId));
    EXPECT_EQ(closedOld->GetNurbsUType(), eVykNurbsPeriodic);
    auto* closedNew = static_cast<VykNurbs*>(ReadOne({"Geometry", "Nurb", nurb(200, "closed", 1, 2, 2)}, false));
    ASSERT_NE(closedNew, nullptr);
    EXPECT_EQ(closedNew->GetNurbsVType(), eVykNurbsClosed);
    EXPECT_NE(ReadOne({"Geometry", "Nurb", nurb(200, "Open", 2e-5, 2, 2)}, false), nullptr);
    EXPECT_EQ(ReadOne({"Geometry", "Nurb", nurb(200, "Open", 1e-5, 2, 2)}, false, &code, &message), nullptr);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(message, "[Nurbs] Invalid ControlPoint Weight component value");
    // A grid far past the points the file holds is refused before it is sized.
    EXPECT_EQ(ReadOne({"Geometry", "Nurb", nurb(200, "Open", 1, 100000, 100000)}, false, &code, &message), nullptr);
    EXPECT_EQ(message, "[Nurbs] Bad number of elements in array (ControlPoints)");
    EXPECT_EQ(ReadOne({"Geometry", "NurbsSurface", nurb(100, "Open", 1, 100000, 100000)}, true, &code, &message),
              nullptr);
    EXPECT_EQ(message, "[NurbsSurface] Bad number of elements in array (ControlPoints)");
    // An empty direction with a vast other one holds no point at all: refused, not sized.
    for (const char* record : {"Nurb", "NurbsSurface"}) {
        EXPECT_EQ(ReadOne({"Geometry", record,
                           [](VykFieldIO& io) {
                               io.WriteIntField("NurbVersion", 100);
                               io.BeginWriteField("NurbOrder");
                               io.WriteInt(2);
                               io.WriteInt(2);
                               io.EndWriteField();
                               io.BeginWriteField("Dimensions");
                               io.WriteInt(0);
                               io.WriteInt(1000000000);
                               io.EndWriteField();
                           }},
                          std::string(record) == "NurbsSurface", &code, &message),
                  nullptr)
            << record;
        EXPECT_NE(message.find("Bad number of elements in array (ControlPoints)"), std::string::npos) << record;
    }
    auto* noForm = static_cast<VykNurbsSurface*>(ReadOne({"Geometry", "NurbsSurface", nurb(100, nullptr, 1, 2, 2)}, true));
    ASSERT_TRUE(noForm && noForm->GetClassId().Is(VykNurbsSurface::ClassId));
    EXPECT_EQ(static_cast<int>(noForm->GetNurbsUType()), 65280);
    EXPECT_EQ(ReadOne({"Geometry", "Patch",
                       [](VykFieldIO& io) {
                           io.BeginWriteField("Dimensions");
                           io.WriteInt(100000);
                           io.WriteInt(100000);
                           io.EndWriteField();
                       }},
                      false, &code),
              nullptr);
    auto* patch = static_cast<VykPatch*>(ReadOne({"Geometry", "Patch",
                                                  [](VykFieldIO& io) {
                                                      io.BeginWriteField("Dimensions");
                                                      io.WriteInt(2);
                                                      io.WriteInt(2);
                                                      io.EndWriteField();
                                                      DoubleArrayField(io, "Points", {1, 2, 3, 4, 5, 6, 7});
                                                  }},
                                                 true));
    ASSERT_TRUE(patch && patch->GetClassId().Is(VykPatch::ClassId));
    EXPECT_EQ(patch->GetPatchUType(), eVykPatchLinear);
    EXPECT_EQ(patch->GetControlPointAt(1)[2], 6.0);
    EXPECT_EQ(patch->GetControlPointAt(1)[3], 1.0);
    EXPECT_EQ(patch->GetControlPointAt(3)[0], 0.0);
    EXPECT_EQ(patch->GetControlPointAt(3)[3], 1.0);
}

TEST_F(NativeVyk7Records, LineAndTrimmedSurfaceRecordsFailWithoutWhatTheyNeed)
{
    int code = 0;
    std::string message;
    EXPECT_EQ(ReadOne({"Geometry", "Line", [](VykFieldIO& io) { DoubleArrayField(io, "Points", {1, 2, 3, 4, 5, 6, 7}); }},
                      false, &code, &message),
              nullptr);
    EXPECT_EQ(message, "[Line] Bad number of elements in array (ControlPoints)");
    auto* line = static_cast<VykLine*>(ReadOne({"Geometry", "Line",
                                                [](VykFieldIO& io) {
                                                    DoubleArrayField(io, "Points", {0, 0, 0, 1, 1, 1});
                                                    IntArrayField(io, "PointsIndex", {0, -2, 5});
                                                }},
                                               false, &code, &message));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(message, "[Line] Bad value in array (IndexArray) would cause an out of bounds access");
    EXPECT_EQ(line->GetPointIndexAt(1), 1);
    EXPECT_EQ(line->GetPointIndexAt(2), 0);
    EXPECT_EQ(ReadOne({"Geometry", "TrimNurbsSurface", [](VykFieldIO& io) { io.WriteIntField("TrimmedNurbVersion", 100); }},
                      false),
              nullptr);
}

TEST_F(NativeVyk7Records, ModelAndAttributeBodiesTakeTheirDefaults)
{
    VykNodeAttribute* limb = ReadOne({"NodeAttribute", "LimbNode", [](VykFieldIO& io) { io.WriteDoubleField("Size", 0.5); }},
                                     false, nullptr, nullptr, [](VykFieldIO& io) { io.WriteCharField("Shading", 'X'); });
    ASSERT_TRUE(limb && limb->GetClassId().Is(VykSkeleton::ClassId));
    EXPECT_DOUBLE_EQ(limb->FindProperty("Size").GetDouble(), 50.0);
    EXPECT_EQ(mNode->GetShadingMode(), 0);
    // No "Version": an old model, marked for the skeleton inherit-type fix.
    EXPECT_TRUE(mNode->legacyModelVersion);

    VykNodeAttribute* camera = ReadOne({"NodeAttribute", "Camera", [](VykFieldIO& io) {
                                            io.BeginWriteField("Position");
                                            io.WriteDouble(4);
                                            io.WriteDouble(5);
                                            io.WriteDouble(6);
                                            io.EndWriteField();
                                        }},
                                       false);
    ASSERT_TRUE(camera && camera->GetClassId().Is(VykCamera::ClassId));
    EXPECT_EQ(camera->FindProperty("Position").GetDouble3()[1], 5.0);
    EXPECT_EQ(camera->FindProperty("AudioColor").GetDouble3()[1], 1.0);
    EXPECT_EQ(camera->FindProperty("OrthoZoom").GetDouble(), 1.0);
    EXPECT_FALSE(mNode->legacyModelVersion);

    VykNodeAttribute* switcher = ReadOne({"NodeAttribute", "CameraSwitcher", [](VykFieldIO& io) {
                                              io.WriteIntField("CameraId", 2);
                                              io.BeginWriteField("CameraIndexName");
                                              io.WriteString("Model::front");
                                              io.WriteString("side");
                                              io.EndWriteField();
                                          }},
                                         false);
    ASSERT_TRUE(switcher && switcher->GetClassId().Is(VykCameraSwitcher::ClassId));
    auto* names = static_cast<VykCameraSwitcher*>(switcher);
    ASSERT_EQ(names->GetCameraNameCount(), 2);
    EXPECT_STREQ(names->GetCameraName(0), "front");
    EXPECT_EQ(names->GetDefaultCameraIndex(), 2);

    // The oldest marker layout: the colour as a channel tree.
    VykNodeAttribute* marker = ReadOne({"NodeAttribute", "OpticalMarker", [](VykFieldIO& io) {
                                            io.BeginWriteField("Channel");
                                            io.WriteString("Channel::Color");
                                            io.BeginWriteBlock();
                                            for (const char* axis : {"X", "Z"}) {
                                                io.BeginWriteField("Channel");
                                                io.WriteString(axis);
                                                io.BeginWriteBlock();
                                                io.WriteDoubleField("Default", 0.5);
                                                io.EndWriteBlockAndField();
                                            }
                                            io.EndWriteBlockAndField();
                                        }},
                                       false);
    ASSERT_TRUE(marker && marker->GetClassId().Is(VykMarker::ClassId));
    EXPECT_EQ(static_cast<VykMarker*>(marker)->GetType(), 1);
    EXPECT_DOUBLE_EQ(static_cast<VykMarker*>(marker)->GetColor().GetRed(), 0.5);
    EXPECT_DOUBLE_EQ(static_cast<VykMarker*>(marker)->GetColor().GetBlue(), 0.5);
}

// Element records for a square mesh of two triangles.
void TriangleMesh(VykFieldIO& io)
{
    SquarePoints(io);
    IntArrayField(io, "PolygonVertexIndex", {0, 1, -3, 2, 3, -1});
}

void ElementHead(VykFieldIO& io, const char* field, int version, const char* mapping, const char* reference)
{
    io.BeginWriteField(field);
    io.WriteInt(0);
    io.BeginWriteBlock();
    io.WriteIntField("Version", version);
    io.WriteStringField("Name", "Element::set");
    io.WriteStringField("MappingInformationType", mapping);
    io.WriteStringField("ReferenceInformationType", reference);
}

using vyk_crafted_fields::LayerEntry;

TEST_F(NativeVyk7Records, LayerElementsAreCheckedStrictlyAndLayersComeInOrder)
{
    const struct {
        const char* mapping;
        std::vector<int32_t> uvIndex;
        int normals;
        bool uvKept;
        bool normalsKept;
        int code;
    } cases[] = {
        {"ByPolygonVertex", {0, 1, -1, 1, 0, 1}, 2, true, true, 0},
        {"ByVertice", {0, 1, -1, 1}, 2, false, true, 4},
        {"ByPolygonVertex", {0, 1, 1}, 2, false, true, 3},
        {"ByPolygonVertex", {0, 1, 1, 1, 1, 1}, 5, true, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mapping) + std::to_string(c.uvIndex.size()) + std::to_string(c.normals));
        int code = 0;
        VykNodeAttribute* attribute = ReadOne({"Geometry", "Mesh",
                                               [&](VykFieldIO& io) {
                                                   TriangleMesh(io);
                                                   ElementHead(io, "LayerElementUV", 101, c.mapping, "IndexToDirect");
                                                   DoubleArrayField(io, "UV", {0, 0, 1, 1});
                                                   IntArrayField(io, "UVIndex", c.uvIndex);
                                                   io.EndWriteBlockAndField();
                                                   ElementHead(io, "LayerElementNormal", 101, "ByPolygon", "Direct");
                                                   DoubleArrayField(io, "Normals",
                                                                    std::vector<double>(3 * c.normals, 1.0));
                                                   DoubleArrayField(io, "NormalsW", {7, 7});
                                                   io.EndWriteBlockAndField();
                                                   ElementHead(io, "LayerElementSmoothing", 101, "ByPolygon", "Direct");
                                                   const bool flags[] = {true, false};
                                                   io.BeginWriteField("Smoothing");
                                                   io.WriteBoolArray(2, flags);
                                                   io.EndWriteField();
                                                   io.EndWriteBlockAndField();
                                                   // Layer 1 first: its first entry makes layer 0 (which
                                                   // the mesh already has) and its second layer 1.
                                                   io.BeginWriteField("Layer");
                                                   io.WriteInt(1);
                                                   io.BeginWriteBlock();
                                                   LayerEntry(io, "LayerElementNormal", 0);
                                                   LayerEntry(io, "LayerElementUV", 0);
                                                   io.EndWriteBlockAndField();
                                                   io.BeginWriteField("Layer");
                                                   io.WriteInt(0);
                                                   io.BeginWriteBlock();
                                                   LayerEntry(io, "LayerElementSmoothing", 0);
                                                   LayerEntry(io, "LayerElementBinormal", 0);
                                                   LayerEntry(io, "LayerElementMaterial", 0);
                                                   io.EndWriteBlockAndField();
                                               }},
                                              false, &code);
        ASSERT_TRUE(attribute && attribute->GetClassId().Is(VykMesh::ClassId));
        EXPECT_EQ(code, c.code);
        auto* mesh = static_cast<VykMesh*>(attribute);
        ASSERT_EQ(mesh->GetLayerCount(), 2);
        VykLayerElementUV* uvs = mesh->GetLayer(1)->GetUVs(eVykTextureDiffuse);
        ASSERT_NE(uvs, nullptr);
        EXPECT_STREQ(uvs->GetName(), "set");
        EXPECT_EQ(uvs->GetDirectArray().GetCount() > 0, c.uvKept);
        VykLayerElementNormal* normals = mesh->GetLayer(1)->GetNormals();
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetDirectArray().GetCount() > 0, c.normalsKept);
        // "NormalsW" in a version 101 record is not read.
        if (c.normalsKept) {
            EXPECT_EQ(normals->GetDirectArray().GetAt(0)[3], 0.0);
        }
        VykLayerElementSmoothing* smoothing = mesh->GetLayer(0)->GetSmoothing();
        ASSERT_NE(smoothing, nullptr);
        EXPECT_EQ(smoothing->GetDirectArray().GetAt(0), 1);
        EXPECT_EQ(smoothing->GetDirectArray().GetAt(1), 0);
        // An entry that names no element of its kind sets nothing; a
        // material entry without a record gives a fresh all-same element.
        EXPECT_EQ(mesh->GetLayer(0)->GetBinormals(), nullptr);
        ASSERT_NE(mesh->GetLayer(0)->GetMaterials(), nullptr);
        EXPECT_EQ(mesh->GetLayer(0)->GetMaterials()->GetMappingMode(), eVykAllSame);
    }
}

TEST_F(NativeVyk7Records, MappingAndReferenceTextsAreExact)
{
    EXPECT_EQ(VykMappingModeFromText("ByVertice"), 1);
    EXPECT_EQ(VykMappingModeFromText("ByVertex"), 0);
    EXPECT_EQ(VykMappingModeFromText("byPolygon"), 0);
    EXPECT_EQ(VykMappingModeFromText("ByEdge"), 4);
    EXPECT_EQ(VykMappingModeFromText("AllSame"), 5);
    EXPECT_EQ(VykReferenceModeFromText("IndexToDirect"), 2);
    EXPECT_EQ(VykReferenceModeFromText("index"), 0);
}


// Parentless models holding cameras and switchers: producer cameras leave
// the scene for the global camera settings, the last switcher is kept.
TEST_F(NativeVyk7Records, ProducerCameraNodesAndSwitchersStoredAsNodesMoveIntoTheCameraSettings)
{
    const std::string path = PathOf("switchers.vyk");
    WriteCrafted(
        path, {"NodeAttribute", "Model"},
        [](VykFieldIO& io) {
            BeginRecord(io, "NodeAttribute", 1, "NodeAttribute::front", "Camera");
            io.BeginWriteField("Position");
            io.WriteDouble(0);
            io.WriteDouble(0);
            io.WriteDouble(250);
            io.EndWriteField();
            io.EndWriteBlockAndField();
            for (int64_t s = 0; s < 2; ++s) {
                BeginRecord(io, "NodeAttribute", 3 + s, "NodeAttribute::switcher", "CameraSwitcher");
                io.WriteIntField("CameraId", static_cast<int32_t>(5 + s));
                io.EndWriteBlockAndField();
            }
            BeginRecord(io, "Model", 10, "Model::Producer Front", "Camera");
            ModelBody(io);
            io.EndWriteBlockAndField();
            BeginRecord(io, "Model", 11, "Model::Camera Switcher", "CameraSwitcher");
            ModelBody(io);
            io.EndWriteBlockAndField();
            BeginRecord(io, "Model", 12, "Model::Camera Switcher", "CameraSwitcher");
            ModelBody(io);
            io.EndWriteBlockAndField();
            BeginRecord(io, "Model", 13, "Model::kept", "Null");
            io.WriteIntField("Version", 232);
            io.EndWriteBlockAndField();
        },
        {{1, 10}, {3, 11}, {4, 12}, {13, 0}});
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(ImportWith(read, path, false), 0);
    VykGlobalCameraSettings& cameras = read->GetGlobalCameraSettings();
    ASSERT_NE(cameras.GetCameraSwitcher(), nullptr);
    EXPECT_EQ(cameras.GetCameraSwitcher()->GetDefaultCameraIndex(), 6);
    ASSERT_NE(cameras.GetCameraProducerFront(), nullptr);
    EXPECT_EQ(cameras.GetCameraProducerFront()->FindProperty("Position").GetDouble3()[2], 250.0);
    int producerNodes = 0;
    int switcherNodes = 0;
    const VykCriteria ofNodes = VykCriteria::ObjectType(VykNode::ClassId);
    for (int i = 0; i < read->GetRootProperty().GetSrcObjectCountByCriteria(ofNodes); ++i) {
        const std::string name = read->GetRootProperty().GetSrcObjectByCriteria(ofNodes, i)->GetName();
        producerNodes += name == "Producer Front";
        switcherNodes += name == "Camera Switcher";
    }
    EXPECT_EQ(producerNodes, 0);
    EXPECT_EQ(switcherNodes, 1);
    EXPECT_NE(read->GetRootNode()->FindChild("kept", false), nullptr);
}

TEST_F(NativeVyk7Records, OldSkeletonModelsInheritTheirParentsRotationOnlyUnderANonSkeleton)
{
    const std::string path = PathOf("skeleton.vyk");
    WriteCrafted(
        path, {"NodeAttribute", "Model"},
        [](VykFieldIO& io) {
            BeginRecord(io, "NodeAttribute", 1, "NodeAttribute::limb", "LimbNode");
            io.EndWriteBlockAndField();
            BeginRecord(io, "Model", 10, "Model::bone", "LimbNode");
            ModelBody(io, 200, 2);
            io.EndWriteBlockAndField();
        },
        {{1, 10}, {10, 0}});
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(ImportWith(read, path, false), 0);
    VykNode* bone = read->GetRootNode()->FindChild("bone", false);
    ASSERT_NE(bone, nullptr);
    EXPECT_TRUE(bone->legacyModelVersion);
    int32_t inherit = -1;
    bone->GetInheritType(inherit);
    EXPECT_EQ(inherit, 1);
}


TEST_F(NativeVyk7Records, AStrictReadRefusesAHierarchyWithACycleAndOnlyThat)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int64_t, int64_t>> links;  // child id, parent id (0: the root node)
        bool refused;
    };
    const Case cases[] = {
        {"a chain under the root", {{10, 0}, {11, 10}, {12, 11}}, false},
        {"siblings under the root", {{10, 0}, {11, 0}, {12, 0}}, false},
        {"two nodes under each other", {{10, 0}, {11, 10}, {10, 11}}, true},
        {"the root under its child", {{10, 0}, {0, 10}}, true},
        {"a node under two parents", {{10, 0}, {11, 0}, {12, 10}, {12, 11}}, false},
        {"a loop the root does not reach", {{10, 11}, {11, 12}, {12, 10}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("hierarchy.vyk");
        WriteCrafted(
            path, {"Model"},
            [](VykFieldIO& io) {
                for (int64_t id : {10, 11, 12}) {
                    const std::string name = "Model::n" + std::to_string(id);
                    BeginRecord(io, "Model", id, name.c_str(), "Null");
                    ModelBody(io);
                    io.EndWriteBlockAndField();
                }
            },
            c.links);
        for (const bool relaxed : {false, true}) {
            VykScene* read = VykScene::Create(mManager, "read");
            std::string message;
            const int code = ImportWith(read, path, relaxed, &message);
            EXPECT_EQ(code != 0, c.refused && !relaxed) << message;
            if (c.refused && !relaxed) {
                EXPECT_NE(message.find("Cycle"), std::string::npos) << message;
            }
            read->Destroy();
        }
    }
}

template <typename T>
T* FirstOf(VykScene* scene, int index = 0)
{
    const VykCriteria criteria = VykCriteria::ObjectType(T::ClassId);
    return static_cast<T*>(scene->GetRootProperty().GetSrcObjectByCriteria(criteria, index));
}

VykAffineMatrix TestMatrix(double seed)
{
    VykAffineMatrix matrix;
    matrix.SetT(VykVector4(seed, 2 * seed, -seed, 1));
    matrix.SetR(VykVector4(10 * seed, 0, 5, 0));
    return matrix;
}

bool NearlyEqual(const VykAffineMatrix& a, const VykAffineMatrix& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::fabs(a[r][c] - b[r][c]) > 1e-9)
                return false;
    return true;
}

TEST_F(NativeVyk7Geometry, SkinsClustersChannelsAndWeightedMapsSurviveEveryFileType)
{
    for (int format = 0; format < 3; ++format) {
        SCOPED_TRACE(format);
        VykScene* scene = VykScene::Create(mManager, "source");
        VykMesh* mesh = MakeMesh(scene);
        VykNode* meshNode = AddNode(scene, scene->GetRootNode(), "meshNode", mesh);
        VykNode* bone = AddNode(scene, scene->GetRootNode(), "bone", VykNull::Create(scene, "boneNull"));
        VykSkin* skin = VykSkin::Create(scene, "skin");
        skin->SetSkinningType(3);
        skin->SetDeformAccuracy(25.0);
        skin->AddControlPointIndex(2, 0.75);
        skin->AddControlPointIndex(3, 0.25);
        mesh->AddDeformer(skin);
        VykCluster* cluster = VykCluster::Create(scene, "cluster");
        cluster->SetLink(bone);
        cluster->SetLinkMode(2);
        cluster->SetUserData("id", "data");
        cluster->AddControlPointIndex(0, 0.5);
        cluster->AddControlPointIndex(1, 1.0);
        cluster->SetTransformMatrix(TestMatrix(1));
        cluster->SetTransformLinkMatrix(TestMatrix(2));
        cluster->SetAssociateModel(meshNode);
        cluster->SetTransformAssociateModelMatrix(TestMatrix(3));
        cluster->SetTransformParentMatrix(TestMatrix(4));
        skin->AddCluster(cluster);
        VykBlendShape* blend = VykBlendShape::Create(scene, "blend");
        mesh->AddDeformer(blend);
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, "channel");
        blend->AddBlendShapeChannel(channel);
        channel->AddTargetShape(VykShape::Create(scene, "half"), 50.0);
        channel->AddTargetShape(VykShape::Create(scene, "full"), 100.0);
        VykGeometryWeightedMap* map = VykGeometryWeightedMap::Create(scene, "map");
        VykWeightedMapping mapping(3, 2);
        mapping.Add(0, 1, 0.5);
        mapping.Add(2, 0, 0.25);
        mapping.Add(2, 1, 0.75);
        map->SetValues(&mapping);

        const std::string path = PathOf("deformers" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        VykSkin* readSkin = FirstOf<VykSkin>(read);
        ASSERT_NE(readSkin, nullptr);
        EXPECT_EQ(readSkin->GetSkinningType(), 3);
        EXPECT_EQ(readSkin->GetDeformAccuracy(), 25.0);
        ASSERT_EQ(readSkin->GetControlPointIndicesCount(), 2);
        EXPECT_EQ(readSkin->GetControlPointIndices()[1], 3);
        EXPECT_EQ(readSkin->GetControlPointBlendWeights()[0], 0.75);
        ASSERT_EQ(readSkin->GetClusterCount(), 1);
        VykCluster* readCluster = readSkin->GetCluster(0);
        EXPECT_EQ(readCluster->GetLinkMode(), 2);
        EXPECT_STREQ(readCluster->GetUserDataID(), "id");
        EXPECT_STREQ(readCluster->GetUserData(), "data");
        ASSERT_EQ(readCluster->GetControlPointIndicesCount(), 2);
        EXPECT_EQ(readCluster->GetControlPointWeights()[0], 0.5);
        EXPECT_TRUE(NearlyEqual(readCluster->GetTransformMatrix(), TestMatrix(1)));
        EXPECT_TRUE(NearlyEqual(readCluster->GetTransformLinkMatrix(), TestMatrix(2)));
        EXPECT_TRUE(NearlyEqual(readCluster->GetTransformAssociateModelMatrix(), TestMatrix(3)));
        EXPECT_TRUE(readCluster->mIsTransformParentSet);
        EXPECT_TRUE(NearlyEqual(readCluster->GetTransformParentMatrix(), TestMatrix(4)));
        VykBlendShapeChannel* readChannel = FirstOf<VykBlendShapeChannel>(read);
        ASSERT_NE(readChannel, nullptr);
        ASSERT_EQ(readChannel->GetTargetShapeCount(), 2);
        EXPECT_EQ(readChannel->GetTargetShapeFullWeights()[0], 50.0);
        VykGeometryWeightedMap* readMap = FirstOf<VykGeometryWeightedMap>(read);
        ASSERT_TRUE(readMap && readMap->GetValues());
        const VykWeightedMapping* table = readMap->GetValues();
        EXPECT_EQ(table->GetElementCount(0), 3);
        EXPECT_EQ(table->GetElementCount(1), 2);
        ASSERT_EQ(table->GetRelationCount(0, 2), 2);
        EXPECT_EQ(table->GetRelation(0, 2, 1).index, 1);
        EXPECT_EQ(table->GetRelation(0, 2, 1).weight, 0.75);
    }
}

// Grids asking for a U/V swap are stored swapped: counts, types, orders,
// knots and the transposed points come back with U and V exchanged, and the
// grid in memory keeps its own layout.
TEST_F(NativeVyk7Geometry, GridsAskingForASwapAreWrittenSwapped)
{
    VykScene* scene = VykScene::Create(mManager, "source");
    VykNurbs* nurbs = VykNurbs::Create(scene, "nurbs");
    nurbs->SetOrder(2, 3);
    ASSERT_TRUE(nurbs->InitControlPoints(2, eVykNurbsOpen, 3, eVykNurbsPeriodic));
    VykNurbsSurface* surface = VykNurbsSurface::Create(scene, "surface");
    surface->SetOrder(2, 3);
    ASSERT_TRUE(surface->InitControlPoints(2, eVykNurbsOpen, 3, eVykNurbsPeriodic));
    const auto fill = [](auto* grid) {
        for (int i = 0; i < 6; ++i)
            grid->SetControlPointAt(VykVector4(i, 10 + i, 0, 1), i);
        for (int k = 0; k < grid->GetUKnotCount(); ++k)
            grid->GetUKnotVector()[k] = k;
        for (int k = 0; k < grid->GetVKnotCount(); ++k)
            grid->GetVKnotVector()[k] = 100 + k;
    };
    fill(nurbs);
    fill(surface);
    ASSERT_NE(nurbs->GetUKnotCount(), nurbs->GetVKnotCount());
    nurbs->SetSwapUV(true);
    surface->SetSwapUV(true);
    AddNode(scene, scene->GetRootNode(), "nurbsNode", nurbs);
    AddNode(scene, scene->GetRootNode(), "surfaceNode", surface);
    // Deformers the swapped copy clones: a skin with a cluster linked to a
    // node, a blend shape with a target.
    VykNode* bone = AddNode(scene, scene->GetRootNode(), "bone", VykNull::Create(scene, "boneNull"));
    VykSkin* skin = VykSkin::Create(scene, "skin");
    VykCluster* cluster = VykCluster::Create(scene, "cluster");
    cluster->SetLink(bone);
    cluster->AddControlPointIndex(1, 1.0);
    skin->AddCluster(cluster);
    nurbs->AddDeformer(skin);
    VykBlendShape* blend = VykBlendShape::Create(scene, "blend");
    nurbs->AddDeformer(blend);
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, "channel");
    blend->AddBlendShapeChannel(channel);
    channel->AddTargetShape(VykShape::Create(scene, "target"), 100.0);
    const int objectsBefore = mManager->GetObjectCount();

    const std::string path = PathOf("swapped.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    // The swapped copies and their clones are gone after the write; the
    // linked node stays.
    EXPECT_EQ(mManager->GetObjectCount(), objectsBefore);
    EXPECT_EQ(nurbs->GetUCount(), 2);
    EXPECT_EQ(cluster->GetLink(), bone);
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    const auto expectSwapped = [&](auto* grid, auto* source) {
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->GetUCount(), 3);
        EXPECT_EQ(grid->GetVCount(), 2);
        EXPECT_EQ(grid->GetUOrder(), 3);
        EXPECT_EQ(grid->GetVOrder(), 2);
        EXPECT_EQ(grid->GetNurbsUType(), eVykNurbsPeriodic);
        EXPECT_EQ(grid->GetNurbsVType(), eVykNurbsOpen);
        ASSERT_EQ(grid->GetUKnotCount(), source->GetVKnotCount());
        ASSERT_EQ(grid->GetVKnotCount(), source->GetUKnotCount());
        EXPECT_EQ(grid->GetUKnotVector()[1], 101.0);
        EXPECT_EQ(grid->GetVKnotVector()[1], 1.0);
        for (int u = 0; u < 2; ++u)
            for (int v = 0; v < 3; ++v)
                EXPECT_EQ(grid->GetControlPointAt(u * 3 + v)[0], source->GetControlPointAt(v * 2 + u)[0]);
    };
    expectSwapped(FirstOf<VykNurbs>(read), nurbs);
    expectSwapped(FirstOf<VykNurbsSurface>(read), surface);
}

TEST_F(NativeVyk7Records, LegacyLinksJoinTheGeometrysSkinAndReadOnlyTheValuesPresent)
{
    const auto link = [](VykFieldIO& io, const char* name, int indices, int weights) {
        io.BeginWriteField("Link");
        io.WriteString(name);
        io.BeginWriteBlock();
        io.WriteStringField("Mode", "additive");
        io.BeginWriteField("Indexes");
        for (int i = 0; i < indices; ++i)
            io.WriteInt(i);
        io.EndWriteField();
        io.BeginWriteField("Weights");
        for (int i = 0; i < weights; ++i)
            io.WriteDouble(0.5);
        io.EndWriteField();
        DoubleArrayField(io, "TransformLink", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1});
        io.EndWriteBlockAndField();
    };
    VykNodeAttribute* attribute = ReadOne({"Geometry", "Mesh",
                                           [&](VykFieldIO& io) {
                                               TriangleMesh(io);
                                               link(io, "Model::a", 3, 1);
                                               link(io, "Model::b", 2, 5);
                                           }},
                                          false);
    ASSERT_TRUE(attribute && attribute->GetClassId().Is(VykMesh::ClassId));
    auto* mesh = static_cast<VykMesh*>(attribute);
    ASSERT_EQ(mesh->GetDeformerCount(1), 1);
    auto* skin = static_cast<VykSkin*>(mesh->GetDeformer(0, 1));
    ASSERT_EQ(skin->GetClusterCount(), 2);
    VykCluster* first = skin->GetCluster(0);
    EXPECT_EQ(first->GetLinkMode(), 1);
    ASSERT_EQ(first->GetControlPointIndicesCount(), 3);
    EXPECT_EQ(first->GetControlPointWeights()[0], 0.5);
    EXPECT_EQ(first->GetControlPointWeights()[2], 0.0);
    EXPECT_EQ(first->GetTransformLinkMatrix()[3][0], 5.0);
    // Without a "Transform" field the transform is the link transform times the identity.
    EXPECT_EQ(first->GetTransformMatrix()[3][0], 5.0);
    EXPECT_EQ(skin->GetCluster(1)->GetControlPointIndicesCount(), 2);
}


// A mesh with a blend shape whose two channels each hold one shape: "moved"
// with point 3 moved by (1, 0, 0) and "same" equal to the base.
VykMesh* MeshWithShapes(VykScene* scene, bool legacy, bool absolute)
{
    VykMesh* mesh = MakeMesh(scene);
    VykBlendShape* blend = VykBlendShape::Create(scene, "blend");
    mesh->AddDeformer(blend);
    for (const char* name : {"moved", "same"}) {
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, name);
        blend->AddBlendShapeChannel(channel);
        VykShape* shape = VykShape::Create(scene, (std::string("blend.") + name).c_str());
        shape->SetLegacyStyle(legacy);
        shape->SetAbsoluteMode(absolute);
        shape->InitControlPoints(4);
        for (int i = 0; i < 4; ++i) {
            VykVector4 point = mesh->GetControlPointAt(i);
            if (i == 3 && std::string(name) == "moved")
                point[0] += 1.0;
            shape->SetControlPointAt(point, i);
        }
        // The shape's normals equal the base's but for entry 3 of "moved".
        VykLayerElementNormal* normals = VykLayerElementNormal::Create(shape, "n");
        normals->SetMappingMode(eVykByControlPoint);
        for (int i = 0; i < 4; ++i)
            normals->GetDirectArray().Add(mesh->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(i));
        if (std::string(name) == "moved")
            normals->GetDirectArray().SetAt(3, VykVector4(1, 0, 0, 0.25));
        shape->GetLayer(shape->CreateLayer())->SetNormals(normals);
        channel->AddTargetShape(shape, 100.0);
    }
    return mesh;
}

TEST_F(NativeVyk7Geometry, ShapesComeBackExpandedToTheirBaseInEveryForm)
{
    const struct {
        const char* version;
        bool legacy;
        bool absolute;
        int format;
    } cases[] = {
        {nullptr, false, false, 0}, {nullptr, false, true, 1}, {nullptr, true, false, 2}, {"VYK201100", false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.version ? c.version : "newest") + std::to_string(c.legacy) +
                     std::to_string(c.absolute));
        VykScene* scene = VykScene::Create(mManager, "source");
        VykMesh* mesh = MeshWithShapes(scene, c.legacy, c.absolute);
        AddNode(scene, scene->GetRootNode(), "meshNode", mesh);
        const std::string path = PathOf(std::string("shapes") + std::to_string(mCount++) + ".vyk");
        ASSERT_TRUE(Export(scene, path, c.format, c.version));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        VykNode* node = read->GetRootNode()->FindChild("meshNode", false);
        ASSERT_NE(node, nullptr);
        auto* readMesh = static_cast<VykMesh*>(node->GetNodeAttribute());
        ASSERT_TRUE(readMesh && readMesh->GetClassId().Is(VykMesh::ClassId));
        // The nested form of the oldest target adds a blend shape of its own.
        ASSERT_GE(readMesh->GetDeformerCount(2), 1);
        auto* blend = static_cast<VykBlendShape*>(readMesh->GetDeformer(0, 2));
        ASSERT_EQ(blend->GetBlendShapeChannelCount(), 2);
        for (int k = 0; k < 2; ++k) {
            VykBlendShapeChannel* channel = blend->GetBlendShapeChannel(k);
            ASSERT_EQ(channel->GetTargetShapeCount(), 1);
            VykShape* shape = channel->GetTargetShape(0);
            ASSERT_EQ(shape->GetControlPointsCount(), 4);
            const bool moved = std::string(shape->GetName()).find("moved") != std::string::npos;
            for (int i = 0; i < 4; ++i) {
                const double expected = readMesh->GetControlPointAt(i)[0] + (moved && i == 3 ? 1.0 : 0.0);
                EXPECT_EQ(shape->GetControlPointAt(i)[0], expected) << shape->GetName() << " " << i;
            }
        }
        if (c.version) {
            EXPECT_STREQ(blend->GetName(), "blend");
        }
        if (c.version || c.legacy)
            continue;
        // Body 101: the sparse normals come back in the base's layout.
        for (int k = 0; k < 2; ++k) {
            VykShape* shape = blend->GetBlendShapeChannel(k)->GetTargetShape(0);
            ASSERT_GT(shape->GetLayerCount(), 0);
            VykLayerElementNormal* normals = shape->GetLayer(0)->GetNormals();
            ASSERT_NE(normals, nullptr);
            ASSERT_EQ(normals->GetDirectArray().GetCount(), 4);
            const bool moved = std::string(shape->GetName()).find("moved") != std::string::npos;
            EXPECT_EQ(normals->GetDirectArray().GetAt(3)[0], moved ? 1.0 : 0.0);
            EXPECT_EQ(normals->GetDirectArray().GetAt(0)[2], 1.0);
        }
    }
}

TEST_F(NativeVyk7Records, ShapeIndicesOutsideTheBaseAreSkipped)
{
    const std::string path = PathOf("badshape.vyk");
    WriteCrafted(
        path, {"Geometry", "Deformer", "Model"},
        [](VykFieldIO& io) {
            BeginRecord(io, "Geometry", 1, "Geometry::mesh", "Mesh");
            TriangleMesh(io);
            io.EndWriteBlockAndField();
            BeginRecord(io, "Geometry", 2, "Geometry::shape", "Shape");
            io.WriteIntField("Version", 101);
            IntArrayField(io, "Indexes", {2147483647, -1, 1});
            DoubleArrayField(io, "Vertices", {1, 1, 1, 1, 1, 1, 0, 0, 0.5});
            io.EndWriteBlockAndField();
            BeginRecord(io, "Deformer", 3, "Deformer::blend", "BlendShape");
            io.EndWriteBlockAndField();
            BeginRecord(io, "Deformer", 4, "SubDeformer::channel", "BlendShapeChannel");
            io.EndWriteBlockAndField();
            BeginRecord(io, "Model", 10, "Model::n", "Mesh");
            ModelBody(io);
            io.EndWriteBlockAndField();
            // A nested legacy shape with an index past the points.
            BeginRecord(io, "Geometry", 5, "Geometry::other", "Mesh");
            TriangleMesh(io);
            io.BeginWriteField("Shape");
            io.WriteString("Shape::pose.smile");
            io.BeginWriteBlock();
            IntArrayField(io, "Indexes", {4});
            DoubleArrayField(io, "Vertices", {1, 0, 0, 2, 0, 0});
            io.EndWriteBlockAndField();
            io.EndWriteBlockAndField();
        },
        {{1, 10}, {10, 0}, {3, 1}, {4, 3}, {2, 4}});
    VykScene* read = VykScene::Create(mManager, "read");
    std::string message;
    const int code = ImportWith(read, path, false, &message);
    EXPECT_EQ(code, 4);
    EXPECT_NE(message.find("would cause an out of bounds access"), std::string::npos);
    VykShape* shape = nullptr;
    for (int i = 0; VykShape* candidate = FirstOf<VykShape>(read, i); ++i)
        if (std::string(candidate->GetName()) == "shape")
            shape = candidate;
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetControlPointsCount(), 4);
    EXPECT_EQ(shape->GetControlPointAt(1)[2], 0.5);
    EXPECT_EQ(shape->GetControlPointAt(0)[0], 0.0);
    VykShape* smile = nullptr;
    for (int i = 0; VykShape* candidate = FirstOf<VykShape>(read, i); ++i)
        if (std::string(candidate->GetName()) == "pose.smile")
            smile = candidate;
    ASSERT_NE(smile, nullptr);
    ASSERT_EQ(smile->GetControlPointIndicesCount(), 1);
    EXPECT_EQ(smile->GetControlPointIndices()[0], 0);
}

// A unit square of four points in the XY plane on the given polygons, its
// normals (0, 0, 1) mapped as asked, with a legacy shape "lift" that raises
// point 2 by 1 in z and turns that point's normal by the given offset.
VykMesh* SquareWithLiftedCorner(VykScene* scene, const char* name, const std::vector<std::vector<int>>& polygons,
                                VykMappingMode mapping, const VykVector4& normalOffset)
{
    VykMesh* mesh = VykMesh::Create(scene, name);
    mesh->InitControlPoints(4);
    const VykVector4 points[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}};
    for (int i = 0; i < 4; ++i)
        mesh->SetControlPointAt(points[i], i);
    for (const std::vector<int>& polygon : polygons) {
        mesh->BeginPolygon();
        for (int corner : polygon)
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    mesh->BuildEdges();
    const int count = mapping == eVykByControlPoint ? 4 : mesh->GetPolygonVertexCount();
    const auto normalsOf = [&](VykGeometryBase* owner) {
        VykLayerElementNormal* normals = VykLayerElementNormal::Create(owner, "");
        normals->SetMappingMode(mapping);
        for (int i = 0; i < count; ++i)
            normals->GetDirectArray().Add(VykVector4(0, 0, 1, 0));
        owner->GetLayer(owner->CreateLayer())->SetNormals(normals);
        return normals;
    };
    normalsOf(mesh);
    VykBlendShape* blend = VykBlendShape::Create(scene, "");
    mesh->AddDeformer(blend);
    VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(scene, "lift");
    blend->AddBlendShapeChannel(channel);
    VykShape* shape = VykShape::Create(scene, "lift");
    shape->InitControlPoints(4);
    for (int i = 0; i < 4; ++i)
        shape->SetControlPointAt(points[i] + VykVector4(0, 0, i == 2 ? 1.0 : 0.0, 0), i);
    VykLayerElementNormal* shapeNormals = normalsOf(shape);
    for (int i = 0; i < count; ++i) {
        const int controlPoint = mapping == eVykByControlPoint ? i : mesh->GetPolygonVertices()[i];
        if (controlPoint == 2)
            shapeNormals->GetDirectArray().SetAt(i, VykVector4(0, 0, 1, 0) + normalOffset);
    }
    channel->AddTargetShape(shape, 100.0);
    return mesh;
}

// The normals a mesh of the square's topology gets with the lifted point.
std::vector<VykVector4> GeneratedLiftNormals(VykManager* manager, VykMesh* base, bool byControlPoint)
{
    VykMesh* work = VykMesh::Create(manager, "expected");
    work->SetObjectFlags(0x10000, true);
    work->Copy(*base);
    VykVector4 lifted = work->GetControlPointAt(2);
    lifted[2] += 1.0;
    work->SetControlPointAt(lifted, 2);
    work->GenerateNormals(true, byControlPoint, false);
    std::vector<VykVector4> normals;
    VykLayerElementArrayTemplate<VykVector4>& array = work->GetLayer(0)->GetNormals()->GetDirectArray();
    for (int i = 0; i < array.GetCount(); ++i)
        normals.push_back(array.GetAt(i));
    work->Destroy();
    return normals;
}

VykShape* ShapeOfMesh(VykScene* scene, const char* meshName)
{
    VykNode* node = scene->GetRootNode()->FindChild(meshName, false);
    auto* mesh = node ? static_cast<VykGeometry*>(node->GetNodeAttribute()) : nullptr;
    auto* blend = mesh ? static_cast<VykBlendShape*>(mesh->GetDeformer(0, 2)) : nullptr;
    return blend && blend->GetBlendShapeChannelCount() > 0 ? blend->GetBlendShapeChannel(0)->GetTargetShape(0)
                                                            : nullptr;
}

// Legacy shapes store normal offsets only for their changed points; read
// back, their normals are generated for the deformed shape and the offsets
// added to the base normals at the changed points.
TEST_F(NativeVyk7Geometry, LegacyShapesGetNormalsGeneratedForTheirDeformedShape)
{
    const std::vector<std::vector<int>> triangles = {{0, 1, 2}, {0, 2, 3}};
    const VykVector4 turn(1, 0, 0, 0);
    const VykVector4 none(0, 0, 0, 0);
    VykScene* scene = VykScene::Create(mManager, "source");
    AddNode(scene, scene->GetRootNode(), "plain", SquareWithLiftedCorner(scene, "plain", triangles, eVykByControlPoint, none));
    AddNode(scene, scene->GetRootNode(), "turned", SquareWithLiftedCorner(scene, "turned", triangles, eVykByControlPoint, turn));
    AddNode(scene, scene->GetRootNode(), "corners", SquareWithLiftedCorner(scene, "corners", triangles, eVykByPolygonVertex, turn));
    // Same point count as the triangles, other polygon layout: the working
    // mesh and its tables are rebuilt for it.
    AddNode(scene, scene->GetRootNode(), "quad", SquareWithLiftedCorner(scene, "quad", {{0, 1, 2, 3}}, eVykByPolygonVertex, turn));
    const std::string path = PathOf("normalOffsets.vyk");
    ASSERT_TRUE(Export(scene, path, 0));
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    const auto normalsOf = [&](const char* name) {
        VykShape* shape = ShapeOfMesh(read, name);
        EXPECT_TRUE(shape && shape->GetLayer(0) && shape->GetLayer(0)->GetNormals()) << name;
        std::vector<VykVector4> values;
        if (!shape || !shape->GetLayer(0) || !shape->GetLayer(0)->GetNormals())
            return values;
        VykLayerElementArrayTemplate<VykVector4>& array = shape->GetLayer(0)->GetNormals()->GetDirectArray();
        for (int i = 0; i < array.GetCount(); ++i)
            values.push_back(array.GetAt(i));
        return values;
    };
    const auto baseOf = [&](const char* name) {
        return static_cast<VykMesh*>(read->GetRootNode()->FindChild(name, false)->GetNodeAttribute());
    };
    VykVector4 turned = VykVector4(0, 0, 1, 0) + turn;
    turned.Normalize();

    // All offsets zero: exactly the generated normals.
    const std::vector<VykVector4> plain = normalsOf("plain");
    const std::vector<VykVector4> generated = GeneratedLiftNormals(mManager, baseOf("plain"), true);
    ASSERT_EQ(plain.size(), 4u);
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(plain[i], generated[i]) << i;
    EXPECT_NE(plain[0], VykVector4(0, 0, 1, 0));

    const std::vector<VykVector4> byPoint = normalsOf("turned");
    ASSERT_EQ(byPoint.size(), 4u);
    EXPECT_EQ(byPoint[2], turned);
    EXPECT_EQ(byPoint[1], generated[1]);

    for (const char* name : {"corners", "quad"}) {
        SCOPED_TRACE(name);
        VykMesh* base = baseOf(name);
        const std::vector<VykVector4> byCorner = normalsOf(name);
        const std::vector<VykVector4> cornerNormals = GeneratedLiftNormals(mManager, base, false);
        ASSERT_EQ(byCorner.size(), static_cast<size_t>(base->GetPolygonVertexCount()));
        for (int pv = 0; pv < base->GetPolygonVertexCount(); ++pv) {
            const int controlPoint = base->GetPolygonVertices()[pv];
            if (controlPoint == 2) {
                EXPECT_EQ(byCorner[static_cast<size_t>(pv)], turned) << pv;
            } else if (cornerNormals[static_cast<size_t>(pv)] != VykVector4(0, 0, 1, 0)) {
                EXPECT_EQ(byCorner[static_cast<size_t>(pv)], cornerNormals[static_cast<size_t>(pv)]) << pv;
            }
        }
        // Points whose corner normals changed join the shape's indices.
        EXPECT_GT(ShapeOfMesh(read, name)->GetControlPointIndicesCount(), 1);
    }
}

// A file for "VYK201100" keeps each channel's weight in a geometry property
// named after the target shape; read back, the weight, its curve node and
// its curve are the channel's "DeformPercent" and the property is gone.
TEST_F(NativeVyk7Geometry, OldStyleShapeWeightsComeBackOnTheChannels)
{
    VykScene* scene = VykScene::Create(mManager, "source");
    VykMesh* mesh = SquareWithLiftedCorner(scene, "mesh", {{0, 1, 2}, {0, 2, 3}}, eVykByControlPoint,
                                           VykVector4(0, 0, 0, 0));
    AddNode(scene, scene->GetRootNode(), "meshNode", mesh);
    VykBlendShapeChannel* source = FirstOf<VykBlendShapeChannel>(scene);
    ASSERT_NE(source, nullptr);
    source->DeformPercent.Set(42.0);
    VykAnimStack* stack = VykAnimStack::Create(scene, "stack");
    VykAnimLayer* layer = VykAnimLayer::Create(scene, "layer");
    stack->AddMember(layer);
    VykAnimCurve* curve = source->DeformPercent.GetCurve(layer, "DeformPercent", nullptr, true);
    ASSERT_NE(curve, nullptr);
    curve->AddDefaultKey(VykTime(0));
    curve->SetKeyFields(0, VykTime(0), 42.0f);

    const std::string path = PathOf("oldWeights.vyk");
    ASSERT_TRUE(Export(scene, path, 0, "VYK201100"));
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    VykNode* node = read->GetRootNode()->FindChild("meshNode", false);
    ASSERT_TRUE(node && node->GetNodeAttribute());
    EXPECT_FALSE(node->GetNodeAttribute()->FindProperty("lift").IsValid());
    VykBlendShapeChannel* channel = FirstOf<VykBlendShapeChannel>(read);
    ASSERT_NE(channel, nullptr);
    const VykProperty percent = channel->FindProperty("DeformPercent");
    EXPECT_EQ(percent.GetDouble(), 42.0);
    VykAnimLayer* readLayer = FirstOf<VykAnimLayer>(read);
    ASSERT_NE(readLayer, nullptr);
    VykAnimCurveNode* readNode = percent.GetCurveNodeOfLayer(readLayer, false);
    ASSERT_NE(readNode, nullptr);
    EXPECT_EQ(readNode->GetCurveCount(0), 1);
}

// The text of one record of an ASCII file, found by its kind ("Geometry")
// and full name: up to the next record of the same kind.
std::string RecordText(const std::string& text, const std::string& kind, const std::string& name)
{
    const size_t start = text.find(", \"" + name + "\"");
    if (start == std::string::npos)
        return "";
    const size_t end = text.find("\n\t" + kind + ": ", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

size_t CountOf(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

// With embedding on, a stereo camera's record carries its precomputed file,
// extracted on reading; its left and right cameras' fields follow its own.
TEST_F(NativeVyk7Geometry, StereoCamerasEmbedTheirPrecomputedFile)
{
    const std::string content = "precomputed stereo data";
    {
        std::ofstream out(PathOf("eyes.dat"), std::ios::binary);
        out << content;
    }
    mSettings->SetBool("Export|AdvOptGrp|Vyk|EMBEDDED", true);
    VykScene* scene = VykScene::Create(mManager, "source");
    VykCameraStereo* stereo = VykCameraStereo::Create(scene, "stereo");
    stereo->PrecompFileName.Set(VykString(PathOf("eyes.dat").c_str()));
    stereo->RelativePrecompFileName.Set(VykString("eyes.dat"));
    VykNode* stereoNode = AddNode(scene, scene->GetRootNode(), "stereoNode", stereo);
    for (const char* side : {"left", "right"}) {
        VykCamera* eye = VykCamera::Create(scene, side);
        AddNode(scene, stereoNode, side, eye);
        side[0] == 'l' ? stereo->SetLeftCamera(eye) : stereo->SetRightCamera(eye);
    }
    for (int format : {0, 1}) {
        SCOPED_TRACE(format);
        const std::string path = PathOf("stereo" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        if (format == 1) {
            const std::string record =
                RecordText(ReadAll(path), "NodeAttribute", "NodeAttribute::stereo");
            EXPECT_NE(record.find("PrecompFileContent"), std::string::npos) << record;
            EXPECT_EQ(CountOf(record, "CameraOrthoZoom:"), 2u) << record;
        }
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        VykCameraStereo* readStereo = FirstOf<VykCameraStereo>(read);
        ASSERT_NE(readStereo, nullptr);
        EXPECT_EQ(std::string(readStereo->RelativePrecompFileName.GetString().Buffer()), "eyes.dat");
        // Extracted into the media folder beside the file read.
        std::string extracted;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(PathOf(""))) {
            const std::string found = entry.path().string();
            if (entry.path().filename() == "eyes.dat" && found.find("stereo" + std::to_string(format)) != std::string::npos)
                extracted = ReadAll(found);
        }
        EXPECT_EQ(extracted, content);
    }
}

// With "Export|AdvOptGrp|Vyk|Model" off, the attributes of a document other
// than a scene keep their null, camera and light bodies; a geometry's record
// carries only "TypeFlags" "Null" after its properties.
TEST_F(NativeVyk7Geometry, WithoutModelsAttributesOtherThanCamerasAndLightsWriteANullBody)
{
    mSettings->SetBool("Export|AdvOptGrp|Vyk|Model", false);
    VykDocument* library = VykDocument::Create(mManager, "library");
    MakeMesh(library);
    VykCamera* camera = VykCamera::Create(library, "camera");
    VykNode* cameraNode = VykNode::Create(library, "cameraNode");
    cameraNode->SetNodeAttribute(camera);
    VykLight::Create(library, "light");
    const std::string path = PathOf("noModels.vyk");
    ASSERT_TRUE(Export(library, path, 1));
    const std::string text = ReadAll(path);
    const std::string meshRecord = RecordText(text, "Geometry", "Geometry::mesh");
    ASSERT_FALSE(meshRecord.empty()) << text;
    EXPECT_NE(meshRecord.find("TypeFlags: \"Null\""), std::string::npos) << meshRecord;
    EXPECT_EQ(meshRecord.find("Vertices"), std::string::npos) << meshRecord;
    EXPECT_EQ(meshRecord.find("LayerElement"), std::string::npos) << meshRecord;
    const std::string cameraRecord = RecordText(text, "NodeAttribute", "NodeAttribute::camera");
    EXPECT_NE(cameraRecord.find("CameraOrthoZoom"), std::string::npos) << cameraRecord;
    const std::string lightRecord = RecordText(text, "NodeAttribute", "NodeAttribute::light");
    EXPECT_NE(lightRecord.find("TypeFlags: \"Light\""), std::string::npos) << lightRecord;
    mSettings->SetBool("Export|AdvOptGrp|Vyk|Model", true);
}

// Edges naming corners the mesh lacks are reported by the legacy normals'
// neighbour search; the shape is still expanded.
TEST_F(NativeVyk7Records, LegacyShapeNormalsReportEdgesPastTheCorners)
{
    const std::string path = PathOf("edgeVertices.vyk");
    WriteCrafted(
        path, {"Geometry", "Model"},
        [](VykFieldIO& io) {
            BeginRecord(io, "Geometry", 1, "Geometry::mesh", "Mesh");
            SquarePoints(io);
            IntArrayField(io, "Edges", {0});
            io.BeginWriteField("Shape");
            io.WriteString("Shape::pose.lift");
            io.BeginWriteBlock();
            IntArrayField(io, "Indexes", {2});
            DoubleArrayField(io, "Vertices", {0, 0, 1});
            DoubleArrayField(io, "Normals", {0, 0, 0});
            io.EndWriteBlockAndField();
            io.EndWriteBlockAndField();
            BeginRecord(io, "Model", 10, "Model::n", "Mesh");
            ModelBody(io);
            io.EndWriteBlockAndField();
        },
        {{1, 10}, {10, 0}});
    VykScene* read = VykScene::Create(mManager, "read");
    std::string message;
    EXPECT_EQ(ImportWith(read, path, true, &message), 4);
    EXPECT_NE(message.find("Bad value in array (EdgeVertices) would cause an out of bounds access"), std::string::npos)
        << message;
    VykShape* shape = FirstOf<VykShape>(read);
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetControlPointsCount(), 4);
    EXPECT_EQ(shape->GetControlPointAt(2)[2], 1.0);
}

// A cache missing under its absolute name is found beside the file read;
// the vertex-cache deformer then takes the type its channel's
// interpretation names. A cache found nowhere keeps its names and type.
TEST_F(NativeVyk7Geometry, CachesAreLookedForBesideTheFileAndSetTheirDeformersChannelType)
{
    {
        VykCache* writer = VykCache::Create(mManager, "writer");
        writer->SetCacheFileFormat(VykCache::eMC);
        writer->SetCacheFileName("cache.xml", PathOf("cache.xml").c_str());
        ASSERT_TRUE(writer->OpenFileForWrite(0, 24.0, "pts", 0, eVykCacheDoubleVectorArray, "Normals"));
        const double values[3] = {1, 2, 3};
        ASSERT_TRUE(writer->Write(0, VykTime(0), values, 1));
        ASSERT_TRUE(writer->CloseFile());
        writer->Destroy();
    }
    const struct {
        const char* relative;
        bool found;
    } cases[] = {{"cache.xml", true}, {"missing.xml", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        VykScene* scene = VykScene::Create(mManager, "source");
        VykMesh* mesh = MakeMesh(scene);
        AddNode(scene, scene->GetRootNode(), "meshNode", mesh);
        VykCache* cache = VykCache::Create(scene, "cache");
        cache->SetCacheFileFormat(VykCache::eMC);
        const std::string moved = PathOf("moved") + "/" + c.relative;
        cache->SetCacheFileName(c.relative, moved.c_str());
        VykVertexCacheDeformer* deformer = VykVertexCacheDeformer::Create(scene, "deformer");
        deformer->ChannelName.Set(VykString("pts"));
        deformer->SetCache(cache);
        mesh->AddDeformer(deformer);
        const std::string path = PathOf(std::string("cached") + std::to_string(mCount++) + ".vyk");
        ASSERT_TRUE(Export(scene, path, 1));
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        VykCache* readCache = FirstOf<VykCache>(read);
        VykVertexCacheDeformer* readDeformer = FirstOf<VykVertexCacheDeformer>(read);
        ASSERT_TRUE(readCache && readDeformer);
        VykString relative;
        VykString absolute;
        readCache->GetCacheFileName(relative, absolute);
        EXPECT_STREQ(relative.Buffer(), c.relative);
        EXPECT_STREQ(absolute.Buffer(), c.found ? PathOf("cache.xml").c_str() : moved.c_str());
        EXPECT_EQ(readDeformer->Type.GetInt(), c.found ? int(VykVertexCacheDeformer::eNormals)
                                                       : int(VykVertexCacheDeformer::ePositions));
    }
}

} // namespace vyk7_geometry_test

namespace vyk7_geometry_test {

TEST(LayerElementArrayCopy, CopiesOnlyItsOwnElementType)
{
    VykLayerElementArrayTemplate<int> ints;
    ints.Add(4);
    ints.Add(-2);
    VykArray<int32_t> out;
    out.Add(99);
    EXPECT_TRUE(VykLayerElementArrayToIntArray(ints, out));
    ASSERT_EQ(out.GetCount(), 2);
    EXPECT_EQ(out[1], -2);
    EXPECT_EQ(ints.GetStatus(), eVykArraySuccess);
    VykArray<VykVector4> vectors;
    vectors.Add(VykVector4(1, 1, 1, 1));
    EXPECT_FALSE(VykLayerElementArrayToVector4Array(ints, vectors));
    EXPECT_EQ(vectors.GetCount(), 0);
    EXPECT_EQ(ints.GetStatus(), eVykArrayTypeMismatch);
    VykLayerElementArrayTemplate<VykVector4> empty;
    EXPECT_TRUE(VykLayerElementArrayToVector4Array(empty, vectors));
    EXPECT_EQ(vectors.GetCount(), 0);
    EXPECT_EQ(empty.GetStatus(), eVykArraySuccess);
}

} // namespace vyk7_geometry_test
