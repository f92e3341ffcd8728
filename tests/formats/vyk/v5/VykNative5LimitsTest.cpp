// Transform limits set through a node's properties travel in a VYK 5 file:
// per kind the active switch, the minimum, the maximum and each bound's
// switch come back as set. A file with only the kind's one switch for all
// six bounds reads as all six set. The export leaves the node as it was.
#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <string>

namespace vyk5_limits_test {

using vyk5_test::Native5;

// One round trip through a file. The kind is a prefix the test joins to "Active", "Min", "Max" and
// the bound to get property names, so "Translation" with "MaxY" gives "TranslationMaxY".
struct LimitCase
{
    const char* kind;  // "Translation", "Rotation" or "Scaling"
    VykDouble3 min;
    VykDouble3 max;
    const char* bound;  // the one bound switched on, e.g. "MinX"
};

// The rows use a different kind and a different bound each, so a reader that mixes up kinds, axes
// or the two ends fails. The numbers have exact binary forms, which lets the test compare with
// plain equality in the ASCII file too.
const LimitCase kCases[] = {
    {"Translation", VykDouble3(-10.0, -20.0, -30.0), VykDouble3(10.0, 0.0, 30.0), "MaxY"},
    {"Rotation", VykDouble3(-45.0, 0.0, 0.0), VykDouble3(0.0, 90.0, 0.0), "MinX"},
    {"Scaling", VykDouble3(0.5, 1.0, 0.25), VykDouble3(1.0, 2.0, 1.0), "MaxZ"},
};

class Native5Limits : public Native5
{
protected:
    static VykDouble3 Vector(VykNode* node, const std::string& name)
    {
        return node->FindProperty(name.c_str()).GetDouble3();
    }

    // Checks the components one by one without stopping, so a wrong X does not hide a wrong Y or
    // Z.
    static void ExpectVector(const VykDouble3& actual, const VykDouble3& expected, const std::string& what)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(actual[i], expected[i]) << what << " [" << i << "]";
    }
};

TEST_F(Native5Limits, LimitsSetThroughThePropertiesComeBack)
{
    for (const int fileType : {1, 0}) {
        // A fresh scene per row keeps the switches of one kind from showing up in the next.
        for (const LimitCase& c : kCases) {
            const std::string kind = c.kind;
            SCOPED_TRACE(kind + (fileType ? " binary" : " ASCII"));
            VykScene* scene = VykScene::Create(mManager, "limits");
            VykNode* node = VykNode::Create(scene, "limited");
            scene->GetRootNode()->AddChild(node);
            node->FindProperty((kind + "Active").c_str()).Set(true);
            node->FindProperty((kind + "Min").c_str()).Set(c.min);
            node->FindProperty((kind + "Max").c_str()).Set(c.max);
            // One of the six bound switches goes on; the other five keep their default, which the
            // read side expects to be off.
            node->FindProperty((kind + c.bound).c_str()).Set(true);

            const std::string path = PathOf("limits" + std::to_string(fileType) + kind + ".vyk");
            ASSERT_TRUE(WriteFile(scene, path, fileType));
            // The export read the properties; the node's records stay unset.
            EXPECT_FALSE(node->GetTranslationLimits().GetActive());
            EXPECT_FALSE(node->GetRotationLimits().GetActive());
            EXPECT_FALSE(node->GetScalingLimits().GetActive());

            VykScene* read = VykScene::Create(mManager, "read");
            ASSERT_EQ(Import(read, path), 0);
            VykNode* back = read->GetRootNode()->FindChild("limited", false);
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(back->FindProperty((kind + "Active").c_str()).GetBool());
            ExpectVector(Vector(back, kind + "Min"), c.min, kind + "Min");
            ExpectVector(Vector(back, kind + "Max"), c.max, kind + "Max");
            // Compares for equality instead of testing just the one bound: in the Translation row
            // "MaxY" must be true and the other five false, so switching on too much fails as
            // well.
            for (const char* bound : {"MinX", "MinY", "MinZ", "MaxX", "MaxY", "MaxZ"})
                EXPECT_EQ(back->FindProperty((kind + bound).c_str()).GetBool(), std::string(bound) == c.bound)
                    << bound;
            // The two kinds that were not set must stay inactive after the trip.
            for (const char* other : {"Translation", "Rotation", "Scaling"}) {
                if (kind == other)
                    continue;
                EXPECT_FALSE(back->FindProperty((std::string(other) + "Active").c_str()).GetBool()) << other;
            }
        }
    }
}

TEST_F(Native5Limits, OneEnableSwitchWithoutBoundSwitchesSetsAllSixBounds)
{
    const std::string path = PathOf("enableOnly.vyk");
    // Written field by field because the case needs a limits block with SEnable and no switch per
    // bound.
    vyk5_test::WriteCrafted(path, 5800, [](VykFieldIO& io) {
        vyk5_test::Model(io, "Model::limited", [](VykFieldIO& model) {
            model.BeginWriteField("Limits");
            model.BeginWriteBlock();
            model.WriteIntField("TAuto", 1);
            model.WriteIntField("RAuto", 1);
            // Scaling alone is taken off automatic and enabled; translation and rotation stay
            // automatic.
            model.WriteIntField("SAuto", 0);
            model.WriteIntField("SEnable", 1);
            model.EndWriteBlockAndField();
        });
    });
    VykScene* read = VykScene::Create(mManager, "read");
    ASSERT_EQ(Import(read, path), 0);
    VykNode* back = read->GetRootNode()->FindChild("limited", false);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->FindProperty("ScalingActive").GetBool());
    // No bound was named in the file, so the single SEnable has to account for all six.
    for (const char* bound : {"MinX", "MinY", "MinZ", "MaxX", "MaxY", "MaxZ"})
        EXPECT_TRUE(back->FindProperty((std::string("Scaling") + bound).c_str()).GetBool()) << bound;
}

} // namespace vyk5_limits_test
