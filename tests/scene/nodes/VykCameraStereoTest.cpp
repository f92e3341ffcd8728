/*
 * Checks a stereo camera rig: its property rows, the placement of both eyes, their film offsets
 * and the links between rig and eyes. Mode, separation, parallax and toe-in give each eye a local
 * matrix, and the transform of the rig's node, applied after it, gives the global one. The
 * expected matrices are multiplied out by hand in plain arrays, so they do not lean on the matrix
 * product under test. The fixture connects no eye to the rig; a test that needs one sets it first.
 */
#include "vyksdk/scene/nodes/VykCameraStereo.h"

#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vyk_camera_stereo_test {

using Rows = double[4][4];

// p' = p * m with row vectors: the eye matrix built by hand, translation
// along X and a turn about Y.
void EyeMatrix(Rows& m, double tx, double degreesY)
{
    const double a = degreesY * M_PI / 180.0;
    // The translation sits in the last row, as row vectors require. At 90 degrees the first row
    // becomes (0, 0, -1), so a point on X turns to minus Z.
    const Rows r = {{std::cos(a), 0, -std::sin(a), 0}, {0, 1, 0, 0}, {std::sin(a), 0, std::cos(a), 0}, {tx, 0, 0, 1}};
    std::copy(&r[0][0], &r[0][0] + 16, &m[0][0]);
}

// a applied first, then b.
void Then(Rows& out, const Rows& a, const VykAffineMatrix& b)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The cell is cleared while a is still being read, so out must not be the same array
            // as a.
            out[r][c] = 0.0;
            for (int k = 0; k < 4; ++k)
                out[r][c] += a[r][k] * b.Get(k, c);
        }
    }
}

// The label and the cell indices are streamed, so a failure inside the mode loop names both the
// matrix and the element.
void ExpectNear(const VykAffineMatrix& actual, const Rows& expected, const char* what)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.Get(r, c), expected[r][c], 1e-12) << what << " (" << r << ", " << c << ")";
    }
}

class VykCameraStereoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mRig = VykCameraStereo::Create(mManager, "rig");
        mLeft = VykCamera::Create(mManager, "left");
        mRight = VykCamera::Create(mManager, "right");
    }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    VykCameraStereo* mRig = nullptr;
    VykCamera* mLeft = nullptr;
    VykCamera* mRight = nullptr;
};

TEST_F(VykCameraStereoTest, NewRigIsACameraWithTenStereoRowsAfterTheCameraRows)
{
    ASSERT_NE(mRig, nullptr);
    // A plain camera answers 7 to the same call, so the number tells the two kinds apart although
    // the rig is also a camera.
    EXPECT_EQ(mRig->GetAttributeType(), 8);
    EXPECT_TRUE(mRig->GetClassId().Is(VykCamera::ClassId));
    ASSERT_EQ(mRig->GetTypeFlags().GetCount(), 1);
    EXPECT_STREQ(mRig->GetTypeFlags().GetStringAt(0), "CameraStereo");
    EXPECT_EQ(mRig->FocalLength.GetDouble(), 34.89327621672628);

    struct Row {
        const VykProperty* property;
        const char* name;
        const char* dataType;
        uint32_t flags;
    };
    // The flags are compared as whole words, so a row marked d also fails if it becomes
    // animatable.
    const uint32_t d = eVykPropertyDefined, da = eVykPropertyDefined | eVykPropertyAnimatable;
    const Row rows[] = {
        {&mRig->Stereo, "Stereo", "Enum", d},
        {&mRig->InteraxialSeparation, "InteraxialSeparation", "Number", da},
        {&mRig->ZeroParallax, "ZeroParallax", "Number", da},
        {&mRig->ToeInAdjust, "ToeInAdjust", "Number", da},
        {&mRig->FilmOffsetRightCam, "FilmOffsetRightCam", "Number", da},
        {&mRig->FilmOffsetLeftCam, "FilmOffsetLeftCam", "Number", da},
        {&mRig->RightCamera, "RightCamera", "object", d},
        {&mRig->LeftCamera, "LeftCamera", "object", d},
        {&mRig->PrecompFileName, "PrecompFileName", "KString", d},
        {&mRig->RelativePrecompFileName, "RelativePrecompFileName", "KString", d},
    };
    // The walk starts right after the last of the plain camera's own properties. Following
    // siblings proves that the ten rows come in this order with nothing between them.
    VykProperty expectedNext = mRig->FrameSamplingType.GetSibling();
    for (const Row& row : rows) {
        EXPECT_STREQ(row.property->GetName(), row.name);
        EXPECT_STREQ(expectedNext.GetName(), row.name);
        EXPECT_STREQ(row.property->GetPropertyDataType().GetName(), row.dataType) << row.name;
        EXPECT_EQ(row.property->GetFlags(), row.flags) << row.name;
        expectedNext = expectedNext.GetSibling();
    }
    EXPECT_EQ(mRig->Stereo.GetInt(), 0);
    ASSERT_EQ(mRig->Stereo.GetEnumCount(), 4);
    EXPECT_STREQ(mRig->Stereo.GetEnumValue(2), "Off-axis");
    EXPECT_EQ(mRig->GetLeftCamera(), nullptr);
    EXPECT_STREQ(mRig->PrecompFileName.GetString().Buffer(), "");
}

TEST_F(VykCameraStereoTest, EyeMatricesAndFilmOffsetsForEachMode)
{
    const double separation = 6.5, parallax = 100.0, focal = 35.0;
    // The angle, in degrees, that turns an eye from its half separation toward the parallax point:
    // atan(6.5 / 200) is about 1.861.
    const double converged = std::atan(separation / (parallax * 2.0)) * 57.29577951308232;
    // With these values 35 x 6.5 / 5080, about 0.0448.
    const double shift = focal * separation / (parallax * 50.8);
    struct Case {
        int mode;
        double toeIn;
        double leftAngle, rightAngle;
        double leftOffset, rightOffset;
    };
    // Mode 1 turns the eyes inward and adds the toe-in, so the second row gives about -3.861 on
    // the left. Mode 2 turns by the toe-in alone and moves the film instead: 0.01 + 0.0448 on the
    // left, 0.02 - 0.0448 on the right. Mode 3 uses neither angle nor offset.
    const Case cases[] = {
        {1, 0.0, -converged, converged, 0.01, 0.02},
        {1, 2.0, -converged - 2.0, converged + 2.0, 0.01, 0.02},
        {2, 3.0, -3.0, 3.0, 0.01 + shift, 0.02 - shift},
        {3, 3.0, 0.0, 0.0, 0.0, 0.0},
        {4, 3.0, 0.0, 0.0, 0.2, 0.2}, // an unknown mode: the left eye's own offset for both
    };
    VykNode* node = VykNode::Create(mManager, "rigNode");
    node->SetNodeAttribute(mRig);
    node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(10, 20, 30));
    // A turn about all three axes makes the order of the product visible: swapping eye and node
    // would give other global matrices.
    node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(15, 30, 45));
    mRig->SetLeftCamera(mLeft);
    mRig->SetRightCamera(mRight);
    // The eyes get different offsets of their own, so the unknown mode shows which one is read:
    // 0.2 for both sides, and 0.7 for neither.
    mLeft->FilmOffsetX.Set(0.2);
    mRight->FilmOffsetX.Set(0.7);
    mRig->InteraxialSeparation.Set(separation);
    mRig->ZeroParallax.Set(parallax);
    mRig->FocalLength.Set(focal);
    mRig->FilmOffsetLeftCam.Set(0.01);
    mRig->FilmOffsetRightCam.Set(0.02);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        mRig->Stereo.SetInt(c.mode);
        mRig->ToeInAdjust.Set(c.toeIn);
        Rows left, right, expected;
        // Each eye moves by half the separation, -3.25 to the left and 3.25 to the right.
        EyeMatrix(left, -separation / 2, c.leftAngle);
        EyeMatrix(right, separation / 2, c.rightAngle);
        VykAffineMatrix actual;
        ExpectNear(mRig->GetLeftCameraLocalMatrix(actual), left, "left local");
        ExpectNear(mRig->GetRightCameraLocalMatrix(actual), right, "right local");
        const VykAffineMatrix global = node->EvaluateGlobalTransform(VykTime(0));
        Then(expected, left, global);
        ExpectNear(mRig->GetLeftCameraGlobalMatrix(actual), expected, "left global");
        Then(expected, right, global);
        ExpectNear(mRig->GetRightCameraGlobalMatrix(actual), expected, "right global");
        EXPECT_NEAR(mRig->ComputeLeftCameraFilmOffsetX(), c.leftOffset, 1e-12);
        EXPECT_NEAR(mRig->ComputeRightCameraFilmOffsetX(), c.rightOffset, 1e-12);
    }
}

TEST_F(VykCameraStereoTest, ZeroParallaxLeavesTheEyesParallel)
{
    mRig->SetLeftCamera(mLeft);
    mRig->InteraxialSeparation.Set(6.5);
    mRig->ZeroParallax.Set(0.0);
    // These are the two modes that use the parallax, one for the angle and one for the film shift,
    // so a zero divisor could reach either.
    for (int mode : {1, 2}) {
        mRig->Stereo.SetInt(mode);
        VykAffineMatrix m;
        mRig->GetLeftCameraLocalMatrix(m);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                EXPECT_TRUE(std::isfinite(m.Get(r, c))) << mode;
        }
        // A cosine of 1 means no turn at all. Letting the division run to infinity would give an
        // arc tangent of 90 degrees and a cosine of 0.
        EXPECT_NEAR(m.Get(0, 0), 1.0, 1e-15) << mode;
        EXPECT_TRUE(std::isfinite(mRig->ComputeLeftCameraFilmOffsetX())) << mode;
        EXPECT_TRUE(std::isfinite(mRig->ComputeRightCameraFilmOffsetX())) << mode;
    }
    // Zero separation over zero parallax is 0 / 0, which gives NaN rather than infinity and so is
    // a case of its own.
    mRig->InteraxialSeparation.Set(0.0);
    mRig->Stereo.SetInt(1);
    VykAffineMatrix m;
    EXPECT_TRUE(std::isfinite(mRig->GetRightCameraLocalMatrix(m).Get(0, 0)));
}

TEST_F(VykCameraStereoTest, WithoutANodeOrALeftEyeTheAnswersAreNeutral)
{
    // The unknown mode reads the left eye's own offset; with no left eye connected the answer must
    // be 0.
    mRig->Stereo.SetInt(4);
    EXPECT_EQ(mRig->ComputeLeftCameraFilmOffsetX(), 0.0);
    VykAffineMatrix m;
    mRig->InteraxialSeparation.Set(6.5);
    mRig->GetLeftCameraGlobalMatrix(m);
    // The separation would put the left eye at -3.25, but without a node the global matrix stays
    // the identity and does not fall back to the local one.
    EXPECT_EQ(m.Get(3, 0), 0.0);
    EXPECT_EQ(m.Get(0, 0), 1.0);
}

TEST_F(VykCameraStereoTest, EyeSettersReportWhetherTheEyeIsSet)
{
    EXPECT_TRUE(mRig->SetLeftCamera(mLeft));
    EXPECT_EQ(mRig->GetLeftCamera(), mLeft);
    // Clearing with null also counts as success, and the source count below shows that the link is
    // really gone.
    EXPECT_TRUE(mRig->SetLeftCamera(nullptr));
    EXPECT_EQ(mRig->GetLeftCamera(), nullptr);
    EXPECT_EQ(mRig->LeftCamera.GetSrcObjectCount(), 0);

    // A stereo camera is a camera and may be an eye; another object is not one.
    VykCameraStereo* inner = VykCameraStereo::Create(mManager, "inner");
    EXPECT_TRUE(mRig->SetRightCamera(inner));
    EXPECT_EQ(mRig->GetRightCamera(), inner);
    // Goes around the setter to connect a node directly, so the getter has to check the type of
    // what it finds and answer null.
    mRig->RightCamera.DisconnectAllSrcObject();
    mRig->RightCamera.ConnectSrcObject(VykNode::Create(mManager, "node"));
    EXPECT_EQ(mRig->GetRightCamera(), nullptr);
}

TEST_F(VykCameraStereoTest, ConnectPropertiesTiesSixLensPropertiesOfBothEyes)
{
    EXPECT_FALSE(mRig->ConnectProperties());
    mRig->SetLeftCamera(mLeft);
    // One eye is not enough. The zero source count that follows shows that the refused call did
    // not tie the left eye alone.
    EXPECT_FALSE(mRig->ConnectProperties());
    EXPECT_EQ(mLeft->FocalLength.GetSrcPropertyCount(), 0);

    mRig->SetRightCamera(mRight);
    ASSERT_TRUE(mRig->ConnectProperties());
    for (VykCamera* eye : {mLeft, mRight}) {
        // Pointers to members let the same property be picked on the eye and on the rig. The link
        // runs from the rig to the eye, so the rig drives both lenses.
        for (VykProperty VykCamera::*p : {&VykCamera::FocalLength, &VykCamera::FarPlane, &VykCamera::NearPlane,
                                          &VykCamera::FilmWidth, &VykCamera::FilmHeight,
                                          &VykCamera::FilmSqueezeRatio})
            EXPECT_TRUE((eye->*p).IsConnectedSrcProperty(mRig->*p)) << (eye->*p).GetName();
    }
    // The rig lists its destinations in connection order: left eye first.
    EXPECT_EQ(mRig->FocalLength.GetDstProperty(0).GetOwner(), mLeft);
    EXPECT_EQ(mRig->FocalLength.GetDstProperty(1).GetOwner(), mRight);
}

TEST_F(VykCameraStereoTest, ResetKeepsTheLastUpDirection)
{
    // Set only as a witness that Reset ran. The last up direction survives it here, while Reset on
    // a plain camera sets that vector to (0, 1, 0, 1).
    mRig->Stereo.SetInt(2);
    mRig->lastUpDirection = VykVector4(1, 2, 3, 4);
    mRig->Reset();
    EXPECT_EQ(mRig->Stereo.GetInt(), 0);
    EXPECT_EQ(mRig->lastUpDirection, VykVector4(1, 2, 3, 4));
}

} // namespace vyk_camera_stereo_test
