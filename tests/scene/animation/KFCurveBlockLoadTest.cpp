// Keys loaded from a caller's key blocks, the last one holding fewer keys
// than it has slots (the rest of it unrelated data): the curve must
// hold exactly the keys given, evaluate as the same keys appended one by
// one, take further keys, and give every block and attribute back.
#include "vyksdk/scene/animation/KFCurve.h"

#include "tests/support/KFCurveLeakCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace kfcurve_block_load_test {

constexpr int64_t kSecond = VykTime::kTicksPerSecond;

// Key i of a load: its time, value and attribute (null for the default one;
// runs of keys share an attribute).
int64_t TimeOf(int i) { return int64_t(i) * kSecond / 4; }
float ValueOf(int i) { return float((i * 7) % 11) - 3.5f; }
const KFCurveKeyAttr* AttrOf(int i, const KFCurveKeyAttr* linear, const KFCurveKeyAttr* constant)
{
    switch ((i / 3) % 3) {
    case 0:
        return nullptr;
    case 1:
        return linear;
    default:
        return constant;
    }
}

} // namespace kfcurve_block_load_test

// Every curve's blocks and attributes are back at the end.
using KFCurveBlockLoadTest = KFCurveLeakCheck;

TEST_F(KFCurveBlockLoadTest, LoadedKeysAreThoseGivenWhateverTheCurveHeldBefore)
{
    using namespace kfcurve_block_load_test;
    const KFCurveKeyAttr linear = {0x404, {0.0f, 0.0f, 0.0f, 0.0f}, 1};
    const KFCurveKeyAttr constant = {0x2, {0.0f, 0.0f, 0.0f, 0.0f}, 1};
    // A key of another curve, seen in the slots past the keys given.
    const KFCurveKey stale = {INT64_MAX / 2, const_cast<KFCurveKeyAttr*>(&linear), 1.0e30f};
    const struct
    {
        int count;
        int heldBefore;
    } kCases[] = {{0, 0}, {1, 0}, {41, 0}, {42, 0}, {43, 0}, {85, 0}, {0, 50}, {5, 100}, {100, 5}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.count << " keys over " << c.heldBefore);
        std::vector<std::vector<KFCurveKey>> blocks((c.count + KFCurve::kKeysPerBlock - 1) / KFCurve::kKeysPerBlock,
                                                    std::vector<KFCurveKey>(KFCurve::kKeysPerBlock, stale));
        KFCurve* expected = KFCurve::Create();
        for (int i = 0; i < c.count; ++i) {
            const KFCurveKeyAttr* attr = AttrOf(i, &linear, &constant);
            blocks[size_t(i / KFCurve::kKeysPerBlock)][size_t(i % KFCurve::kKeysPerBlock)] = {
                TimeOf(i), const_cast<KFCurveKeyAttr*>(attr), ValueOf(i)};
            ASSERT_EQ(attr ? expected->AppendKeyWithAttribute(TimeOf(i), ValueOf(i), *attr)
                           : expected->AppendKeyFast(TimeOf(i), ValueOf(i)),
                      i);
        }
        std::vector<const KFCurveKey*> table;
        for (const auto& block : blocks)
            table.push_back(block.data());

        // The curve held other keys and was evaluated over them.
        KFCurve* loaded = KFCurve::Create();
        for (int i = 0; i < c.heldBefore; ++i)
            ASSERT_EQ(loaded->AppendKeyFast(int64_t(i) * kSecond, 100.0f + float(i)), i);
        loaded->Evaluate(VykTime(kSecond));
        loaded->SetKeysFromBlocks(table.data(), c.count);

        ASSERT_EQ(loaded->GetKeyCount(), c.count);
        EXPECT_TRUE(loaded->IsStorageValid());
        for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(loaded->GetKeyTime(i), VykTime(TimeOf(i)));
            EXPECT_EQ(loaded->GetKeyValue(i), ValueOf(i));
            const KFCurveKeyAttr* attr = loaded->GetKeyAttribute(i);
            ASSERT_NE(attr, nullptr);
            const KFCurveKeyAttr* want = expected->GetKeyAttribute(i);
            EXPECT_EQ(attr->flags, want->flags);
            EXPECT_EQ(std::memcmp(attr->data, want->data, sizeof attr->data), 0);
            // The default one for default content; neighbours of equal content share one.
            if (!AttrOf(i, &linear, &constant)) {
                EXPECT_EQ(attr, KFCurve::GetDefaultAttribute());
            }
            if (i > 0 && AttrOf(i, &linear, &constant) == AttrOf(i - 1, &linear, &constant)) {
                EXPECT_EQ(attr, loaded->GetKeyAttribute(i - 1));
            }
        }
        for (int q = -1; q <= c.count; ++q) {
            const VykTime at(TimeOf(q) + kSecond / 10);
            EXPECT_EQ(loaded->Evaluate(at), expected->Evaluate(at)) << q;
        }
        // A key appended after them lands behind the last one.
        const int64_t after = TimeOf(c.count + 1);
        EXPECT_EQ(loaded->AppendKeyFast(after, 2.0f), c.count);
        EXPECT_EQ(loaded->GetKeyTime(c.count), VykTime(after));
        EXPECT_TRUE(loaded->IsStorageValid());
        KFCurve::Destroy(loaded);
        KFCurve::Destroy(expected);
    }
}
