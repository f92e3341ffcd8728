/*
 * Exercises geometry layer elements one at a time: creation, names, reference counting, ownership,
 * assignment, index remapping and the binary stream form. Elements registered through Keep are
 * destroyed in TearDown before the manager, so tests that call Destroy themselves leave Keep out.
 * The stream tests write an element into a memory buffer, compare or alter its bytes, and read
 * them back. Expected sizes and results stand as literals in tables, where a scoped trace names
 * the failing row.
 */
#include "vyksdk/scene/geometry/VykLayerElement.h"

#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/scene/geometry/VykLayerContainer.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vyk_layer_element_test {

// A byte buffer stream: writes append, reads consume from the front.
class BufferStream : public VykIOStream
{
public:
    std::vector<unsigned char> bytes;
    size_t readPosition = 0;
    int writeLimit = -1; // bytes still accepted; -1 = no limit

    int GetState() override { return 1; }
    bool Open(void*) override { return true; }
    bool Close() override { return true; }
    bool Release() override { return true; }
    int Write(const void* data, int size) override
    {
        // The limit is a budget for the whole stream, not for one call. With writeLimit 3, a
        // 4-byte count gets 3 bytes accepted, the limit drops to 0, and later writes return 0.
        int accepted = size;
        if (writeLimit >= 0) {
            accepted = size < writeLimit ? size : writeLimit;
            writeLimit -= accepted;
        }
        const auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + accepted);
        return accepted;
    }
    int Read(void* buffer, int size) override
    {
        const size_t left = bytes.size() - readPosition;
        const size_t count = static_cast<size_t>(size) < left ? static_cast<size_t>(size) : left;
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (count > 0)
            std::memcpy(buffer, bytes.data() + readPosition, count);
        readPosition += count;
        return static_cast<int>(count);
    }
    int GetReaderID() override { return -1; }
    int GetWriterID() override { return -1; }
    void Seek(const int64_t&, const int&) override {}
    int64_t GetPosition() override { return static_cast<int64_t>(readPosition); }
    void SetPosition(int64_t) override {}
    int GetError() override { return 0; }
    void ClearError() override {}
};

// An element whose direct array was never made.
class NoDirectArray : public VykLayerElementTemplate<int>
{
public:
    static NoDirectArray* Create()
    {
        return Finish(new NoDirectArray(), nullptr, "");
    }

protected:
    NoDirectArray() : VykLayerElementTemplate(VykGetStandardDataType(VykStandardDataType::LayerElementSmoothing)) {}
    // Makes the index array alone and leaves the direct array out, which is the state the
    // exception test needs.
    void AllocateArrays() override { mIndexArray = new VykLayerElementArrayTemplate<int>(); }
};

class LayerElements : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    // Undoes the set-up in reverse: elements first, then the manager. An element that a test has
    // already deleted must not be in the list, or it would be destroyed twice.
    void TearDown() override
    {
        for (VykLayerElement* element : mElements)
            element->Destroy();
        mManager->Destroy();
    }
    template <typename Kind>
    Kind* Keep(Kind* element)
    {
        mElements.push_back(element);
        return element;
    }

    VykManager* mManager = nullptr;
    std::vector<VykLayerElement*> mElements;
};

struct Kind
{
    const char* dataTypeName;
    std::function<VykLayerElementArraysBase*()> create;
    int valueType;
    VykReferenceMode referenceMode;
    // Two direct values plus three 4-byte indexes. For four doubles that is 2 * 32 + 12 = 76, for
    // bool 2 * 1 + 12 = 14. The texture row has 12 bytes more: 2 * 8 + 12 + 12 = 40.
    int memoryOfTwoValuesAndThreeIndexes;
};

// Builds the value from its lowest byte up, so the check fixes the stored byte order whatever
// order the host uses.
int ReadInt(const std::vector<unsigned char>& bytes, size_t at)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return static_cast<int>(bits);
}

std::vector<int> Values(VykLayerElementArrayTemplate<int>& array)
{
    std::vector<int> values;
    for (int i = 0; i < array.GetCount(); ++i)
        values.push_back(array.GetAt(i));
    return values;
}

TEST_F(LayerElements, EveryKindIsCreatedWithItsDataTypeModesAndValueType)
{
    const Kind kinds[] = {
        {"LayerElementNormal", [] { return VykLayerElementNormal::Create(nullptr, "n"); }, eVykDouble4, eVykDirect, 76},
        {"LayerElementBinormal", [] { return VykLayerElementBinormal::Create(nullptr, "n"); }, eVykDouble4, eVykDirect,
         76},
        {"LayerElementTangent", [] { return VykLayerElementTangent::Create(nullptr, "n"); }, eVykDouble4, eVykDirect,
         76},
        {"LayerElementPolygonGroup", [] { return VykLayerElementPolygonGroup::Create(nullptr, "n"); }, eVykInt,
         eVykDirect, 20},
        {"LayerElementUV", [] { return VykLayerElementUV::Create(nullptr, "n"); }, eVykDouble2, eVykDirect, 44},
        {"LayerElementVertexColor", [] { return VykLayerElementVertexColor::Create(nullptr, "n"); }, eVykDouble4,
         eVykDirect, 76},
        {"LayerElementSmoothing", [] { return VykLayerElementSmoothing::Create(nullptr, "n"); }, eVykInt, eVykDirect,
         20},
        {"LayerElementCrease", [] { return VykLayerElementCrease::Create(nullptr, "n"); }, eVykDouble, eVykDirect, 28},
        {"LayerElementHole", [] { return VykLayerElementHole::Create(nullptr, "n"); }, eVykBool, eVykDirect, 14},
        {"LayerElementVisibility", [] { return VykLayerElementVisibility::Create(nullptr, "n"); }, eVykBool,
         eVykDirect, 14},
        {"LayerElementTexture", [] { return VykLayerElementTexture::Create(nullptr, "n"); }, eVykReference,
         eVykIndexToDirect, 40},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.dataTypeName);
        VykLayerElementArraysBase* element = Keep(kind.create());
        EXPECT_STREQ(element->GetDataType().GetName(), kind.dataTypeName);
        EXPECT_STREQ(element->GetName(), "n");
        EXPECT_EQ(element->GetMappingMode(), eVykNoMappingInformation);
        EXPECT_EQ(element->GetReferenceMode(), kind.referenceMode);
        EXPECT_EQ(element->GetReferenceCount(), 0);
        EXPECT_EQ(element->GetOwner(), nullptr);
        EXPECT_EQ(element->GetDirectArrayBase().GetDataType(), kind.valueType);
        EXPECT_EQ(element->GetIndexArray().GetDataType(), eVykInt);
        EXPECT_EQ(element->GetDirectArrayBase().GetCount(), 0);
        EXPECT_EQ(element->GetIndexArray().GetCount(), 0);
        // A fresh texture already counts 12 bytes, while the other kinds start at 0.
        EXPECT_EQ(element->GetMemorySize(), 0 + (kind.valueType == eVykReference ? 12 : 0));

        element->GetDirectArrayBase().AddMultiple(2);
        element->GetIndexArray().AddMultiple(3);
        EXPECT_EQ(element->GetMemorySize(), kind.memoryOfTwoValuesAndThreeIndexes);
        EXPECT_TRUE(element->Clear());
        EXPECT_EQ(element->GetDirectArrayBase().GetCount(), 0);
        EXPECT_EQ(element->GetIndexArray().GetCount(), 0);
    }
    auto* texture = Keep(VykLayerElementTexture::Create(nullptr, ""));
    EXPECT_EQ(texture->GetBlendMode(), 0);
    EXPECT_EQ(texture->GetAlpha(), 1.0);
}

// Plain TEST, without a manager, because these lookups run without one. The suite needs its own
// name, as GoogleTest does not allow TEST and TEST_F to share one.
TEST(LayerElementNames, FileTextsOfKindsChannelsAndModes)
{
    struct Case
    {
        const char* actual;
        const char* expected;
    };
    // The texts do not follow the constant names: vertex colour gives LayerElementColor,
    // ByControlPoint gives ByVertice, and the emissive texture has an underscore that vector
    // displacement lacks.
    const Case cases[] = {
        {VykLayerElementTypeName(eVykLayerElementVertexColor), "LayerElementColor"},
        {VykLayerElementTypeName(eVykLayerElementVertexCrease), "LayerElementVertexCrease"},
        {VykLayerElementTypeName(eVykLayerElementEdgeCrease), "LayerElementEdgeCrease"},
        {VykLayerElementTypeName(eVykLayerElementVisibility), "LayerElementVisibility"},
        {VykLayerElementTextureName(eVykTextureDiffuse), "LayerElementTexture"},
        {VykLayerElementTextureName(eVykTextureEmissive), "LayerElementEmissive_Textures"},
        {VykLayerElementTextureName(eVykTextureVectorDisplacement), "LayerElementVectorDisplacementTextures"},
        {VykLayerElementUVName(eVykTextureDiffuse), "LayerElementUV"},
        {VykLayerElementUVName(eVykTextureEmissive), "LayerElementEmissiveUV"},
        {VykLayerElementUVName(eVykTextureTransparencyFactor), "LayerElementTransparencyFactorUV"},
        {VykMappingModeName(eVykByControlPoint), "ByVertice"},
        {VykMappingModeName(eVykAllSame), "AllSame"},
        {VykReferenceModeName(eVykIndexToDirect), "IndexToDirect"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.actual, c.expected);
    // These values lie outside the kinds 1 to 13, just as 13 and 31 below are the direct
    // neighbours of the channels 14 to 30.
    const int outside[] = {0, 14, -1};
    for (int type : outside)
        EXPECT_EQ(VykLayerElementTypeName(type), nullptr);
    EXPECT_EQ(VykLayerElementTextureName(13), nullptr);
    EXPECT_EQ(VykLayerElementUVName(31), nullptr);
    EXPECT_EQ(VykMappingModeName(6), nullptr);
}

TEST_F(LayerElements, TextureChannelsHaveTheirOwnDataTypes)
{
    // These names differ from the file texts: the diffuse channel is Diffuse here but
    // LayerElementTexture there. A channel out of range yields an invalid data type.
    EXPECT_STREQ(VykTextureChannelDataType(eVykTextureDiffuse).GetName(), "Diffuse");
    EXPECT_STREQ(VykTextureChannelDataType(eVykTextureTransparency).GetName(), "Transparent");
    EXPECT_STREQ(VykTextureChannelDataType(eVykTextureVectorDisplacement).GetName(), "VectorDisplacement");
    EXPECT_EQ(VykTextureChannelDataType(eVykTextureBump).GetType(), eVykDouble);
    EXPECT_FALSE(VykTextureChannelDataType(31).IsValid());
}

TEST_F(LayerElements, DestroyDeletesOnlyWithTheLastReference)
{
    // Not passed to Keep, because the test deletes it. With two references the first Destroy
    // lowers the count to 1 and the second deletes. An element without references, as below, goes
    // at the first Destroy.
    VykLayerElementTexture* texture = VykLayerElementTexture::Create(nullptr, "t");
    texture->AddReference();
    texture->AddReference();
    texture->Destroy();
    EXPECT_EQ(texture->GetReferenceCount(), 1);
    texture->Destroy();
    // Deleted now; the sanitizer build catches a leak or a second delete.
    VykLayerElementNormal::Create(nullptr, "n")->Destroy();
}

TEST_F(LayerElements, OwnershipMovesTheRegistrationBetweenContainers)
{
    VykLayerContainer* first = VykLayerContainer::Create(mManager, "first");
    VykLayerContainer* second = VykLayerContainer::Create(mManager, "second");
    ASSERT_TRUE(first && second);
    VykLayerElementHole* element = VykLayerElementHole::Create(first, "h");
    EXPECT_EQ(element->GetOwner(), first);
    EXPECT_EQ(first->GetRegisteredElementCount(), 1);
    // A change of owner has to unregister the element from the old container and register it with
    // the new one, or it would be listed twice or not at all.
    element->SetOwner(second);
    EXPECT_EQ(first->GetRegisteredElementCount(), 0);
    EXPECT_EQ(second->GetRegisteredElementCount(), 1);
    EXPECT_EQ(second->GetRegisteredElement(0), element);

    element->AddReference();
    element->AddReference();
    // With two references the element outlives this call, yet it leaves its container's list at
    // once. The second Destroy drops the last reference and deletes it.
    element->Destroy();
    EXPECT_EQ(second->GetRegisteredElementCount(), 0);
    EXPECT_EQ(element->GetReferenceCount(), 1);
    element->Destroy();
}

TEST_F(LayerElements, AMissingDirectArrayIsReportedByException)
{
    NoDirectArray* broken = Keep(NoDirectArray::Create());
    try {
        broken->GetDirectArray();
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "VykLayerElementArrayTemplate - mDirectArray is NULL");
    }
    auto* target = Keep(VykLayerElementSmoothing::Create(nullptr, ""));
    // In index mode the assignment gets by with the index array, so the missing direct array does
    // no harm. Direct mode has to read it, and the exception comes out of the assignment.
    broken->SetReferenceMode(eVykIndex);
    EXPECT_NO_THROW(*target = *broken);
    broken->SetReferenceMode(eVykDirect);
    EXPECT_THROW(*target = *broken, std::runtime_error);
}

TEST_F(LayerElements, AssignmentCopiesTheArraysTheReferenceModeUses)
{
    struct Case
    {
        VykReferenceMode mode;
        std::vector<int> direct;
        std::vector<int> index;
    };
    // The target starts with direct {8} and index {9}, the source with {1, 2} and {3, 4, 5}. An
    // array the mode does not use keeps the target's old values: the index stays {9} in
    // eVykDirect, the direct array stays {8} in eVykIndex.
    const Case cases[] = {
        {eVykDirect, {1, 2}, {9}},
        {eVykIndex, {8}, {3, 4, 5}},
        {eVykIndexToDirect, {1, 2}, {3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto* source = Keep(VykLayerElementSmoothing::Create(nullptr, "source"));
        auto* target = Keep(VykLayerElementSmoothing::Create(nullptr, "target"));
        for (int v : {1, 2})
            source->GetDirectArray().Add(v);
        for (int v : {3, 4, 5})
            source->GetIndexArray().Add(v);
        target->GetDirectArray().Add(8);
        target->GetIndexArray().Add(9);
        source->SetMappingMode(eVykByPolygon);
        source->SetReferenceMode(c.mode);
        // Gives the source a count of 1, so that the target's 0 below proves references are not
        // copied. One Destroy in TearDown is still enough to delete it.
        source->AddReference();
        *target = *source;
        EXPECT_EQ(Values(target->GetDirectArray()), c.direct);
        EXPECT_EQ(Values(target->GetIndexArray()), c.index);
        EXPECT_EQ(target->GetMappingMode(), eVykByPolygon);
        EXPECT_EQ(target->GetReferenceMode(), c.mode);
        EXPECT_STREQ(target->GetName(), "target");
        EXPECT_EQ(target->GetReferenceCount(), 0);
    }
}

TEST_F(LayerElements, RemapSpreadsPolygonEntriesOverTheirCorners)
{
    auto* element = Keep(VykLayerElementSmoothing::Create(nullptr, ""));
    element->SetMappingMode(eVykByPolygon);
    element->SetReferenceMode(eVykIndexToDirect);
    element->GetIndexArray().Add(7);
    element->GetIndexArray().Add(9);
    // Polygon 0 has 3 corners and polygon 1 has 4, so entry 7 is repeated three times and 9 four
    // times. The element's own index array is passed in and rewritten in place.
    const int sizes[] = {3, 4};
    EXPECT_EQ(element->RemapIndexTo(eVykByPolygonVertex, &element->GetIndexArray(), sizes, 2), 1);
    EXPECT_EQ(Values(element->GetIndexArray()), (std::vector<int>{7, 7, 7, 9, 9, 9, 9}));
    EXPECT_EQ(element->GetMappingMode(), eVykByPolygonVertex);

    // Entries past the last polygon contribute nothing.
    element->SetMappingMode(eVykByPolygon);
    // The seven entries are now taken as one per polygon. A single polygon of 3 corners uses entry
    // 0, the value 7, and the other six are dropped. The mapping mode was put back first, because
    // a remap to the current mode changes nothing.
    EXPECT_EQ(element->RemapIndexTo(eVykByPolygonVertex, &element->GetIndexArray(), sizes, 1), 1);
    EXPECT_EQ(Values(element->GetIndexArray()), (std::vector<int>{7, 7, 7}));
}

TEST_F(LayerElements, RemapRefusesWhatItCannotRewrite)
{
    struct Case
    {
        VykReferenceMode reference;
        int current;
        int wanted;
        bool withArray;
        int result;
    };
    // 0 stands for missing input and -1 for a request that cannot be carried out. The rows with
    // equal modes, or with the out-of-range modes 7 and 9, give 1 although nothing is remapped, so
    // 1 does not prove that the mode changed.
    const Case cases[] = {
        {eVykDirect, eVykByPolygon, eVykByPolygonVertex, true, -1},
        {eVykIndex, eVykByPolygon, eVykByPolygon, true, 1},
        {eVykIndex, eVykByPolygon, eVykByPolygonVertex, false, 0},
        {eVykIndex, eVykByControlPoint, eVykByPolygonVertex, true, -1},
        {eVykIndex, eVykAllSame, eVykByPolygonVertex, true, -1},
        {eVykIndex, 7, eVykByPolygonVertex, true, 1},
        {eVykIndex, eVykByPolygon, eVykByControlPoint, true, -1},
        {eVykIndex, eVykByPolygon, eVykByEdge, true, -1},
        {eVykIndex, eVykByPolygon, 9, true, 1},
    };
    const int sizes[] = {3};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " to " + std::to_string(c.wanted));
        auto* element = Keep(VykLayerElementSmoothing::Create(nullptr, ""));
        element->SetReferenceMode(c.reference);
        element->SetMappingMode(static_cast<VykMappingMode>(c.current));
        element->GetIndexArray().Add(5);
        VykLayerElementArrayTemplate<int>* array = c.withArray ? &element->GetIndexArray() : nullptr;
        EXPECT_EQ(element->RemapIndexTo(static_cast<VykMappingMode>(c.wanted), array, sizes, 1), c.result);
        // Whatever the result, these rows leave mode and index as they were; changing one without
        // the other would make them disagree.
        EXPECT_EQ(element->GetMappingMode(), c.current);
        EXPECT_EQ(Values(element->GetIndexArray()), (std::vector<int>{5}));
    }
    // Without a mesh owner there are no polygons to remap from.
    auto* unowned = Keep(VykLayerElementSmoothing::Create(nullptr, ""));
    unowned->SetReferenceMode(eVykIndex);
    unowned->SetMappingMode(eVykByPolygon);
    // This call passes no polygon sizes. With a null owner to ask for them it returns 0, as for a
    // missing array.
    EXPECT_EQ(unowned->RemapIndexTo(eVykByPolygonVertex, &unowned->GetIndexArray()), 0);
}

TEST_F(LayerElements, AnEmptyElementStreamsAsTwentyBytes)
{
    auto* element = Keep(VykLayerElementNormal::Create(nullptr, ""));
    element->SetMappingMode(eVykByPolygonVertex);
    element->SetReferenceMode(eVykIndexToDirect);
    BufferStream stream;
    ASSERT_TRUE(element->WriteToStream(&stream));
    // Five 4-byte words: direct count 0, index count 0, mapping mode 2, reference mode 2 and name
    // length 0. Empty arrays and an empty name add no bytes of their own.
    const std::vector<unsigned char> expected = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(stream.bytes, expected);
}

TEST_F(LayerElements, StreamRoundTripKeepsValuesModesAndName)
{
    auto* source = Keep(VykLayerElementUV::Create(nullptr, "map1"));
    source->GetDirectArray().Add(VykVector2(0.25, 0.5));
    source->GetDirectArray().Add(VykVector2(1.0, 0.0));
    for (int v : {1, 0, 1})
        source->GetIndexArray().Add(v);
    source->SetMappingMode(eVykByPolygonVertex);
    source->SetReferenceMode(eVykIndexToDirect);
    BufferStream stream;
    ASSERT_TRUE(source->WriteToStream(&stream));
    // Direct count and two 16-byte vectors, index count and three ints, the two modes, then the
    // name length and the four letters of map1: 36 + 16 + 8 + 8 = 68. The name has no terminator.
    EXPECT_EQ(stream.bytes.size(), 4 + 2 * 16 + 4 + 3 * 4 + 4 + 4 + 4 + 4u);
    EXPECT_EQ(ReadInt(stream.bytes, 0), 2);

    auto* target = Keep(VykLayerElementUV::Create(nullptr, "old"));
    // An old entry and an old name show that reading replaces the content instead of adding to it.
    target->GetDirectArray().Add(VykVector2(9.0, 9.0));
    ASSERT_TRUE(target->ReadFromStream(&stream));
    EXPECT_TRUE(target->GetDirectArray().IsEqual(source->GetDirectArray()));
    EXPECT_TRUE(target->GetIndexArray().IsEqual(source->GetIndexArray()));
    EXPECT_EQ(target->GetMappingMode(), eVykByPolygonVertex);
    EXPECT_EQ(target->GetReferenceMode(), eVykIndexToDirect);
    EXPECT_STREQ(target->GetName(), "map1");
    EXPECT_FALSE(target->GetDirectArray().IsInUse());

    // Short writes and reads fail.
    for (int limit : {0, 3, 20, 50}) {
        SCOPED_TRACE(limit);
        BufferStream shortStream;
        shortStream.writeLimit = limit;
        EXPECT_FALSE(source->WriteToStream(&shortStream));
        BufferStream truncated;
        truncated.bytes.assign(stream.bytes.begin(), stream.bytes.begin() + limit);
        EXPECT_FALSE(target->ReadFromStream(&truncated));
    }
}

TEST_F(LayerElements, ANegativeStoredCountIsRefused)
{
    auto* element = Keep(VykLayerElementSmoothing::Create(nullptr, ""));
    element->GetDirectArray().Add(4);
    BufferStream stream;
    // Four 0xff bytes are the count -1. It has to be refused before the array is touched, so the
    // old value 4 remains.
    stream.bytes = {0xff, 0xff, 0xff, 0xff};
    EXPECT_FALSE(element->ReadFromStream(&stream));
    EXPECT_EQ(Values(element->GetDirectArray()), (std::vector<int>{4}));
}

TEST_F(LayerElements, StoredModesOutsideTheirEnumerationsAreRefused)
{
    struct Case
    {
        int32_t mapping;
        int32_t reference;
        bool read;
    };
    // Mapping accepts 0 to 5 and reference 0 to 2. One bad word is enough to refuse the read, even
    // when the other is valid, as in {6, 0} and {1, 3}.
    const Case cases[] = {{5, 2, true}, {0, 0, true}, {6, 0, false}, {-1, 0, false},
                          {1, 3, false}, {1, -2, false}, {INT32_MAX, INT32_MIN, false}};
    // Writes the lowest byte first, the same order that ReadInt expects.
    auto put = [](std::vector<unsigned char>& bytes, size_t at, int32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i));
    };
    auto* element = Keep(VykLayerElementSmoothing::Create(nullptr, ""));
    auto* target = Keep(VykLayerElementSmoothing::Create(nullptr, ""));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mapping << " " << c.reference);
        BufferStream stream;
        ASSERT_TRUE(element->WriteToStream(&stream));
        // Empty arrays: the mapping word at byte 8, the reference word at 12.
        put(stream.bytes, 8, c.mapping);
        put(stream.bytes, 12, c.reference);
        // Sets two modes that a refused read must leave alone. This is done for each row, because
        // a successful read in an earlier row replaced them.
        target->SetMappingMode(eVykByPolygon);
        target->SetReferenceMode(eVykIndex);
        EXPECT_EQ(target->ReadFromStream(&stream), c.read);
        EXPECT_EQ(target->GetMappingMode(), c.read ? c.mapping : eVykByPolygon);
        EXPECT_EQ(target->GetReferenceMode(), c.read ? c.reference : eVykIndex);
    }
}

} // namespace vyk_layer_element_test
