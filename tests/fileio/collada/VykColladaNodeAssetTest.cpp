// A node may begin with an <asset> of its own.
#include "VykColladaTestScene.h"

namespace vyk_collada_node_asset_test {

using namespace vyk_collada_test;

// Each case imports a document whose node n opens with that case's asset, followed by a translate
// and a child node k. The import must succeed without an ERROR detail, and the unit or up axis
// warning must appear in just the cases that expect it. The scene and log are renewed per case.
TEST_F(ColladaTest, AcceptsAnAssetAsANodesFirstChild)
{
    struct Case
    {
        const char* what;
        const char* asset;
        bool warned;  // the node's unit or axes are not the document's
    };
    const Case cases[] = {
        {"the document's unit and axes", "<asset><unit meter='1'/><up_axis>Y_UP</up_axis></asset>", false},
        {"contributor only", "<asset><contributor><author>A</author></contributor></asset>", false},
        {"another unit", "<asset><unit meter='0.01'/></asset>", true},
        {"another up axis", "<asset><up_axis>Z_UP</up_axis></asset>", true},
    };
    for (const Case& c : cases) {
        mScene->Clear();
        NewLog();
        ASSERT_TRUE(ImportText(Document("", std::string("<node id='n'>") + c.asset +
                                                "<translate>1 2 3</translate><node id='k'/></node>")))
            << c.what;
        bool warned = false;
        for (const std::string& detail : Details()) {
            EXPECT_EQ(detail.find("ERROR"), std::string::npos) << c.what << ": " << detail;
            // A result of 0 means the detail begins with this text; other details leave the flag
            // as it was.
            warned = warned || detail.find("Warning: The unit or up axis that node \"n\"") == 0;
        }
        EXPECT_EQ(warned, c.warned) << c.what;
        ASSERT_NE(Node("k"), nullptr) << c.what;
        // Index 2 is Z, so the translate after the asset was read.
        EXPECT_EQ(Node("n")->FindProperty("Lcl Translation").GetDouble3()[2], 3.0) << c.what;
    }
}

} // namespace vyk_collada_node_asset_test
