/*
 * Checks the layer, which holds a geometry's elements in numbered slots, together with its
 * user-data and material elements. The fixture creates manager, mesh and layer, and clears the
 * layer before deleting it. Tests store elements through typed setters or by slot number, then
 * clear, copy or stream the layer and look at what is left. Replacement memory handlers record
 * freed blocks and request sizes, which shows when a shared element really goes away. The material
 * tests add a node whose material list the element's direct array mirrors.
 */
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include "tests/support/VykBlockWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace vyk_layer_test {

// A byte stream in memory, as the swap store's temporary file would be.
class MemoryStream : public VykIOStream
{
public:
    int GetState() override { return 1; }
    bool Open(void*) override { return true; }
    bool Close() override { return true; }
    bool Release() override { return true; }
    int Write(const void* data, int size) override
    {
        const char* bytes = static_cast<const char*>(data);
        // Appends whatever mPosition is, so a stream that was just written can be read from its
        // start without a seek.
        mBytes.insert(mBytes.end(), bytes, bytes + size);
        return size;
    }
    int Read(void* buffer, int size) override
    {
        const int left = static_cast<int>(mBytes.size()) - mPosition;
        const int count = size < left ? size : left;
        // A seek past the end makes left negative. The guards turn that into a read of 0 bytes and
        // keep the position where it is.
        if (count > 0)
            std::memcpy(buffer, mBytes.data() + mPosition, static_cast<size_t>(count));
        mPosition += count > 0 ? count : 0;
        return count > 0 ? count : 0;
    }
    int GetReaderID() override { return -1; }
    int GetWriterID() override { return -1; }
    void Seek(const int64_t& offset, const int&) override { mPosition = static_cast<int>(offset); }
    int64_t GetPosition() override { return mPosition; }
    void SetPosition(int64_t position) override { mPosition = static_cast<int>(position); }
    int GetError() override { return 0; }
    void ClearError() override {}

    std::vector<char> mBytes;
    int mPosition = 0;
};

std::vector<int> IntValues(VykLayerElementArrayTemplate<int>& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.GetAt(i));
    return values;
}

// Keeps the first coordinate alone: a UV of (0.5, 0.75) yields 0.5.
std::vector<double> UValues(VykLayerElementUV& uv)
{
    std::vector<double> values;
    for (int i = 0; i < uv.GetDirectArray().GetCount(); ++i)
        values.push_back(uv.GetDirectArray().GetAt(i)[0]);
    return values;
}

// A user-data element with a float array (1.5, 2.5) and a string entry.
VykLayerElementUserData* MakeUserData(VykLayerContainer* owner)
{
    // types and names run in parallel: entry i of both describes field i.
    VykArray<VykDataType> types;
    types.Add(VykGetStandardDataType(VykStandardDataType::Float));
    types.Add(VykGetStandardDataType(VykStandardDataType::KString));
    VykArray<const char*> names;
    names.Add("weight");
    names.Add("tag");
    VykLayerElementUserData* element = VykLayerElementUserData::Create(owner, 7, types, names, "extra");
    // The base pointer has to be cast to the array type that matches field 0's data type, Float.
    // The string field 1 has no array, so its GetDataArray gives null.
    auto* weights = static_cast<VykLayerElementArrayTemplate<float>*>(element->GetDataArray(0));
    weights->Add(1.5f);
    weights->Add(2.5f);
    return element;
}

} // namespace vyk_layer_test

using vyk_layer_test::MemoryStream;

class VykLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mMesh = VykMesh::Create(mManager, "mesh");
        mLayer = VykLayer::New(mMesh);
    }

    void TearDown() override
    {
        // Clear comes before Delete so that the layer first lets go of its elements, and the
        // manager goes last. A test that ends early on an ASSERT still passes through here.
        mLayer->Clear();
        VykLayer::Delete(mLayer);
        mManager->Destroy();
    }

    VykManager* mManager = nullptr;
    VykMesh* mMesh = nullptr;
    VykLayer* mLayer = nullptr;
};

TEST_F(VykLayerTest, CreatesTheElementOfEachSlotWithItsDataType)
{
    struct Case
    {
        int type;
        bool isUV;
        const char* dataType; // null: nothing is created
    };
    // Types 1 to 13 name single slots. From 14 to 30 a type is a channel, where isUV picks between
    // the channel's UV slot and its texture slot. Both crease types share one data type, and 12
    // creates nothing, just like 0, -1 and 31.
    const Case cases[] = {
        {1, false, "LayerElementNormal"},       {2, false, "LayerElementBinormal"},
        {3, false, "LayerElementTangent"},      {4, false, "LayerElementMaterial"},
        {5, false, "LayerElementPolygonGroup"}, {6, false, "LayerElementUV"},
        {7, false, "LayerElementVertexColor"},  {8, false, "LayerElementSmoothing"},
        {9, false, "LayerElementCrease"},       {10, false, "LayerElementCrease"},
        {11, false, "LayerElementHole"},        {12, false, nullptr},
        {13, false, "LayerElementVisibility"},  {15, true, "LayerElementUV"},
        {15, false, "LayerElementTexture"},     {30, false, "LayerElementTexture"},
        {0, false, nullptr},                    {31, true, nullptr},
        {-1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " uv " << c.isUV);
        VykLayerElement* element = mLayer->CreateLayerElementOfType(c.type, c.isUV);
        if (!c.dataType) {
            EXPECT_EQ(element, nullptr);
            EXPECT_EQ(mLayer->GetLayerElementOfType(c.type, c.isUV), nullptr);
            continue;
        }
        ASSERT_NE(element, nullptr);
        EXPECT_STREQ(element->GetDataType().GetName(), c.dataType);
        EXPECT_STREQ(element->GetName(), "");
        // The owner is the geometry, not the layer: the layer passes on the mesh it was made for.
        EXPECT_EQ(element->GetOwner(), mMesh);
        EXPECT_EQ(mLayer->GetLayerElementOfType(c.type, c.isUV), element);
    }
    // The named getters read the same slots.
    EXPECT_EQ(mLayer->GetNormals(), mLayer->GetLayerElementOfType(1));
    EXPECT_EQ(mLayer->GetMaterials(), mLayer->GetLayerElementOfType(4));
    EXPECT_EQ(mLayer->GetVertexCrease(), mLayer->GetLayerElementOfType(9));
    EXPECT_EQ(mLayer->GetEdgeCrease(), mLayer->GetLayerElementOfType(10));
    // Vertex and edge creases have the same data type, so this makes sure that they do not share a
    // slot.
    EXPECT_NE(mLayer->GetVertexCrease(), mLayer->GetEdgeCrease());
    EXPECT_EQ(mLayer->GetVisibility(), mLayer->GetLayerElementOfType(13));
    // Type 6 is channel 14's UV element too.
    EXPECT_EQ(mLayer->GetUVs(14), mLayer->GetLayerElementOfType(6));
}

TEST_F(VykLayerTest, KeepsThePlainUVSlotAsTheDiffuseChannel)
{
    VykLayerElementUV* diffuse = VykLayerElementUV::Create(mMesh, "diffuse");
    VykLayerElementUV* other = VykLayerElementUV::Create(mMesh, "other");
    VykLayerElementUV* stray = VykLayerElementUV::Create(mMesh, "stray");

    // Channel 15 has a slot of its own, so the plain UV slot, type 6, stays empty. Channel 14
    // below fills both.
    mLayer->SetUVs(other, 15);
    EXPECT_EQ(mLayer->GetUVs(15), other);
    EXPECT_EQ(mLayer->GetLayerElementOfType(6), nullptr);

    mLayer->SetUVs(diffuse, 14);
    EXPECT_EQ(mLayer->GetUVs(14), diffuse);
    EXPECT_EQ(mLayer->GetLayerElementOfType(6, false), diffuse);
    EXPECT_EQ(mLayer->GetLayerElementOfType(14, true), diffuse);

    // Channels outside 14 to 30 are ignored, so stray does not enter the layer and the test has to
    // destroy it.
    for (int channel : {31, 13, 0, -3}) {
        mLayer->SetUVs(stray, channel);
        EXPECT_EQ(mLayer->GetUVs(channel), nullptr) << channel;
    }
    // Channels 14 and 15 are counted. The plain slot holds the same element as channel 14 and does
    // not add a third.
    EXPECT_EQ(mLayer->GetUVSetCount(), 2);
    stray->Destroy();

    // SetLayerElementOfType fills only the slot it names.
    VykLayerElementUV* plain = VykLayerElementUV::Create(mMesh, "plain");
    // Setting null empties channel 14 and the plain slot but does not destroy diffuse. The test
    // still has the pointer and destroys it at the end, when no slot holds it.
    mLayer->SetUVs(nullptr, 14);
    mLayer->SetLayerElementOfType(plain, 14, true);
    EXPECT_EQ(mLayer->GetUVs(14), plain);
    EXPECT_EQ(mLayer->GetLayerElementOfType(6), nullptr);
    diffuse->Destroy();
}

TEST_F(VykLayerTest, ListsUVSetsInChannelOrder)
{
    VykLayerElementUV* bump = VykLayerElementUV::Create(mMesh, "bump");
    VykLayerElementUV* emissive = VykLayerElementUV::Create(mMesh, "emissive");
    VykLayerElementUV* diffuse = VykLayerElementUV::Create(mMesh, "diffuse");
    // Stored from the highest channel down, so a list in insertion order would fail the checks
    // below.
    mLayer->SetUVs(bump, 24);
    mLayer->SetUVs(emissive, 16);
    mLayer->SetUVs(diffuse, 14);

    const VykArray<int32_t> channels = mLayer->GetUVSetChannels();
    EXPECT_EQ(std::vector<int32_t>(channels.begin(), channels.end()), (std::vector<int32_t>{14, 16, 24}));
    const VykArray<VykLayerElementUV*> sets = mLayer->GetUVSets();
    EXPECT_EQ(std::vector<VykLayerElementUV*>(sets.begin(), sets.end()),
              (std::vector<VykLayerElementUV*>{diffuse, emissive, bump}));
    EXPECT_EQ(mLayer->GetUVSetCount(), 3);
}

TEST_F(VykLayerTest, GivesATextureItsChannelDataTypeAndAReference)
{
    struct Case
    {
        int channel;
        const char* dataType;
    };
    const Case cases[] = {{14, "Diffuse"},   {15, "DiffuseFactor"}, {16, "Emissive"},
                          {22, "Shininess"}, {23, "NormalMap"},     {30, "VectorDisplacement"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        VykLayerElementTexture* texture = VykLayerElementTexture::Create(mMesh, "t");
        // Storing a texture changes the element itself: its data type goes from
        // LayerElementTexture to the channel's own type, and its reference count from 0 to 1.
        mLayer->SetTextures(c.channel, texture);
        EXPECT_EQ(mLayer->GetTextures(c.channel), texture);
        EXPECT_EQ(mLayer->GetLayerElementOfType(c.channel, false), texture);
        EXPECT_STREQ(texture->GetDataType().GetName(), c.dataType);
        EXPECT_EQ(texture->GetReferenceCount(), 1);
    }
}

TEST_F(VykLayerTest, RefusesTextureChannelsOutsideTheTable)
{
    VykLayerElementTexture* texture = VykLayerElementTexture::Create(mMesh, "t");
    for (int channel : {13, 31, 0, -1, 1000}) {
        mLayer->SetTextures(channel, texture);
        EXPECT_EQ(mLayer->GetTextures(channel), nullptr) << channel;
    }
    // A refused channel must leave the element as it was, with no reference and its first data
    // type.
    EXPECT_EQ(texture->GetReferenceCount(), 0);
    EXPECT_STREQ(texture->GetDataType().GetName(), "LayerElementTexture");
    // Numbers up to 13 are valid slots for other kinds, so this makes sure that the texture did
    // not land in one.
    for (int type = 1; type <= 13; ++type)
        EXPECT_EQ(mLayer->GetLayerElementOfType(type), nullptr) << type;
    EXPECT_EQ(mLayer->GetUVs(13), nullptr);
    texture->Destroy();
}

TEST_F(VykLayerTest, ClearDestroysAnElementHeldInTwoSlotsOnce)
{
    VykLayerElementNormal* normals = VykLayerElementNormal::Create(mMesh, "n");
    // The normals sit in slots 1 and 2. The UV element sits in three: channel 14, the plain slot
    // that comes with it, and channel 17. Clear has to destroy once per element, not once per
    // slot.
    mLayer->SetLayerElementOfType(normals, 1);
    mLayer->SetLayerElementOfType(normals, 2);
    VykLayerElementUV* uv = VykLayerElementUV::Create(mMesh, "uv");
    mLayer->SetUVs(uv, 14);
    mLayer->SetLayerElementOfType(uv, 17, true);

    mLayer->Clear();
    for (int type = 1; type <= 13; ++type)
        EXPECT_EQ(mLayer->GetLayerElementOfType(type), nullptr) << type;
    EXPECT_EQ(mLayer->GetUVSetCount(), 0);
}

namespace vyk_layer_test {

// Global, because the memory handlers are plain functions with no context argument. The addresses
// are for comparison and must not be dereferenced.
std::vector<void*> gFreedBlocks;

void RecordFree(void* block)
{
    // Notes the address first, then lets the default handler do the real free.
    gFreedBlocks.push_back(block);
    VykGetDefaultFreeHandler()(block);
}

// The largest block asked for while the handlers are set.
size_t gLargestRequest = 0;

void* RecordMalloc(size_t size)
{
    // Keeps a running maximum, so a test has to set gLargestRequest to 0 before it installs the
    // handlers.
    gLargestRequest = std::max(gLargestRequest, size);
    return VykGetDefaultMallocHandler()(size);
}

void* RecordRealloc(void* block, size_t size)
{
    gLargestRequest = std::max(gLargestRequest, size);
    return VykGetDefaultReallocHandler()(block, size);
}

} // namespace vyk_layer_test

using vyk_layer_test::gFreedBlocks;
using vyk_layer_test::RecordFree;

TEST_F(VykLayerTest, ClearReleasesEveryChannelReferenceButLeavesOtherLayersTheirElement)
{
    VykLayerElementTexture* inOneLayer = VykLayerElementTexture::Create(mMesh, "one");
    // inOneLayer has two references from one layer, while shared gets one from each of two layers.
    // Clearing mLayer has to give back both of the first and a single one of the second, so the
    // first is freed and the second survives.
    mLayer->SetTextures(14, inOneLayer);
    mLayer->SetTextures(15, inOneLayer);
    VykLayerElementTexture* shared = VykLayerElementTexture::Create(mMesh, "shared");
    // One entry, even a null one, shows later that the surviving element still has its content.
    shared->GetDirectArray().Add(nullptr);
    mLayer->SetTextures(16, shared);
    VykLayer* other = mMesh->GetLayer(mMesh->CreateLayer());
    ASSERT_NE(other, nullptr);
    other->SetTextures(16, shared);

    gFreedBlocks.clear();
    const VykFreeHandler previous = VykGetFreeHandler();
    VykSetFreeHandler(RecordFree);
    mLayer->Clear();
    // Put back before the checks, because an ASSERT leaves the test at once and would leave the
    // recording handler installed.
    VykSetFreeHandler(previous);
    const auto freed = [](const void* block) {
        return std::find(gFreedBlocks.begin(), gFreedBlocks.end(), block) != gFreedBlocks.end();
    };
    EXPECT_TRUE(freed(inOneLayer));
    EXPECT_FALSE(freed(shared));
    ASSERT_EQ(other->GetTextures(16), shared);
    EXPECT_EQ(shared->GetDirectArray().GetCount(), 1);
    other->Clear();
}

namespace vyk_layer_test {

// Records the blocks freed while it lives.
class FreeRecorder
{
public:
    // Saves the old handler in the initializer, before the body replaces it. The list is global,
    // so a second recorder started while one lives would wipe the entries of the first.
    FreeRecorder() : mPrevious(VykGetFreeHandler())
    {
        gFreedBlocks.clear();
        VykSetFreeHandler(RecordFree);
    }
    // Restoring in the destructor also covers a test that returns early on an ASSERT.
    ~FreeRecorder() { VykSetFreeHandler(mPrevious); }
    FreeRecorder(const FreeRecorder&) = delete;
    FreeRecorder& operator=(const FreeRecorder&) = delete;

    // Compares addresses without touching the block, so it works for freed memory. An address that
    // a later allocation reuses still counts as freed.
    bool Freed(const void* block) const
    {
        return std::find(gFreedBlocks.begin(), gFreedBlocks.end(), block) != gFreedBlocks.end();
    }

private:
    VykFreeHandler mPrevious;
};

} // namespace vyk_layer_test

TEST_F(VykLayerTest, AnElementTwoLayersHoldOutlivesTheClearOrCopyOfOne)
{
    enum class Setter { Normals, OfType, UVs, Textures };
    enum class Change { Clear, CopyFromEmpty };
    struct Case
    {
        Setter setter;
        Change change;
    };
    // Pairs each setter with both ways in which a layer lets go of its elements: being cleared,
    // and being overwritten from an empty layer.
    const Case cases[] = {
        {Setter::Normals, Change::Clear},  {Setter::Normals, Change::CopyFromEmpty},
        {Setter::OfType, Change::Clear},   {Setter::OfType, Change::CopyFromEmpty},
        {Setter::UVs, Change::Clear},      {Setter::UVs, Change::CopyFromEmpty},
        {Setter::Textures, Change::Clear}, {Setter::Textures, Change::CopyFromEmpty},
    };
    VykLayer* empty = VykLayer::New(mMesh);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "setter " << static_cast<int>(c.setter) << " change "
                                        << static_cast<int>(c.change));
        VykLayer* first = mMesh->GetLayer(mMesh->CreateLayer());
        VykLayer* second = mMesh->GetLayer(mMesh->CreateLayer());
        ASSERT_NE(second, nullptr);
        // Four elements are made in each row, but the switch stores just one of them, in both
        // layers. The others are merely owned by the mesh.
        VykLayerElementNormal* normals = VykLayerElementNormal::Create(mMesh, "n");
        VykLayerElementVertexColor* colors = VykLayerElementVertexColor::Create(mMesh, "c");
        VykLayerElementUV* uv = VykLayerElementUV::Create(mMesh, "uv");
        VykLayerElementTexture* texture = VykLayerElementTexture::Create(mMesh, "t");
        VykLayerElementArraysBase* shared = nullptr;
        for (VykLayer* layer : {first, second}) {
            switch (c.setter) {
            case Setter::Normals: layer->SetNormals(normals); shared = normals; break;
            case Setter::OfType: layer->SetLayerElementOfType(colors, eVykLayerElementVertexColor); shared = colors; break;
            case Setter::UVs: layer->SetUVs(uv, eVykTextureDiffuse); shared = uv; break;
            case Setter::Textures: layer->SetTextures(eVykTextureBump, texture); shared = texture; break;
            }
        }
        // The value 3 is a marker which shows that the shared element kept its content.
        shared->GetIndexArray().Add(3);

        // Starts after the set-up and ends with the row, so it records just the frees of this
        // change and of the Clear below.
        vyk_layer_test::FreeRecorder recorder;
        if (c.change == Change::Clear)
            first->Clear();
        else
            first->CopyFrom(*empty);
        EXPECT_FALSE(recorder.Freed(shared));
        EXPECT_EQ(first->GetLayerElementOfType(eVykLayerElementNormal), nullptr);
        ASSERT_EQ(vyk_layer_test::IntValues(shared->GetIndexArray()), (std::vector<int>{3}));
        EXPECT_EQ(shared->GetOwner(), mMesh);
        // Holders count slots, not layers. The diffuse UV element sits in second's channel 14 and
        // in its plain slot, so 2 remain; the other kinds have one slot left.
        EXPECT_EQ(shared->GetHolderCount(), c.setter == Setter::UVs ? 2 : 1);

        // The last layer to let go frees it, once.
        second->Clear();
        EXPECT_TRUE(recorder.Freed(shared));
    }
    VykLayer::Delete(empty);
}

TEST_F(VykLayerTest, CopyingALayerFromItselfChangesNothing)
{
    VykLayerElementNormal* normals = VykLayerElementNormal::Create(mMesh, "n");
    normals->GetDirectArray().Add(VykVector4(0, 0, 1, 0));
    mLayer->SetNormals(normals);
    VykLayerElementUV* uv = VykLayerElementUV::Create(mMesh, "uv");
    uv->GetDirectArray().Add(VykVector2(0.5, 0.5));
    mLayer->SetUVs(uv, eVykTextureDiffuse);
    VykLayerElementTexture* texture = VykLayerElementTexture::Create(mMesh, "t");
    mLayer->SetTextures(eVykTextureSpecular, texture);
    mLayer->SetUserData(vyk_layer_test::MakeUserData(mMesh));
    VykLayerElementUserData* userData = mLayer->GetUserData();

    // A copy normally replaces the target's content. Here source and target are one, so clearing
    // first would destroy what is to be copied. An empty list of freed blocks shows that nothing
    // was replaced.
    vyk_layer_test::FreeRecorder recorder;
    mLayer->CopyFrom(*mLayer);
    EXPECT_TRUE(gFreedBlocks.empty());
    EXPECT_EQ(mLayer->GetNormals(), normals);
    EXPECT_EQ(mLayer->GetNormals()->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(mLayer->GetUVs(eVykTextureDiffuse), uv);
    EXPECT_EQ(mLayer->GetLayerElementOfType(eVykLayerElementUV), uv);
    EXPECT_EQ(vyk_layer_test::UValues(*uv), (std::vector<double>{0.5}));
    EXPECT_EQ(mLayer->GetTextures(eVykTextureSpecular), texture);
    EXPECT_EQ(texture->GetReferenceCount(), 1);
    EXPECT_EQ(mLayer->GetUserData(), userData);
    EXPECT_EQ(userData->GetDataCount(), 2);
}

TEST_F(VykLayerTest, ATextureElementSharedByLayersGoesWithItsGeometry)
{
    // The number of layers that store the same texture element with SetTextures.
    for (int sharing : {1, 2, 3}) {
        SCOPED_TRACE(sharing);
        VykBlockWatch watch;
        VykMesh* mesh = VykMesh::Create(mManager, "shared");
        VykLayerElementTexture* texture = VykLayerElementTexture::Create(mesh, "t");
        texture->GetDirectArray().Add(nullptr);
        // Each layer uses another channel: with sharing 3 the texture sits in channels 14, 15 and
        // 16 of three layers.
        for (int i = 0; i < sharing; ++i)
            mesh->GetLayer(mesh->CreateLayer())->SetTextures(eVykTextureDiffuse + i, texture);
        EXPECT_EQ(texture->GetReferenceCount(), sharing);
        // The test does not destroy the texture itself. Destroying the mesh has to release the
        // reference of each layer and then the element, which the live count of 0 confirms.
        mesh->Destroy();
        EXPECT_EQ(watch.GetLiveCount(), 0u);
    }
}

TEST_F(VykLayerTest, AnElementHeldByAnotherGeometrysLayerOutlivesItsOwner)
{
    VykBlockWatch watch;
    VykMesh* owner = VykMesh::Create(mManager, "owner");
    VykMesh* borrower = VykMesh::Create(mManager, "borrower");
    VykLayerElementTexture* texture = VykLayerElementTexture::Create(owner, "t");
    texture->GetDirectArray().Add(nullptr);
    VykLayerElementNormal* normals = VykLayerElementNormal::Create(owner, "n");
    normals->GetDirectArray().Add(VykVector4(1, 0, 0, 0));
    // The texture is held by layers of both meshes, the normals by the borrower's layer alone,
    // although owner created both.
    owner->GetLayer(owner->CreateLayer())->SetTextures(eVykTextureDiffuse, texture);
    VykLayer* layer = borrower->GetLayer(borrower->CreateLayer());
    layer->SetTextures(eVykTextureDiffuse, texture);
    layer->SetNormals(normals);

    // Both elements outlive their owner because a layer of the other mesh still holds them. Their
    // owner pointer has to become null, or it would point to a deleted mesh. Destroying the
    // borrower then frees them.
    owner->Destroy();
    ASSERT_EQ(layer->GetTextures(eVykTextureDiffuse), texture);
    EXPECT_EQ(texture->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(texture->GetOwner(), nullptr);
    borrower->Destroy();
    EXPECT_EQ(watch.GetLiveCount(), 0u);
}

TEST_F(VykLayerTest, CopiesElementsIntoFreshOnes)
{
    VykLayerElementNormal* normals = VykLayerElementNormal::Create(mMesh, "normals");
    normals->SetMappingMode(eVykByPolygonVertex);
    normals->SetReferenceMode(eVykIndexToDirect);
    normals->GetDirectArray().Add(VykVector4(0, 0, 1, 0));
    normals->GetIndexArray().Add(0);
    normals->GetIndexArray().Add(0);
    mLayer->SetNormals(normals);
    VykLayerElementTexture* texture = VykLayerElementTexture::Create(mMesh, "wood");
    texture->SetBlendMode(2);
    texture->SetAlpha(0.25);
    mLayer->SetTextures(18, texture);
    VykLayerElementUV* uv = VykLayerElementUV::Create(mMesh, "map1");
    uv->GetDirectArray().Add(VykVector2(0.5, 0.75));
    mLayer->SetUVs(uv, 18);
    mLayer->SetUserData(vyk_layer_test::MakeUserData(mMesh));

    VykLayer* copy = VykLayer::New(mMesh);
    copy->CopyFrom(*mLayer);

    ASSERT_NE(copy->GetNormals(), nullptr);
    // Copying has to create new elements; a shared one would let changes in one layer show in the
    // other.
    EXPECT_NE(copy->GetNormals(), normals);
    EXPECT_STREQ(copy->GetNormals()->GetName(), "normals");
    EXPECT_EQ(copy->GetNormals()->GetReferenceMode(), eVykIndexToDirect);
    EXPECT_EQ(copy->GetNormals()->GetMappingMode(), eVykByPolygonVertex);
    EXPECT_EQ(copy->GetNormals()->GetDirectArray().GetAt(0), VykVector4(0, 0, 1, 0));
    EXPECT_EQ(vyk_layer_test::IntValues(copy->GetNormals()->GetIndexArray()), (std::vector<int>{0, 0}));

    VykLayerElementTexture* copiedTexture = copy->GetTextures(18);
    ASSERT_NE(copiedTexture, nullptr);
    EXPECT_NE(copiedTexture, texture);
    EXPECT_STREQ(copiedTexture->GetName(), "wood");
    // The copied texture has the general data type and 0 references, unlike its source, which
    // SetTextures gave the channel type Ambient and one reference.
    EXPECT_STREQ(copiedTexture->GetDataType().GetName(), "LayerElementTexture");
    EXPECT_STREQ(texture->GetDataType().GetName(), "Ambient");
    EXPECT_EQ(copiedTexture->GetBlendMode(), 2);
    EXPECT_DOUBLE_EQ(copiedTexture->GetAlpha(), 0.25);
    EXPECT_EQ(copiedTexture->GetReferenceCount(), 0);

    ASSERT_NE(copy->GetUVs(18), nullptr);
    EXPECT_EQ(vyk_layer_test::UValues(*copy->GetUVs(18)), (std::vector<double>{0.5}));
    // No channel-14 UV in the source: the plain UV slot stays empty.
    EXPECT_EQ(copy->GetLayerElementOfType(6), nullptr);

    VykLayerElementUserData* userData = copy->GetUserData();
    ASSERT_NE(userData, nullptr);
    EXPECT_NE(userData, mLayer->GetUserData());
    EXPECT_STREQ(userData->GetName(), "extra");
    EXPECT_EQ(userData->GetId(), 7);
    auto* weights = static_cast<VykLayerElementArrayTemplate<float>*>(userData->GetDataArray(0));
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->GetCount(), 2);
    EXPECT_FLOAT_EQ(weights->GetAt(1), 2.5f);

    // Copying a layer whose channel 14 has a UV element fills the plain slot.
    VykLayerElementUV* diffuse = VykLayerElementUV::Create(mMesh, "diffuse");
    mLayer->SetUVs(diffuse, 14);
    // This copy goes into a layer that already has content. The plain slot has to point to the
    // same new element as channel 14, not to a second copy.
    copy->CopyFrom(*mLayer);
    ASSERT_NE(copy->GetUVs(14), nullptr);
    EXPECT_EQ(copy->GetLayerElementOfType(6), copy->GetUVs(14));
    EXPECT_NE(copy->GetUVs(14), diffuse);

    copy->Clear();
    VykLayer::Delete(copy);
}

TEST_F(VykLayerTest, WritesFortySevenEmptyRecordsForAnEmptyLayer)
{
    MemoryStream stream;
    ASSERT_TRUE(mLayer->WriteToStream(&stream));
    // Thirteen single slots plus seventeen channels with two slots each make 47 records. An empty
    // record takes 5 bytes, a 4-byte slot number and a presence byte of 0, so the total is 235.
    ASSERT_EQ(stream.mBytes.size(), 47u * 5u);
    std::vector<int32_t> numbers;
    for (size_t offset = 0; offset < stream.mBytes.size(); offset += 5) {
        int32_t number = 0;
        // Copied out with memcpy because records start at multiples of 5, where an int32_t is
        // mostly not aligned.
        std::memcpy(&number, stream.mBytes.data() + offset, 4);
        numbers.push_back(number);
        EXPECT_EQ(stream.mBytes[offset + 4], 0) << offset;
    }
    std::vector<int32_t> expected;
    for (int type = 1; type <= 13; ++type)
        expected.push_back(type);
    // A channel has a texture slot and a UV slot, so its number comes twice in a row.
    for (int channel = 14; channel <= 30; ++channel) {
        expected.push_back(channel);
        expected.push_back(channel);
    }
    EXPECT_EQ(numbers, expected);
}

TEST_F(VykLayerTest, ADamagedSwapStreamIsRefusedWithoutReservingWhatItClaims)
{
    // A normals record whose direct array claims 50 million vectors but
    // brings none: refused, and the array never asks for the claimed size.
    MemoryStream claim;
    // Builds the start of a stream by hand: slot number 1, the presence byte, then the direct
    // count and nothing after it.
    const int32_t head = 1;
    const uint8_t present = 1;
    const int32_t count = 50000000;
    claim.Write(&head, 4);
    claim.Write(&present, 1);
    claim.Write(&count, 4);
    vyk_layer_test::gLargestRequest = 0;
    const VykMallocHandler previousMalloc = VykGetMallocHandler();
    const VykReallocHandler previousRealloc = VykGetReallocHandler();
    VykSetMallocHandler(vyk_layer_test::RecordMalloc);
    VykSetReallocHandler(vyk_layer_test::RecordRealloc);
    const bool read = mLayer->ReadFromStream(&claim);
    VykSetMallocHandler(previousMalloc);
    VykSetReallocHandler(previousRealloc);
    EXPECT_FALSE(read);
    // Fifty million vectors of four doubles would take 1.6 billion bytes. The limit is 16 MiB, or
    // 16,777,216 bytes, so reserving the claimed size up front fails this check.
    EXPECT_LT(vyk_layer_test::gLargestRequest, size_t(16) << 20);

    // User data whose data type is not in the registry cannot be named again
    // on the way back, and is refused rather than trusted.
    VykDataType custom("CustomWeight", eVykFloat);
    VykArray<VykDataType> types;
    types.Add(custom);
    VykArray<const char*> names;
    names.Add("w");
    VykLayerElementUserData* element = VykLayerElementUserData::Create(mMesh, 1, types, names, "custom");
    MemoryStream stream;
    ASSERT_TRUE(element->WriteToStream(&stream));
    VykLayerElementUserData* restored =
        VykLayerElementUserData::Create(mMesh, 0, VykArray<VykDataType>(), VykArray<const char*>(), "");
    EXPECT_FALSE(restored->ReadFromStream(&stream));
    // Both elements go before the custom data type, which one of them was built from.
    element->Destroy();
    restored->Destroy();
    custom.Destroy();
}

TEST_F(VykLayerTest, SurvivesASwapOutAndIn)
{
    VykLayerElementSmoothing* smoothing = VykLayerElementSmoothing::Create(mMesh, "smooth");
    smoothing->SetMappingMode(eVykByPolygon);
    smoothing->GetDirectArray().Add(1);
    smoothing->GetDirectArray().Add(0);
    mLayer->SetSmoothing(smoothing);
    VykLayerElementUV* diffuse = VykLayerElementUV::Create(mMesh, "map1");
    diffuse->GetDirectArray().Add(VykVector2(0.25, 1.0));
    mLayer->SetUVs(diffuse, 14);
    VykLayerElementTexture* texture = VykLayerElementTexture::Create(mMesh, "tex");
    mLayer->SetTextures(20, texture);
    VykLayerElementUserData* userData = vyk_layer_test::MakeUserData(mMesh);
    userData->SetMappingMode(eVykByControlPoint);
    mLayer->SetUserData(userData);
    // Something after the user data, to show the records stay aligned.
    VykLayerElementVisibility* visibility = VykLayerElementVisibility::Create(mMesh, "vis");
    visibility->GetDirectArray().Add(true);
    mLayer->SetVisibility(visibility);

    MemoryStream stream;
    ASSERT_TRUE(mLayer->WriteToStream(&stream));
    // Empties the layer, so whatever is found after the read came from the stream.
    mLayer->Clear();

    ASSERT_TRUE(mLayer->ReadFromStream(&stream));
    // The read has to use up the stream exactly; a record taken too short or too long would leave
    // the position elsewhere.
    EXPECT_EQ(stream.mPosition, static_cast<int>(stream.mBytes.size()));
    ASSERT_NE(mLayer->GetSmoothing(), nullptr);
    EXPECT_STREQ(mLayer->GetSmoothing()->GetName(), "smooth");
    EXPECT_EQ(mLayer->GetSmoothing()->GetMappingMode(), eVykByPolygon);
    EXPECT_EQ(vyk_layer_test::IntValues(mLayer->GetSmoothing()->GetDirectArray()), (std::vector<int>{1, 0}));
    ASSERT_NE(mLayer->GetUVs(14), nullptr);
    // Slot 6 and channel 14 have a record each but must come back as one element, or later changes
    // would reach just one of the two slots.
    EXPECT_EQ(mLayer->GetLayerElementOfType(6), mLayer->GetUVs(14));
    EXPECT_EQ(vyk_layer_test::UValues(*mLayer->GetUVs(14)), (std::vector<double>{0.25}));
    ASSERT_NE(mLayer->GetTextures(20), nullptr);
    EXPECT_STREQ(mLayer->GetTextures(20)->GetName(), "tex");
    ASSERT_NE(mLayer->GetVisibility(), nullptr);
    EXPECT_EQ(mLayer->GetVisibility()->GetDirectArray().GetAt(0), true);

    VykLayerElementUserData* restored = mLayer->GetUserData();
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetId(), 7);
    EXPECT_STREQ(restored->GetName(), "extra");
    EXPECT_EQ(restored->GetMappingMode(), eVykByControlPoint);
    ASSERT_EQ(restored->GetDataCount(), 2);
    EXPECT_STREQ(restored->GetDataName(0), "weight");
    EXPECT_STREQ(restored->GetDataName(1), "tag");
    // The string field returns with its name and type but still without an array, as it had none
    // when it was written.
    EXPECT_EQ(restored->GetDataType(1), VykGetStandardDataType(VykStandardDataType::KString));
    EXPECT_EQ(restored->GetDataArray(1), nullptr);
    auto* weights = static_cast<VykLayerElementArrayTemplate<float>*>(restored->GetDataArray(0));
    ASSERT_NE(weights, nullptr);
    ASSERT_EQ(weights->GetCount(), 2);
    EXPECT_FLOAT_EQ(weights->GetAt(0), 1.5f);
    EXPECT_FLOAT_EQ(weights->GetAt(1), 2.5f);
}

TEST_F(VykLayerTest, ReportsAShortStream)
{
    VykLayerElementNormal* normals = VykLayerElementNormal::Create(mMesh, "n");
    normals->GetDirectArray().Add(VykVector4(1, 0, 0, 0));
    mLayer->SetNormals(normals);
    MemoryStream full;
    ASSERT_TRUE(mLayer->WriteToStream(&full));
    // Cut 3 falls inside the first slot number. Cut 12 is past the number, presence byte and
    // direct count, 9 bytes together, and 3 bytes into the vector. The last cut drops a single
    // byte at the very end.
    for (size_t cut : {size_t(0), size_t(3), size_t(12), full.mBytes.size() - 1}) {
        SCOPED_TRACE(cut);
        MemoryStream stream;
        stream.mBytes.assign(full.mBytes.begin(), full.mBytes.begin() + static_cast<long>(cut));
        VykLayer* layer = VykLayer::New(mMesh);
        EXPECT_FALSE(layer->ReadFromStream(&stream));
        // A failed read can leave elements behind: at the last cut the normals record was complete
        // before the stream ran out. They have to be cleared before the layer is deleted.
        layer->Clear();
        VykLayer::Delete(layer);
    }
}

TEST_F(VykLayerTest, CountsEachOccupiedSlotInItsMemorySize)
{
    const int32_t empty = mLayer->GetMemorySize();
    EXPECT_EQ(empty, static_cast<int32_t>(sizeof(VykLayer)));
    VykLayerElementUV* uv = VykLayerElementUV::Create(mMesh, "uv");
    uv->GetDirectArray().Add(VykVector2(0, 0));
    mLayer->SetUVs(uv, 14);
    // The element sits in the plain slot and in channel 14's slot.
    EXPECT_EQ(mLayer->GetMemorySize(), empty + 2 * uv->GetMemorySize());
}

// An empty subclass gives these tests a suite name of their own with the same fixture.
class VykLayerElementUserDataTest : public VykLayerTest
{
};

TEST_F(VykLayerElementUserDataTest, BuildsOneDataArrayPerPlainType)
{
    struct Case
    {
        VykStandardDataType type;
        int baseType; // 0: no data array
    };
    // The last two types get no data array, yet they count as fields: the element reports six,
    // with null arrays at 4 and 5.
    const Case cases[] = {
        {VykStandardDataType::Bool, eVykBool},     {VykStandardDataType::Integer, eVykInt},
        {VykStandardDataType::Float, eVykFloat},   {VykStandardDataType::Number, eVykDouble},
        {VykStandardDataType::KString, 0},         {VykStandardDataType::Vector, 0},
    };
    VykArray<VykDataType> types;
    VykArray<const char*> names;
    for (const Case& c : cases) {
        types.Add(VykGetStandardDataType(c.type));
        names.Add(VykGetStandardDataTypeName(c.type));
    }
    VykLayerElementUserData* element = VykLayerElementUserData::Create(mMesh, 3, types, names, "ud");
    EXPECT_STREQ(element->GetDataType().GetName(), "LayerElementUserData");
    EXPECT_STREQ(element->GetName(), "ud");
    EXPECT_EQ(element->GetId(), 3);
    ASSERT_EQ(element->GetDataCount(), 6);
    EXPECT_EQ(element->GetDirectArray().GetCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        VykLayerElementArray* data = element->GetDataArray(i);
        if (cases[i].baseType == 0) {
            EXPECT_EQ(data, nullptr);
        } else {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(data->GetDataType(), cases[i].baseType);
        }
        EXPECT_STREQ(element->GetDataName(i), VykGetStandardDataTypeName(cases[i].type));
    }
    // Valid fields are 0 to 5. An index on either side of them gives null or an invalid data type.
    EXPECT_EQ(element->GetDataArray(6), nullptr);
    EXPECT_EQ(element->GetDataName(-1), nullptr);
    EXPECT_FALSE(element->GetDataType(6).IsValid());
    // 48 + 0 + 4 + 96 + 48 = 196 bytes for six fields whose data arrays hold no values yet.
    EXPECT_EQ(element->GetMemorySize(), 8 * 6 + 4 * 0 + 4 + 16 * 6 + 8 * 6);

    // Clear removes the fields and their names, but the id stays.
    EXPECT_TRUE(element->Clear());
    EXPECT_EQ(element->GetDataCount(), 0);
    EXPECT_EQ(element->GetDataName(0), nullptr);
    EXPECT_EQ(element->GetDirectArray().GetCount(), 0);
    EXPECT_EQ(element->GetId(), 3);
    element->Destroy();
}

TEST_F(VykLayerElementUserDataTest, ClonesValuesModesAndIndexWithoutTheName)
{
    VykArray<VykDataType> types;
    types.Add(VykGetStandardDataType(VykStandardDataType::Integer));
    VykArray<const char*> names;
    names.Add("ids");
    VykLayerElementUserData* source = VykLayerElementUserData::Create(mMesh, 9, types, names, "source");
    auto* ids = static_cast<VykLayerElementArrayTemplate<int>*>(source->GetDataArray(0));
    for (int value : {4, 8, 15, 16, 23})
        ids->Add(value);
    source->SetMappingMode(eVykByPolygonVertex);
    source->SetReferenceMode(eVykIndexToDirect);
    for (int value : {0, 1, 1, 4})
        source->GetIndexArray().Add(value);

    // Clone leaves the name empty. Copying a whole layer, in contrast, carries the name of its
    // user data over.
    VykLayerElementUserData* copy = VykLayerElementUserData::Clone(mMesh, *source);
    EXPECT_STREQ(copy->GetName(), "");
    EXPECT_EQ(copy->GetId(), 9);
    EXPECT_EQ(copy->GetMappingMode(), eVykByPolygonVertex);
    EXPECT_EQ(copy->GetReferenceMode(), eVykIndexToDirect);
    EXPECT_EQ(vyk_layer_test::IntValues(copy->GetIndexArray()), (std::vector<int>{0, 1, 1, 4}));
    auto* copied = static_cast<VykLayerElementArrayTemplate<int>*>(copy->GetDataArray(0));
    ASSERT_NE(copied, nullptr);
    ASSERT_NE(copied, ids);
    EXPECT_EQ(vyk_layer_test::IntValues(*copied), (std::vector<int>{4, 8, 15, 16, 23}));
    // Changing the source from 4 to 99 and still finding 4 in the copy shows that the values were
    // copied, not the pointer to their array.
    ids->SetAt(0, 99);
    EXPECT_EQ(copied->GetAt(0), 4);
    copy->Destroy();
    source->Destroy();
}

// A mesh instanced by one node that has the materials A and B.
class VykLayerElementMaterialTest : public VykLayerTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since it provides mManager, mMesh and mLayer.
        VykLayerTest::SetUp();
        mNode = VykNode::Create(mManager, "node");
        // The element belongs to the mesh and reaches the node's materials through this link. They
        // are added as A, then B, which gives them the indexes 0 and 1.
        mNode->SetNodeAttribute(mMesh);
        mA = VykSurfaceLambert::Create(mManager, "A");
        mB = VykSurfaceLambert::Create(mManager, "B");
        mNode->AddMaterial(mA);
        mNode->AddMaterial(mB);
        mMaterials = VykLayerElementMaterial::Create(mMesh, "materials");
        mLayer->SetMaterials(mMaterials);
    }

    void TearDown() override
    {
        // The flag outlives a single test, so it is cleared here in case a test stopped while it
        // was set. The base teardown then runs with it off.
        VykSetFastDestroy(false);
        VykLayerTest::TearDown();
    }

    // Takes a snapshot in the node's order, so that whole lists can be compared.
    std::vector<VykSurfaceMaterial*> NodeMaterials() const
    {
        std::vector<VykSurfaceMaterial*> materials;
        for (int i = 0; i < mNode->GetMaterialCount(); ++i)
            materials.push_back(mNode->GetMaterial(i));
        return materials;
    }

    VykNode* mNode = nullptr;
    VykSurfaceMaterial* mA = nullptr;
    VykSurfaceMaterial* mB = nullptr;
    VykLayerElementMaterial* mMaterials = nullptr;
};

TEST_F(VykLayerElementMaterialTest, ShowsAndReordersTheNodeMaterials)
{
    EXPECT_STREQ(mMaterials->GetDataType().GetName(), "LayerElementMaterial");
    auto& array = mMaterials->GetDirectArray();
    // The locked view starts as the node's list {A, B}. Swapping the entries changes the view, and
    // once Release has ended the lock the node's list reads {B, A}.
    VykSurfaceMaterial** view = array.GetLocked(eVykArrayAccessReadWrite);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], mA);
    EXPECT_EQ(view[1], mB);
    view[0] = mB;
    view[1] = mA;
    array.Release(&view);
    EXPECT_EQ(NodeMaterials(), (std::vector<VykSurfaceMaterial*>{mB, mA}));
    EXPECT_EQ(array.GetCount(), 2);
}

TEST_F(VykLayerElementMaterialTest, PutsTheArrayFirstAndKeepsTheOtherMaterials)
{
    auto& array = mMaterials->GetDirectArray();
    // Leaves one entry, which SetAt makes B. The node then has the array's B first and its other
    // material A after it: a material missing from the array is moved back, not dropped.
    array.Resize(1);
    array.SetAt(0, mB);
    EXPECT_EQ(array.GetCount(), 1);
    EXPECT_EQ(NodeMaterials(), (std::vector<VykSurfaceMaterial*>{mB, mA}));
}

TEST_F(VykLayerElementMaterialTest, StaysAPlainArrayWithoutANodeAtItsIndex)
{
    // One node uses the mesh, at index 0, so index 1 finds none. With no list to mirror, the array
    // starts empty and what is added to it stays local.
    mMaterials->SetOwnerNodeIndex(1);
    EXPECT_EQ(mMaterials->GetOwnerNodeIndex(), 1);
    EXPECT_EQ(mMaterials->GetOwner(), mMesh);
    auto& array = mMaterials->GetDirectArray();
    EXPECT_EQ(array.GetCount(), 0);
    array.Add(mB);
    EXPECT_EQ(array.GetCount(), 1);
    EXPECT_EQ(NodeMaterials(), (std::vector<VykSurfaceMaterial*>{mA, mB}));
}

TEST_F(VykLayerElementMaterialTest, NeitherFillsNorWritesBackWhileFastDestroyIsSet)
{
    // With the flag set the array starts empty instead of showing A and B, and the added B stays
    // in the array. The node is checked after the flag is off again, so a late write-back would be
    // noticed too.
    VykSetFastDestroy(true);
    auto& array = mMaterials->GetDirectArray();
    EXPECT_EQ(array.GetCount(), 0);
    array.Add(mB);
    EXPECT_EQ(array.GetCount(), 1);
    VykSetFastDestroy(false);
    EXPECT_EQ(NodeMaterials(), (std::vector<VykSurfaceMaterial*>{mA, mB}));
}

TEST_F(VykLayerElementMaterialTest, CopiesIntoALayerAsARealMaterialElement)
{
    mMaterials->SetReferenceMode(eVykIndexToDirect);
    mMaterials->GetIndexArray().Add(1);
    VykLayer* copy = VykLayer::New(mMesh);
    copy->CopyFrom(*mLayer);
    VykLayerElementMaterial* copied = copy->GetMaterials();
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, mMaterials);
    EXPECT_STREQ(copied->GetName(), "materials");
    EXPECT_EQ(copied->GetOwnerNodeIndex(), 0);
    EXPECT_EQ(vyk_layer_test::IntValues(copied->GetIndexArray()), (std::vector<int>{1}));
    // The copy belongs to the same mesh with node index 0, so its direct array shows the node's
    // materials, and entry 1 is B.
    EXPECT_EQ(copied->GetDirectArray().GetAt(1), mB);
    copy->Clear();
    VykLayer::Delete(copy);
    EXPECT_EQ(NodeMaterials(), (std::vector<VykSurfaceMaterial*>{mA, mB}));
}
