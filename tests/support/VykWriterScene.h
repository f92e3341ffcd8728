// A scene that every writer has something to write from: polygons of four and
// more corners, normals per corner, textured materials (on a mesh with layers
// and on one without), a blend shape, a skin and a NURBS surface; or, for the
// motion writers, an animated skeleton alone, built in code or read from a
// motion file. The IO settings fill every writer's export options.
#pragma once

#include "tests/support/VykTestTempFolder.h"
#include "vyksdk/formats/VykFormatsStartup.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/formats/collada/VykColladaFormat.h"
#include "vyksdk/formats/dxf/VykDxfFormat.h"
#include "vyksdk/formats/motion/VykMotionFormat.h"
#include "vyksdk/formats/obj/VykObjFormat.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

// An animated skeleton as motion files hold it: every joint keyed on every
// channel, End Sites, turns past 90 degrees.
inline const char* const kWriterSceneSkeletonBvh =
    "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n"
    "  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "  JOINT Spine\n  {\n    OFFSET 0 10 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "    End Site\n    {\n      OFFSET 0 3 0\n    }\n  }\n"
    "  JOINT Leg\n  {\n    OFFSET 2 -1 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n"
    "    End Site\n    {\n      OFFSET 0 -9 0\n    }\n  }\n}\n"
    "MOTION\nFrames: 3\nFrame Time: 0.0333333\n"
    "1 2 3 10 20 30 5 -5 15 0 0 0\n"
    "1.5 2 3 170 -80 60 15 5 25 1 2 3\n"
    "2 2.5 3 -175 85 -100 25 15 35 4 5 6\n";

// Builds, afresh for each test, a manager, an issue log, a scene and filled IO settings, so that a
// test can hand the scene and the settings straight to a writer. SetUp makes these shared objects
// first and then calls one of three builders, chosen by two flags that must hold their values
// before SetUp runs. The builders fill the same mScene and take the file paths they need from
// mFolder. TearDown destroys the log and then the manager, so pointers taken from the scene must
// not be used after it.
class VykWriterSceneTest : public ::testing::Test
{
protected:
    // A derived fixture can set the flags in its constructor, since the test framework calls SetUp
    // after construction. A failed ASSERT in a builder returns from that builder alone, not from
    // SetUp, but it still counts as a fatal failure: the test body is skipped and TearDown runs.
    void SetUp() override
    {
        mManager = VykManager::Create(VykFormatsKernelRoles());
        VykIssueLog::Create(mManager, VykString(), VykString());
        mScene = VykScene::Create(mManager, "scene");
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
        VykFillObjExportOptions(mSettings);
        VykFillDxfExportOptions(mSettings);
        VykFill3dsExportOptions(mSettings);
        VykFillColladaExportOptions(mSettings);
        VykFillBvhExportOptions(mSettings);
        VykFillHtrExportOptions(mSettings);
        VykFillTrcExportOptions(mSettings);
        VykFillAsfExportOptions(mSettings);
        VykFillAmcExportOptions(mSettings);
        // These values are set after the fill calls, so nothing those calls write can replace
        // them.
        mSettings->SetInt("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 2);
        mSettings->SetTime("Export|AdvOptGrp|FileFormat|Motion_Base|MotionStart", VykTime(0));
        mSettings->GetExportMotionSettings().SetFrameRate(0, 30.0);
        // The encrypted VYK writers write only with a password.
        mSettings->SetString(kVykExportVykPassword, "secret");
        if (mImportedSkeleton)
            ImportSkeleton();
        else if (mSkeletonOnly)
            BuildSkeleton();
        else
            BuildScene();
    }
    void TearDown() override
    {
        // The log goes first because its Destroy takes the manager, which must still exist then.
        VykIssueLog::Destroy(mManager);
        mManager->Destroy();
    }

    // A null parent puts the node directly under the scene's root. The node has no attribute yet;
    // callers attach a mesh, skeleton or surface afterwards, or leave it bare like the bone in
    // BuildScene.
    VykNode* AddNode(const char* name, VykNode* parent = nullptr)
    {
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    // A skeleton alone under the root, for the motion writers, with a
    // pre-rotation and a rotation offset they convert, and a rotation key.
    void BuildSkeleton()
    {
        // Makes the chain Hips, Chest, Head with local translations of 2, 3 and 1 in Y. Before the
        // chest's rotations and offset count, the head thus stands at a height of 2 + 3 + 1 = 6.
        VykNode* hips = AddNode("Hips");
        VykSkeleton* root = VykSkeleton::Create(mScene, "HipsBone");
        root->SetSkeletonType(VykSkeleton::eLimbNode);
        hips->SetNodeAttribute(root);
        hips->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, 2, 0));
        VykNode* chest = AddNode("Chest", hips);
        VykSkeleton* limb = VykSkeleton::Create(mScene, "ChestBone");
        limb->SetSkeletonType(VykSkeleton::eLimbNode);
        chest->SetNodeAttribute(limb);
        chest->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, 3, 0));
        chest->GetNodeProperties()[VykNodeProperty::PreRotation].Set(VykDouble3(10, 0, 0));
        chest->GetNodeProperties()[VykNodeProperty::RotationOffset].Set(VykDouble3(0, 0.5, 0));
        chest->GetNodeProperties()[VykNodeProperty::RotationActive].Set(true);
        VykNode* head = AddNode("Head", chest);
        VykSkeleton* end = VykSkeleton::Create(mScene, "HeadBone");
        end->SetSkeletonType(VykSkeleton::eLimbNode);
        head->SetNodeAttribute(end);
        head->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, 1, 0));
        // Both skeleton builders leave Hips selected; BuildScene selects nothing.
        hips->SetSelected(true);

        // The stack, its layer and the property's curve node are set up before the curve is
        // requested, and the ASSERT below stops the builder before any key would go through a null
        // curve.
        VykAnimStack* stack = VykAnimStack::Create(mScene, "Take");
        VykAnimLayer* layer = VykAnimLayer::Create(mScene, "Base");
        stack->AddMember(layer);
        VykProperty rotation = chest->GetNodeProperties()[VykNodeProperty::LclRotation];
        rotation.GetCurveNode(true);
        VykAnimCurve* curve = rotation.GetCurve(layer, "Lcl Rotation", "X", true);
        ASSERT_NE(curve, nullptr);
        VykTime second;
        second.SetSecondDouble(1.0);
        // Two keys on X alone turn the chest by 35 degrees within one second; Y and Z get no keys.
        curve->SetKeyValue(curve->AddDefaultKey(VykTime(0)), 5.0f);
        curve->SetKeyValue(curve->AddDefaultKey(second), 40.0f);
    }

    // Writes the motion text to a file and reads it back through the importer, so the scene holds
    // what the reader makes of it and not hand-set properties. Each frame line of the text has 12
    // numbers, one per channel: 6 for Hips, 3 for Spine and 3 for Leg. Adding or removing a joint
    // means changing every frame line too.
    void ImportSkeleton()
    {
        const std::string path = mFolder.WriteFile("skeleton.bvh", kWriterSceneSkeletonBvh);
        VykImporter* importer = VykImporter::Create(mManager, "importer");
        // Import runs only when Initialize succeeded. The result is kept in a variable so that the
        // importer is destroyed before the ASSERT, which on failure would return past that call.
        const bool imported = importer->Initialize(path.c_str(), -1, mSettings) && importer->Import(mScene);
        importer->Destroy();
        ASSERT_TRUE(imported);
        if (VykNode* hips = mScene->FindNodeByName("Hips"))
            hips->SetSelected(true);
    }

    // The bone is made first because the skin's cluster links to it further down. The point table
    // xy serves both the mesh and the blend shape, which keeps their point counts and order equal.
    void BuildScene()
    {
        VykNode* bone = AddNode("Bone");
        bone->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(0, 1, 0));

        // A quad and a pentagon, normals per corner, a material.
        VykNode* node = AddNode("Faces");
        VykMesh* mesh = VykMesh::Create(mScene, "FacesMesh");
        // Points 0 to 3 are the quad, 4 to 8 the pentagon. They share none, so corner numbers and
        // control point numbers agree, and one loop over 9 serves for either.
        const double xy[9][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {3, 0}, {3.5, 1}, {2.5, 2}, {1.5, 1}};
        mesh->InitControlPoints(9);
        for (int i = 0; i < 9; ++i)
            mesh->SetControlPointAt(VykVector4(xy[i][0], xy[i][1], 0, 1), i);
        const int quad[4] = {0, 1, 2, 3};
        const int pentagon[5] = {4, 5, 6, 7, 8};
        mesh->BeginPolygon(0, -1, -1, false);
        for (int v : quad)
            mesh->AddPolygon(v);
        mesh->EndPolygon();
        mesh->BeginPolygon(0, -1, -1, false);
        for (int v : pentagon)
            mesh->AddPolygon(v);
        mesh->EndPolygon();
        // Normals and materials below go into layer 0, so it has to exist before GetLayer(0) is
        // used.
        if (mesh->GetLayerCount() == 0)
            mesh->CreateLayer();
        VykLayerElementNormal* normals = VykLayerElementNormal::Create(mesh, "");
        normals->SetMappingMode(eVykByPolygonVertex);
        normals->SetReferenceMode(eVykDirect);
        // One normal per corner in polygon order: four along +Z for the quad, then five along -Z
        // for the pentagon. Both polygons run counterclockwise seen from +Z, so the pentagon's
        // stored normals oppose its winding and differ from normals computed from its corners.
        for (int i = 0; i < 9; ++i)
            normals->GetDirectArray().Add(VykVector4(0, 0, i < 4 ? 1 : -1, 0));
        mesh->GetLayer(0)->SetNormals(normals);
        VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(mesh, "");
        materials->SetMappingMode(eVykAllSame);
        materials->SetReferenceMode(eVykIndexToDirect);
        // The single index covers the whole mesh: 0 means the node's first material, which is
        // Paint, added to Faces below.
        materials->GetIndexArray().Add(0);
        mesh->GetLayer(0)->SetMaterials(materials);
        node->SetNodeAttribute(mesh);
        VykSurfacePhong* phong = VykSurfacePhong::Create(mScene, "Paint");
        phong->FindProperty("DiffuseColor").Set(VykDouble3(0.8, 0.2, 0.1));
        VykFileTexture* grain = VykFileTexture::Create(mScene, "Grain");
        // Only the path is set; this builder writes no image there.
        grain->SetFileName(mFolder.PathOf("grain.png").c_str());
        phong->FindProperty("DiffuseColor").ConnectSrcObject(grain);
        node->AddMaterial(phong);

        // A textured material on a mesh without any layer.
        VykNode* plain = AddNode("Plain");
        VykMesh* triangle = VykMesh::Create(mScene, "PlainMesh");
        triangle->InitControlPoints(3);
        for (int i = 0; i < 3; ++i)
            triangle->SetControlPointAt(VykVector4(i, i % 2, 1, 1), i);
        // Passes -1 where the polygons of Faces pass 0, and no material element is set either, so
        // Stone is tied to this triangle only through its node.
        triangle->BeginPolygon(-1, -1, -1, false);
        for (int v : {0, 1, 2})
            triangle->AddPolygon(v);
        triangle->EndPolygon();
        plain->SetNodeAttribute(triangle);
        VykSurfacePhong* stone = VykSurfacePhong::Create(mScene, "Stone");
        VykFileTexture* rough = VykFileTexture::Create(mScene, "Rough");
        rough->SetFileName(mFolder.PathOf("rough.png").c_str());
        stone->FindProperty("DiffuseColor").ConnectSrcObject(rough);
        plain->AddMaterial(stone);

        // A blend shape at half weight.
        VykShape* shape = VykShape::Create(mScene, "Raised");
        // Shape points match mesh points by index, so there must be 9 here too. They repeat the
        // mesh's x and y at z = 1; at 50 percent a point such as (1, 1, 0) moves to (1, 1, 0.5).
        shape->InitControlPoints(9);
        for (int i = 0; i < 9; ++i)
            shape->SetControlPointAt(VykVector4(xy[i][0], xy[i][1], 1, 1), i);
        VykBlendShape* blend = VykBlendShape::Create(mScene, "Blend");
        VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(mScene, "Channel");
        channel->AddTargetShape(shape);
        channel->DeformPercent.Set(50.0);
        blend->AddBlendShapeChannel(channel);
        mesh->AddDeformer(blend);

        // A skin binding every point to the bone.
        VykSkin* skin = VykSkin::Create(mScene, "Skin");
        VykCluster* cluster = VykCluster::Create(mScene, "Cluster");
        cluster->SetLink(bone);
        for (int i = 0; i < 9; ++i)
            cluster->AddControlPointIndex(i, 1.0);
        VykAffineMatrix identity;
        identity.SetIdentity();
        // Both bind matrices are the identity although the bone stands at (0, 1, 0), so the bone's
        // current pose differs from its bind pose by one unit in Y.
        cluster->SetTransformMatrix(identity);
        cluster->SetTransformLinkMatrix(identity);
        skin->AddCluster(cluster);
        mesh->AddDeformer(skin);

        // A NURBS surface, which the exchange formats write as triangles.
        VykNode* hull = AddNode("Hull");
        VykNurbs* nurbs = VykNurbs::Create(mScene, "HullSurface");
        // The copies below write through raw pointers, so the knot arrays must already have room.
        // Their lengths are point count plus order: 5 + 4 = 9 in U and 4 + 4 = 8 in V. Each end
        // knot appears four times, as the order requires for an open surface, and the inner knot 1
        // splits U into two spans.
        nurbs->SetOrder(4, 4);
        nurbs->InitControlPoints(5, eVykNurbsOpen, 4, eVykNurbsOpen);
        nurbs->SetStep(2, 2);
        const double u[9] = {0, 0, 0, 0, 1, 2, 2, 2, 2};
        const double v[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        std::copy(u, u + 9, nurbs->GetUKnotVector());
        std::copy(v, v + 8, nurbs->GetVKnotVector());
        // Points run along U first: i = 7 is column 2, row 1, with z = 0.5 * (7 % 3) = 0.5.
        for (int i = 0; i < 20; ++i)
            nurbs->SetControlPointAt(VykVector4(i % 5, i / 5, 0.5 * (i % 3), 1.0), i);
        hull->SetNodeAttribute(nurbs);
    }

    // Read once, in SetUp; a later change has no effect on the scene already built.
    bool mSkeletonOnly = false;
    // Takes over mSkeletonOnly: the skeleton comes from a motion file.
    bool mImportedSkeleton = false;
    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykIOSettings* mSettings = nullptr;
    // Outlives TearDown, since it goes away with the fixture object, so its paths stay usable
    // throughout the test.
    VykTestTempFolder mFolder;
};
