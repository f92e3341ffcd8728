// Damaged scenes: each gives a valid document or false with a status
// message, and nothing reads outside an array.
#include "VykColladaWriterTestSupport.h"

#include <functional>

namespace vyk_collada_writer_damage_test {

using namespace vyk_collada_test;

// One way to damage the quad scene, applied after the scene is built and before it is exported. A
// null detail means that no notice is looked for, not that none may be posted.
struct DamageCase
{
    const char* name;
    std::function<void(VykScene*, VykNode*, VykMesh*)> damage;
    // A notice the export posts, or null.
    const char* detail;
};

// Runs the cases one by one through an exporter. A case passes if the export succeeds or fails
// with a filled status; the documents written are gathered and handed to the peers together at the
// end.
TEST_F(ColladaWriterTest, DamagedScenesGiveValidDocumentsOrFalse)
{
    const std::vector<DamageCase> cases = {
        {"shortNormals",
         [](VykScene*, VykNode*, VykMesh* mesh) {
             // One normal is stored where the mapping asks for one per polygon corner, so the
             // array ends after the first corner of the quad.
             VykLayerElementNormal* normals = VykLayerElementNormal::Create(mesh, "");
             normals->SetMappingMode(eVykByPolygonVertex);
             normals->GetDirectArray().Add(VykVector4(0, 0, 1, 0));
             mesh->GetLayer(0)->SetNormals(normals);
         },
         nullptr},
        {"indexesPastArrays",
         [](VykScene*, VykNode*, VykMesh* mesh) {
             VykLayerElementUV* uvs = VykLayerElementUV::Create(mesh, "");
             uvs->SetMappingMode(eVykByPolygonVertex);
             uvs->SetReferenceMode(eVykIndexToDirect);
             uvs->GetDirectArray().Add(VykVector2(0.5, 0.5));
             // Of these indexes only 0 hits the single UV; 99 lies past the end and -5 before the
             // start. With three entries for four corners the index array itself is short as well.
             for (int entry : {0, 99, -5})
                 uvs->GetIndexArray().Add(entry);
             mesh->GetLayer(0)->SetUVs(uvs, eVykTextureDiffuse);
             VykLayerElementVertexColor* colors = VykLayerElementVertexColor::Create(mesh, "");
             colors->SetMappingMode(eVykByControlPoint);
             colors->SetReferenceMode(eVykIndexToDirect);
             // Index 7 points into a direct array that was given no colors, and the one entry has
             // to serve four control points.
             colors->GetIndexArray().Add(7);
             mesh->GetLayer(0)->SetVertexColors(colors);
         },
         nullptr},
        {"cornersOutside",
         [](VykScene*, VykNode*, VykMesh* mesh) {
             // Both polygons mix valid corners with one outside the points, -1 in the first and 99
             // in the second, so both ends of the range are tried.
             mesh->BeginPolygon();
             for (int corner : {0, -1, 2})
                 mesh->AddPolygon(corner);
             mesh->EndPolygon();
             mesh->BeginPolygon();
             for (int corner : {0, 1, 99})
                 mesh->AddPolygon(corner);
             mesh->EndPolygon();
         },
         "Polygons with corners outside the control points are left out (node Box)"},
        {"emptyPolygon",
         [](VykScene*, VykNode*, VykMesh* mesh) {
             mesh->BeginPolygon();
             mesh->EndPolygon();
         },
         "Polygons without corners are left out (node Box)"},
        {"idClash",
         [](VykScene* scene, VykNode*, VykMesh*) {
             // The geometry of node Box gets the id Box-lib, the very name of this second node,
             // and ids must be unique within an XML document. The node has a mesh of its own, so
             // it is exported with geometry too.
             VykNode* clash = VykNode::Create(scene, "Box-lib");
             scene->GetRootNode()->AddChild(clash);
             VykMesh* other = VykMesh::Create(scene, "other");
             other->InitControlPoints(3);
             other->BeginPolygon();
             for (int corner : {0, 1, 2})
                 other->AddPolygon(corner);
             other->EndPolygon();
             clash->SetNodeAttribute(other);
         },
         nullptr},
        {"emptyColladaId",
         [](VykScene*, VykNode* node, VykMesh*) {
             VykProperty id = VykProperty::CreateOnObject(
                 node, VykGetStandardDataType(VykStandardDataType::KString), "COLLADA_ID", "");
             id.Set("");
         },
         nullptr},
        {"meshWithoutPoints",
         [](VykScene*, VykNode*, VykMesh* mesh) { mesh->InitControlPoints(0); }, nullptr},
    };
    std::vector<std::string> paths;
    for (const DamageCase& test : cases) {
        SCOPED_TRACE(test.name);
        // The framework has already called SetUp for the test, so TearDown comes first here, and
        // the framework's own TearDown matches the last SetUp. The files must outlast these calls,
        // since the peers read them after the loop.
        TearDown();
        SetUp();
        SetOption("Triangulate", false);
        VykNode* node = AddNode("Box");
        VykMesh* mesh = AddQuad(node);
        test.damage(mScene, node, mesh);
        const std::string path = mFolder.PathOf(std::string(test.name) + ".dae");
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        // A failure in either step gives false, and Export is not reached if Initialize fails. The
        // status is copied before the exporter is destroyed.
        const bool exported = exporter->Initialize(path.c_str(), -1, mSettings) && exporter->Export(mScene);
        const VykStatus status = exporter->GetStatus();
        exporter->Destroy();
        if (exported) {
            paths.push_back(path);
        } else {
            EXPECT_TRUE(status.GetCode() != 0 && *status.GetErrorString()) << test.name;
        }
        if (test.detail) {
            EXPECT_TRUE(HasDetail(test.detail)) << test.detail;
        }
    }
    // Without this check the test could pass with every export refused and nothing for the peers
    // to judge.
    EXPECT_FALSE(paths.empty());
    ExpectPeersAccept(paths);
}

} // namespace vyk_collada_writer_damage_test
