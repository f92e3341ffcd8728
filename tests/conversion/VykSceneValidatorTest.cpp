// The scene checker: the cycle check, the layer-element checks of meshes with
// their exact texts and repair, empty animation layers, the global settings,
// flag routing and the element counts a mapping asks for.
#include "vyksdk/conversion/VykSceneValidator.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_scene_validator_test {

// Shares one status and one list of findings among the validators of a test. Findings add up over
// several Validate calls, so a test that expects an exact list must start from an empty one.
class SceneValidator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mScene = VykScene::Create(mManager, "scene");
    }
    void TearDown() override
    {
        // mDetails holds plain pointers, so destroying the array would not free the texts; they
        // are released here by hand.
        VykStatus::DeleteHistoryCopies(mDetails);
        mManager->Destroy();
    }

    // Without a parent the node goes directly below the root, where the scene walks can reach it.
    VykNode* AddNode(const char* name, VykNode* parent = nullptr)
    {
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    // An unnamed mesh of 8 control points and one quad, held by the node "cube".
    VykMesh* AddCube(const char* meshName = "")
    {
        VykMesh* mesh = VykMesh::Create(mScene, meshName);
        // These sizes set the counts the checks expect: 8 by control point, 4 by polygon vertex
        // and 1 by polygon.
        mesh->InitControlPoints(8);
        mesh->BeginPolygon();
        for (int corner : {0, 1, 2, 3})
            mesh->AddPolygon(corner);
        mesh->EndPolygon();
        AddNode("cube")->SetNodeAttribute(mesh);
        return mesh;
    }

    // Copies the findings into strings, so that a whole list, its order included, can be compared
    // in one expectation.
    std::vector<std::string> Details() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < mDetails.GetCount(); ++i)
            texts.emplace_back(mDetails[i]->Buffer());
        return texts;
    }

    VykManager* mManager = nullptr;
    VykScene* mScene = nullptr;
    VykStatus mStatus;
    VykArray<VykString*> mDetails;
};

TEST_F(SceneValidator, AnEmptyOrMissingScenePassesEveryCheck)
{
    // The values cover no bit, the cycle bit alone, the geometry bits alone, all of the low 20
    // bits and all 32 bits. Bits without a check behind them must not make a scene fail.
    for (const uint32_t flags : {0x0u, 0x1u, 0xf0000u, 0xfffffu, 0xffffffffu}) {
        VykSceneValidator none(nullptr, &mStatus, &mDetails);
        EXPECT_TRUE(none.Validate(flags, true)) << flags;
        VykSceneValidator empty(mScene, &mStatus, &mDetails);
        EXPECT_TRUE(empty.Validate(flags, false)) << flags;
    }
    EXPECT_EQ(mStatus.GetCode(), 0);
    EXPECT_EQ(mDetails.GetCount(), 0);
}

TEST_F(SceneValidator, FindsACycleReachedFromTheRootOnly)
{
    // Two parents of one node make no cycle.
    VykNode* left = AddNode("left");
    VykNode* right = AddNode("right");
    VykNode* shared = AddNode("shared", left);
    // Connected directly instead of through AddChild, so the link from left stays and shared
    // really has two parents.
    right->GetRootProperty().ConnectSrcObject(shared);
    // A cycle that the root does not reach is not looked at.
    VykNode* loose = VykNode::Create(mScene, "loose");
    VykNode* looseChild = VykNode::Create(mScene, "looseChild");
    loose->GetRootProperty().ConnectSrcObject(looseChild);
    looseChild->GetRootProperty().ConnectSrcObject(loose);
    VykSceneValidator validator(mScene, &mStatus, &mDetails);
    EXPECT_TRUE(validator.Validate(0x1, false));

    // A child A of the root whose child B has A as a child.
    VykNode* a = AddNode("a");
    VykNode* b = AddNode("b", a);
    // Closes the loop root, a, b, a. The same validator is used again, so it has to look at the
    // scene anew on each call and not keep its earlier result.
    b->GetRootProperty().ConnectSrcObject(a);
    EXPECT_FALSE(validator.Validate(0x1, false));
    EXPECT_EQ(mStatus.GetCode(), VykStatus::MalformedScene);
    EXPECT_STREQ(mStatus.GetErrorString(), "Cycle(s) detected in the scene graph");
    // The cycle finding goes to the status only; the list of details stays empty.
    EXPECT_EQ(mDetails.GetCount(), 0);
    // Only the cycle bit looks for it.
    EXPECT_TRUE(validator.Validate(0xfffe, false));
}

// A chain of 5000 nodes must pass, and the same chain must fail once it is closed into a loop. A
// walk that called itself for each level would need 5000 nested calls here.
TEST_F(SceneValidator, WalksAHierarchyOfAnyDepthWithoutRecursion)
{
    // Linked through the connections directly: the child check of AddChild
    // walks the ancestors, which a chain this deep makes slow to build.
    VykNode* parent = mScene->GetRootNode();
    for (int i = 0; i < 5000; ++i) {
        VykNode* child = VykNode::Create(mScene, "");
        parent->GetRootProperty().ConnectSrcObject(child);
        parent = child;
    }
    VykSceneValidator validator(mScene, &mStatus, nullptr);
    EXPECT_TRUE(validator.Validate(0x1, false));
    // Links the deepest node back to the root's first child, which makes a single cycle through
    // all 5000 created nodes.
    parent->GetRootProperty().ConnectSrcObject(mScene->GetRootNode()->GetChild(0));
    EXPECT_FALSE(validator.Validate(0x1, false));
}

// One layer element on the cube and what the check makes of it.
struct ElementCase
{
    const char* what;
    int type;         // element slot, 0 for a UV set
    int mapping;
    int reference;
    // Size given to the direct array before the check; rows for materials do not use it.
    int directCount;
    // Values appended to the index array in this order.
    std::vector<int> indices;
    uint32_t flags;
    bool repair;
    // Expected result of Validate. It is independent of message: a row can pass and still leave a
    // text, as repaired elements and unknown modes do.
    bool passes;
    const char* message; // last finding, "" for none
    // True when the repair is expected to clear both arrays. A row whose arrays are empty from the
    // start keeps false.
    bool emptied;
};

// Each index row sits right at a limit. With a direct array the index must be below its size, so 2
// fails against 2 elements. Tangents with eVykIndex and an empty direct array are held to the
// expected count, so 8 fails against 8 control points, and polygon group 1 fails against 1
// polygon. An index of -1 passes by polygon vertex but fails by control point. Without mapping,
// even -5 is not looked at. An unknown mapping or reference mode is reported but does not fail the
// scene.
const ElementCase kElementCases[] = {
    {"short direct normals", eVykLayerElementNormal, eVykByControlPoint, eVykDirect, 3, {}, 0x10, false, false,
     "Mesh(cube) [LayerElementNormal(0)]: Reference mode is eDirect but normals number of elements in the "
     "DirectArray (3) is less than expected (8).",
     false},
    {"repaired short normals", eVykLayerElementNormal, eVykByControlPoint, eVykDirect, 3, {}, 0x10, true, true,
     "Mesh(cube) [LayerElementNormal(0)]: Reference mode is eDirect but normals number of elements in the "
     "DirectArray (3) is less than expected (8). LayerElement has been emptied because of unexpected bad data.",
     true},
    {"empty direct array", eVykLayerElementNormal, eVykByControlPoint, eVykDirect, 0, {}, 0x10, false, true, "",
     false},
    {"geometry walk only", eVykLayerElementNormal, eVykByControlPoint, eVykDirect, 3, {}, 0xf0000, true, true, "",
     false},
    {"-1 by polygon vertex", 0, eVykByPolygonVertex, eVykIndexToDirect, 2, {0, -1, 1, 1}, 0x10, false, true, "",
     false},
    {"-1 by control point", 0, eVykByControlPoint, eVykIndexToDirect, 2, {0, -1}, 0x10, false, false,
     "Mesh(cube) [LayerElementUV(0)]: Bad value in index array", false},
    {"index past the direct array", eVykLayerElementVertexColor, eVykByPolygonVertex, eVykIndexToDirect, 2,
     {0, 1, 2, 0}, 0x10, false, false, "Mesh(cube) [LayerElementVertexColor(0)]: Bad value in index array", false},
    {"index past the expected count", eVykLayerElementTangent, eVykByControlPoint, eVykIndex, 0, {8}, 0x10, false,
     false, "Mesh(cube) [LayerElementTangent(0)]: Bad value in index array", false},
    {"direct material", eVykLayerElementMaterial, eVykAllSame, eVykDirect, 0, {}, 0x10, false, false,
     "Mesh(cube) [LayerElementMaterial(0)]: Reference mode is not eIndexToDirect.", false},
    {"indexed smoothing", eVykLayerElementSmoothing, eVykByPolygon, eVykIndexToDirect, 1, {0}, 0x10, false, false,
     "Mesh(cube) [LayerElementSmoothing(0)]: Reference mode is not eDirect.", false},
    {"indexed hole, repaired", eVykLayerElementHole, eVykByPolygon, eVykIndex, 1, {0}, 0x8000, true, true,
     "Mesh(cube) [LayerElementHole(0)]: Reference mode is not eDirect. LayerElement has been emptied because of "
     "unexpected bad data.",
     true},
    {"unknown mapping mode", eVykLayerElementVisibility, 9, eVykDirect, 1, {}, 0x10, false, true,
     "Mesh(cube) [LayerElementVisibility(0)]: Invalid mapping mode(9)", false},
    {"unknown reference mode", eVykLayerElementBinormal, eVykByControlPoint, 7, 1, {99}, 0x10, false, true,
     "Mesh(cube) [LayerElementBinormal(0)]: Invalid reference mode(7)", false},
    {"no mapping", eVykLayerElementEdgeCrease, eVykNoMappingInformation, eVykIndex, 1, {-5}, 0x10, false, true, "",
     false},
    {"polygon group by polygon", eVykLayerElementPolygonGroup, eVykByPolygon, eVykIndex, 0, {1}, 0x10, false, false,
     "Mesh(cube) [LayerElementPolygonGroup(0)]: Bad value in index array", false},
};

TEST_F(SceneValidator, ChecksEveryLayerElementKindWithItsTextAndRepair)
{
    for (const ElementCase& c : kElementCases) {
        SCOPED_TRACE(c.what);
        // Scene and status are emptied for each row; otherwise the previous cube would be checked
        // again and an old error would hide a row that should report nothing.
        mScene->Clear();
        mStatus.Clear();
        VykMesh* mesh = AddCube();
        // Type 0 stands for a UV set, which is made by its own call with a set name; the other
        // kinds are created by their type number.
        VykLayerElement* element = c.type == 0 ? mesh->CreateElementUV("map") : mesh->CreateElementOfType(c.type);
        ASSERT_NE(element, nullptr);
        element->SetMappingMode(static_cast<VykMappingMode>(c.mapping));
        element->SetReferenceMode(static_cast<VykReferenceMode>(c.reference));
        // The common base gives access to the arrays without knowing the element type, so one loop
        // can serve normals, colours, materials and the rest.
        auto& arrays = static_cast<VykLayerElementArraysBase&>(*element);
        // Cleared first, so that whatever the new element starts with cannot count towards the
        // row's directCount.
        arrays.GetDirectArrayBase().Clear();
        if (c.type != eVykLayerElementMaterial)
            arrays.GetDirectArrayBase().Resize(c.directCount);
        for (const int index : c.indices)
            arrays.GetIndexArray().Add(index);

        VykSceneValidator validator(mScene, &mStatus, nullptr);
        EXPECT_EQ(validator.Validate(c.flags, c.repair), c.passes);
        EXPECT_STREQ(validator.GetMessage().Buffer(), c.message);
        // The status follows the message, not the result: a repaired element passes and still
        // leaves MalformedScene behind.
        if (*c.message) {
            EXPECT_EQ(mStatus.GetCode(), VykStatus::MalformedScene);
            EXPECT_STREQ(mStatus.GetErrorString(), c.message);
        } else {
            EXPECT_EQ(mStatus.GetCode(), 0) << mStatus.GetErrorString();
        }
        // Both arrays must be empty exactly when the repair cleared them or the row had put
        // nothing in. The second part covers "empty direct array" and "direct material", which
        // start empty without any repair.
        EXPECT_EQ(arrays.GetDirectArrayBase().GetCount() == 0 && arrays.GetIndexArray().GetCount() == 0,
                  c.emptied || (c.directCount == 0 && c.indices.empty()));
    }
}

// The second polygon uses corner 8, one past the last of the 8 control points, 0 to 7.
TEST_F(SceneValidator, ReportsThePolygonVertexOutsideTheControlPointsUnrepaired)
{
    VykMesh* mesh = AddCube();
    mesh->BeginPolygon();
    for (int corner : {4, 5, 8})
        mesh->AddPolygon(corner);
    VykSceneValidator validator(mScene, &mStatus, &mDetails);
    // The geometry bits do not include this check; only bit 0x8 below finds the corner.
    EXPECT_TRUE(validator.Validate(0xf0000, true));
    EXPECT_FALSE(validator.Validate(0x8, true));
    EXPECT_EQ(Details(), std::vector<std::string>{"Mesh(cube) [PolygonVertices]: Bad value in index array"});
    // All 4 + 3 polygon vertices are still there although repair was asked for, which is why
    // Validate returned false.
    EXPECT_EQ(mesh->GetPolygonVertexCount(), 7);
}

// A walk over the scene names an unnamed mesh after its first node and adds the number of nodes
// that hold it; a named mesh keeps its own name.
TEST_F(SceneValidator, NamesAGeometryAfterItselfOrItsNodes)
{
    const struct {
        const char* meshName;
        const char* prefix;
    } cases[] = {{"shape", "shape"}, {"", "cube (2) references"}};
    for (const auto& c : cases) {
        mScene->Clear();
        VykMesh* mesh = AddCube(c.meshName);
        // The second node holding the same mesh is what makes the text say "(2) references".
        AddNode("other")->SetNodeAttribute(mesh);
        VykLayerElement* normals = mesh->CreateElementNormal();
        normals->SetMappingMode(eVykByControlPoint);
        // One normal where 8 are expected gives a finding in both rows.
        static_cast<VykLayerElementArraysBase*>(normals)->GetDirectArrayBase().Resize(1);
        VykSceneValidator validator(mScene, nullptr, &mDetails);
        EXPECT_FALSE(validator.Validate(0x10, false));
        // Searching backwards from position 0 can only match at the very start, so this compares
        // the prefix and leaves the rest of the text open.
        EXPECT_EQ(std::string(validator.GetMessage().Buffer()).rfind(std::string("Mesh(") + c.prefix + ") ", 0), 0u)
            << validator.GetMessage().Buffer();
        // One geometry alone takes its own name.
        EXPECT_FALSE(validator.ValidateGeometry(mesh, 0x10));
        EXPECT_EQ(std::string(validator.GetMessage().Buffer()).rfind(std::string("Mesh(") + c.meshName + ") ", 0),
                  0u);
    }
    VykSceneValidator validator(mScene, nullptr, nullptr);
    // A missing geometry fails, while a missing scene passes Validate.
    EXPECT_FALSE(validator.ValidateGeometry(nullptr, 0x10));
    EXPECT_TRUE(validator.ValidateGeometry(VykMesh::Create(mScene, ""), 0x7));
}

// The two stacks differ only in their number of layers: Alone is as empty as Empty, but it is the
// only layer of its stack and is not listed.
TEST_F(SceneValidator, ListsEmptyLayersOfStacksWithMoreThanOneLayer)
{
    VykAnimStack* take = VykAnimStack::Create(mScene, "Take");
    VykAnimStack* single = VykAnimStack::Create(mScene, "Single");
    VykAnimLayer* base = VykAnimLayer::Create(mScene, "Base");
    VykAnimLayer* empty = VykAnimLayer::Create(mScene, "Empty");
    VykAnimLayer* alone = VykAnimLayer::Create(mScene, "Alone");
    // The order of connection gives the layer numbers: Base is 0 and Empty is 1, as the finding
    // shows.
    take->GetRootProperty().ConnectSrcObject(base);
    take->GetRootProperty().ConnectSrcObject(empty);
    single->GetRootProperty().ConnectSrcObject(alone);
    // One curve node is enough to make Base count as not empty.
    base->GetRootProperty().ConnectSrcObject(VykAnimCurveNode::Create(mScene, "curves"));

    VykSceneValidator validator(mScene, &mStatus, &mDetails);
    // Bit 0x4 does not look for empty layers; bit 0x2 does.
    EXPECT_TRUE(validator.Validate(0x4, false));
    EXPECT_FALSE(validator.Validate(0x2, false));
    EXPECT_EQ(Details(), std::vector<std::string>{"Empty AnimLayer 1 on AnimStack(0) [Take]"});
    // Empty layers make Validate return false and fill the list, yet the status keeps code 0. A
    // caller that reads only the status would miss them.
    EXPECT_EQ(mStatus.GetCode(), 0);
}

TEST_F(SceneValidator, ChecksTheGlobalTimeSettingsUnderEitherAnimationBit)
{
    VykGlobalSettings* settings = mScene->GetGlobalSettings();
    settings->SetTimeMode(19);
    settings->SetTimeProtocol(-1);
    settings->SetSnapOnFrameMode(4);
    VykSceneValidator validator(mScene, &mStatus, &mDetails);
    // 0xfff8 leaves out the three lowest bits, so neither animation bit is set and the bad
    // settings go unnoticed.
    EXPECT_TRUE(validator.Validate(0xfff8, false));
    EXPECT_EQ(mDetails.GetCount(), 0);
    for (const uint32_t flags : {0x2u, 0x4u}) {
        // Both the list and the status start empty for each bit; otherwise the second pass would
        // hold six findings and could succeed on the first pass's status.
        VykStatus::DeleteHistoryCopies(mDetails);
        mStatus.Clear();
        EXPECT_FALSE(validator.Validate(flags, false));
        EXPECT_EQ(Details(), (std::vector<std::string>{"[GlobalSettings]: Invalid TimeMode value(19)",
                                                       "[GlobalSettings]: Invalid TimeProtocol value(-1)",
                                                       "[GlobalSettings]: Invalid SnapOnFrameMode value(4)"}));
        EXPECT_EQ(mStatus.GetCode(), VykStatus::MalformedScene);
        // The status holds only the standard text for the code here; which settings are wrong can
        // be read from the list alone.
        EXPECT_STREQ(mStatus.GetErrorString(), VykStatus::GetStandardMessage(VykStatus::MalformedScene));
    }
}

// The expected count is the number of elements a layer element must hold for a mapping mode, such
// as the 8 in "less than expected (8)".
TEST_F(SceneValidator, ExpectsTheCountTheMappingModeAsksFor)
{
    VykMesh* mesh = AddCube();
    VykNurbs* nurbs = VykNurbs::Create(mScene, "n");
    nurbs->InitControlPoints(5);
    // No geometry and modes outside 0 to 5 give 0. For the cube, mode 1 gives its 8 control
    // points, mode 2 its 4 polygon vertices, mode 3 its single polygon and mode 4 its edges, while
    // modes 0 and 5 give 1. The NURBS has no polygons to count, so only mode 1 follows its 5
    // control points and modes 2 to 4 give 1.
    const struct {
        VykGeometryBase* geometry;
        int mode;
        int expected;
    } cases[] = {
        {nullptr, 1, 0}, {mesh, -1, 0}, {mesh, 6, 0},  {mesh, 0, 1},   {mesh, 1, 8},  {mesh, 2, 4},
        {mesh, 3, 1},    {mesh, 4, mesh->GetMeshEdgeCount()}, {mesh, 5, 1}, {nurbs, 1, 5}, {nurbs, 2, 1},
        {nurbs, 3, 1},   {nurbs, 4, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VykSceneValidator::GetExpectedElementCount(c.geometry, c.mode), c.expected) << c.mode;
    EXPECT_TRUE(VykSceneValidator::IsValidMappingMode(5));
    EXPECT_FALSE(VykSceneValidator::IsValidMappingMode(-1));
    EXPECT_TRUE(VykSceneValidator::IsValidReferenceMode(2));
    EXPECT_FALSE(VykSceneValidator::IsValidReferenceMode(3));
    EXPECT_TRUE(VykSceneValidator::IsValidSurfaceMode(4));
    EXPECT_FALSE(VykSceneValidator::IsValidSurfaceMode(-4));
}

} // namespace vyk_scene_validator_test
