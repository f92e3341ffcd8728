// Round trips that must not grow: a second and a third trip through our
// writer and reader give the nodes, meshes and shapes of the first (the
// scene's ambient colour, a mesh that two nodes share).
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/geometry/VykLayerElementMaterial.h"
#include "vyksdk/geometry/VykShape.h"
#include "vyksdk/materials/VykSurfaceLambert.h"
#include "vyksdk/nodes/VykNodeProperties.h"
#include "vyksdk/objectmodel/document/VykGlobalSettings.h"

#include <algorithm>
#include <functional>

namespace vyk_collada_writer_stable_round_trip_test {

using namespace vyk_collada_test;

// What a round trip must keep: every node by name with the mesh it holds
// (by its index among the scene's meshes, -1 without one) and the name of
// its first material; the scene's meshes with their polygon counts; the
// number of target shapes.
struct Summary
{
    std::vector<std::string> nodes;
    std::vector<int> polygons;
    int shapes = 0;

    bool operator==(const Summary& other) const
    {
        return nodes == other.nodes && polygons == other.polygons && shapes == other.shapes;
    }
};

std::ostream& operator<<(std::ostream& out, const Summary& summary)
{
    for (const std::string& node : summary.nodes)
        out << node << "; ";
    out << "polygons:";
    for (int count : summary.polygons)
        out << ' ' << count;
    return out << "; shapes: " << summary.shapes;
}

Summary Summarize(VykScene* scene)
{
    Summary summary;
    const int meshCount = scene->GetMemberCount(VykCriteria::ObjectType(VykMesh::ClassId));
    std::vector<VykMesh*> meshes;
    for (int i = 0; i < meshCount; ++i) {
        meshes.push_back(Member<VykMesh>(scene, i));
        summary.polygons.push_back(meshes.back()->GetPolygonCount());
    }
    const std::function<void(VykNode*, const std::string&)> walk = [&](VykNode* node, const std::string& path) {
        for (int i = 0; i < node->GetChildCount(); ++i) {
            VykNode* child = node->GetChild(i);
            const std::string name = path + "/" + child->GetName();
            VykMesh* mesh = child->GetMesh();
            const auto at = std::find(meshes.begin(), meshes.end(), mesh);
            std::string text = name + " mesh " + std::to_string(mesh ? at - meshes.begin() : -1);
            if (child->GetMaterialCount() > 0)
                text += std::string(" material ") + child->GetMaterial(0)->GetName();
            summary.nodes.push_back(text);
            walk(child, name);
        }
    };
    walk(scene->GetRootNode(), "");
    summary.shapes = scene->GetMemberCount(VykCriteria::ObjectType(VykShape::ClassId));
    return summary;
}

class ColladaWriterStableRoundTrip : public ColladaWriterTest
{
protected:
    // Three round trips from the scene; the first import's summary, and
    // those of the second and third trips are the same.
    std::vector<Summary> RoundTrips(std::vector<std::string>& documents)
    {
        std::vector<Summary> summaries;
        VykScene* current = mScene;
        for (int round = 1; round <= 3; ++round) {
            const std::string path = Export("round" + std::to_string(round) + ".dae", true, current);
            documents.push_back(mFolder.WriteFile("kept" + std::to_string(round) + ".dae", ReadText(path)));
            VykScene* back = VykScene::Create(mManager, ("back" + std::to_string(round)).c_str());
            VykColladaReader reader(mManager, 0);
            EXPECT_TRUE(reader.FileOpen(path.c_str()) && reader.Read(back)) << "round " << round;
            summaries.push_back(Summarize(back));
            current = back;
        }
        return summaries;
    }
};

TEST_F(ColladaWriterStableRoundTrip, TheAmbientColourAndASharedMeshComeBackAsTheyWent)
{
    mScene->GetGlobalSettings()->SetAmbientColor(VykColor(0.2, 0.3, 0.4, 1.0));
    VykNode* a = AddNode("A");
    VykMesh* mesh = AddQuad(a, true);
    VykNode* b = AddNode("B");
    b->SetNodeAttribute(mesh);
    b->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(5.0, 0.0, 0.0));
    VykLayerElementMaterial* slots = VykLayerElementMaterial::Create(mesh, "");
    slots->SetMappingMode(eVykAllSame);
    slots->SetReferenceMode(eVykIndexToDirect);
    slots->GetIndexArray().Add(0);
    mesh->GetLayer(0)->SetMaterials(slots);
    a->AddMaterial(VykSurfaceLambert::Create(mScene, "Red"));
    b->AddMaterial(VykSurfaceLambert::Create(mScene, "Blue"));

    std::vector<std::string> documents;
    const std::vector<Summary> summaries = RoundTrips(documents);
    // The two nodes hold one mesh, each with its own material.
    EXPECT_EQ(summaries[0].nodes, (std::vector<std::string>{"/A mesh 0 material Red", "/B mesh 0 material Blue"}))
        << summaries[0];
    EXPECT_EQ(summaries[0].polygons, std::vector<int>{2});
    EXPECT_EQ(summaries[1], summaries[0]);
    EXPECT_EQ(summaries[2], summaries[0]);
    for (const std::string& document : documents) {
        const std::string text = ReadText(document);
        size_t geometries = 0;
        for (size_t at = text.find("<geometry "); at != std::string::npos; at = text.find("<geometry ", at + 1))
            ++geometries;
        EXPECT_EQ(geometries, 1u) << document;
    }
    // The ambient colour comes back each round.
    VykScene* back = VykScene::Create(mManager, "last");
    VykColladaReader reader(mManager, 0);
    ASSERT_TRUE(reader.FileOpen(documents.back().c_str()) && reader.Read(back));
    const VykColor ambient = back->GetGlobalSettings()->GetAmbientColor();
    EXPECT_NEAR(ambient.GetRed(), 0.2, 1e-6);
    EXPECT_NEAR(ambient.GetGreen(), 0.3, 1e-6);
    EXPECT_NEAR(ambient.GetBlue(), 0.4, 1e-6);
    ExpectPeersAccept(documents);
}

} // namespace vyk_collada_writer_stable_round_trip_test
