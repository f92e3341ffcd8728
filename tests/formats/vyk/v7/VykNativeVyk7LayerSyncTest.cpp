// A scene write rebuilds the material and texture elements from the nodes
// for the file (Direct elements as IndexToDirect, their objects connected to
// the nodes, asset-reference materials as stand-ins, no elements on
// geometries no node holds), and leaves the caller's scene as it was.
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDataTypeRegistration.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <map>
#include <sstream>
#include <string>

namespace vyk7_test {

// From VykNativeVyk7ObjectsTest.cpp and VykNativeVyk7VersionTest.cpp.
std::map<std::string, VykObject*> ObjectsByName(VykDocument* document);
std::string SceneSnapshot(VykScene* scene);

namespace {

// The material element's own array, read without its live view.
std::string MaterialDirect(VykLayerElementMaterial* element)
{
    // The node index is kept first because detaching drops the link it describes, and the call at
    // the end needs it to attach the element again.
    const int nodeIndex = element->GetOwnerNodeIndex();
    element->DetachFromNode();
    std::string text;
    for (int i = 0; i < element->GetDirectArray().GetCount(); ++i) {
        VykSurfaceMaterial* material = element->GetDirectArray().GetAt(i);
        // A null slot prints as "null", so a lost material and a missing slot give different text.
        text += std::string(material ? material->GetName() : "null") + " ";
    }
    // The first snapshot is taken before the export, so an element left detached here would change
    // the very scene the test is about to write.
    element->SetOwner(element->GetOwner(), nodeIndex);
    return text;
}

// Each index is followed by a space: the by-polygon material element of BuildScene gives "0 1 ",
// and an empty array gives an empty string.
std::string Indices(VykLayerElementArraysBase* element)
{
    std::string text;
    for (int i = 0; i < element->GetIndexArray().GetCount(); ++i)
        text += std::to_string(element->GetIndexArray().GetAt(i)) + " ";
    return text;
}

// The material and texture elements of every geometry, and every node's
// materials in order, as text.
std::string LayerSnapshot(VykScene* scene)
{
    // Geometries, layers and nodes are walked in scene order, so two snapshots are equal only if
    // order, names, modes and array contents all match. The Direct texture element of BuildScene,
    // for one, shows its textures as "[T0 T1 ]"; had the export left its rebuilt IndexToDirect
    // form in the scene, the reference mode printed before it would differ.
    std::ostringstream out;
    for (int g = 0; g < scene->GetGeometryCount(); ++g) {
        VykGeometry* geometry = scene->GetGeometry(g);
        for (int l = 0; l < geometry->GetLayerCount(); ++l) {
            VykLayer* layer = geometry->GetLayer(l);
            out << geometry->GetName() << " layer " << l << "\n";
            if (VykLayerElementMaterial* materials = layer->GetMaterials()) {
                out << "  materials " << materials->GetMappingMode() << " " << materials->GetReferenceMode() << " ["
                    << Indices(materials) << "] [" << MaterialDirect(materials) << "] node "
                    << materials->GetOwnerNodeIndex() << "\n";
            }
            // Both ends are included, and channels without an element add no line. BuildScene
            // fills channel 14 alone.
            for (int channel = 14; channel <= 30; ++channel) {
                VykLayerElementTexture* textures = layer->GetTextures(channel);
                if (!textures)
                    continue;
                out << "  textures " << channel << " " << textures->GetReferenceMode() << " [" << Indices(textures)
                    << "] [";
                for (int i = 0; i < textures->GetDirectArray().GetCount(); ++i)
                    out << textures->GetDirectArray().GetAt(i)->GetName() << " ";
                out << "]\n";
            }
        }
    }
    // Material order on the node is part of the text, since the element's indices count along it:
    // "meshNode: M0 Masset".
    for (int n = 0; n < scene->GetNodeCount(); ++n) {
        VykNode* node = scene->GetNode(n);
        out << node->GetName() << ":";
        for (int m = 0; m < node->GetMaterialCount(); ++m)
            out << " " << node->GetMaterial(m)->GetName();
        out << "\n";
    }
    return out.str();
}

} // namespace

class NativeVyk7LayerSync : public NativeVyk7
{
protected:
    // A two-polygon mesh on a node with a plain and an asset-reference
    // material, a Direct diffuse element; and a mesh no node holds, with
    // elements of its own.
    VykScene* BuildScene()
    {
        VykScene* scene = VykScene::Create(mManager, "layers");
        // T0 and T1 go to the mesh on the node and T2 to the loose mesh, so a T2 connected to the
        // node by mistake would raise the texture count checked after the import.
        VykTexture* textures[3];
        for (int i = 0; i < 3; ++i)
            textures[i] = VykFileTexture::Create(scene, ("T" + std::to_string(i)).c_str());
        VykSurfaceMaterial* plain = VykSurfacePhong::Create(scene, "M0");
        VykSurfaceMaterial* asset = VykSurfacePhong::Create(scene, "Masset");
        VykProperty::CreateOnObject(asset, VykGetStandardDataType(VykStandardDataType::KString), "QRVNAssetReferenceID")
            .Set("asset://masset");

        VykMesh* mesh = VykMesh::Create(scene, "mesh");
        mesh->InitControlPoints(3);
        // Both polygons use the same three control points; the shape doesn't matter, but the
        // by-polygon elements below need two polygons for their two entries.
        for (int p = 0; p < 2; ++p) {
            mesh->BeginPolygon(-1, -1, -1, false);
            for (int corner : {0, 1, 2})
                mesh->AddPolygon(corner);
            mesh->EndPolygon();
        }
        mesh->CreateLayer();
        VykNode* node = VykNode::Create(scene, "meshNode");
        scene->GetRootNode()->AddChild(node);
        node->SetNodeAttribute(mesh);
        node->AddMaterial(plain);
        node->AddMaterial(asset);
        VykLayerElementMaterial* materials = VykLayerElementMaterial::Create(mesh, "");
        materials->SetMappingMode(eVykByPolygon);
        materials->SetReferenceMode(eVykIndexToDirect);
        // One index per polygon: polygon 0 takes 0, M0, and polygon 1 takes 1, Masset, following
        // the order of the AddMaterial calls above.
        materials->GetIndexArray().Add(0);
        materials->GetIndexArray().Add(1);
        mesh->GetLayer(0)->SetMaterials(materials);
        VykLayerElementTexture* diffuse = VykLayerElementTexture::Create(mesh, "");
        diffuse->SetMappingMode(eVykByPolygon);
        diffuse->SetReferenceMode(eVykDirect);
        // Direct mode needs no indices: entry 0, T0, belongs to polygon 0 and entry 1, T1, to
        // polygon 1.
        diffuse->GetDirectArray().Add(textures[0]);
        diffuse->GetDirectArray().Add(textures[1]);
        mesh->GetLayer(0)->SetTextures(14, diffuse);

        // This mesh is never set as a node's attribute, yet it belongs to the scene and is
        // expected in the file.
        VykMesh* loose = VykMesh::Create(scene, "loose");
        loose->InitControlPoints(3);
        loose->CreateLayer();
        VykLayerElementTexture* looseTextures = VykLayerElementTexture::Create(loose, "");
        looseTextures->SetMappingMode(eVykAllSame);
        looseTextures->GetDirectArray().Add(textures[2]);
        looseTextures->GetIndexArray().Add(0);
        loose->GetLayer(0)->SetTextures(14, looseTextures);
        VykLayerElementMaterial* looseMaterials = VykLayerElementMaterial::Create(loose, "");
        looseMaterials->SetMappingMode(eVykAllSame);
        looseMaterials->SetReferenceMode(eVykIndexToDirect);
        // No material is added for this index to reach; the test asks just whether the element is
        // there after the import.
        looseMaterials->GetIndexArray().Add(0);
        loose->GetLayer(0)->SetMaterials(looseMaterials);
        return scene;
    }
};

TEST_F(NativeVyk7LayerSync, TheFileHasTheRebuiltElementsAndTheSceneStaysAsItWas)
{
    // Each pass builds its own scene and writes its own file, layers0.vyk or layers1.vyk, so
    // neither format can lean on the other's result.
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format);
        VykScene* scene = BuildScene();
        // Both snapshots must come before the export, as they are the state the scene is compared
        // with afterwards.
        const std::string before = SceneSnapshot(scene);
        const std::string layersBefore = LayerSnapshot(scene);
        const std::string path = PathOf("layers" + std::to_string(format) + ".vyk");
        ASSERT_TRUE(Export(scene, path, format));
        EXPECT_EQ(SceneSnapshot(scene), before);
        EXPECT_EQ(LayerSnapshot(scene), layersBefore);

        // Reading into a second scene keeps the original objects out of the lookups by name below.
        VykScene* read = VykScene::Create(mManager, "read");
        ASSERT_EQ(Import(read, path), 0);
        const auto objects = ObjectsByName(read);
        ASSERT_EQ(objects.count("meshNode"), 1u);
        auto* node = static_cast<VykNode*>(objects.at("meshNode"));
        VykMesh* mesh = node->GetMesh();
        ASSERT_NE(mesh, nullptr);
        // The file names textures through the node: the Direct element's
        // textures came as its sources, and the layer has its diffuse element.
        const VykProperty root = node->GetRootProperty();
        const VykCriteria ofTexture = VykCriteria::ObjectType(VykTexture::ClassId);
        // The criteria leave materials out of the count. It is asserted, not just expected,
        // because the next lines dereference sources 0 and 1, whose order must be that of the
        // Direct array.
        ASSERT_EQ(root.GetSrcObjectCountByCriteria(ofTexture), 2);
        EXPECT_STREQ(root.GetSrcObjectByCriteria(ofTexture, 0)->GetName(), "T0");
        EXPECT_STREQ(root.GetSrcObjectByCriteria(ofTexture, 1)->GetName(), "T1");
        VykLayerElementTexture* diffuse = mesh->GetLayer(0)->GetTextures(14);
        EXPECT_NE(diffuse, nullptr);
        // The plain material stays; the asset-reference material came as a
        // stand-in carrying only its reference.
        ASSERT_GE(node->GetMaterialCount(), 1);
        // M0 must stay first, as index 0 refers to it.
        EXPECT_STREQ(node->GetMaterial(0)->GetName(), "M0");
        for (int m = 0; m < node->GetMaterialCount(); ++m)
            EXPECT_STRNE(node->GetMaterial(m)->GetName(), "Masset");
        VykObject* standIn = nullptr;
        for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
            if (std::string(root.GetSrcObject(i)->GetName()) == "Masset")
                standIn = root.GetSrcObject(i);
        }
        ASSERT_NE(standIn, nullptr);
        EXPECT_EQ(standIn->FindProperty("QRVNAssetReferenceID").GetString(), VykString("asset://masset"));
        // The mesh no node holds was written without its elements.
        ASSERT_EQ(objects.count("loose"), 1u);
        auto* loose = static_cast<VykMesh*>(objects.at("loose"));
        // A loose mesh that comes back with no layers passes too: what counts is that no layer
        // holds either element.
        for (int l = 0; l < loose->GetLayerCount(); ++l) {
            EXPECT_EQ(loose->GetLayer(l)->GetTextures(14), nullptr);
            EXPECT_EQ(loose->GetLayer(l)->GetMaterials(), nullptr);
        }
    }
}

} // namespace vyk7_test
