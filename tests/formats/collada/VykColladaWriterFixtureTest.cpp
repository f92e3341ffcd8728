// Every shared document read and written again, with and without
// triangulation: the peers accept the new documents, and the duck keeps its
// triangles.
#include "VykColladaWriterTestSupport.h"

namespace vyk_collada_writer_fixture_test {

using namespace vyk_collada_test;

TEST_F(ColladaWriterTest, SharedDocumentsReadAndWrittenAgainStayValid)
{
    std::vector<std::string> paths;
    for (const char* name : {"duck", "sphere", "cameras", "lights", "box_nested_animation"}) {
        for (bool triangulate : {false, true}) {
            SCOPED_TRACE(std::string(name) + (triangulate ? " triangulated" : ""));
            TearDown();
            SetUp();
            ASSERT_TRUE(ImportFile(kFixtures + name + ".dae"));
            SetOption("Triangulate", triangulate);
            paths.push_back(Export(std::string(name) + (triangulate ? "-tri.dae" : ".dae")));
        }
    }
    ExpectPeersAccept(paths);
    // The duck's polygons, triangulated by assimp as it reads them or by the
    // writer, give the original's 4212 triangles.
    if (HasProgram("assimp")) {
        for (const std::string& path : {paths[0], paths[1]}) {
            const PeerResult duck = RunCommand("assimp info '" + path + "'");
            EXPECT_EQ(CountAfter(duck.output, "Faces:"), 4212) << path << "\n" << duck.output;
        }
    }
}

} // namespace vyk_collada_writer_fixture_test
