/*
 * Checks the SDK's class registry against a hand-written table of 99 built-in classes: their
 * order, parents, file type pairs and name prefixes. The fixture gives each of its tests a fresh
 * manager, and tests reach the registry through that manager, through VykClassRegistration or
 * through the static ClassId members. Those ids and the registry are shared by all managers of the
 * process, filled when the first one is created and emptied when the last one goes. Tests that
 * destroy the fixture's manager must therefore clear or replace mManager. The last test works on
 * the bare registry and needs that no manager is alive.
 */
#include "vyksdk/kernel/VykClassRegistration.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveKey.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykBindingOperatorFunction.h"
#include "vyksdk/scene/materials/VykMediaClip.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_class_registration_test {

// One row of the table: what the registry must answer for a class. Adding a built-in class means
// adding a row at its registration position, and raising the literal counts in the tests as well.
struct ExpectedClass
{
    const char* name;
    // Null for VykObject alone, the root; each other row names a class from a row above it.
    const char* parent;
    bool createdAtRegistration; // false: registered without an allocate callback
    const char* fileTypeName; // null: not entered by file type
    // Null exactly where fileTypeName is null, so code that has checked fileTypeName may pass this
    // to strcmp. An empty string is a real value: it is the second half of a pair such as
    // "Geometry" and "".
    const char* typeName;
    // What GetObjectNamePrefix must answer after inheritance. VykLibrary, for instance, has no
    // file type of its own, yet answers "Document::" as its parent VykDocument does.
    const char* effectivePrefix; // own or inherited
};

// The built-in classes in registration order.
const ExpectedClass kExpected[] = {
    {"VykObject", nullptr, true, "Object", "", ""},
    {"VykThumbnail", "VykObject", true, "Thumbnail", "", "Thumbnail::"},
    {"VykDocumentInfo", "VykObject", true, "SceneInfo", "", ""},
    {"VykGeometryWeightedMap", "VykObject", true, "GeometryWeightedMap", "", "GeometryWeightedMap::"},
    {"VykPose", "VykObject", true, "Pose", "", "Pose::"},
    {"VykControlSetPlug", "VykObject", true, "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::"},
    {"VykCharacterPose", "VykObject", true, "Pose", "CharacterPose", "Pose::"},
    {"VykIOSettings", "VykObject", true, nullptr, nullptr, ""},
    {"VykCache", "VykObject", true, "Cache", "", "Cache::"},
    {"VykGlobalSettings", "VykObject", true, "GlobalSettings", "", ""},
    {"VykIOBase", "VykObject", true, nullptr, nullptr, ""},
    {"VykEnvironment", "VykObject", true, "KVykEnvironment", "", "KVykEnvironment::"},
    {"VykObjectMetaData", "VykObject", true, "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::"},
    {"VykCollection", "VykObject", true, "Collection", "", "Collection::"},
    {"VykCollectionExclusive", "VykCollection", true, "CollectionExclusive", "", "CollectionExclusive::"},
    {"VykDocument", "VykCollection", true, "Document", "", "Document::"},
    {"VykScene", "VykDocument", true, "Scene", "", "Scene::"},
    {"VykLibrary", "VykDocument", true, nullptr, nullptr, "Document::"},
    {"VykContainer", "VykObject", true, "Container", "Container", "Container::"},
    {"VykContainerTemplate", "VykObject", true, "Container", "ContainerTemplate", ""},
    {"VykSceneReference", "VykObject", true, "SceneReference", "SceneReference", "SceneReference::"},
    {"VykSelectionSet", "VykCollection", true, "Collection", "SelectionSet", "SelectionSet::"},
    {"VykSelectionNode", "VykObject", true, "SelectionNode", "", "SelectionNode::"},
    {"VykDisplayLayer", "VykCollectionExclusive", true, "CollectionExclusive", "DisplayLayer", "DisplayLayer::"},
    {"VykMediaClip", "VykObject", false, nullptr, nullptr, ""},
    {"VykAudioLayer", "VykCollection", true, "AudioLayer", "", "AudioLayer::"},
    {"VykAudio", "VykMediaClip", true, "Audio", "Clip", "Audio::"},
    {"VykAnimStack", "VykCollection", true, "AnimationStack", "", "AnimStack::"},
    {"VykAnimLayer", "VykCollection", true, "AnimationLayer", "", "AnimLayer::"},
    {"VykAnimCurveNode", "VykObject", true, "AnimationCurveNode", "", "AnimCurveNode::"},
    {"VykAnimCurveBase", "VykObject", false, nullptr, nullptr, ""},
    {"VykAnimCurve", "VykAnimCurveBase", false, "AnimationCurve", "", "AnimCurve::"},
    {"VykAnimCurveKFCurve", "VykAnimCurve", true, "AnimationCurve", "", "AnimCurve::"},
    {"VykAnimEvaluator", "VykObject", false, nullptr, nullptr, "AnimEvaluator::"},
    {"VykAnimEvalClassic", "VykAnimEvaluator", true, "AnimationEvaluator", "", "AnimEvaluator::"},
    {"VykImporter", "VykIOBase", true, nullptr, nullptr, ""},
    {"VykExporter", "VykIOBase", true, nullptr, nullptr, ""},
    {"VykCallback", "VykObject", false, nullptr, nullptr, ""},
    {"VykEmbeddedFileCallback", "VykCallback", true, nullptr, nullptr, ""},
    {"VykNode", "VykObject", true, "Model", "", "Model::"},
    {"VykGenericNode", "VykObject", true, "GenericNode", "GenericNode", ""},
    {"VykDeformer", "VykObject", true, "Deformer", "", "Deformer::"},
    {"VykSubDeformer", "VykObject", true, "SubDeformer", "", "SubDeformer::"},
    {"VykConstraint", "VykObject", true, "Constraint", "Constraint", "Constraint::"},
    {"VykVideo", "VykMediaClip", true, "Video", "Clip", "Video::"},
    {"VykSurfaceMaterial", "VykObject", true, "Material", "", "Material::"},
    {"VykNodeAttribute", "VykObject", true, "NodeAttribute", "NodeAttribute", "NodeAttribute::"},
    {"VykSkin", "VykDeformer", true, "Deformer", "Skin", "Deformer::"},
    {"VykBlendShape", "VykDeformer", true, "Deformer", "BlendShape", "Deformer::"},
    {"VykVertexCacheDeformer", "VykDeformer", true, "Deformer", "VertexCacheDeformer", "Deformer::"},
    {"VykCluster", "VykSubDeformer", true, "Deformer", "Cluster", "SubDeformer::"},
    {"VykBlendShapeChannel", "VykSubDeformer", true, "Deformer", "BlendShapeChannel", "SubDeformer::"},
    {"VykConstraintAim", "VykConstraint", true, "Constraint", "Aim", "Constraint::"},
    {"VykConstraintParent", "VykConstraint", true, "Constraint", "Parent-Child", "Constraint::"},
    {"VykConstraintPosition", "VykConstraint", true, "Constraint", "Position From Positions", "Constraint::"},
    {"VykConstraintRotation", "VykConstraint", true, "Constraint", "Rotation From Rotations", "Constraint::"},
    {"VykConstraintScale", "VykConstraint", true, "Constraint", "Scale From Scales", "Constraint::"},
    {"VykCharacter", "VykConstraint", true, "Constraint", "Character", "Constraint::"},
    {"VykConstraintSingleChainIK", "VykConstraint", true, "Constraint", "Single Chain IK", "Constraint::"},
    {"VykConstraintCustom", "VykConstraint", true, "Constraint", "Custom", "Constraint::"},
    {"VykCachedEffect", "VykNodeAttribute", true, nullptr, nullptr, "NodeAttribute::"},
    {"VykLODGroup", "VykNodeAttribute", true, "NodeAttribute", "LodGroup", "NodeAttribute::"},
    {"VykNull", "VykNodeAttribute", true, "NodeAttribute", "Null", "NodeAttribute::"},
    {"VykMarker", "VykNodeAttribute", true, nullptr, nullptr, "NodeAttribute::"},
    {"VykCamera", "VykNodeAttribute", true, "NodeAttribute", "Camera", "NodeAttribute::"},
    {"VykCameraStereo", "VykCamera", true, "NodeAttribute", "CameraStereo", "NodeAttribute::"},
    {"VykCameraSwitcher", "VykNodeAttribute", true, "NodeAttribute", "CameraSwitcher", "NodeAttribute::"},
    {"VykLight", "VykNodeAttribute", true, "NodeAttribute", "Light", "NodeAttribute::"},
    {"VykSkeleton", "VykNodeAttribute", true, nullptr, nullptr, "NodeAttribute::"},
    {"VykOpticalReference", "VykNodeAttribute", true, "NodeAttribute", "Optical", "NodeAttribute::"},
    {"VykLayerContainer", "VykNodeAttribute", true, nullptr, nullptr, "NodeAttribute::"},
    {"VykGeometryBase", "VykLayerContainer", true, "Geometry", "", "Geometry::"},
    {"VykShape", "VykGeometryBase", true, "Geometry", "Shape", "Geometry::"},
    {"VykGeometry", "VykGeometryBase", true, nullptr, nullptr, "Geometry::"},
    {"VykMesh", "VykGeometry", true, "Geometry", "Mesh", "Geometry::"},
    {"VykPatch", "VykGeometry", true, "Geometry", "Patch", "Geometry::"},
    {"VykNurbs", "VykGeometry", true, "Geometry", "Nurb", "Geometry::"},
    {"VykNurbsSurface", "VykGeometry", true, "Geometry", "NurbsSurface", "Geometry::"},
    {"VykNurbsCurve", "VykGeometry", true, "Geometry", "NurbsCurve", "Geometry::"},
    {"VykLine", "VykGeometry", true, "Geometry", "Line", "Geometry::"},
    {"VykTrimNurbsSurface", "VykGeometry", true, "Geometry", "TrimNurbsSurface", "Geometry::"},
    {"VykBoundary", "VykGeometry", true, "Geometry", "Boundary", "Geometry::"},
    {"VykProceduralGeometry", "VykGeometry", true, "Geometry", "", "Geometry::"},
    {"VykSubDiv", "VykGeometry", true, "Geometry", "Subdiv", "Geometry::"},
    {"VykImplementation", "VykObject", true, "Implementation", "", "Implementation::"},
    {"VykBindingTableBase", "VykObject", false, nullptr, nullptr, ""},
    {"VykBindingTable", "VykBindingTableBase", true, "BindingTable", "", "BindingTable::"},
    {"VykBindingOperator", "VykBindingTableBase", true, "BindingOperator", "", "BindingOperator::"},
    {"VykTexture", "VykObject", true, nullptr, nullptr, ""},
    {"VykFileTexture", "VykTexture", true, "Texture", "", "Texture::"},
    {"VykLayeredTexture", "VykTexture", true, "LayeredTexture", "", "LayeredTexture::"},
    {"VykProceduralTexture", "VykTexture", true, "ProceduralTexture", "", "ProceduralTexture::"},
    {"VykSurfaceLambert", "VykSurfaceMaterial", true, "Material", "", "Material::"},
    {"VykSurfacePhong", "VykSurfaceLambert", true, "Material", "", "Material::"},
    {"VykCameraManipulator", "VykObject", true, nullptr, nullptr, ""},
    {"VykProcessor", "VykObject", true, nullptr, nullptr, ""},
    {"VykProcessorXRefCopy", "VykProcessor", true, nullptr, nullptr, ""},
    {"VykProcessorXRefCopyUserLibrary", "VykProcessorXRefCopy", true, nullptr, nullptr, ""},
    {"VykProcessorShaderDependency", "VykProcessor", true, nullptr, nullptr, ""},
};

// Taken from the array itself, so it follows the rows; the first test pins it to 99 so that a row
// lost or added by accident is noticed.
constexpr int kExpectedCount = static_cast<int>(sizeof(kExpected) / sizeof(kExpected[0]));

const ExpectedClass* FindExpected(const char* name)
{
    for (const ExpectedClass& row : kExpected) {
        if (std::strcmp(row.name, name) == 0)
            return &row;
    }
    return nullptr;
}

// Holds one manager per test. GoogleTest builds a new fixture object for each test, so
// registration runs again whenever the previous test's manager was the last one alive.
class ClassRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(); }
    void TearDown() override
    {
        // Null when a test has destroyed the manager itself; without that reset the same manager
        // would be destroyed twice.
        if (mManager)
            mManager->Destroy();
    }

    VykManager* mManager = nullptr;
};

// Compares the registry with the table in both directions: equal counts rule out classes the table
// lacks, and the loop rules out rows the registry lacks or holds at another position.
TEST_F(ClassRegistrationTest, RegistersEveryBuiltInClassInOrderAfterItsParent)
{
    ASSERT_EQ(kExpectedCount, 99);
    // Fatal on a mismatch, because the loop below uses the table's index to ask for built-in names
    // and a shifted list would make nearly all later rows fail too.
    ASSERT_EQ(VykClassRegistration::GetBuiltInCount(), kExpectedCount);
    EXPECT_EQ(mManager->GetRegisteredClassCount(), kExpectedCount);
    for (int i = 0; i < kExpectedCount; ++i) {
        const ExpectedClass& row = kExpected[i];
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(VykClassRegistration::GetBuiltInName(i), row.name);
        const VykClassId classId = mManager->FindClass(row.name);
        // Ends the test at the first missing class, as the queries that follow would have no
        // record to describe.
        ASSERT_TRUE(classId.IsValid());
        EXPECT_STREQ(classId.GetName(), row.name);
        // A class without a parent answers an invalid id whose name is the empty string, not null,
        // hence the mapping of a null row.parent to "".
        EXPECT_STREQ(classId.GetParent().GetName(), row.parent ? row.parent : "");
        EXPECT_EQ(classId.GetParent().IsValid(), row.parent != nullptr);
        EXPECT_STREQ(classId.GetFileTypeName(), row.fileTypeName ? row.fileTypeName : "");
        EXPECT_STREQ(classId.GetTypeName(), row.typeName ? row.typeName : "");
        EXPECT_STREQ(classId.GetObjectNamePrefix(), row.effectivePrefix);
        if (row.parent) {
            // Only rows before i are searched, so a parent registered later counts as missing.
            // VykScene at index 16 passes because VykDocument stands at index 15. The order
            // matters since a class is registered with its parent's id, which must exist by then.
            bool parentEarlier = false;
            for (int j = 0; j < i; ++j)
                parentEarlier = parentEarlier || std::strcmp(kExpected[j].name, row.parent) == 0;
            EXPECT_TRUE(parentEarlier);
        }
    }
    // One step outside the range on either side answers null. EXPECT_STREQ takes two null pointers
    // as equal but tells null from "", so an empty name would fail here.
    EXPECT_STREQ(VykClassRegistration::GetBuiltInName(-1), nullptr);
    EXPECT_STREQ(VykClassRegistration::GetBuiltInName(kExpectedCount), nullptr);
}

TEST_F(ClassRegistrationTest, FindsClassNamesExactlyAndWalksThemInByteOrder)
{
    // Names must match byte for byte: other letter case or a trailing space finds nothing, and an
    // empty or null name is answered with an invalid id.
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"VykMesh", true}, {"vykmesh", false}, {"VYKMESH", false}, {"VykMesh ", false}, {"", false}, {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(mManager->FindClass(c.name).IsValid(), c.found);
    }

    std::vector<std::string> walked;
    // An invalid id asks for the first class, and the walk ends when an invalid id comes back, so
    // the same value marks both ends.
    for (VykClassId classId = mManager->GetNextRegisteredClass(VykClassId()); classId.IsValid();
         classId = mManager->GetNextRegisteredClass(classId)) {
        walked.emplace_back(classId.GetName());
    }
    // The table is in registration order, so its names are sorted before the comparison. Byte
    // order puts capitals before small letters: "VykIOBase" comes before "VykImplementation"
    // because O is 0x4F and m is 0x6D, while an order that ignores case would swap them. Comparing
    // whole vectors also catches names skipped or visited twice.
    std::vector<std::string> sorted;
    for (const ExpectedClass& row : kExpected)
        sorted.emplace_back(row.name);
    std::sort(sorted.begin(), sorted.end()); // std::string orders by unsigned bytes too
    EXPECT_EQ(walked, sorted);
}

// Creates one object from each record through the generic CreateObject, so that the allocate
// callback stored at registration is what gets exercised. A class without one must yield null.
TEST_F(ClassRegistrationTest, CreatesEveryClassButTheAbstractOnes)
{
    int created = 0;
    for (const ExpectedClass& row : kExpected) {
        SCOPED_TRACE(row.name);
        const VykClassId classId = mManager->FindClass(row.name);
        VykObject* object = mManager->CreateObject(classId, "probe");
        // VykAnimCurve is abstract when registered and then takes the key-curve
        // implementation's allocator.
        const bool creatable = row.createdAtRegistration || std::strcmp(row.name, "VykAnimCurve") == 0;
        EXPECT_EQ(object != nullptr, creatable);
        if (!object)
            continue;
        ++created;
        EXPECT_TRUE(object->GetObjectFlags(eVykObjectConstructed));
        EXPECT_STREQ(object->GetName(), "probe");
        // The second alternative is for the key curve: it has a record of its own under
        // VykAnimCurveKFCurve, but its objects report VykAnimCurve::ClassId.
        EXPECT_TRUE(object->GetClassId().Is(classId) || object->GetClassId() == VykAnimCurve::ClassId);
        object->Destroy();
    }
    // Six of the 99 rows are registered without an allocator, and VykAnimCurve receives one
    // afterwards, which gives 99 - 6 + 1 = 94.
    EXPECT_EQ(created, 94);
    // Each probe was destroyed in its own round, so anything still counted here was left behind by
    // a creation or a Destroy.
    EXPECT_EQ(mManager->GetObjectCount(), 0);

    // The typed Create follows the same rule as CreateObject: VykMediaClip has no allocator, so
    // the answer is null.
    EXPECT_EQ(VykMediaClip::Create(mManager, "clip"), nullptr);
    VykNode* node = VykNode::Create(mManager, "node");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetClassId(), mManager->FindClass("VykNode"));
    node->Destroy();
}

// Asking for the abstract curve class must give a working key curve. The two static ids are one
// and the same, while the registry still keeps two records.
TEST_F(ClassRegistrationTest, KeyCurveImplementationStandsBehindTheAnimationCurve)
{
    ASSERT_TRUE(VykAnimCurve::ClassId.IsValid());
    // Registration points the implementation's static id at the abstract class's record, so code
    // that compares class ids need not know which of the two classes a curve was created through.
    EXPECT_EQ(VykAnimCurveKFCurve::ClassId, VykAnimCurve::ClassId);
    // The implementation's own record stays registered under its name, without a prefix of its own.
    const VykClassId ownRecord = mManager->FindClass("VykAnimCurveKFCurve");
    ASSERT_TRUE(ownRecord.IsValid());
    EXPECT_NE(ownRecord, VykAnimCurve::ClassId);
    // Reads the record's own field, since GetObjectNamePrefix would answer the prefix taken over
    // from VykAnimCurve and hide that this one is empty.
    EXPECT_TRUE(ownRecord.GetClassInfo()->mObjectNamePrefix.IsEmpty());
    EXPECT_STREQ(VykAnimCurve::ClassId.GetObjectNamePrefix(), "AnimCurve::");

    // Three ways to the same kind of object: the abstract class, the implementation and the file
    // type pair. The casts give the braced list a single element type, without which the loop
    // would not compile. All three curves exist before the first round begins.
    for (VykObject* curve : {static_cast<VykObject*>(VykAnimCurve::Create(mManager, "a")),
                             static_cast<VykObject*>(VykAnimCurveKFCurve::Create(mManager, "b")),
                             mManager->CreateObject(mManager->FindClassByFileType("AnimationCurve", ""), "c")}) {
        ASSERT_NE(curve, nullptr);
        EXPECT_NE(dynamic_cast<VykAnimCurveKFCurve*>(curve), nullptr);
        EXPECT_EQ(curve->GetClassId(), VykAnimCurve::ClassId);
        curve->Destroy();
    }
}

// Several classes may carry the same pair of file type and type name, and the one registered first
// answers for it. A null type name is looked up like an empty one, and both halves are
// case-sensitive.
TEST_F(ClassRegistrationTest, FileTypeLookupsFindTheFirstClassRegisteredWithAPair)
{
    const struct {
        const char* fileTypeName;
        const char* typeName;
        const char* expected; // null: nothing found
    } cases[] = {
        {"Geometry", "Mesh", "VykMesh"},
        {"Geometry", "", "VykGeometryBase"},
        {"Geometry", nullptr, "VykGeometryBase"},
        {"Material", "", "VykSurfaceMaterial"},
        {"AnimationCurve", "", "VykAnimCurve"},
        {"Pose", "", "VykPose"},
        {"Pose", "CharacterPose", "VykCharacterPose"},
        {"Collection", "SelectionSet", "VykSelectionSet"},
        {"Constraint", "Position From Positions", "VykConstraintPosition"},
        {"Object", "", "VykObject"},
        {"NodeAttribute", "Skeleton", nullptr},
        {"geometry", "Mesh", nullptr},
        {"Geometry", "mesh", nullptr},
        {"", "", nullptr},
    };
    // Only typeName may be null in these cases; fileTypeName goes straight into a std::string, so
    // a new case must give it a value.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fileTypeName) + "/" + (c.typeName ? c.typeName : "(null)"));
        const VykClassId found = mManager->FindClassByFileType(c.fileTypeName, c.typeName);
        if (c.expected)
            EXPECT_EQ(found, mManager->FindClass(c.expected));
        else
            EXPECT_FALSE(found.IsValid());
    }

    // Every class with a file type name is found by its pair, unless a class
    // registered before it holds the pair already.
    for (int i = 0; i < kExpectedCount; ++i) {
        const ExpectedClass& row = kExpected[i];
        if (!row.fileTypeName)
            continue;
        SCOPED_TRACE(row.name);
        // Searches for the first row with the same pair and falls back to the row itself. For
        // VykSurfacePhong with "Material" and "" the search stops at VykSurfaceMaterial, so the
        // lookup must answer that class, and VykSurfaceLambert resolves the same way.
        const char* owner = row.name;
        for (int j = 0; j < i; ++j) {
            if (kExpected[j].fileTypeName && std::strcmp(kExpected[j].fileTypeName, row.fileTypeName) == 0 &&
                std::strcmp(kExpected[j].typeName, row.typeName) == 0) {
                owner = kExpected[j].name;
                break;
            }
        }
        const VykClassId expected =
            std::strcmp(owner, "VykAnimCurve") == 0 ? VykAnimCurve::ClassId : mManager->FindClass(owner);
        EXPECT_EQ(mManager->FindClassByFileType(row.fileTypeName, row.typeName), expected);
    }
}

// The fixture's manager is already alive here, so the second one joins classes that are registered
// and must see the same ids rather than records of its own.
TEST_F(ClassRegistrationTest, EveryManagerFindsBuiltInClassesByFileType)
{
    VykManager* second = VykManager::Create();
    EXPECT_EQ(second->FindClass("VykMesh"), VykMesh::ClassId);
    EXPECT_EQ(second->FindClassByFileType("Geometry", "Mesh"), VykMesh::ClassId);

    // Registering again keeps every record and the pairs.
    const VykClassId mesh = VykMesh::ClassId;
    // Calling this again must not append: a changed count or a changed static id would break ids
    // that other code has already stored.
    second->RegisterClasses();
    EXPECT_EQ(second->GetRegisteredClassCount(), kExpectedCount);
    EXPECT_EQ(VykMesh::ClassId, mesh);
    EXPECT_EQ(VykAnimCurveKFCurve::ClassId, VykAnimCurve::ClassId);
    EXPECT_EQ(second->FindClassByFileType("Geometry", "Mesh"), mesh);
    EXPECT_EQ(second->FindClassByFileType("AnimationCurve", ""), VykAnimCurve::ClassId);
    second->Destroy();

    // Destroying the second manager must leave the classes in place, because the fixture's manager
    // still uses them.
    EXPECT_EQ(mManager->GetRegisteredClassCount(), kExpectedCount);
    EXPECT_EQ(mManager->FindClassByFileType("Geometry", "Mesh"), mesh);
}

// Covers what a manager installs besides classes, and which of it goes away again with the last
// manager.
TEST_F(ClassRegistrationTest, InstallsKeyHooksLogKindsAndOperatorFunctionsUntilTheLastManagerGoes)
{
    const struct {
        const char* kind;
        const char* displayName;
    } kinds[] = {
        {"VykLogMsg", "LOG"},           {"VykLogMsg:Debug", "DEBUG"},       {"VykLogMsg:Info", "INFO"},
        {"VykLogMsg:Warning", "WARNING"}, {"VykLogMsg:Fatal", "FATAL"},     {"VykLogMsg:Error", "ERROR"},
        {"VykLogMsg:Progress", "PROGRESS"}, {"VykLogMsg:BeginOp", "BEGIN-OP"}, {"VykLogMsg:EndOp", "END-OP"},
        {"VykLogMsg:Journal", "JOURNAL"},
    };
    const char* const functions[] = {
        "AssignOp", "ConditionalOperator", "SwitchOperator", "TRSToMatrix", "AddOp", "SubstractOp",
        "MultiplyOp", "MultiplyDistOp", "OneOverXOp", "PowerOp", "DegreeToRadian", "VectorDegreeToVectorRadian",
        "SphericalToCartesian", "IsSceneYUp", "SymbolIDOp", "SpotDistributionChooser", "NodePosition",
        "NodeDirection",
    };

    EXPECT_EQ(VykAnimCurveKey::GetCreateHook(), &VykCreateDefaultKey);
    EXPECT_EQ(VykAnimCurveKey::GetCopyHook(), &VykCopyDefaultKey);
    EXPECT_EQ(VykAnimCurveKey::GetDestroyHook(), &VykDestroyDefaultKey);
    for (const auto& k : kinds)
        EXPECT_STREQ(VykLogMsg::FindKind(k.kind), k.displayName) << k.kind;
    // The list above has 18 distinct names, so this count together with the successful lookups
    // below shows that no other function is registered.
    EXPECT_EQ(VykGetBindingOperatorFunctionCount(), 18);
    for (const char* name : functions) {
        SCOPED_TRACE(name);
        const VykBindingOperatorCreator* creator = VykFindBindingOperatorCreator(name);
        ASSERT_NE(creator, nullptr);
        EXPECT_STREQ(creator->GetName(), name);
        VykBindingOperatorFunction* function = creator->Create();
        ASSERT_NE(function, nullptr);
        // A function made by a creator belongs to the caller and is given back through this call.
        VykDestroyBindingOperatorFunction(function);
    }
    EXPECT_EQ(VykFindBindingOperatorCreator("addop"), nullptr);
    EXPECT_EQ(VykFindBindingOperatorCreator(nullptr), nullptr);

    // This is the only manager alive, so destroying it triggers the final cleanup that the checks
    // below look at.
    mManager->Destroy();
    mManager = nullptr;

    for (const auto& k : kinds)
        EXPECT_EQ(VykLogMsg::FindKind(k.kind), nullptr) << k.kind;
    EXPECT_EQ(VykGetBindingOperatorFunctionCount(), 0);
    EXPECT_EQ(VykFindBindingOperatorCreator("AddOp"), nullptr);
    // Unlike the log kinds and the operator functions, the create hook for keys stays installed
    // after the last manager has gone.
    EXPECT_EQ(VykAnimCurveKey::GetCreateHook(), &VykCreateDefaultKey);
}

// Takes the process through a full cycle: the last manager goes, the registry and the static ids
// are empty, and a new manager fills both again.
TEST_F(ClassRegistrationTest, LastManagerLeavesNoClassBehindAndTheNextOneRegistersAgain)
{
    mManager->Destroy();
    mManager = nullptr;

    EXPECT_EQ(VykClassRegistration::GetCount(), 0);
    EXPECT_FALSE(VykClassRegistration::GetNext(VykClassId()).IsValid());
    EXPECT_FALSE(VykClassRegistration::Find("VykObject").IsValid());
    // The static ids must be reset along with the registry; otherwise they would still refer to
    // records that were removed.
    EXPECT_FALSE(VykObject::ClassId.IsValid());
    EXPECT_FALSE(VykMesh::ClassId.IsValid());
    EXPECT_FALSE(VykAnimCurveKFCurve::ClassId.IsValid());
    // With VykMesh unregistered there is nothing to create from, so the answer is null and not a
    // crash.
    EXPECT_EQ(VykMesh::Create(static_cast<VykObject*>(nullptr), "none"), nullptr);

    // Stored in the fixture's member so that TearDown destroys it like the first one.
    mManager = VykManager::Create();
    EXPECT_EQ(mManager->GetRegisteredClassCount(), kExpectedCount);
    // The static id and the lookup by name must agree on the new record; an id kept from the first
    // round would differ.
    EXPECT_EQ(VykMesh::ClassId, mManager->FindClass("VykMesh"));
    EXPECT_EQ(mManager->FindClassByFileType("Geometry", "Mesh"), VykMesh::ClassId);
    VykMesh* mesh = VykMesh::Create(mManager, "mesh");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetClassId(), VykMesh::ClassId);
    mesh->Destroy();
}

// Tests insertion and removal directly on the registry. It is a plain TEST because the fixture
// would create a manager and with it fill the registry.
TEST(ClassRegistryTest, KeepsTheFirstRecordOfANameAndRemovesOnlyThatRecord)
{
    // Runs with no manager alive: the registry is empty.
    ASSERT_EQ(VykClassRegistration::GetCount(), 0);
    VykClassId first;
    VykClassId second;
    // Register builds a record and sets the id but does not enter it in the registry, so two
    // records of one name can exist side by side; the count of 1 further down confirms it.
    VykClassId::Register(first, "ProbeClass", VykClassId(), nullptr, nullptr, nullptr);
    VykClassId::Register(second, "ProbeClass", VykClassId(), nullptr, nullptr, nullptr);

    // A kept answer of Find holds while the generation stays: every entry
    // added or removed moves it on.
    uint64_t generation = VykClassRegistration::GetGeneration();
    EXPECT_TRUE(VykClassRegistration::Insert(first));
    EXPECT_NE(VykClassRegistration::GetGeneration(), generation);
    generation = VykClassRegistration::GetGeneration();
    // The name is taken, so the second record is refused, as is an invalid id. Neither attempt may
    // move the generation, which is compared again below.
    EXPECT_FALSE(VykClassRegistration::Insert(second));
    EXPECT_FALSE(VykClassRegistration::Insert(VykClassId()));
    EXPECT_EQ(VykClassRegistration::Find("ProbeClass"), first);
    // second shares its name with an entry but is not that entry. Walking on from it and removing
    // it must both fail, which shows that the registry compares records and not just names.
    EXPECT_FALSE(VykClassRegistration::GetNext(second).IsValid());
    EXPECT_FALSE(VykClassRegistration::Remove(second));
    EXPECT_EQ(VykClassRegistration::GetCount(), 1);
    EXPECT_EQ(VykClassRegistration::GetGeneration(), generation);
    EXPECT_TRUE(VykClassRegistration::Remove(first));
    EXPECT_EQ(VykClassRegistration::GetCount(), 0);
    EXPECT_NE(VykClassRegistration::GetGeneration(), generation);
    generation = VykClassRegistration::GetGeneration();
    // The name is free again once first has been removed, so the record refused earlier is now
    // accepted.
    EXPECT_TRUE(VykClassRegistration::Insert(second));
    EXPECT_NE(VykClassRegistration::GetGeneration(), generation);
    generation = VykClassRegistration::GetGeneration();
    // Emptying the registry counts as a change as well, so answers of Find kept from before stop
    // being valid.
    VykClassRegistration::DestroyAll();
    EXPECT_NE(VykClassRegistration::GetGeneration(), generation);

    // first was taken out by Remove before DestroyAll ran, so DestroyAll did not reach its record
    // and it is released here by hand; second was still an entry at that point.
    first.Destroy();
}

} // namespace vyk_class_registration_test
