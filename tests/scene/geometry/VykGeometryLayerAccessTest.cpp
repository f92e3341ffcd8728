/*
 * Checks how a geometry keeps its numbered layers and the normals, UV sets, textures, materials
 * and user data held in them. Tests fill layers through the geometry's own calls, then read them
 * back by layer number and by typed index, which counts just the layers holding a given type.
 * Lifetime is a second theme: elements sit in a registry of the geometry and may outlast their
 * place in a layer until the layers are cleared. Later tests attach the geometry to nodes and
 * documents and follow which materials, textures and documents come along.
 */
#include "vyksdk/scene/geometry/VykGeometryBase.h"

#include "tests/scene/geometry/GeometrySwapStream.h"

#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykStringList.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace vyk_geometry_layer_access_test {

// Gives each test a fresh manager and a geometry without layers. The tests delete nothing
// themselves; destroying the manager in TearDown is the whole cleanup, so a pointer obtained in a
// test must not outlive it.
class GeometryLayers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mGeometry = VykGeometryBase::Create(mManager, "");
        // A fatal failure here makes gtest skip the test body, so the tests may use mGeometry
        // without checking it. TearDown still runs.
        ASSERT_NE(mGeometry, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    // Layers 0..n-1 with normals in the listed layers.
    void MakeLayers(int count, std::initializer_list<int> withNormals)
    {
        // The layers have to exist before the second loop, which dereferences GetLayer(i)
        // unchecked: each number in withNormals must lie in 0..count-1. The numbering also relies
        // on the geometry having no layers yet.
        for (int i = 0; i < count; ++i)
            mGeometry->CreateLayer();
        for (const int i : withNormals)
            mGeometry->GetLayer(i)->CreateLayerElementOfType(eVykLayerElementNormal);
    }

    VykManager* mManager = nullptr;
    VykGeometryBase* mGeometry = nullptr;
};

TEST_F(GeometryLayers, LayerQueriesCountAndNumberTheLayersHoldingAType)
{
    MakeLayers(3, {0, 2});
    EXPECT_EQ(mGeometry->GetLayer(-1), nullptr);
    EXPECT_EQ(mGeometry->GetLayer(3), nullptr);
    EXPECT_EQ(mGeometry->GetLayerCountOfType(eVykLayerElementNormal), 2);
    // Typed indexes count just the layers with normals: layer 0 is the first (0) and layer 2 the
    // second (1). Layer 1 has none and gives -1, the same answer as for the numbers 3 and -1,
    // which name no layer.
    const struct {
        int layer;
        int typedIndex;
    } cases[] = {{0, 0}, {1, -1}, {2, 1}, {3, -1}, {-1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(mGeometry->GetLayerTypedIndex(c.layer, eVykLayerElementNormal), c.typedIndex) << c.layer;
    // The way back from typed index to layer number: typed index 1 is layer 2, while typed index 2
    // is one past the two layers with normals and gives -1.
    EXPECT_EQ(mGeometry->GetLayerIndex(1, eVykLayerElementNormal), 2);
    EXPECT_EQ(mGeometry->GetLayerIndex(2, eVykLayerElementNormal), -1);
    EXPECT_EQ(mGeometry->GetLayerOfType(1, eVykLayerElementNormal), mGeometry->GetLayer(2));

    // With isUV only the texture channels' UV slots count, never type 6.
    mGeometry->GetLayer(1)->CreateLayerElementOfType(eVykTextureDiffuse, true);
    EXPECT_EQ(mGeometry->GetLayerCountOfType(eVykLayerElementUV, true), 0);
    // One channel number names two slots of a layer, one for a texture and one for a UV set. The
    // element was made with isUV true, so the count is 1 with the flag and 0 without it.
    EXPECT_EQ(mGeometry->GetLayerCountOfType(eVykTextureDiffuse, true), 1);
    EXPECT_EQ(mGeometry->GetLayerCountOfType(eVykTextureDiffuse, false), 0);
}

TEST_F(GeometryLayers, TrimmedLayersGoFromTheBackAndNewOnesStartEmpty)
{
    MakeLayers(3, {0, 2});
    // Both pointers are kept so that the checks after trimming can tell a layer that survived from
    // one rebuilt with the same number.
    VykLayer* first = mGeometry->GetLayer(0);
    VykLayerElementNormal* firstNormals = first->GetNormals();

    // Down to one layer: layer 0 stays with its element, the next made is 1.
    mGeometry->RemoveLayersFrom(1);
    EXPECT_EQ(mGeometry->GetLayerCount(), 1);
    EXPECT_EQ(mGeometry->GetLayer(0), first);
    EXPECT_EQ(first->GetNormals(), firstNormals);
    EXPECT_EQ(mGeometry->GetLayer(1), nullptr);
    // CreateLayer returns the number of the new layer, which equals the count before the call: 1
    // here, since layer 0 was kept.
    EXPECT_EQ(mGeometry->CreateLayer(), 1);
    EXPECT_EQ(mGeometry->GetLayer(1)->GetNormals(), nullptr);

    // Down to none, then a layer 0 again, without the old one's elements.
    mGeometry->RemoveLayersFrom(0);
    EXPECT_EQ(mGeometry->GetLayerCount(), 0);
    EXPECT_EQ(mGeometry->GetLayer(0), nullptr);
    // Numbering starts again at 0 and runs on to 1. Old layer 0 had normals, so the null result
    // and the type count of 0 below show that nothing of it was carried over.
    EXPECT_EQ(mGeometry->CreateLayer(), 0);
    EXPECT_EQ(mGeometry->CreateLayer(), 1);
    EXPECT_EQ(mGeometry->GetLayerCount(), 2);
    EXPECT_EQ(mGeometry->GetLayer(0)->GetNormals(), nullptr);
    EXPECT_EQ(mGeometry->GetLayerCountOfType(eVykLayerElementNormal), 0);
    mGeometry->ClearLayers();
    EXPECT_EQ(mGeometry->GetLayerCount(), 0);
    EXPECT_EQ(mGeometry->GetLayer(0), nullptr);
}

TEST_F(GeometryLayers, CreateElementFillsEveryLackingLayerOrAddsOne)
{
    // Only layer 0 lacks normals here, so the first call fills it and leaves both the layer count
    // and layer 1's element alone.
    MakeLayers(2, {1});
    VykLayerElementNormal* first = mGeometry->CreateElementNormal();
    EXPECT_EQ(first, mGeometry->GetLayer(0)->GetNormals());
    EXPECT_NE(first, mGeometry->GetLayer(1)->GetNormals());
    EXPECT_EQ(mGeometry->GetLayerCount(), 2);
    // By now layers 0 and 1 both have normals. With no gap to fill, the call appends layer 2 and
    // puts the new element there, which makes three elements with typed indexes 0 to 2.
    VykLayerElementNormal* second = mGeometry->CreateElementNormal();
    EXPECT_EQ(mGeometry->GetLayerCount(), 3);
    EXPECT_EQ(second, mGeometry->GetLayer(2)->GetNormals());
    EXPECT_EQ(mGeometry->GetElementNormalCount(), 3);
    EXPECT_EQ(mGeometry->GetElementNormal(2), second);
    EXPECT_EQ(mGeometry->GetElementNormal(3), nullptr);

    // Two empty layers both get one; the later is returned.
    VykGeometryBase* other = VykGeometryBase::Create(mManager, "");
    other->CreateLayer();
    other->CreateLayer();
    // The return value names one element though two were made, so a caller who needs the one in
    // layer 0 has to fetch it from that layer.
    VykLayerElementSmoothing* smoothing = other->CreateElementSmoothing();
    EXPECT_EQ(smoothing, other->GetLayer(1)->GetSmoothing());
    EXPECT_NE(other->GetLayer(0)->GetSmoothing(), nullptr);

    // User data cannot be made this way: null, and one more layer per call.
    EXPECT_EQ(other->CreateElementUserData(), nullptr);
    EXPECT_EQ(other->CreateElementUserData(), nullptr);
    // Two layers made by hand plus one for each of the two failed calls. A null result therefore
    // does not mean that the geometry was left unchanged.
    EXPECT_EQ(other->GetLayerCount(), 4);
}

TEST_F(GeometryLayers, RemovedElementsStayUsableUntilTheLayersAreCleared)
{
    VykLayerElementHole* hole = mGeometry->CreateElementHole();
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(mGeometry->GetRegisteredElementCount(), 1);
    // Removal takes the element out of its layer without destroying it. The second call finds it
    // in no layer and returns false, which makes a repeated removal harmless.
    EXPECT_TRUE(mGeometry->RemoveElementHole(hole));
    EXPECT_FALSE(mGeometry->RemoveElementHole(hole));
    EXPECT_EQ(mGeometry->GetElementHoleCount(), 0);
    // Writing to the removed element shows that its storage is still there. The registry still
    // counts it, and that entry is what lets ClearLayers dispose of it later.
    hole->GetDirectArray().Add(true);
    EXPECT_EQ(hole->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(mGeometry->GetRegisteredElementCount(), 1);

    // This ends the element's life as well as the layers': the registry drops to 0, and hole must
    // not be used from here on.
    mGeometry->ClearLayers();
    EXPECT_EQ(mGeometry->GetLayerCount(), 0);
    EXPECT_EQ(mGeometry->GetRegisteredElementCount(), 0);
}

TEST_F(GeometryLayers, UvSetsAreNamedUniquelyAndListedLayerThenChannel)
{
    // The first call has to add layer 0. The second finds the bump channel free in that same
    // layer, so two sets on different channels share one layer and the count stays 1.
    VykLayerElementUV* diffuse = mGeometry->CreateElementUV("base", eVykTextureDiffuse);
    VykLayerElementUV* bump = mGeometry->CreateElementUV("detail", eVykTextureBump);
    ASSERT_NE(diffuse, nullptr);
    ASSERT_NE(bump, nullptr);
    EXPECT_EQ(mGeometry->GetLayerCount(), 1);
    // A used name is refused on any channel, and nothing is created.
    EXPECT_EQ(mGeometry->CreateElementUV("base", eVykTextureSpecular), nullptr);
    EXPECT_EQ(mGeometry->GetElementUVCount(eVykTextureSpecular), 0);

    // Channel 0 asks across the channels. Index 1 is then the second set in the combined listing,
    // whereas asking for the bump channel by number starts again at index 0 for the same set.
    EXPECT_EQ(mGeometry->GetElementUVCount(0), 2);
    EXPECT_EQ(mGeometry->GetElementUV(1, 0), bump);
    EXPECT_EQ(mGeometry->GetElementUV(0, eVykTextureBump), bump);
    EXPECT_EQ(mGeometry->GetElementUV("detail"), bump);
    // Names are compared with case, so "Detail" does not find "detail".
    EXPECT_EQ(mGeometry->GetElementUV("Detail"), nullptr);
    VykStringList names;
    // The leftover entry shows that GetUVSetNames replaces the list's content: two names come
    // back, not three.
    names.Add("stale");
    mGeometry->GetUVSetNames(names);
    ASSERT_EQ(names.GetCount(), 2);
    EXPECT_STREQ(names.GetStringAt(0), "base");
    EXPECT_STREQ(names.GetStringAt(1), "detail");

    // Removing the channel-14 set empties the plain UV slot with it.
    EXPECT_TRUE(mGeometry->RemoveElementUV(diffuse));
    EXPECT_EQ(mGeometry->GetLayer(0)->GetLayerElementOfType(eVykLayerElementUV), nullptr);
    // The bump set is untouched by the removal, which leaves one of the two. Removing the diffuse
    // set again returns false because no layer holds it any more.
    EXPECT_EQ(mGeometry->GetElementUVCount(0), 1);
    EXPECT_FALSE(mGeometry->RemoveElementUV(diffuse));
}

TEST_F(GeometryLayers, InitNormalsMapsPerControlPointOrPerPolygonVertex)
{
    // A count of 0 means one normal per control point, 8 here. A count equal to the number of
    // control points, as in the last case, gets the same mapping, while 24 differs from 8 and is
    // taken as one normal per polygon vertex.
    const struct {
        int count;
        VykMappingMode mapping;
        int entries;
    } cases[] = {{0, eVykByControlPoint, 8}, {24, eVykByPolygonVertex, 24}, {8, eVykByControlPoint, 8}};
    // The points must be set before InitNormals, which compares its count with theirs to pick the
    // mapping.
    mGeometry->InitControlPoints(8);
    for (const auto& c : cases) {
        mGeometry->InitNormals(c.count);
        EXPECT_EQ(mGeometry->GetLayerCount(), 1);
        VykLayerElementNormal* normals = mGeometry->GetLayer(0)->GetNormals();
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetMappingMode(), c.mapping) << c.count;
        EXPECT_EQ(normals->GetReferenceMode(), eVykDirect);
        EXPECT_EQ(normals->GetDirectArray().GetCount(), c.entries) << c.count;
        EXPECT_EQ(normals->GetDirectArray().GetAt(c.entries - 1)[0], 0.0);
        // Leaves the element in another mode with one index in it, so that the next pass can show
        // InitNormals putting it back to Direct.
        normals->SetReferenceMode(eVykIndexToDirect);
        normals->GetIndexArray().Add(3);
    }
    // Three passes add one index each, yet a single one is left: each InitNormals call began with
    // an empty index array.
    EXPECT_EQ(mGeometry->GetLayer(0)->GetNormals()->GetIndexArray().GetCount(), 1);

    // Tangents asked for a missing layer land in the one new layer.
    VykGeometryBase* other = VykGeometryBase::Create(mManager, "");
    // The geometry has no layers when this call names one. Just one is added, so the tangents end
    // up in layer 0 and not under the number asked for; a caller must not look them up by that
    // number.
    other->InitTangents(4, 3, "tan");
    ASSERT_EQ(other->GetLayerCount(), 1);
    ASSERT_NE(other->GetLayer(0)->GetTangents(), nullptr);
    EXPECT_STREQ(other->GetLayer(0)->GetTangents()->GetName(), "tan");
}

TEST_F(GeometryLayers, NormalAccessorsHandOutTheElementsOwnArrays)
{
    VykLayerElementArrayTemplate<VykVector4>* direct = nullptr;
    // Starts as a non-null value that is never dereferenced. When the refused call further down
    // leaves it null, that proves the call reset the output instead of leaving it alone.
    VykLayerElementArrayTemplate<int>* indices = reinterpret_cast<VykLayerElementArrayTemplate<int>*>(&direct);
    // A null output pointer is answered with false. The next call has somewhere to write but no
    // layer to read, and it fails too.
    EXPECT_FALSE(mGeometry->GetNormals(nullptr));
    EXPECT_FALSE(mGeometry->GetNormals(&direct));
    EXPECT_EQ(direct, nullptr);

    mGeometry->InitControlPoints(2);
    mGeometry->InitNormals();
    ASSERT_TRUE(mGeometry->GetNormals(&direct));
    // Comparing addresses shows that no copy is handed out: a write through direct changes the
    // element itself, which the copying step below relies on.
    EXPECT_EQ(direct, &mGeometry->GetLayer(0)->GetNormals()->GetDirectArray());
    // A Direct element has no index array to give.
    EXPECT_FALSE(mGeometry->GetNormalsIndices(&indices));
    EXPECT_EQ(indices, nullptr);
    // Nothing but the reference mode changes here, and that alone makes the index array available.
    mGeometry->GetLayer(0)->GetNormals()->SetReferenceMode(eVykIndexToDirect);
    EXPECT_TRUE(mGeometry->GetNormalsIndices(&indices));
    EXPECT_EQ(indices, &mGeometry->GetLayer(0)->GetNormals()->GetIndexArray());

    // Copying from another geometry's layer.
    direct->SetAt(1, VykVector4(0, 0, 1, 0));
    VykGeometryBase* copy = VykGeometryBase::Create(mManager, "");
    copy->InitNormals(mGeometry);
    // Reuses the variable, which from here on points into the copy's element. The two entries and
    // the z of 1.0 at index 1 come from the write made to the source before copying.
    ASSERT_TRUE(copy->GetNormals(&direct));
    EXPECT_EQ(direct->GetCount(), 2);
    EXPECT_EQ(direct->GetAt(1)[2], 1.0);
    copy->InitTangents(mGeometry, 0); // the source has no tangents: nothing happens
    EXPECT_EQ(copy->GetLayer(0)->GetTangents(), nullptr);
}

TEST_F(GeometryLayers, SettingAPointWithANormalWritesLayerZerosNormalElement)
{
    const VykVector4 up(0, 1, 0, 0);
    const VykVector4 side(1, 0, 0, 0);
    // Traced for the normals up, up, side at points 0, 1, 2. Direct mode stores three values and
    // no indexes. With search, the second up finds entry 0 again and side becomes entry 1, giving
    // indexes 0, 0, 1 over two values. Without search three values are appended and the indexes
    // run 0, 1, 2.
    const struct {
        const char* what;
        VykReferenceMode mode;
        bool search;
        int directCount;
        std::initializer_list<int> indices;
    } cases[] = {
        {"direct writes at the index", eVykDirect, false, 3, {}},
        {"search reuses an equal value", eVykIndexToDirect, true, 2, {0, 0, 1}},
        {"without search every value is appended", eVykIndexToDirect, false, 3, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no layers and no points, so the counts below belong to that case
        // alone. The normals pointer of the previous pass is dead after this call and is fetched
        // anew.
        mGeometry->ClearLayers();
        mGeometry->InitControlPoints(0);
        mGeometry->CreateLayer();
        VykLayerElementNormal* normals = mGeometry->CreateElementNormal();
        normals->SetReferenceMode(c.mode);
        // The points grow as they are set: indexes 0, 1 and 2 on an empty geometry give a count of
        // 3.
        mGeometry->SetControlPointAt(VykVector4(1, 1, 1, 1), up, 0, c.search);
        mGeometry->SetControlPointAt(VykVector4(2, 2, 2, 1), up, 1, c.search);
        mGeometry->SetControlPointAt(VykVector4(3, 3, 3, 1), side, 2, c.search);
        EXPECT_EQ(mGeometry->GetControlPointsCount(), 3);
        EXPECT_EQ(mGeometry->GetControlPointAt(2)[0], 3.0);
        EXPECT_EQ(normals->GetDirectArray().GetCount(), c.directCount);
        // The last stored value is side in each case, whose x is 1.0; up has an x of 0 and would
        // fail here.
        EXPECT_EQ(normals->GetDirectArray().GetAt(c.directCount - 1)[0], 1.0);
        ASSERT_EQ(normals->GetIndexArray().GetCount(), int(c.indices.size()));
        int i = 0;
        for (const int expected : c.indices)
            EXPECT_EQ(normals->GetIndexArray().GetAt(i++), expected);
        // A negative index writes neither point nor normal.
        mGeometry->SetControlPointAt(VykVector4(9, 9, 9, 9), up, -1, c.search);
        // The largest int cannot be served, since the size needed, index plus one, no longer fits
        // in an int. Like the negative index, it leaves both arrays of the element as they were.
        mGeometry->SetControlPointNormalAt(up, std::numeric_limits<int>::max(), c.search);
        EXPECT_EQ(normals->GetDirectArray().GetCount(), c.directCount);
        EXPECT_EQ(normals->GetIndexArray().GetCount(), int(c.indices.size()));
    }
    // Layer 0 without a normal element takes the point only.
    mGeometry->ClearLayers();
    mGeometry->CreateLayer();
    mGeometry->SetControlPointAt(VykVector4(5, 5, 5, 1), up, 4, false);
    // Setting index 4 on an empty geometry makes room for points 0 to 4. The normal is dropped
    // without creating an element to hold it.
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 5);
    EXPECT_EQ(mGeometry->GetLayer(0)->GetNormals(), nullptr);
}

TEST_F(GeometryLayers, CopyAndSwapCarryTheLayers)
{
    mGeometry->InitControlPoints(3);
    mGeometry->InitNormals();
    mGeometry->CreateLayer();
    mGeometry->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(2, VykVector4(0, 0, 1, 0));
    // types and names run in parallel: entry 0 of each describes data array 0 of the user data
    // element.
    VykArray<VykDataType> types;
    types.Add(VykGetStandardDataType(VykStandardDataType::Number));
    VykArray<const char*> names;
    names.Add("weight");
    VykLayerElementUserData* userData = VykLayerElementUserData::Create(mGeometry, 4, types, names, "extra");
    // The cast must agree with the type listed above: the Number type is stored as double. It is
    // unchecked, so another type in the list would make this access invalid.
    static_cast<VykLayerElementArrayTemplate<double>*>(userData->GetDataArray(0))->Add(0.5);
    mGeometry->GetLayer(1)->SetUserData(userData);

    VykGeometryBase* copy = VykGeometryBase::Create(mManager, "");
    // Layers are copied in depth: the copy has a normal element of its own with the same values,
    // so later edits to one geometry do not reach the other.
    copy->Copy(*mGeometry);
    EXPECT_EQ(copy->GetLayerCount(), 2);
    ASSERT_NE(copy->GetLayer(0)->GetNormals(), nullptr);
    EXPECT_NE(copy->GetLayer(0)->GetNormals(), mGeometry->GetLayer(0)->GetNormals());
    EXPECT_EQ(copy->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(2)[2], 1.0);
    // The bound is the bare object plus its three points. Being strictly greater leaves room for
    // what else the copy holds, such as its layers.
    EXPECT_GT(copy->GetMemorySize(), sizeof(VykGeometryBase) + 3 * sizeof(VykVector4));

    geometry_swap_stream::MemoryStream stream;
    // The order matters: write, clear, then read. The zero counts in between prove that what is
    // checked afterwards came out of the stream and not from data left in memory.
    ASSERT_TRUE(mGeometry->WriteSwapData(&stream));
    mGeometry->ClearSwapData();
    EXPECT_EQ(mGeometry->GetLayerCount(), 0);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 0);
    ASSERT_TRUE(mGeometry->ReadSwapData(&stream));
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 3);
    ASSERT_EQ(mGeometry->GetLayerCount(), 2);
    // Elements are fetched again after reading back, because pointers taken before the clear,
    // userData among them, no longer refer to the geometry's layers.
    ASSERT_NE(mGeometry->GetLayer(0)->GetNormals(), nullptr);
    EXPECT_EQ(mGeometry->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(2)[2], 1.0);
    // The user data comes back with its data type, name and values.
    const VykLayerElementUserData* restored = mGeometry->GetLayer(1)->GetUserData();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetId(), 4);
    EXPECT_STREQ(restored->GetName(), "extra");
    ASSERT_EQ(restored->GetDataCount(), 1);
    EXPECT_STREQ(restored->GetDataName(0), "weight");
    auto* weights = static_cast<VykLayerElementArrayTemplate<double>*>(restored->GetDataArray(0));
    ASSERT_NE(weights, nullptr);
    ASSERT_EQ(weights->GetCount(), 1);
    EXPECT_EQ(weights->GetAt(0), 0.5);
}

TEST_F(GeometryLayers, TexturesAndLayerMaterialsAreAddedOnceAndMaterialsConvertToIndexed)
{
    VykTexture* wood = VykTexture::Create(mManager, "wood");
    VykTexture* rust = VykTexture::Create(mManager, "rust");
    // Layer -1 is refused. Layer 1 does not exist yet, so the next call makes layers 0 and 1 and
    // returns 0, the texture's index within the element.
    EXPECT_EQ(mGeometry->AddTexture(wood, -1, eVykTextureDiffuse), -1);
    EXPECT_EQ(mGeometry->AddTexture(wood, 1, eVykTextureDiffuse), 0);
    EXPECT_EQ(mGeometry->GetLayerCount(), 2);
    EXPECT_EQ(mGeometry->AddTexture(rust, 1, eVykTextureDiffuse), 1);
    // Adding a texture that is already there returns its existing index, 0, and the count stays at
    // two.
    EXPECT_EQ(mGeometry->AddTexture(wood, 1, eVykTextureDiffuse), 0);
    EXPECT_EQ(mGeometry->GetTextureCount(1, eVykTextureDiffuse), 2);
    EXPECT_EQ(mGeometry->GetTexture(1, 1, eVykTextureDiffuse), rust);
    EXPECT_EQ(mGeometry->GetTexture(2, 1, eVykTextureDiffuse), nullptr);
    EXPECT_EQ(mGeometry->GetTextureIndex("rust", 1, eVykTextureDiffuse), 1);
    EXPECT_EQ(mGeometry->GetTextureIndex("Rust", 1, eVykTextureDiffuse), -1);
    // Layer 0 was made only to reach layer 1 and holds no textures, which counts as 0.
    EXPECT_EQ(mGeometry->GetTextureCount(0, eVykTextureDiffuse), 0);
    // Index mode counts the node's textures; no node holds this geometry.
    mGeometry->GetLayer(1)->GetTextures(eVykTextureDiffuse)->SetReferenceMode(eVykIndex);
    EXPECT_EQ(mGeometry->GetTextureCount(1, eVykTextureDiffuse), 0);

    VykSurfaceMaterial* red = VykSurfaceMaterial::Create(mManager, "red");
    VykSurfaceMaterial* blue = VykSurfaceMaterial::Create(mManager, "blue");
    VykSurfaceMaterial* green = VykSurfaceMaterial::Create(mManager, "green");
    // The last argument chooses the destination. With false the material goes to a node, and this
    // geometry has none, hence -1; with true it goes into the layer's own element.
    EXPECT_EQ(mGeometry->AddMaterial(red, 0, nullptr, false), -1); // no node
    EXPECT_EQ(mGeometry->AddMaterial(red, 0, nullptr, true), 0);
    VykLayerElementMaterial* materials = mGeometry->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    // A repeated material gives -1 here, unlike a repeated texture, which gives its index. Callers
    // cannot read -1 as proof that the material is absent.
    EXPECT_EQ(mGeometry->AddMaterial(red, 0, nullptr, true), -1);
    // With AllSame mapping a single material serves the whole surface. Adding a second one needs a
    // choice per polygon, so the call switches the mapping to ByPolygon.
    materials->SetMappingMode(eVykAllSame);
    EXPECT_EQ(mGeometry->AddMaterial(blue, 0, nullptr, true), 1);
    EXPECT_EQ(materials->GetMappingMode(), eVykByPolygon);
    EXPECT_EQ(mGeometry->AddMaterial(green, 0, nullptr, true), 2);

    EXPECT_FALSE(mGeometry->ConvertMaterialReferenceMode(5));
    // Converting keeps the meaning by writing the identity: indexes 0, 1, 2 for the three
    // materials. Layer 5 does not exist and is refused, and so is a second conversion, which would
    // otherwise append the indexes again.
    ASSERT_TRUE(mGeometry->ConvertMaterialReferenceMode(0));
    EXPECT_EQ(materials->GetReferenceMode(), eVykIndexToDirect);
    ASSERT_EQ(materials->GetIndexArray().GetCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(materials->GetIndexArray().GetAt(i), i);
    EXPECT_FALSE(mGeometry->ConvertMaterialReferenceMode(0));
    EXPECT_EQ(materials->GetIndexArray().GetCount(), 3);

    // Attaching to a node binds the material element to this container once:
    // it is released exactly once when the layers are cleared.
    VykNode* node = VykNode::Create(mManager, "node");
    node->SetNodeAttribute(mGeometry);
    EXPECT_EQ(mGeometry->GetNode(0), node);
    EXPECT_EQ(materials->GetOwner(), mGeometry);
    // The two entries are the texture element of layer 1 and the material element of layer 0.
    // Registering the latter again returns the number it already has.
    EXPECT_EQ(mGeometry->GetRegisteredElementCount(), 2);
    EXPECT_EQ(mGeometry->RegisterElement(materials), mGeometry->RegisterElement(materials));
    EXPECT_EQ(mGeometry->RegisterElement(nullptr), -1);
    mGeometry->ClearLayers();
    EXPECT_EQ(mGeometry->GetRegisteredElementCount(), 0);
}

TEST_F(GeometryLayers, ALayerMaterialElementIsNoLiveViewAndLeavesTheRegistryWhenItsLayerClears)
{
    VykNode* node = VykNode::Create(mManager, "node");
    // The node is attached before the geometry has a material element, so the element made below
    // starts with the node's material already in reach and still does not pick it up.
    node->SetNodeAttribute(mGeometry);
    VykSurfaceMaterial* blue = VykSurfaceMaterial::Create(mManager, "blue");
    VykSurfaceMaterial* red = VykSurfaceMaterial::Create(mManager, "red");
    ASSERT_EQ(node->AddMaterial(blue), 0);

    // The node's material neither fills the element nor is reordered by it.
    EXPECT_EQ(mGeometry->AddMaterial(red, 0, nullptr, true), 0);
    VykLayerElementMaterial* materials = mGeometry->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(materials->GetDirectArray().GetAt(0), red);
    ASSERT_EQ(node->GetMaterialCount(), 1);
    EXPECT_EQ(node->GetMaterial(0), blue);

    // Destroyed with its layer, it is gone from the registry, so clearing
    // the layers (and tearing down) frees nothing twice.
    EXPECT_EQ(mGeometry->GetRegisteredElementCount(), 1);
    // Clears the layer directly and not through the geometry. The element has to sign itself off
    // from the registry, or the later ClearLayers would meet a dead pointer.
    mGeometry->GetLayer(0)->Clear();
    EXPECT_EQ(mGeometry->GetRegisteredElementCount(), 0);
    mGeometry->ClearLayers();
}

TEST_F(GeometryLayers, LayerNumbersPastTheBoundAreRefusedWithoutAddingLayers)
{
    VykTexture* wood = VykTexture::Create(mManager, "wood");
    VykSurfaceMaterial* red = VykSurfaceMaterial::Create(mManager, "red");
    // Valid layer numbers run from 0 to bound - 1. Since adding to layer n makes the layers up to
    // n, the check has to come before any are made, and the count of 0 in the loop shows that it
    // does.
    const int bound = VykLayerContainer::kMaxLayerCount;
    for (const int layer : {bound, bound + 1, 1000000, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(layer);
        EXPECT_EQ(mGeometry->AddTexture(wood, layer, eVykTextureDiffuse), -1);
        EXPECT_EQ(mGeometry->AddMaterial(red, layer, nullptr, true), -1);
        EXPECT_EQ(mGeometry->GetLayerCount(), 0);
    }
    // The last number below the bound is still made.
    EXPECT_EQ(mGeometry->AddTexture(wood, bound - 1, eVykTextureDiffuse), 0);
    EXPECT_EQ(mGeometry->GetLayerCount(), bound);
    // Layer bound - 1 exists by now, so the material joins it and the count stays at the bound.
    EXPECT_EQ(mGeometry->AddMaterial(red, bound - 1, nullptr, true), 0);
    EXPECT_EQ(mGeometry->GetLayerCount(), bound);
}

TEST_F(GeometryLayers, AddTextureStoresItsElementWithTheChannelDataType)
{
    VykTexture* wood = VykTexture::Create(mManager, "wood");
    // Each channel has an element of its own in layer 0. That is why adding the same texture gives
    // index 0 three times, and why each element can carry a different data type.
    const struct {
        int channel;
        const char* dataType;
    } cases[] = {{eVykTextureDiffuse, "Diffuse"}, {eVykTextureEmissive, "Emissive"}, {eVykTextureBump, "Bump"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        ASSERT_EQ(mGeometry->AddTexture(wood, 0, c.channel), 0);
        const VykLayerElementTexture* element = mGeometry->GetLayer(0)->GetTextures(c.channel);
        ASSERT_NE(element, nullptr);
        EXPECT_STREQ(element->GetDataType().GetName(), c.dataType);
        EXPECT_EQ(element->GetOwner(), mGeometry);
    }
}

TEST_F(GeometryLayers, ChannelsOutsideTheTextureRangeAreRefusedWithoutAddingLayers)
{
    VykTexture* wood = VykTexture::Create(mManager, "wood");
    // A layer holding elements of other kinds in the slots such numbers would reach.
    mGeometry->CreateElementMaterial();
    mGeometry->CreateElementNormal();
    for (const int channel : {1, 4, 31}) {
        EXPECT_EQ(mGeometry->GetElementUV(0, channel), nullptr) << channel;
        EXPECT_EQ(mGeometry->GetElementUVCount(channel), 0) << channel;
    }
    // Clearing first makes the zero counts at the end meaningful: a layer or element left by a
    // refused call below would show up there.
    mGeometry->ClearLayers();
    // Channel 0, which stands for all channels when counting UV sets, is refused here because
    // creating or adding needs one definite channel.
    for (const int channel : {0, 6, 13, 31, -14}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(mGeometry->CreateElementUV("uv", channel), nullptr);
        EXPECT_EQ(mGeometry->AddTexture(wood, 0, channel), -1);
        EXPECT_EQ(mGeometry->GetTexture(0, 0, channel), nullptr);
        EXPECT_EQ(mGeometry->GetTextureCount(0, channel), 0);
        EXPECT_EQ(mGeometry->GetTextureIndex("wood", 0, channel), -1);
    }
    for (const int type : {0, -1, 31}) {
        EXPECT_EQ(mGeometry->CreateElementOfType(type, false), nullptr) << type;
        EXPECT_EQ(mGeometry->CreateElementOfType(type, true), nullptr) << type;
    }
    EXPECT_EQ(mGeometry->GetLayerCount(), 0);
    EXPECT_EQ(mGeometry->GetRegisteredElementCount(), 0);
}

TEST_F(GeometryLayers, JoiningADocumentBringsTheLayerTexturesAlongOnce)
{
    VykTexture* wood = VykTexture::Create(mManager, "wood");
    VykTexture* rust = VykTexture::Create(mManager, "rust");
    // Both textures are in place before the geometry joins a document. The order decides the
    // outcome: moss, added after joining, stays without a document.
    mGeometry->AddTexture(wood, 0, eVykTextureDiffuse);
    mGeometry->AddTexture(rust, 1, eVykTextureBump);
    // An Index element is read in IndexToDirect form and keeps its mode.
    VykLayerElementTexture* bump = mGeometry->GetLayer(1)->GetTextures(eVykTextureBump);
    bump->SetReferenceMode(eVykIndex);

    VykDocument* first = VykDocument::Create(mManager, "first");
    VykDocument* second = VykDocument::Create(mManager, "second");
    mGeometry->SetDocument(first);
    EXPECT_EQ(mGeometry->GetDocument(), first);
    EXPECT_EQ(wood->GetDocument(), first);
    EXPECT_EQ(rust->GetDocument(), first);
    EXPECT_EQ(bump->GetReferenceMode(), eVykIndex);

    // Already in a document: another one changes nothing.
    VykTexture* moss = VykTexture::Create(mManager, "moss");
    mGeometry->AddTexture(moss, 0, eVykTextureDiffuse);
    mGeometry->SetDocument(second);
    EXPECT_EQ(mGeometry->GetDocument(), first);
    EXPECT_EQ(moss->GetDocument(), nullptr);
    // Nor does the same one again: the textures joined when it joined.
    mGeometry->SetDocument(first);
    EXPECT_EQ(mGeometry->GetDocument(), first);
    EXPECT_EQ(moss->GetDocument(), nullptr);
}

TEST_F(GeometryLayers, AttachingToANodeBindsMaterialElementsToThatNode)
{
    VykNode* node = VykNode::Create(mManager, "node");
    VykSurfaceMaterial* red = VykSurfaceMaterial::Create(mManager, "red");
    VykSurfaceMaterial* blue = VykSurfaceMaterial::Create(mManager, "blue");
    // The node has both materials before the geometry is attached, so the element can show them
    // only by reading them from the node at or after that moment.
    node->AddMaterial(red);
    node->AddMaterial(blue);
    VykLayerElementMaterial* materials = mGeometry->CreateElementMaterial();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->GetDirectArray().GetCount(), 0); // no node yet: an empty view

    node->SetNodeAttribute(mGeometry);
    EXPECT_EQ(materials->GetOwner(), mGeometry);
    // The element records which of the geometry's nodes it reads from, here the first. Its array
    // then lists the node's materials in the node's order.
    EXPECT_EQ(materials->GetOwnerNodeIndex(), 0);
    ASSERT_EQ(materials->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(materials->GetDirectArray().GetAt(0), red);
    EXPECT_EQ(materials->GetDirectArray().GetAt(1), blue);
    // Attaching binds an element that was registered when it was created and adds no second entry.
    EXPECT_EQ(mGeometry->GetRegisteredElementCount(), 1);
}

// A geometry attached to a node takes the node's document only while it has
// none, whether or not a document is the first thing its root is connected
// to; its layer textures come along then and only then.
TEST_F(GeometryLayers, AttachingToANodeHandsOverTheNodesDocumentOnlyToAGeometryWithoutOne)
{
    enum class Before { None, InMine, AttachedThenInMine };
    // The node's document is expected in just one row, where the geometry has none and the node
    // has one. When neither has a document, the result stays null.
    const struct {
        Before geometry;
        bool nodeInOther;
        bool expectOther;
    } cases[] = {
        {Before::None, true, true},
        {Before::None, false, false},
        {Before::InMine, true, false},
        {Before::InMine, false, false},
        {Before::AttachedThenInMine, true, false},
    };
    for (const auto& c : cases) {
        // Gives each case its own number in the trace: InMine with the node in the other document,
        // for instance, is 1 * 2 + 1 = 3.
        SCOPED_TRACE(static_cast<int>(c.geometry) * 2 + (c.nodeInOther ? 1 : 0));
        VykGeometryBase* geometry = VykGeometryBase::Create(mManager, "");
        VykDocument* mine = VykDocument::Create(mManager, "mine");
        VykDocument* other = VykDocument::Create(mManager, "other");
        // The first node is in no document, so attaching to it hands nothing over. It serves to
        // give the geometry a connection that is older than the one to its document.
        if (c.geometry == Before::AttachedThenInMine)
            VykNode::Create(mManager, "first")->SetNodeAttribute(geometry);
        if (c.geometry != Before::None)
            geometry->SetDocument(mine);
        // Made after the geometry may have joined mine, so wood has no document at this point. If
        // it has one at the end, the attachment below brought it.
        VykTexture* wood = VykTexture::Create(mManager, "wood");
        geometry->AddTexture(wood, 0, eVykTextureDiffuse);
        VykNode* node = VykNode::Create(mManager, "node");
        if (c.nodeInOther)
            node->SetDocument(other);

        node->SetNodeAttribute(geometry);
        VykDocument* expected = c.expectOther ? other : (c.geometry == Before::None ? nullptr : mine);
        EXPECT_EQ(geometry->GetDocument(), expected);
        EXPECT_EQ(wood->GetDocument(), c.expectOther ? other : nullptr);
        // The attachment itself succeeds in each case, even when the geometry and the node stay in
        // different documents.
        EXPECT_EQ(node->GetNodeAttribute(), geometry);
    }
}

TEST_F(GeometryLayers, IndexedTexturesCountDistinctIndexesCappedByTheNodesTextures)
{
    VykNode* node = VykNode::Create(mManager, "node");
    node->SetNodeAttribute(mGeometry);
    VykTexture* textures[] = {VykTexture::Create(mManager, "a"), VykTexture::Create(mManager, "b"),
                              VykTexture::Create(mManager, "c")};
    // In Index mode the element holds numbers and no textures; the textures are the ones connected
    // to the node's root property, counted in connection order.
    for (VykTexture* texture : textures)
        node->GetRootProperty().ConnectSrcObject(texture);
    mGeometry->CreateLayer();
    VykLayerElementTexture* element = static_cast<VykLayerElementTexture*>(
        mGeometry->GetLayer(0)->CreateLayerElementOfType(eVykTextureDiffuse, false));
    element->SetReferenceMode(eVykIndex);

    struct Case
    {
        std::vector<int> indexes;
        int count;
    };
    // Repeats count once: 2, 0, 2, 0, 1 has three distinct values. An index is counted even if the
    // node has no such texture, which is why a cap is needed in the last case.
    const Case cases[] = {
        {{}, 0},
        {{1, 1}, 1},
        {{2, 0, 2, 0, 1}, 3},
        {{0, 0, 5, 6, 7}, 3}, // four distinct, three textures on the node
    };
    for (const Case& c : cases) {
        element->GetIndexArray().Clear();
        for (const int index : c.indexes)
            element->GetIndexArray().Add(index);
        EXPECT_EQ(mGeometry->GetTextureCount(0, eVykTextureDiffuse), c.count) << c.indexes.size() << " indexes";
    }
    // The indexes are still 0, 0, 5, 6, 7 from the last case, yet number 1 gives the node's second
    // texture and not the one that entry 1 refers to. Number 3 is past the node's three textures
    // and gives null.
    EXPECT_EQ(mGeometry->GetTexture(1, 0, eVykTextureDiffuse), textures[1]);
    EXPECT_EQ(mGeometry->GetTexture(3, 0, eVykTextureDiffuse), nullptr);
}

} // namespace vyk_geometry_layer_access_test
