// Round trips that must not grow: a second and a third trip through our
// writer and reader give the nodes, meshes and shapes of the first (the
// scene's ambient colour, a mesh that two nodes share, morphs sharing their
// source with a plain instance and with each other).
#include "VykColladaWriterTestSupport.h"

#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace vyk_collada_writer_stable_round_trip_test {

using namespace vyk_collada_test;

// What a round trip must keep: every node by its path with the mesh it holds
// (numbered in the order nodes first hold them, -1 without one), the percents
// of that mesh's blend-shape channels and the name of its first material;
// the polygon counts of the held meshes in that order; the number of meshes
// no node holds and of target shapes.
struct Summary
{
    std::vector<std::string> nodes;
    std::vector<int> polygons;
    int unheld = 0;
    int shapes = 0;

    // Node texts are compared in walk order, so reordered siblings count as a difference too.
    bool operator==(const Summary& other) const
    {
        return nodes == other.nodes && polygons == other.polygons && unheld == other.unheld &&
               shapes == other.shapes;
    }
};

// GoogleTest prints a Summary through this operator when a comparison fails. It has to stay in the
// namespace of Summary to be found.
std::ostream& operator<<(std::ostream& out, const Summary& summary)
{
    for (const std::string& node : summary.nodes)
        out << node << "; ";
    out << "polygons:";
    for (int count : summary.polygons)
        out << ' ' << count;
    return out << "; unheld meshes: " << summary.unheld << "; shapes: " << summary.shapes;
}

Summary Summarize(VykScene* scene)
{
    Summary summary;
    // The position of a mesh in this list is its number in the texts, so two nodes showing the
    // same number share one mesh.
    std::vector<VykMesh*> held;
    // A std::function, because the lambda has to call itself by name for the children.
    const std::function<void(VykNode*, const std::string&)> walk = [&](VykNode* node, const std::string& path) {
        for (int i = 0; i < node->GetChildCount(); ++i) {
            VykNode* child = node->GetChild(i);
            const std::string name = path + "/" + child->GetName();
            VykMesh* mesh = child->GetMesh();
            // Null is never put in the list, so a node without a mesh finds nothing; the mesh
            // itself is tested before the position is used.
            auto at = std::find(held.begin(), held.end(), mesh);
            if (mesh && at == held.end()) {
                held.push_back(mesh);
                summary.polygons.push_back(mesh->GetPolygonCount());
                // push_back may move the list's storage and invalidate the iterator, so the
                // position is taken anew.
                at = held.end() - 1;
            }
            std::string text = name + " mesh " + std::to_string(mesh ? at - held.begin() : -1);
            // The cast below is only valid because the same deformer type, 2, is used both for
            // counting and for fetching.
            for (int d = 0; mesh && d < mesh->GetDeformerCount(2); ++d) {
                auto* blend = static_cast<VykBlendShape*>(mesh->GetDeformer(d, 2));
                // Percents are rounded to whole numbers, so 49.9999 after a trip still reads as
                // 50%.
                for (int c = 0; c < blend->GetBlendShapeChannelCount(); ++c)
                    text += " " + std::to_string(std::lround(blend->GetBlendShapeChannel(c)->DeformPercent.GetDouble())) + "%";
            }
            if (child->GetMaterialCount() > 0)
                text += std::string(" material ") + child->GetMaterial(0)->GetName();
            summary.nodes.push_back(text);
            // A node is listed before its children, and siblings in their order. The root itself
            // is not listed.
            walk(child, name);
        }
    };
    walk(scene->GetRootNode(), "");
    // Counts all meshes of the scene and takes away those some node holds. A mesh that a reader
    // created and then left unused makes this rise.
    summary.unheld = scene->GetMemberCount(VykCriteria::ObjectType(VykMesh::ClassId)) - static_cast<int>(held.size());
    // Shapes are counted over the whole scene, so targets left behind without a channel are
    // noticed as well.
    summary.shapes = scene->GetMemberCount(VykCriteria::ObjectType(VykShape::ClassId));
    return summary;
}

// RoundTrips feeds each scene it has read into the next export and sums up every one of them. The
// tests then compare the later summaries with the first, where any growth shows.
class ColladaWriterStableRoundTrip : public ColladaWriterTest
{
protected:
    // The summaries of three round trips from the scene (from the scene
    // read from first, when given); each trip's document is kept.
    std::vector<Summary> RoundTrips(std::vector<std::string>& documents, const std::string& first = {})
    {
        // With a first document, entry 0 describes the scene read from it and entries 1 to 3 the
        // trips. Without one, entry 0 is already the result of the first trip.
        std::vector<Summary> summaries;
        VykScene* current = mScene;
        if (!first.empty()) {
            // current was set before this import, so the import must fill mScene in place rather
            // than replace it.
            EXPECT_TRUE(ImportText(first)) << mStatus.GetErrorString();
            summaries.push_back(Summarize(mScene));
        }
        for (int round = 1; round <= 3; ++round) {
            const std::string path = Export("round" + std::to_string(round) + ".dae", true, current);
            // A copy under a separate name, so the document stays available to the caller whatever
            // is exported later.
            documents.push_back(mFolder.WriteFile("kept" + std::to_string(round) + ".dae", ReadText(path)));
            VykScene* back = VykScene::Create(mManager, ("back" + std::to_string(round)).c_str());
            VykColladaReader reader(mManager, 0);
            // EXPECT and not ASSERT: the fatal form returns without a value, which a function
            // returning summaries cannot do.
            EXPECT_TRUE(reader.FileOpen(path.c_str()) && reader.Read(back)) << "round " << round;
            summaries.push_back(Summarize(back));
            current = back;
        }
        return summaries;
    }
};

// One mesh held by two nodes with different materials must stay one mesh, and the ambient colour
// must come back without a node being added for it.
TEST_F(ColladaWriterStableRoundTrip, TheAmbientColourAndASharedMeshComeBackAsTheyWent)
{
    mScene->GetGlobalSettings()->SetAmbientColor(VykColor(0.2, 0.3, 0.4, 1.0));
    VykNode* a = AddNode("A");
    VykMesh* mesh = AddQuad(a, true);
    VykNode* b = AddNode("B");
    b->SetNodeAttribute(mesh);
    b->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(5.0, 0.0, 0.0));
    // The mesh stores just index 0 for all its polygons, and the index is looked up in the
    // material list of the node. That is how A shows Red and B shows Blue on one shared mesh.
    VykLayerElementMaterial* slots = VykLayerElementMaterial::Create(mesh, "");
    slots->SetMappingMode(eVykAllSame);
    slots->SetReferenceMode(eVykIndexToDirect);
    slots->GetIndexArray().Add(0);
    mesh->GetLayer(0)->SetMaterials(slots);
    a->AddMaterial(VykSurfaceLambert::Create(mScene, "Red"));
    b->AddMaterial(VykSurfaceLambert::Create(mScene, "Blue"));

    std::vector<std::string> documents;
    const std::vector<Summary> summaries = RoundTrips(documents);
    // The first summary already comes from a trip, so it is checked against written-out values;
    // the other two need only equal it.
    ASSERT_EQ(summaries.size(), 3u);
    // The two nodes hold one mesh, each with its own material.
    EXPECT_EQ(summaries[0].nodes, (std::vector<std::string>{"/A mesh 0 material Red", "/B mesh 0 material Blue"}))
        << summaries[0];
    // A single entry, although two nodes hold the mesh: the quad's two polygons are counted once.
    EXPECT_EQ(summaries[0].polygons, std::vector<int>{2});
    EXPECT_EQ(summaries[1], summaries[0]);
    EXPECT_EQ(summaries[2], summaries[0]);
    for (const std::string& document : documents) {
        const std::string text = ReadText(document);
        size_t geometries = 0;
        for (size_t at = text.find("<geometry "); at != std::string::npos; at = text.find("<geometry ", at + 1))
            ++geometries;
        // Both nodes have to instance the same geometry element in every round; a copy made for
        // each node would give 2.
        EXPECT_EQ(geometries, 1u) << document;
    }
    // The ambient colour comes back each round.
    VykScene* back = VykScene::Create(mManager, "last");
    VykColladaReader reader(mManager, 0);
    // The last document is read again because the summaries do not hold the colour. By now it has
    // been written three times.
    ASSERT_TRUE(reader.FileOpen(documents.back().c_str()) && reader.Read(back));
    const VykColor ambient = back->GetGlobalSettings()->GetAmbientColor();
    EXPECT_NEAR(ambient.GetRed(), 0.2, 1e-6);
    EXPECT_NEAR(ambient.GetGreen(), 0.3, 1e-6);
    EXPECT_NEAR(ambient.GetBlue(), 0.4, 1e-6);
    // All three documents go to the other readers, since a later trip could write something the
    // first did not.
    ExpectPeersAccept(documents);
}

// Every node by its path with the type of its attribute.
std::vector<std::string> NodeAttributes(VykScene* scene)
{
    std::vector<std::string> nodes;
    // Walks the tree in the same order as Summarize but notes the attribute type, so cameras and
    // lights are told apart from empty nodes.
    const std::function<void(VykNode*, const std::string&)> walk = [&](VykNode* node, const std::string& path) {
        for (int i = 0; i < node->GetChildCount(); ++i) {
            VykNode* child = node->GetChild(i);
            const std::string name = path + "/" + child->GetName();
            const VykNodeAttribute* attribute = child->GetNodeAttribute();
            // -1 marks a node without an attribute.
            nodes.push_back(name + " " + std::to_string(attribute ? attribute->GetAttributeType() : -1));
            walk(child, name);
        }
    };
    walk(scene->GetRootNode(), "");
    return nodes;
}

// The ambient light is written as a light with a node of its own. This checks that reading removes
// that node only, leaving the camera's node and its values alone.
TEST_F(ColladaWriterStableRoundTrip, ACameraBesideTheAmbientLightKeepsItsNodeAndItsRenderSize)
{
    mScene->GetGlobalSettings()->SetAmbientColor(VykColor(0.2, 0.3, 0.4, 1.0));
    VykNode* eye = AddNode("Eye");
    VykCamera* camera = VykCamera::Create(mScene, "EyeCamera");
    camera->SetAspect(0, 320.0, 200.0);
    eye->SetNodeAttribute(camera);
    AddQuad(AddNode("Floor"), true);
    // Taken from the camera itself after SetAspect, so the test does not depend on the default
    // film size.
    const double filmWidth = camera->FilmWidth.GetDouble();
    const double filmHeight = camera->FilmHeight.GetDouble();
    // Taken from the scene before any export: an extra ambient node, or a lost camera node, would
    // change this list in round 1 already.
    const std::vector<std::string> nodes = NodeAttributes(mScene);

    std::vector<std::string> documents;
    VykScene* current = mScene;
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string path = Export("eye" + std::to_string(round) + ".dae", true, current);
        documents.push_back(mFolder.WriteFile("kept" + std::to_string(round) + ".dae", ReadText(path)));
        VykScene* back = ReadBack(path, "back" + std::to_string(round));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(NodeAttributes(back), nodes);
        VykNode* eyeBack = back->FindNodeByName("Eye");
        ASSERT_NE(eyeBack, nullptr);
        ASSERT_NE(eyeBack->GetCamera(), nullptr);
        // The render size must return exactly, while the film size gets a tolerance because it is
        // converted to an aperture and rounded in the text.
        EXPECT_DOUBLE_EQ(eyeBack->GetCamera()->AspectWidth.GetDouble(), 320.0);
        EXPECT_DOUBLE_EQ(eyeBack->GetCamera()->AspectHeight.GetDouble(), 200.0);
        EXPECT_NEAR(eyeBack->GetCamera()->FilmWidth.GetDouble(), filmWidth, 1e-4);
        EXPECT_NEAR(eyeBack->GetCamera()->FilmHeight.GetDouble(), filmHeight, 1e-4);
        const VykColor ambient = back->GetGlobalSettings()->GetAmbientColor();
        EXPECT_DOUBLE_EQ(ambient.GetRed(), 0.2);
        EXPECT_DOUBLE_EQ(ambient.GetBlue(), 0.4);
        // The next round starts from what was just read, so a loss in one trip is carried on and
        // seen.
        current = back;
    }
    ExpectPeersAccept(documents);
}

// A triangle geometry with its points.
std::string Triangle(const std::string& id, const std::string& points)
{
    // points must hold nine numbers, three points of x, y and z, to agree with the counts written
    // here. All inner ids are built from id, so several triangles can stand in one document.
    return "<geometry id='" + id + "' name='" + id + "'><mesh><source id='" + id + "-p'><float_array id='" + id +
           "-pa' count='9'>" + points + "</float_array><technique_common><accessor source='#" + id +
           "-pa' count='3' stride='3'><param name='X' type='float'/><param name='Y' type='float'/>"
           "<param name='Z' type='float'/></accessor></technique_common></source><vertices id='" + id +
           "-v'><input semantic='POSITION' source='#" + id + "-p'/></vertices><triangles count='1'>"
           "<input semantic='VERTEX' source='#" + id + "-v' offset='0'/><p>0 1 2</p></triangles></mesh></geometry>";
}

// A morph of g towards t1 and t2 with the weights given.
std::string Morph(const std::string& id, const std::string& weights)
{
    // The source g and the targets t1 and t2 are fixed, so the document has to contain geometries
    // with those ids. weights holds two numbers, in the order of the targets.
    return "<controller id='" + id + "'><morph source='#g' method='RELATIVE'><source id='" + id +
           "-t'><IDREF_array id='" + id + "-ta' count='2'>t1 t2</IDREF_array><technique_common><accessor source='#" +
           id + "-ta' count='2'><param name='IDREF' type='IDREF'/></accessor></technique_common></source><source id='" +
           id + "-w'><float_array id='" + id + "-wa' count='2'>" + weights +
           "</float_array><technique_common><accessor source='#" + id +
           "-wa' count='2'><param name='WEIGHT' type='float'/></accessor></technique_common></source><targets>"
           "<input semantic='MORPH_TARGET' source='#" + id + "-t'/><input semantic='MORPH_WEIGHT' source='#" + id +
           "-w'/></targets></morph></controller>";
}

// Where each point of the node's mesh lies under its blend shapes at their percents.
std::vector<VykVector4> MorphedPoints(VykNode* node)
{
    VykMesh* mesh = node->GetMesh();
    std::vector<VykVector4> points(mesh->GetControlPoints(), mesh->GetControlPoints() + mesh->GetControlPointsCount());
    // Starts as a copy of the base points. The offsets are added here, while points stays
    // unchanged as the base they are measured from.
    std::vector<VykVector4> moved = points;
    // The callback supplies each channel's percent from its property, so the result shows the
    // stored weights without any animation.
    VykDeformedGeometryEvaluator::AddShapeOffsets(*mesh, points.data(), moved.data(), static_cast<int>(points.size()),
                                                  [](VykBlendShapeChannel& channel, double& percent) {
                                                      percent = channel.DeformPercent.GetDouble();
                                                      return true;
                                                  });
    return moved;
}

// The document is read once and then sent through three trips. The first reading is checked in
// detail, by sharing, percents and point positions, and the trips must then repeat its summary.
TEST_F(ColladaWriterStableRoundTrip, AMorphDeformsOnlyItsOwnInstancesAndRoundTripsKeepItsTargets)
{
    // A plain instance of g, two morphs of g (one instanced twice).
    const std::string document =
        Document("<library_geometries>" + Triangle("g", "0 0 0 1 0 0 0 1 0") + Triangle("t1", "0 0 2 1 0 2 0 1 2") +
                     Triangle("t2", "0 4 0 1 4 0 0 5 0") + "</library_geometries><library_controllers>" +
                     Morph("m1", "0.5 0.25") + Morph("m2", "1 0") + "</library_controllers>",
                 "<node id='A' name='A'><instance_geometry url='#g'/></node>"
                 "<node id='B' name='B'><instance_controller url='#m1'/></node>"
                 "<node id='C' name='C'><instance_controller url='#m2'/></node>"
                 "<node id='D' name='D'><instance_controller url='#m1'/></node>");
    std::vector<std::string> documents;
    const std::vector<Summary> summaries = RoundTrips(documents, document);
    // One summary for the document as read and three for the trips.
    ASSERT_EQ(summaries.size(), 4u);
    // Read: the plain instance is not morphed, the two morphs have meshes of
    // their own, and the nodes instancing one morph share its mesh.
    EXPECT_EQ(summaries[0].nodes, (std::vector<std::string>{"/A mesh 0", "/B mesh 1 50% 25%", "/C mesh 2 100% 0%",
                                                             "/D mesh 1 50% 25%"}))
        << summaries[0];
    // Two morphs with two targets each. B and D share the mesh of m1, so its targets are not
    // counted twice.
    EXPECT_EQ(summaries[0].shapes, 4);
    // The first point of g is the origin, so only the weighted targets remain. For m1 that is 0.5
    // * (0, 0, 2) + 0.25 * (0, 4, 0) = (0, 1, 1); for m2, with weights 1 and 0, it is (0, 0, 2). A
    // is not morphed and stays at the origin.
    const struct
    {
        const char* node;
        VykVector4 first;
    } places[] = {{"A", VykVector4(0.0, 0.0, 0.0, 1.0)},
                  {"B", VykVector4(0.0, 1.0, 1.0, 1.0)},
                  {"C", VykVector4(0.0, 0.0, 2.0, 1.0)},
                  {"D", VykVector4(0.0, 1.0, 1.0, 1.0)}};
    // The summaries hold percents but no positions, so the document is read once more into a
    // separate scene.
    VykScene* read = VykScene::Create(mManager, "read");
    VykColladaReader reader(mManager, 0);
    ASSERT_TRUE(reader.FileOpen(mFolder.WriteFile("morphs.dae", document).c_str()) && reader.Read(read));
    for (const auto& place : places) {
        VykNode* node = read->FindNodeByName(place.node);
        // The pointers are checked first, because MorphedPoints uses the node's mesh without
        // testing it.
        ASSERT_TRUE(node && node->GetMesh()) << place.node;
        const VykVector4 first = MorphedPoints(node)[0];
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(first[axis], place.first[axis], 1e-9) << place.node << " axis " << axis;
    }
    // Each round trip gives back what the first read gave: no mesh, target
    // or node more.
    for (size_t round = 1; round < summaries.size(); ++round)
        EXPECT_EQ(summaries[round], summaries[0]) << "round " << round;
    std::vector<size_t> geometries;
    for (const std::string& path : documents) {
        const std::string text = ReadText(path);
        size_t count = 0;
        // The search goes on one character after the last match, so each geometry element is
        // counted once. The space in the pattern keeps longer tag names out.
        for (size_t at = text.find("<geometry "); at != std::string::npos; at = text.find("<geometry ", at + 1))
            ++count;
        geometries.push_back(count);
    }
    // The same number in all three documents: base meshes or targets copied anew on each trip
    // would make it rise from 5.
    EXPECT_EQ(geometries, (std::vector<size_t>{5, 5, 5}));
    // assimp refuses a document holding a morph beside a plain geometry instance.
    ExpectPeersAccept(documents, true, false);
}

} // namespace vyk_collada_writer_stable_round_trip_test
