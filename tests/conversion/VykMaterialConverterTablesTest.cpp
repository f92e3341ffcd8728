/*
 * Fills the converter's two lookup tables well past their bucket counts and checks that each entry
 * is still found, so entries sharing a bucket must not hide one another. The record table is keyed
 * by a polygon's material and textures, the layered texture table by what a texture is made of.
 */
#include "vyksdk/conversion/VykMaterialConverterTables.h"

#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vyk_material_converter_tables_test {

// Record i: its own material index, and every seventh a texture as well.
VykPolygonMaterialRecord Record(int i)
{
    VykPolygonMaterialRecord record = VykEmptyPolygonMaterialRecord();
    record.materialIndex = i;
    // The pointer is a made-up address, so it may be compared but not followed. The i + 1 keeps
    // record 0 from getting a null one.
    if (i % 7 == 0)
        record.textures[i % kVykMaterialConverterChannelCount] = reinterpret_cast<VykTexture*>(uintptr_t(16 * (i + 1)));
    return record;
}

TEST(MaterialConverterTables, ARecordTableHoldsFarMoreRecordsThanBucketsAndFindsEach)
{
    constexpr int kCount = 6000;
    VykMaterialRecordTable<int> table(kVykMaterialConverterBucketCount);
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(table.Find(Record(i)), nullptr) << i;
        table.Add(Record(i), 3 * i);
    }
    EXPECT_EQ(table.GetCount(), kCount);
    for (int i = 0; i < kCount; ++i) {
        const int* value = table.Find(Record(i));
        ASSERT_NE(value, nullptr) << i;
        ASSERT_EQ(*value, 3 * i);
        ASSERT_EQ(table.GetEntry(i).value, 3 * i) << "entries in the order added";
    }
    // A record that was not added must still miss when the buckets are crowded.
    EXPECT_EQ(table.Find(Record(kCount)), nullptr);
}

TEST(MaterialConverterTables, ALayeredTextureTableHoldsFarMoreTexturesThanBucketsAndFindsEach)
{
    constexpr int kCount = 600;
    VykManager* manager = VykManager::Create(VykSceneKernelRoles());
    VykScene* scene = VykScene::Create(manager, "scene");
    std::vector<VykFileTexture*> textures;
    std::vector<VykLayeredTexture*> held;
    // Makes a new object on every call, so a later lookup with the same source can match by
    // content only, not by address.
    auto layered = [&](int source) {
        VykLayeredTexture* texture = VykLayeredTexture::Create(scene, "layered");
        texture->GetRootProperty().ConnectSrcObject(textures[static_cast<size_t>(source)]);
        return texture;
    };
    for (int i = 0; i < kCount; ++i)
        textures.push_back(VykFileTexture::Create(scene, ("T" + std::to_string(i)).c_str()));
    VykLayeredTextureTable table;
    for (int i = 0; i < kCount; ++i) {
        held.push_back(layered(i));
        ASSERT_EQ(table.Find(*held.back()), nullptr) << i;
        table.Add(held.back());
    }
    // An equal layered texture (the same source) finds the one held.
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(table.Find(*layered(i)), held[static_cast<size_t>(i)]) << i;
    manager->Destroy();
}

} // namespace vyk_material_converter_tables_test
