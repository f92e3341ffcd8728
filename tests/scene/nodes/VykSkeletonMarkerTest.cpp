/*
 * Pins down the observable behaviour of skeleton, marker and optical reference attributes: their
 * defaults, type names, type flags, property flags, and what copying and resetting carry over. The
 * tests share a fixture that supplies a new manager, through which they create their objects. The
 * recurring theme is that setting a type is more than storing a number, since it also changes the
 * reported name, whether a skeleton's colour is saved, and which extra properties a marker holds.
 * Several tests therefore depend on the order of their calls, because each step checks the state
 * left by the one before.
 */
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyk_skeleton_marker_test {

// Copies the flags into standard strings so that a whole list can be compared with one EXPECT_EQ,
// order and length included. An object without flags gives an empty vector, which is what the
// skeleton of type 7 is expected to return.
std::vector<std::string> Flags(const VykObject* object)
{
    const VykStringList list = object->GetTypeFlags();
    std::vector<std::string> flags;
    for (int i = 0; i < list.GetCount(); ++i)
        flags.emplace_back(list.GetStringAt(i));
    return flags;
}

// GoogleTest constructs a new fixture for each TEST_F, so nothing created under one manager
// carries over into another test.
class VykSkeletonMarkerTest : public ::testing::Test
{
protected:
    void SetUp() override { mManager = VykManager::Create(VykSceneKernelRoles()); }
    // The test bodies never delete the objects they create; destroying the manager is the only
    // teardown step.
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
};

TEST_F(VykSkeletonMarkerTest, NewSkeletonIsAnUnsavedColourRoot)
{
    VykSkeleton* skeleton = VykSkeleton::Create(mManager, "bone");
    // ASSERT_NE leaves the test body on failure, so the dereferences below never run on a null
    // pointer.
    ASSERT_NE(skeleton, nullptr);
    // The bare number, rather than an enumerator, makes the test fail if the kind is ever
    // renumbered.
    EXPECT_EQ(skeleton->GetAttributeType(), 3);
    EXPECT_EQ(skeleton->GetSkeletonType(), VykSkeleton::eRoot);
    EXPECT_STREQ(skeleton->GetTypeName(), "Root");
    EXPECT_EQ(Flags(skeleton), (std::vector<std::string>{"Null", "Skeleton", "Root"}));
    EXPECT_EQ(skeleton->Size.GetDouble(), 100.0);
    EXPECT_EQ(skeleton->LimbLength.GetDouble(), 1.0);
    EXPECT_EQ(skeleton->Size.GetFlags(), uint32_t(eVykPropertyDefined));
    // GetFlags is compared as a whole, so an extra flag fails as well as a missing one. The colour
    // check below tests a single bit and leaves the others open.
    EXPECT_EQ(skeleton->LimbLength.GetFlags(), uint32_t(eVykPropertyDefined | eVykPropertyHidden));
    EXPECT_TRUE(skeleton->Color.GetFlag(eVykPropertyNotSavable));
    EXPECT_TRUE(skeleton->GetLimbNodeColor() == VykColor(0.8, 0.8, 0.8, 1.0));
    // The IsSet queries tell an explicitly assigned value from a default: type and colour already
    // read as root and grey here, yet neither counts as set.
    EXPECT_FALSE(skeleton->GetSkeletonTypeIsSet());
    EXPECT_FALSE(skeleton->GetLimbNodeColorIsSet());
    EXPECT_FALSE(skeleton->limbLengthSet);
}

TEST_F(VykSkeletonMarkerTest, SkeletonTypeDecidesNameFlagsAndWhetherColourIsSaved)
{
    struct Case {
        int32_t type;
        const char* name;
        std::vector<std::string> flags;
        bool colorNotSaved;
    };
    // The rows run in order on one skeleton, so the colour flag has to switch both ways: it clears
    // going from 0 to 1 and returns going from 2 to 3. Type 3 is reported exactly like a root,
    // while 7 yields an empty name and no flags but still keeps the colour unsaved.
    const Case cases[] = {
        {0, "Root", {"Null", "Skeleton", "Root"}, true},
        {1, "Limb", {"Skeleton"}, false},
        {2, "LimbNode", {"Skeleton"}, false},
        {3, "Root", {"Null", "Skeleton", "Root"}, true},
        {7, "", {}, true},
    };
    VykSkeleton* skeleton = VykSkeleton::Create(mManager, "bone");
    for (const Case& c : cases) {
        skeleton->SetSkeletonType(c.type);
        // The type is streamed into the message because all rows share these lines, and a failure
        // would otherwise not say which row caused it.
        EXPECT_STREQ(skeleton->GetTypeName(), c.name) << c.type;
        EXPECT_EQ(Flags(skeleton), c.flags) << c.type;
        EXPECT_EQ(skeleton->Color.GetFlag(eVykPropertyNotSavable), c.colorNotSaved) << c.type;
        EXPECT_TRUE(skeleton->GetSkeletonTypeIsSet());
    }
}

TEST_F(VykSkeletonMarkerTest, LimbNodeColourIsRefusedOnARoot)
{
    VykSkeleton* skeleton = VykSkeleton::Create(mManager, "bone");
    // A root answers false and changes nothing: the colour keeps its default and stays unset. The
    // type must be changed to a limb before the same call succeeds.
    EXPECT_FALSE(skeleton->SetLimbNodeColor(VykColor(0.1, 0.2, 0.3, 0.5)));
    EXPECT_TRUE(skeleton->GetLimbNodeColor() == VykColor(0.8, 0.8, 0.8, 1.0));
    EXPECT_FALSE(skeleton->GetLimbNodeColorIsSet());

    skeleton->SetSkeletonType(VykSkeleton::eLimb);
    EXPECT_TRUE(skeleton->SetLimbNodeColor(VykColor(0.1, 0.2, 0.3, 0.5)));
    // Only red, green and blue are taken over; the 0.5 alpha passed in is expected back as 1.0.
    EXPECT_TRUE(skeleton->GetLimbNodeColor() == VykColor(0.1, 0.2, 0.3, 1.0));
    EXPECT_TRUE(skeleton->GetLimbNodeColorIsSet());
}

TEST_F(VykSkeletonMarkerTest, SkeletonCopyTakesTypeLengthColourAndMarkers)
{
    VykSkeleton* source = VykSkeleton::Create(mManager, "source");
    source->SetSkeletonType(VykSkeleton::eLimb);
    source->LimbLength.Set(4.0);
    source->SetLimbNodeColor(VykColor(0.0, 1.0, 0.0));
    source->Size.Set(7.0);
    VykSkeleton* target = VykSkeleton::Create(mManager, "target");
    // Each copied value differs from the target's default, such as length 4 against 1 and size 7
    // against 100, so a member left out of the copy would show.
    target->Copy(*source);
    EXPECT_EQ(target->GetSkeletonType(), VykSkeleton::eLimb);
    EXPECT_EQ(target->LimbLength.GetDouble(), 4.0);
    EXPECT_EQ(target->Size.GetDouble(), 7.0);
    EXPECT_TRUE(target->GetLimbNodeColor() == VykColor(0.0, 1.0, 0.0));
    EXPECT_FALSE(target->Color.GetFlag(eVykPropertyNotSavable));
    EXPECT_TRUE(target->GetSkeletonTypeIsSet());
    EXPECT_TRUE(target->GetLimbNodeColorIsSet());
    // The length was written through the property itself, so the value 4 arrives while this
    // separate marker stays false.
    EXPECT_FALSE(target->limbLengthSet);

    target->Reset();
    EXPECT_EQ(target->GetSkeletonType(), VykSkeleton::eRoot);
    EXPECT_EQ(target->LimbLength.GetDouble(), 1.0);
    EXPECT_TRUE(target->Color.GetFlag(eVykPropertyNotSavable));
    EXPECT_FALSE(target->GetSkeletonTypeIsSet());
}

TEST_F(VykSkeletonMarkerTest, SkeletonRootDependsOnTheParentsAttribute)
{
    VykSkeleton* skeleton = VykSkeleton::Create(mManager, "bone");
    // Without a node there is no parent to look at, and the answer is false even though the
    // skeleton's type is root.
    EXPECT_FALSE(skeleton->IsSkeletonRoot());

    VykNode* parent = VykNode::Create(mManager, "parent");
    VykNode* child = VykNode::Create(mManager, "child");
    parent->AddChild(child);
    child->SetNodeAttribute(skeleton);
    EXPECT_TRUE(skeleton->IsSkeletonRoot());

    // Only the parent changes here, yet the answer flips, so it must follow the current hierarchy
    // and not a result stored when the skeleton was attached.
    parent->SetNodeAttribute(VykSkeleton::Create(mManager, "parentBone"));
    EXPECT_FALSE(skeleton->IsSkeletonRoot());
}

TEST_F(VykSkeletonMarkerTest, NewMarkerIsARedStandardMarker)
{
    VykMarker* marker = VykMarker::Create(mManager, "marker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->GetAttributeType(), 2);
    EXPECT_STREQ(marker->GetTypeName(), "Marker");
    EXPECT_EQ(Flags(marker), (std::vector<std::string>{"Marker"}));
    EXPECT_TRUE(marker->GetColor() == VykColor(1.0, 0.0, 0.0));
    EXPECT_EQ(marker->Look.GetInt(), 0);
    EXPECT_EQ(marker->Look.GetEnumCount(), 10);
    EXPECT_STREQ(marker->Look.GetEnumValue(0), "Cube");
    EXPECT_STREQ(marker->Look.GetEnumValue(9), "Stick");
    EXPECT_TRUE(marker->DrawLink.GetBool());
    EXPECT_EQ(marker->Size.GetDouble(), 100.0);
    EXPECT_FALSE(marker->ShowLabel.GetBool());
    // VykColor serves here only as a three-component value with an equality operator.
    EXPECT_TRUE(VykColor(marker->IKPivot.GetDouble3()) == VykColor(0, 0, 0));
    for (const VykProperty* p : {&marker->Look, &marker->DrawLink, &marker->Size, &marker->ShowLabel, &marker->IKPivot})
        EXPECT_EQ(p->GetFlags(), uint32_t(eVykPropertyDefined));
    EXPECT_FALSE(marker->GetOcclusionProperty().IsValid());
}

TEST_F(VykSkeletonMarkerTest, MarkerTypeAddsAndRemovesItsOwnProperties)
{
    struct Case {
        int32_t type;
        const char* name;
        bool occlusion, ik;
    };
    // Order matters, since each row starts from the properties left by the previous one. Going
    // from 1 to 3 must drop occlusion and add the four IK properties, 2 must remove them, and the
    // second 3 must add them again. Type 9 is stored unchanged but is named like a standard marker
    // and gets no extra properties.
    const Case cases[] = {
        {1, "OpticalMarker", true, false},
        {3, "IKEffector", false, true},
        {2, "FKEffector", false, false},
        {3, "IKEffector", false, true},
        {0, "Marker", false, false},
        {9, "Marker", false, false},
    };
    VykMarker* marker = VykMarker::Create(mManager, "marker");
    for (const Case& c : cases) {
        marker->SetType(c.type);
        EXPECT_EQ(marker->GetType(), c.type);
        EXPECT_STREQ(marker->GetTypeName(), c.name) << c.type;
        EXPECT_EQ(marker->GetOcclusionProperty().IsValid(), c.occlusion) << c.type;
        // The properties are fetched again on every pass because SetType may have added or removed
        // them.
        for (const VykProperty& p : {marker->GetIKReachTranslationProperty(), marker->GetIKReachRotationProperty(),
                                     marker->GetIKPullProperty(), marker->GetIKPullHipsProperty()}) {
            EXPECT_EQ(p.IsValid(), c.ik) << c.type;
            if (p.IsValid()) {
                EXPECT_EQ(p.GetFlags(), uint32_t(eVykPropertyAnimatable));
                EXPECT_EQ(p.GetDouble(), 0.0);
            }
        }
        if (c.occlusion) {
            EXPECT_EQ(marker->GetOcclusionProperty().GetFlags(), uint32_t(eVykPropertyAnimatable));
        }
    }
}

TEST_F(VykSkeletonMarkerTest, TypedValuesAnswerOnlyForTheirType)
{
    VykMarker* marker = VykMarker::Create(mManager, "marker");
    // A standard marker has no occlusion property, so the write has no effect and the getter falls
    // back to 0.0.
    marker->SetDefaultOcclusion(0.5);
    EXPECT_EQ(marker->GetDefaultOcclusion(), 0.0);

    marker->SetType(VykMarker::eOptical);
    marker->SetDefaultOcclusion(0.5);
    EXPECT_EQ(marker->GetDefaultOcclusion(), 0.5);
    marker->SetType(VykMarker::eOptical); // the same type keeps the value
    EXPECT_EQ(marker->GetDefaultOcclusion(), 0.5);
    EXPECT_EQ(marker->GetDefaultIKPull(), 0.0);

    marker->SetType(VykMarker::eEffectorIK);
    // Four different values make sure that no setter or getter is wired to a neighbouring
    // property.
    marker->SetDefaultIKReachTranslation(1.0);
    marker->SetDefaultIKReachRotation(2.0);
    marker->SetDefaultIKPull(3.0);
    marker->SetDefaultIKPullHips(4.0);
    EXPECT_EQ(marker->GetDefaultIKReachTranslation(), 1.0);
    EXPECT_EQ(marker->GetDefaultIKReachRotation(), 2.0);
    EXPECT_EQ(marker->GetDefaultIKPull(), 3.0);
    EXPECT_EQ(marker->GetDefaultIKPullHips(), 4.0);
}

TEST_F(VykSkeletonMarkerTest, MarkerCopyAndResetKeepTheTypedPropertiesAsTheyAre)
{
    VykMarker* source = VykMarker::Create(mManager, "source");
    source->SetType(VykMarker::eOptical);
    source->SetDefaultOcclusion(0.5);
    source->SetColor(VykColor(0, 0, 1));
    VykMarker* target = VykMarker::Create(mManager, "target");
    target->Copy(*source);
    EXPECT_EQ(target->GetType(), VykMarker::eOptical);
    // Copy transfers the type number without creating the property that SetType would have added,
    // so an optical type does not guarantee a valid occlusion property.
    EXPECT_FALSE(target->GetOcclusionProperty().IsValid());
    EXPECT_TRUE(target->GetColor() == VykColor(0, 0, 1));

    // A target that holds the property keeps it and takes its value.
    VykMarker* optical = VykMarker::Create(mManager, "optical");
    // Setting the type first creates the occlusion property, which gives Copy a place to write the
    // 0.5.
    optical->SetType(VykMarker::eOptical);
    optical->Copy(*source);
    EXPECT_EQ(optical->GetDefaultOcclusion(), 0.5);

    source->Reset();
    EXPECT_EQ(source->GetType(), VykMarker::eStandard);
    EXPECT_TRUE(source->GetColor() == VykColor(1, 0, 0));
    // Reset restores type and colour but leaves the added property in place, so after it a
    // standard marker can still hold occlusion.
    EXPECT_TRUE(source->GetOcclusionProperty().IsValid());
}

TEST_F(VykSkeletonMarkerTest, OpticalReferenceIsKindElevenUnderItsFileType)
{
    VykOpticalReference* reference = VykOpticalReference::Create(mManager, "optical");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->GetAttributeType(), 11);
    EXPECT_STREQ(reference->GetTypeName(), "Optical");
    // The flags equal those of a plain marker, so only the attribute type and the type name tell
    // the two apart.
    EXPECT_EQ(Flags(reference), (std::vector<std::string>{"Marker"}));
}

} // namespace vyk_skeleton_marker_test
