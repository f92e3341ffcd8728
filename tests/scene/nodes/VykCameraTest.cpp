/*
 * Tests a camera's properties and the geometry computed from them. One half covers defaults,
 * limits, enumerations, and the setters that clamp values or drop a stored format; the other
 * covers lens angles, position, look-at and up direction, projection, frustum tests and picking
 * rays. The first fixture has a bare camera whose place comes from its own properties, and the
 * derived one puts it on a scene node, whose transform then takes over. Evaluating the up
 * direction also stores it in lastUpDirection, which the next evaluation reads, so tests set that
 * field before each call.
 */
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/scene/document/VykSceneStartup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace vyk_camera_test {

// Used as angle * kPi / 360, which turns a full angle in degrees into its half in radians.
constexpr double kPi = 3.14159265358979323846;

class VykCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = VykManager::Create(VykSceneKernelRoles());
        mCamera = VykCamera::Create(mManager, "camera");
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // mCamera without checking it.
        ASSERT_NE(mCamera, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    VykManager* mManager = nullptr;
    VykCamera* mCamera = nullptr;
};

// Leaves W unchecked. It is 1 for points read from properties and 0 for points taken from a node,
// and tests that care compare it on their own.
void ExpectVector(const VykVector4& actual, double x, double y, double z, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.X(), x, tolerance);
    EXPECT_NEAR(actual.Y(), y, tolerance);
    EXPECT_NEAR(actual.Z(), z, tolerance);
}

void ExpectMatrix(const VykMatrix& actual, const double (&expected)[4][4], double tolerance = 1e-12)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.Get(r, c), expected[r][c], tolerance) << "element " << r << "," << c;
    }
}

// Exact comparison is intended, since the fallback is a stored identity and not a rounded result.
// A NaN element is unequal to everything and so also returns false.
bool IsIdentity(const VykMatrix& m)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m.Get(r, c) != (r == c ? 1.0 : 0.0))
                return false;
        }
    }
    return true;
}

// A row vector times a plain 4x4 array.
VykVector4 Transform(const double (&m)[4][4], const VykVector4& p)
{
    // The point's own W is ignored and taken as 1. The last step divides by the computed W, so
    // callers must pass points whose W does not come out as zero.
    double out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = p.X() * m[0][c] + p.Y() * m[1][c] + p.Z() * m[2][c] + 1.0 * m[3][c];
    return VykVector4(out[0] / out[3], out[1] / out[3], out[2] / out[3], 1.0);
}

using DefaultValue = std::variant<double, int, bool, VykDouble3>;
// The alternative held by value selects the getter used for the check, so the literal in the table
// must have the property's kind: 0 for an enumeration, 0.0 for a number, true or false for a
// switch.
struct DefaultRow {
    const char* name;
    DefaultValue value;
    bool animatable;
};

TEST_F(VykCameraTest, NewCameraHasTheClassDefaults)
{
    // Values are compared exactly, which is why the film ratio is written as the division 0.816 /
    // 0.612 and not as a rounded decimal.
    const DefaultRow rows[] = {
        {"Position", VykDouble3(0, 0, 0), true},
        {"UpVector", VykDouble3(0, 1, 0), true},
        {"InterestPosition", VykDouble3(0, 0, 0), true},
        {"Roll", 0.0, true},
        {"BackgroundColor", VykDouble3(0.63, 0.63, 0.63), true},
        {"UseRealTimeMotionBlur", true, false},
        {"Motion Blur Intensity", 1.0, true},
        {"AspectRatioMode", 0, false},
        {"AspectWidth", 320.0, false},
        {"AspectHeight", 200.0, false},
        {"PixelAspectRatio", 1.0, false},
        {"FilmWidth", 0.816, false},
        {"FilmHeight", 0.612, false},
        {"FilmAspectRatio", 0.816 / 0.612, false},
        {"FilmSqueezeRatio", 1.0, false},
        {"FilmFormatIndex", 0, false},
        {"ApertureMode", 2, false},
        {"FieldOfView", 25.114999771118164, true},
        {"FieldOfViewX", 40.0, true},
        {"FieldOfViewY", 40.0, true},
        {"FocalLength", 34.89327621672628, true},
        {"CameraFormat", 0, false},
        {"FrameColor", VykDouble3(0.3, 0.3, 0.3), false},
        {"AudioColor", VykDouble3(0, 1, 0), false},
        {"NearPlane", 10.0, false},
        {"FarPlane", 4000.0, false},
        {"ViewCameraToLookAt", true, false},
        {"ViewFrustumBackPlaneMode", 2, false},
        {"BackPlaneDistance", 4000.0, true},
        {"BackPlaneDistanceMode", 1, false},
        {"FrontPlaneDistance", 10.0, true},
        {"BackgroundAlphaTreshold", 0.5, false},
        {"BackPlaneScaleY", 1.0, true},
        {"FrontPlateFitImage", true, false},
        {"Foreground Opacity", 1.0, false},
        {"SafeAreaDisplayStyle", 1, false},
        {"SafeAreaAspectRatio", 1.33333333333333, false},
        {"2D Magnifier Zoom", 100.0, true},
        {"2D Magnifier Y", 50.0, true},
        {"CameraProjectionType", 0, false},
        {"OrthoZoom", 1.0, false},
        {"FocusAngle", 3.5, false},
        {"FocusDistance", 200.0, false},
        {"AntialiasingIntensity", 0.77777, false},
        {"AntialiasingMethod", 0, false},
        {"FrameSamplingCount", 7, false},
        {"FrameSamplingType", 1, false},
        {"OpticalCenterX", 0.0, true},
        {"OpticalCenterY", 0.0, true},
        {"TurnTable", 0.0, true},
        {"DisplayTurnTableIcon", false, false},
        {"UseMotionBlur", false, false},
        {"FilmOffsetX", 0.0, true},
        {"FilmOffsetY", 0.0, true},
        {"PreScale", 1.0, true},
        {"FilmTranslateX", 0.0, true},
        {"FilmTranslateY", 0.0, true},
        {"FilmRollPivotX", 0.0, true},
        {"FilmRollPivotY", 0.0, true},
        {"FilmRollValue", 0.0, true},
        {"FilmRollOrder", 0, false},
        {"GateFit", 0, false},
        {"UseFrameColor", false, false},
        {"ShowName", true, false},
        {"ShowInfoOnMoving", true, false},
        {"ShowGrid", true, false},
        {"ShowOpticalCenter", false, false},
        {"ShowAzimut", true, false},
        {"ShowTimeCode", false, false},
        {"ShowAudio", false, false},
        {"AutoComputeClipPanes", false, false},
        {"ViewFrustumNearFarPlane", false, false},
        {"ViewFrustumFrontPlaneMode", 2, false},
        {"FrontPlaneDistanceMode", 1, false},
        {"LockMode", false, false},
        {"LockInterestNavigation", false, false},
        {"BackPlateFitImage", false, false},
        {"BackPlateCrop", false, false},
        {"BackPlateCenter", true, false},
        {"BackPlateKeepRatio", true, false},
        {"ShowBackplate", true, false},
        {"BackPlaneOffsetX", 0.0, true},
        {"BackPlaneOffsetY", 0.0, true},
        {"BackPlaneRotation", 0.0, true},
        {"BackPlaneScaleX", 1.0, true},
        {"FrontPlateCrop", false, false},
        {"FrontPlateCenter", true, false},
        {"FrontPlateKeepRatio", true, false},
        {"ShowFrontplate", true, false},
        {"FrontPlaneOffsetX", 0.0, true},
        {"FrontPlaneOffsetY", 0.0, true},
        {"FrontPlaneRotation", 0.0, true},
        {"FrontPlaneScaleX", 1.0, true},
        {"FrontPlaneScaleY", 1.0, true},
        {"DisplaySafeArea", false, false},
        {"DisplaySafeAreaOnRender", false, false},
        {"Use2DMagnifierZoom", false, false},
        {"2D Magnifier X", 50.0, true},
        {"UseRealTimeDOFAndAA", false, false},
        {"UseDepthOfField", false, false},
        {"FocusSource", 0, false},
        {"UseAntialiasing", false, false},
        {"UseAccumulationBuffer", false, false},
    };
    // A second camera starts from the class page the first one built.
    VykCamera* second = VykCamera::Create(mManager, "second");
    for (VykCamera* camera : {mCamera, second}) {
        for (const DefaultRow& row : rows) {
            SCOPED_TRACE(row.name);
            const VykProperty property = camera->FindProperty(row.name);
            ASSERT_TRUE(property.IsValid());
            EXPECT_TRUE(property.GetFlag(eVykPropertyDefined));
            // Checked in both directions: a property that became animatable without being listed
            // so fails as well.
            EXPECT_EQ(property.GetFlag(eVykPropertyAnimatable), row.animatable);
            if (const double* d = std::get_if<double>(&row.value))
                EXPECT_EQ(property.GetDouble(), *d);
            else if (const int* i = std::get_if<int>(&row.value))
                EXPECT_EQ(property.GetInt(), *i);
            else if (const bool* b = std::get_if<bool>(&row.value))
                EXPECT_EQ(property.GetBool(), *b);
            else {
                const VykDouble3 expected = std::get<VykDouble3>(row.value);
                const VykDouble3 actual = property.GetDouble3();
                for (int k = 0; k < 3; ++k)
                    EXPECT_EQ(actual[k], expected[k]);
            }
        }
        EXPECT_EQ(camera->GetAttributeType(), 7);
        EXPECT_STREQ(camera->GetTypeName(), "Camera");
        ASSERT_EQ(camera->GetTypeFlags().GetCount(), 1);
        EXPECT_STREQ(camera->GetTypeFlags().GetStringAt(0), "Camera");
        // An object reference has no plain value to put in the table, so its default is checked as
        // having no source.
        EXPECT_EQ(camera->BackgroundTexture.GetSrcObjectCount(), 0);
        // A new camera starts with an all-zero last up direction. Reset writes (0, 1, 0, 1)
        // instead, so the two states are not the same.
        EXPECT_EQ(camera->lastUpDirection, VykVector4(0, 0, 0, 0));
    }
}

TEST_F(VykCameraTest, HoldsItsPropertiesInOrderWithTheirDataTypes)
{
    // The order of the rows is part of the check, because the loop walks from sibling to sibling
    // and does not look names up. A property added to the class has to be entered here at its
    // exact place.
    const struct {
        const char* name;
        const char* dataType;
    } rows[] = {
        {"Color", "Color"}, // the attribute base comes first
        {"Position", "Vector"}, {"UpVector", "Vector"}, {"InterestPosition", "Vector"}, {"Roll", "Roll"},
        {"OpticalCenterX", "OpticalCenterX"}, {"OpticalCenterY", "OpticalCenterY"},
        {"BackgroundColor", "Color"}, {"TurnTable", "Number"}, {"DisplayTurnTableIcon", "Bool"},
        {"UseMotionBlur", "Bool"}, {"UseRealTimeMotionBlur", "Bool"}, {"Motion Blur Intensity", "Number"},
        {"AspectRatioMode", "Enum"}, {"AspectWidth", "Number"}, {"AspectHeight", "Number"},
        {"PixelAspectRatio", "Number"}, {"FilmOffsetX", "Number"}, {"FilmOffsetY", "Number"},
        {"FilmWidth", "Number"}, {"FilmHeight", "Number"}, {"FilmAspectRatio", "Number"},
        {"FilmSqueezeRatio", "Number"}, {"FilmFormatIndex", "Enum"}, {"PreScale", "Number"},
        {"FilmTranslateX", "Number"}, {"FilmTranslateY", "Number"}, {"FilmRollPivotX", "Number"},
        {"FilmRollPivotY", "Number"}, {"FilmRollValue", "Number"}, {"FilmRollOrder", "Enum"},
        {"ApertureMode", "Enum"}, {"GateFit", "Enum"}, {"FieldOfView", "FieldOfView"},
        {"FieldOfViewX", "FieldOfViewX"}, {"FieldOfViewY", "FieldOfViewY"}, {"FocalLength", "Number"},
        {"CameraFormat", "Enum"}, {"UseFrameColor", "Bool"}, {"FrameColor", "Color"}, {"ShowName", "Bool"},
        {"ShowInfoOnMoving", "Bool"}, {"ShowGrid", "Bool"}, {"ShowOpticalCenter", "Bool"},
        {"ShowAzimut", "Bool"}, {"ShowTimeCode", "Bool"}, {"ShowAudio", "Bool"}, {"AudioColor", "Vector"},
        {"NearPlane", "Number"}, {"FarPlane", "Number"}, {"AutoComputeClipPanes", "Bool"},
        {"ViewCameraToLookAt", "Bool"}, {"ViewFrustumNearFarPlane", "Bool"},
        {"ViewFrustumBackPlaneMode", "Enum"}, {"BackPlaneDistance", "Number"},
        {"BackPlaneDistanceMode", "Enum"}, {"ViewFrustumFrontPlaneMode", "Enum"},
        {"FrontPlaneDistance", "Number"}, {"FrontPlaneDistanceMode", "Enum"}, {"LockMode", "Bool"},
        {"LockInterestNavigation", "Bool"}, {"BackPlateFitImage", "Bool"}, {"BackPlateCrop", "Bool"},
        {"BackPlateCenter", "Bool"}, {"BackPlateKeepRatio", "Bool"}, {"BackgroundAlphaTreshold", "Number"},
        {"ShowBackplate", "Bool"}, {"BackPlaneOffsetX", "Number"}, {"BackPlaneOffsetY", "Number"},
        {"BackPlaneRotation", "Number"}, {"BackPlaneScaleX", "Number"}, {"BackPlaneScaleY", "Number"},
        {"Background Texture", "object"}, {"FrontPlateFitImage", "Bool"}, {"FrontPlateCrop", "Bool"},
        {"FrontPlateCenter", "Bool"}, {"FrontPlateKeepRatio", "Bool"}, {"Foreground Opacity", "Number"},
        {"ShowFrontplate", "Bool"}, {"FrontPlaneOffsetX", "Number"}, {"FrontPlaneOffsetY", "Number"},
        {"FrontPlaneRotation", "Number"}, {"FrontPlaneScaleX", "Number"}, {"FrontPlaneScaleY", "Number"},
        {"Foreground Texture", "object"}, {"DisplaySafeArea", "Bool"}, {"DisplaySafeAreaOnRender", "Bool"},
        {"SafeAreaDisplayStyle", "Enum"}, {"SafeAreaAspectRatio", "Number"}, {"Use2DMagnifierZoom", "Bool"},
        {"2D Magnifier Zoom", "Number"}, {"2D Magnifier X", "Number"}, {"2D Magnifier Y", "Number"},
        {"CameraProjectionType", "Enum"}, {"OrthoZoom", "Number"}, {"UseRealTimeDOFAndAA", "Bool"},
        {"UseDepthOfField", "Bool"}, {"FocusSource", "Enum"}, {"FocusAngle", "Number"},
        {"FocusDistance", "Number"}, {"UseAntialiasing", "Bool"}, {"AntialiasingIntensity", "Number"},
        {"AntialiasingMethod", "Enum"}, {"UseAccumulationBuffer", "Bool"}, {"FrameSamplingCount", "Integer"},
        {"FrameSamplingType", "Enum"},
    };
    // Catches a row lost or doubled in the table at build time, before the walk could report a
    // confusing shift of names.
    static_assert(sizeof(rows) / sizeof(rows[0]) == 1 + 105, "the base colour and the camera's own 105");
    VykCamera* second = VykCamera::Create(mManager, "second");
    for (VykCamera* camera : {mCamera, second}) {
        VykProperty property = camera->GetRootProperty().GetChild();
        for (const auto& row : rows) {
            SCOPED_TRACE(row.name);
            ASSERT_TRUE(property.IsValid());
            EXPECT_STREQ(property.GetName(), row.name);
            EXPECT_STREQ(property.GetPropertyDataType().GetName(), row.dataType);
            EXPECT_STREQ(property.GetLabel(false), "");
            property = property.GetSibling();
        }
        // After the last row the walk must have run out. A property defined beyond the table is
        // still valid here and is named in the message.
        EXPECT_FALSE(property.IsValid()) << "a property past the table: " << property.GetName();
    }
}

TEST_F(VykCameraTest, DefinesLimitsAndEnumerationNames)
{
    EXPECT_EQ(mCamera->PixelAspectRatio.GetMinLimit(), 0.05);
    EXPECT_EQ(mCamera->PixelAspectRatio.GetMaxLimit(), 20.0);
    EXPECT_EQ(mCamera->NearPlane.GetMinLimit(), 0.001);
    EXPECT_EQ(mCamera->FarPlane.GetMaxLimit(), 600000.0);
    EXPECT_EQ(mCamera->FieldOfViewY.GetMinLimit(), 1.0);
    EXPECT_EQ(mCamera->FieldOfViewY.GetMaxLimit(), 179.0);

    // Each row probes one list by its length and a single entry. A null name means that only the
    // length is checked.
    struct EnumRow {
        const char* property;
        int count;
        int index;
        const char* name;
    };
    const EnumRow rows[] = {
        {"AspectRatioMode", 5, 4, "Fixed Height"},      {"FilmFormatIndex", 12, 11, "IMax"},
        {"FilmRollOrder", 2, 1, "Translate-Rotate"},    {"ApertureMode", 4, 3, "Focal Length"},
        {"GateFit", 6, 5, "Stretch Fit"},               {"CameraFormat", 11, 10, "Full Screen"},
        {"ViewFrustumFrontPlaneMode", 3, 2, "When Media"}, {"FrontPlaneDistanceMode", 2, 0, "Relative To Interest"},
        {"SafeAreaDisplayStyle", 2, 0, "Round"},        {"CameraProjectionType", 2, 1, "Orthogonal"},
        {"FocusSource", 2, 1, "Specific Distance"},     {"AntialiasingMethod", 2, -1, nullptr},
        {"FrameSamplingType", 2, 0, "Uniform"},
    };
    // Read from a second camera, which did not fill the class page itself, so this also covers
    // values inherited from that page.
    VykCamera* second = VykCamera::Create(mManager, "second");
    for (const EnumRow& row : rows) {
        SCOPED_TRACE(row.property);
        const VykProperty property = second->FindProperty(row.property);
        EXPECT_EQ(property.GetEnumCount(), row.count);
        if (row.name) {
            EXPECT_STREQ(property.GetEnumValue(row.index), row.name);
        }
    }
}

// A later camera's definitions store again what was changed on the class
// page since the first one filled it: the defined flag, the limits, the
// names of a list that no longer is the table's.
TEST_F(VykCameraTest, LaterCameraDefinesAgainWhatTheClassPageLost)
{
    VykCamera* filled = VykCamera::Create(mManager, "filled");
    ASSERT_NE(filled, nullptr);
    // The handles below point at the class page and not at a camera, so the edits change what
    // later cameras would inherit.
    const VykProperty classRoot = filled->GetClassRootProperty();
    VykProperty near = classRoot.Find("NearPlane");
    VykProperty gateFit = classRoot.Find("GateFit");
    ASSERT_TRUE(near.IsValid() && gateFit.IsValid());
    ASSERT_TRUE(near.ModifyFlag(eVykPropertyDefined, false));
    near.SetLimits(5.0, 6.0);
    // Removes the last of six names, so the list no longer matches the one a new camera defines.
    gateFit.RemoveEnumValue(5);
    ASSERT_EQ(gateFit.GetEnumCount(), 5);

    VykCamera* later = VykCamera::Create(mManager, "later");
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->NearPlane.GetFlag(eVykPropertyDefined));
    // The new camera has the flag while the class page still lacks it: the repair is stored on the
    // camera and not written back to the page.
    EXPECT_FALSE(near.GetFlag(eVykPropertyDefined));
    EXPECT_EQ(later->NearPlane.GetMinLimit(), 0.001);
    EXPECT_EQ(later->NearPlane.GetMaxLimit(), 600000.0);
    EXPECT_EQ(later->GateFit.GetEnumCount(), 6);
    EXPECT_STREQ(later->GateFit.GetEnumValue(5), "Stretch Fit");
    // Untouched rows read the class page as before.
    EXPECT_TRUE(later->FarPlane.GetFlag(eVykPropertyDefined));
    // FarPlane was left alone on the class page and serves as the control for the two damaged
    // rows.
    EXPECT_EQ(later->FarPlane.GetMaxLimit(), 600000.0);
}

// SetFormat writes the size in the form the current aspect mode calls for. Format 4 is 720 by 576:
// mode 3 keeps the width and stores the height as 576 / 720 = 0.8, while mode 4 keeps the height
// and stores the width as 720 / 576 = 1.25. Mode 1 stores a ratio over a height of 1, and mode 0
// changes to 2. Formats 11 and -1 are out of range and leave the defaults.
TEST_F(VykCameraTest, ResolutionFormatKeepsTheFormOfTheAspectMode)
{
    struct Row {
        int mode;
        int format;
        double width, height, pixelRatio;
        int resultMode, resultFormat;
    };
    const Row rows[] = {
        {0, 5, 1920.0, 1080.0, 0.99999999995625, 2, 5},
        {1, 1, 720.0 / 486.0 * 0.8999999999775, 1.0, 0.8999999999775, 1, 1},
        {3, 4, 720.0, 576.0 / 720.0, 1.06666666664, 3, 4},
        {4, 4, 720.0 / 576.0, 576.0, 1.06666666664, 4, 4},
        {2, 3, 570.0, 486.0, 1.1368421052347366, 2, 3},
        {0, 9, 128.0, 128.0, 1.3333333333, 2, 9},
        {0, 11, 320.0, 200.0, 1.0, 0, 0},
        {0, -1, 320.0, 200.0, 1.0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        // Returns to 320 by 200 and mode 0 before each row, so the out-of-range rows show real
        // defaults and not what an earlier row left.
        mCamera->Reset();
        mCamera->AspectRatioMode.SetInt(row.mode);
        mCamera->SetFormat(row.format);
        // Some of these are quotients computed in the camera, so a few units in the last place are
        // allowed here, while the pixel ratio must match exactly.
        EXPECT_DOUBLE_EQ(mCamera->AspectWidth.GetDouble(), row.width);
        EXPECT_DOUBLE_EQ(mCamera->AspectHeight.GetDouble(), row.height);
        EXPECT_EQ(mCamera->GetPixelRatio(), row.pixelRatio);
        EXPECT_EQ(mCamera->GetAspectRatioMode(), row.resultMode);
        EXPECT_EQ(mCamera->GetFormat(), row.resultFormat);
    }
    // The second call finds the pixel ratio unchanged and keeps the format.
    mCamera->SetFormat(2);
    mCamera->SetFormat(2);
    EXPECT_EQ(mCamera->GetFormat(), 2);
}

TEST_F(VykCameraTest, TableRatiosMatchTheComputedPixelRatio)
{
    struct Row {
        unsigned width, height;
        double screen, expected;
    };
    // The ratio is screen x height / width, so 1.3333333333 x 486 / 720 gives 0.8999999999775. The
    // shortened screen ratios explain results such as 0.99999999995625; with a full 16 / 9 the
    // same size gives exactly 1. A size of zero returns the screen ratio unchanged instead of
    // dividing by it.
    const Row rows[] = {
        {720, 486, 1.3333333333, 0.8999999999775},  {570, 486, 1.3333333333, 1.1368421052347366},
        {1920, 1080, 1.7777777777, 0.99999999995625}, {320, 200, 1.3333333333, 0.8333333333124999},
        {0, 0, 1.5, 1.5},                            {1920, 1080, 16.0 / 9.0, 1.0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(VykCamera::ComputePixelRatio(row.width, row.height, row.screen), row.expected);
}

TEST_F(VykCameraTest, AspectPixelRatioAndClipPlanesFollowTheirRules)
{
    struct AspectRow {
        int mode;
        double width, height, expectedWidth, expectedHeight;
    };
    // Each mode has its own lower bounds. Mode 0 stores even zeros, mode 1 raises the width to
    // 0.001 and forces the height to 1, and mode 2 raises both to 1. Modes 3 and 4 bound the pixel
    // side by 1 and the other by 0.001. Mode 7 is unknown: the mode is stored, but the size stays
    // as it was.
    const AspectRow aspects[] = {
        {0, 0.0, 0.0, 0.0, 0.0},   {1, 0.0, 5.0, 0.001, 1.0},     {2, 0.5, 0.5, 1.0, 1.0},
        {3, 0.5, 0.0, 1.0, 0.001}, {4, 0.0, 0.5, 0.001, 1.0},     {7, 100.0, 100.0, 320.0, 200.0},
    };
    for (const AspectRow& row : aspects) {
        SCOPED_TRACE(row.mode);
        mCamera->Reset();
        // Sets a format first, so that reading 0 afterwards shows that SetAspect drops it.
        mCamera->SetFormat(5);
        if (row.mode == 7)
            mCamera->Reset();
        mCamera->SetAspect(row.mode, row.width, row.height);
        EXPECT_EQ(mCamera->AspectWidth.GetDouble(), row.expectedWidth);
        EXPECT_EQ(mCamera->AspectHeight.GetDouble(), row.expectedHeight);
        EXPECT_EQ(mCamera->GetFormat(), 0);
        EXPECT_EQ(mCamera->GetAspectRatioMode(), row.mode);
    }

    mCamera->SetFormat(2);
    // The value is raised to the property's lower limit of 0.05, and a changed pixel ratio also
    // ends the chosen format. The next call is cut at the upper limit of 20 in the same way.
    mCamera->SetPixelRatio(0.01);
    EXPECT_EQ(mCamera->GetPixelRatio(), 0.05);
    EXPECT_EQ(mCamera->GetFormat(), 0);
    mCamera->SetPixelRatio(25.0);
    EXPECT_EQ(mCamera->GetPixelRatio(), 20.0);

    struct PlaneRow {
        bool setNear;
        double value, expectedNear, expectedFar;
    };
    // A plane pushed past the other drags it along: near 5000 lifts far from 4000 to 5000, and far
    // 1 pulls near from 10 down to 1. Values outside the limits are cut to 0.001 and 600000.
    const PlaneRow planes[] = {
        {true, 5000.0, 5000.0, 5000.0}, {false, 1.0, 1.0, 1.0},       {true, 0.0, 0.001, 4000.0},
        {false, 1e9, 10.0, 600000.0},   {true, 20.0, 20.0, 4000.0},
    };
    for (const PlaneRow& row : planes) {
        mCamera->Reset();
        if (row.setNear)
            mCamera->SetNearPlane(row.value);
        else
            mCamera->SetFarPlane(row.value);
        EXPECT_EQ(mCamera->GetNearPlane(), row.expectedNear) << row.value;
        EXPECT_EQ(mCamera->GetFarPlane(), row.expectedFar) << row.value;
    }
}

TEST_F(VykCameraTest, FilmFormatsSetTheFilmBackAndItsRatio)
{
    struct Row {
        int format;
        double width, height, squeeze;
        int storedFormat;
    };
    // There is no Reset between rows, so their order matters. Format 12 does not exist and format
    // 0 has no size of its own; both keep the 2.772 by 2.072 film left by format 11 and store 0.
    const Row rows[] = {
        {1, 0.404, 0.295, 1.0, 1}, {7, 0.864, 0.732, 2.0, 7},   {8, 2.066, 0.906, 1.0, 8},
        {11, 2.772, 2.072, 1.0, 11}, {12, 2.772, 2.072, 1.0, 0}, {0, 2.772, 2.072, 1.0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.format);
        mCamera->SetApertureFormat(row.format);
        EXPECT_EQ(mCamera->GetApertureWidth(), row.width);
        EXPECT_EQ(mCamera->GetApertureHeight(), row.height);
        EXPECT_EQ(mCamera->GetSqueezeRatio(), row.squeeze);
        EXPECT_EQ(mCamera->GetApertureFormat(), row.storedFormat);
        // The squeeze does not enter the ratio: format 7, with a squeeze of 2, still stores 0.864
        // / 0.732.
        EXPECT_EQ(mCamera->FilmAspectRatio.GetDouble(), row.width / row.height);
    }

    mCamera->SetApertureFormat(7);
    // Format 7 comes with a squeeze of 2, so writing 1 no longer matches it and the format falls
    // back to 0.
    mCamera->SetSqueezeRatio(1.0);
    EXPECT_EQ(mCamera->GetApertureFormat(), 0);
    EXPECT_EQ(mCamera->FilmAspectRatio.GetDouble(), 0.864 / 0.732);

    mCamera->SetApertureFormat(3);
    // Writing the value already stored is no change, so the format survives. The zero that follows
    // is raised to 0.0001, and because this does change the film, the format is dropped.
    mCamera->SetApertureWidth(mCamera->GetApertureWidth());
    EXPECT_EQ(mCamera->GetApertureFormat(), 3);
    mCamera->SetApertureWidth(0.0);
    EXPECT_EQ(mCamera->GetApertureWidth(), 0.0001);
    EXPECT_EQ(mCamera->GetApertureFormat(), 0);
    mCamera->SetApertureHeight(0.5);
    // Both size setters keep the ratio current: 0.0001 / 0.5 combines the width from the earlier
    // call with the new height.
    EXPECT_EQ(mCamera->FilmAspectRatio.GetDouble(), 0.0001 / 0.5);
}

TEST_F(VykCameraTest, ComputationsNeverStoreOrReturnNonFiniteValues)
{
    // A film height of zero written directly must not turn the ratio into infinity.
    const double ratio = mCamera->FilmAspectRatio.GetDouble();
    mCamera->FilmHeight.Set(0.0);
    mCamera->SetApertureFormat(0);
    EXPECT_EQ(mCamera->FilmAspectRatio.GetDouble(), ratio);

    // Zero aperture and degenerate angles give 0, not infinity or NaN.
    EXPECT_EQ(mCamera->ComputeFocalLength(25.0), 0.0);
    // The default aperture mode measures the film height, which was set to zero above, so both
    // conversions have no aperture to work with.
    EXPECT_EQ(mCamera->ComputeFieldOfView(35.0), 0.0);
    mCamera->Reset();
    EXPECT_TRUE(std::isfinite(mCamera->ComputeFocalLength(360.0)));

    VykMatrix projection;
    // Equal planes leave a depth range of zero, which the projection would have to divide by; the
    // identity is the agreed answer.
    mCamera->SetNearPlane(100.0);
    mCamera->SetFarPlane(100.0);
    EXPECT_TRUE(IsIdentity(mCamera->ComputeProjectionMatrix(projection, 640, 480, true)));
    mCamera->Reset();
    mCamera->CameraProjectionType.SetInt(1);
    // A zero zoom makes the visible area empty, so the orthographic scale has no finite value
    // either.
    mCamera->OrthoZoom.Set(0.0);
    EXPECT_TRUE(IsIdentity(mCamera->ComputeProjectionMatrix(projection, 640, 480, true)));

    mCamera->Reset();
    mCamera->Position.Set(VykDouble3(0, 0, 100));
    // Filled with marker values: if the viewport is empty or negative the ray must come back
    // exactly as it went in.
    VykVector4 ray(7, 8, 9, 0);
    mCamera->ComputeScreenToWorld(ray, 0.0f, 0.0f, 0.0f, 480.0f);
    EXPECT_EQ(ray, VykVector4(7, 8, 9, 0));
    mCamera->ComputeScreenToWorld(ray, 10.0f, 10.0f, 640.0f, -1.0f);
    EXPECT_EQ(ray, VykVector4(7, 8, 9, 0));
}

TEST_F(VykCameraTest, ConvertsFieldOfViewAndFocalLengthBothWays)
{
    EXPECT_EQ(mCamera->ComputeFieldOfView(0.0), 0.0);
    EXPECT_EQ(mCamera->ComputeFocalLength(0.0), 0.0);
    // Worked with the default film: the aperture is 0.612 x 25.4 = 15.5448 mm, and half of it over
    // the tangent of 12.5575 degrees is about 34.893 mm, the default focal length.
    EXPECT_NEAR(mCamera->ComputeFocalLength(25.115), 34.89327621672628, 1e-12);
    EXPECT_NEAR(mCamera->ComputeFocalLength(40.0), 21.354493494969105, 1e-12);
    EXPECT_NEAR(mCamera->ComputeFieldOfView(34.89327621672628), 25.115, 1e-6);

    struct Row {
        int mode;
        double filmWidth, filmHeight, squeeze, aperture;
    };
    // Mode 2 measures the film height. The other rows come to the width times the squeeze, as in
    // 0.864 x 2 x 25.4 = 43.8912 for mode 1.
    const Row rows[] = {
        {2, 0.816, 0.612, 1.0, 0.612 * 25.4},
        {1, 0.864, 0.732, 2.0, 43.8912},
        {0, 0.98, 0.735, 1.0, 0.98 * 25.4},
        {3, 1.485, 0.991, 1.5, 1.485 * 25.4 * 1.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        mCamera->SetApertureMode(row.mode);
        mCamera->FilmWidth.Set(row.filmWidth);
        mCamera->FilmHeight.Set(row.filmHeight);
        mCamera->FilmSqueezeRatio.Set(row.squeeze);
        EXPECT_NEAR(mCamera->GetLensAperture(), row.aperture, 1e-12);
        // Each angle goes to a focal length and back, so the two conversions must be inverses. At
        // 90 degrees the tangent of the half angle is 1, and the focal length is just half the
        // aperture.
        for (double angle : {10.0, 45.0, 90.0, 150.0}) {
            const double focal = row.aperture / (2.0 * std::tan(angle * kPi / 360.0));
            EXPECT_NEAR(mCamera->ComputeFocalLength(angle), focal, 1e-9);
            EXPECT_NEAR(mCamera->ComputeFieldOfView(focal), angle, 1e-9);
        }
    }
}

// The camera has no node here, so both points come straight from its properties with W set to 1.
// On a node the position comes back with W 0.
TEST_F(VykCameraTest, PositionAndLookAtComeFromPropertiesWithoutANode)
{
    mCamera->Position.Set(VykDouble3(1, 2, 3));
    mCamera->InterestPosition.Set(VykDouble3(4, 5, 6));
    VykVector4 position, lookAt;
    mCamera->EvaluatePosition(position);
    mCamera->EvaluateLookAtPosition(lookAt);
    EXPECT_EQ(position, VykVector4(1, 2, 3, 1));
    EXPECT_EQ(position.W(), 1.0);
    EXPECT_EQ(lookAt, VykVector4(4, 5, 6, 1));
    EXPECT_EQ(lookAt.W(), 1.0);
}

TEST_F(VykCameraTest, UpDirectionFollowsUpVectorRollAndContinuity)
{
    // The lastUp field is the state before the call, which can decide the result, and expected is
    // the answer that must also be stored for the next call.
    struct Row {
        const char* what;
        VykVector4 eye, lookAt, upVector, lastUp;
        double roll;
        VykVector4 expected;
    };
    const double s = std::sqrt(0.5);
    // The up vector is first made perpendicular to the view, so (0, 1, 1) seen along z becomes (0,
    // 1, 0). When it is parallel to the view nothing is left and the last up direction is used. If
    // the new direction opposes the last one it is turned round, and in that case the roll of 30
    // is not applied.
    const Row rows[] = {
        {"straight", {0, 0, 100, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, 0.0, {0, 1, 0, 1}},
        {"roll 90", {0, 0, 100, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, 90.0, {-1, 0, 0, 1}},
        {"roll -45", {0, 0, 100, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, -45.0, {s, s, 0, 1}},
        {"tilted up vector", {0, 0, 10, 1}, {0, 0, 0, 1}, {0, 1, 1, 1}, {0, 0, 0, 0}, 0.0, {0, 1, 0, 1}},
        {"looking down falls back on the last up", {0, 10, 0, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, 0.0,
         {0, 0, 1, 1}},
        {"flips against the last up, roll ignored", {0, 0, 100, 1}, {0, 0, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}, 30.0,
         {0, -1, 0, 1}},
        {"eye on the look-at point looks along x", {5, 5, 5, 1}, {5, 5, 5, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, 0.0,
         {0, 1, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mCamera->UpVector.Set(VykDouble3(row.upVector.X(), row.upVector.Y(), row.upVector.Z()));
        mCamera->Roll.Set(row.roll);
        // Must be written for each row, because the previous evaluation stored its own result here
        // and could flip this one.
        mCamera->lastUpDirection = row.lastUp;
        VykVector4 up;
        mCamera->EvaluateUpDirection(up, row.eye, row.lookAt);
        ExpectVector(up, row.expected.X(), row.expected.Y(), row.expected.Z());
        EXPECT_NEAR(up.Length(), 1.0, 1e-12);
        EXPECT_EQ(mCamera->lastUpDirection, up);
    }
}

TEST_F(VykCameraTest, PerspectiveProjectionMatchesTheLens)
{
    struct Row {
        int width, height;
        bool horizontalFit;
        double focal, filmWidth, nearPlane, farPlane;
    };
    const Row rows[] = {
        {640, 480, true, 35.0, 0.816, 10.0, 4000.0},
        {640, 480, false, 35.0, 0.816, 10.0, 4000.0},
        {1920, 1080, true, 50.0, 1.485, 0.5, 100.0},
        {300, 600, false, 12.0, 0.404, 1.0, 10.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.width);
        mCamera->FocalLength.Set(row.focal);
        mCamera->FilmWidth.Set(row.filmWidth);
        mCamera->NearPlane.Set(row.nearPlane);
        mCamera->FarPlane.Set(row.farPlane);
        // The film width in centimetres spans the viewport width at the focal
        // length in centimetres: the cotangent of the half angle over the
        // fitted side is twice the focal length in pixels over that side.
        const double focalPixels = row.width / (row.filmWidth * 2.54) * (row.focal / 10.0);
        // The fit picks the viewport side that the scale is measured against. In the first row the
        // focal length is about 1080.8 pixels, so a horizontal fit gives 2 x 1080.8 / 480, about
        // 4.503, and the second row gives 2 x 1080.8 / 640, about 3.377.
        const double side = row.horizontalFit ? row.height : row.width;
        const double yScale = 2.0 * focalPixels / side;
        const double n = row.nearPlane, f = row.farPlane;
        // Laid out for row vectors: the -1 in the third row moves minus z into W, so the later
        // division shrinks points by their distance.
        const double expected[4][4] = {
            {yScale * row.height / row.width, 0, 0, 0},
            {0, yScale, 0, 0},
            {0, 0, -(f + n) / (f - n), -1},
            {0, 0, -2.0 * f * n / (f - n), 0},
        };
        VykMatrix projection;
        mCamera->ComputeProjectionMatrix(projection, row.width, row.height, row.horizontalFit);
        ExpectMatrix(projection, expected, 1e-9);
        // Points on the clip planes land on the depth range's ends.
        EXPECT_NEAR(projection.MultNormalize(VykVector4(0, 0, -n, 1)).Z(), -1.0, 1e-9);
        EXPECT_NEAR(projection.MultNormalize(VykVector4(0, 0, -f, 1)).Z(), 1.0, 1e-9);
    }
}

TEST_F(VykCameraTest, OrthographicProjectionAndFilmOffset)
{
    mCamera->CameraProjectionType.SetInt(1);
    // A zoom of 2 on a 400 by 200 viewport shows 800 by 400 units, which gives the scales 2 / 800
    // and 2 / 400 below.
    mCamera->OrthoZoom.Set(2.0);
    VykMatrix projection;
    mCamera->ComputeProjectionMatrix(projection, 400, 200, true);
    // The depth range differs from the perspective one: here z = -10 lands on 0 and z = -4000 on
    // 1, while the perspective matrix uses -1 to 1.
    const double expected[4][4] = {
        {2.0 / 800.0, 0, 0, 0},
        {0, 2.0 / 400.0, 0, 0},
        {0, 0, 1.0 / (10.0 - 4000.0), 0},
        {0, 0, 10.0 / (10.0 - 4000.0), 1},
    };
    ExpectMatrix(projection, expected);

    // Offsets move the image only when both are set; the orthographic shift
    // scales with the zoom.
    mCamera->FilmOffsetX.Set(0.1);
    VykMatrix shifted;
    mCamera->ComputeProjectionMatrix(shifted, 400, 200, true);
    // Only the horizontal offset is set at this point, and the image must not move.
    ExpectMatrix(shifted, expected);
    mCamera->FilmOffsetY.Set(0.1);
    mCamera->ComputeProjectionMatrix(shifted, 400, 200, true);
    const VykVector4 p(30, -20, -50, 1);
    const VykVector4 moved = shifted.MultNormalize(p) - projection.MultNormalize(p);
    // The offset is a share of the film width, doubled because the normalised square is 2 wide and
    // multiplied by the zoom: -2 x 0.1 x 2 / 0.816, about -0.49.
    EXPECT_NEAR(moved.X(), -2.0 * 0.1 * 2.0 / 0.816, 1e-12);
    EXPECT_NEAR(moved.Y(), -2.0 * 0.1 * 2.0 / 0.612, 1e-12);

    // Both offsets are still 0.1, so projection now holds the shifted perspective matrix. It has
    // to be computed before they are cleared for the centred one.
    mCamera->CameraProjectionType.SetInt(0);
    mCamera->ComputeProjectionMatrix(projection, 640, 480, true);
    EXPECT_EQ(projection.Get(2, 3), -1.0);
    EXPECT_EQ(projection.Get(3, 3), 0.0);
    mCamera->FilmOffsetX.Set(0.0);
    mCamera->FilmOffsetY.Set(0.0);
    VykMatrix centred;
    mCamera->ComputeProjectionMatrix(centred, 640, 480, true);
    mCamera->FilmOffsetX.Set(0.1);
    mCamera->FilmOffsetY.Set(0.1);
    const VykVector4 q(3, 2, -50, 1);
    const VykVector4 delta = projection.MultNormalize(q) - centred.MultNormalize(q);
    // The perspective shift carries no zoom factor, so it is half the orthographic one, about
    // -0.245.
    EXPECT_NEAR(delta.X(), -2.0 * 0.1 / 0.816, 1e-12);
    EXPECT_NEAR(delta.Y(), -2.0 * 0.1 / 0.612, 1e-12);
}

TEST_F(VykCameraTest, InvalidSizesFilmOrPlanesGiveTheIdentity)
{
    struct Row {
        const char* what;
        int width, height;
        double filmWidth, focal, nearPlane, farPlane;
    };
    const Row rows[] = {
        {"zero width", 0, 480, 0.816, 35.0, 10.0, 4000.0},
        {"negative height", 640, -1, 0.816, 35.0, 10.0, 4000.0},
        {"zero film", 640, 480, 0.0, 35.0, 10.0, 4000.0},
        {"zero focal length", 640, 480, 0.816, 0.0, 10.0, 4000.0},
        {"far below near", 640, 480, 0.816, 35.0, 10.0, 5.0},
        {"far equal to near", 640, 480, 0.816, 35.0, 10.0, 10.0},
        {"zero near", 640, 480, 0.816, 35.0, 0.0, 10.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        mCamera->FilmWidth.Set(row.filmWidth);
        mCamera->FocalLength.Set(row.focal);
        // Written to the properties directly: SetNearPlane and SetFarPlane would clamp the values
        // or move the other plane, and rows such as a far plane below the near one could not be
        // built.
        mCamera->NearPlane.Set(row.nearPlane);
        mCamera->FarPlane.Set(row.farPlane);
        // Starts with 2 on the diagonal, so an identity afterwards was written by the call and is
        // not just the matrix's initial state.
        VykMatrix projection(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2);
        EXPECT_TRUE(IsIdentity(mCamera->ComputeProjectionMatrix(projection, row.width, row.height, true)));
        VykMatrix viewProjection(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2);
        EXPECT_TRUE(IsIdentity(mCamera->ComputeViewProjectionMatrix(viewProjection, row.width, row.height,
                                                                    VykMatrix())));
    }
}

TEST_F(VykCameraTest, ViewProjectionTurnsCameraXIntoDepth)
{
    VykMatrix cameraMatrix;
    cameraMatrix.Set(3, 0, -5.0); // camera space: x shifted by -5
    VykMatrix viewProjection;
    mCamera->ComputeViewProjectionMatrix(viewProjection, 640, 480, cameraMatrix);
    VykMatrix projection;
    // The reference uses the horizontal fit, which is the one the view projection must use for the
    // results to agree.
    mCamera->ComputeProjectionMatrix(projection, 640, 480, true);

    // Independently: a quarter turn about y sees camera space (x, y, z) at (z, y, -x).
    double p[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            p[r][c] = projection.Get(r, c);
    // After the shift by -5 the depths are 100, 10 and 2000, all in front of the camera, so the
    // division by W in Transform is defined.
    const VykVector4 points[] = {{105, 3, -2, 1}, {15, 0, 0, 1}, {2005, -40, 70, 1}};
    for (const VykVector4& point : points) {
        const VykVector4 camera(point.X() - 5.0, point.Y(), point.Z(), 1.0);
        // The first point becomes (100, 3, -2) in camera space and then (-2, 3, -100): depth ends
        // up on minus z, where the projection expects it.
        const VykVector4 expected = Transform(p, VykVector4(camera.Z(), camera.Y(), -camera.X(), 1.0));
        const VykVector4 actual = viewProjection.MultNormalize(point);
        ExpectVector(actual, expected.X(), expected.Y(), expected.Z(), 1e-9);
    }
}

TEST_F(VykCameraTest, FrustumTestsUseClipPlanesAndTheNormalisedSquare)
{
    VykMatrix cameraMatrix; // world x is the viewing depth
    VykMatrix clipMatrix;
    mCamera->ComputeViewProjectionMatrix(clipMatrix, 640, 480, cameraMatrix);

    struct Row {
        VykVector4 point;
        bool inside;
    };
    // Points exactly on the clip planes count as inside. At depth 100 the view reaches about 29.7
    // to each side, so z = 300 is out. A NaN fails every ordered comparison and must therefore
    // come out as outside, not slip through.
    const Row rows[] = {
        {{10, 0, 0, 1}, true},      {{9.999, 0, 0, 1}, false}, {{4000, 0, 0, 1}, true},
        {{4000.1, 0, 0, 1}, false}, {{100, 0, 300, 1}, false}, {{100, 5, 5, 1}, true},
        {{NAN, 0, 0, 1}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(mCamera->IsPointInFrustum(clipMatrix, cameraMatrix, row.point), row.inside) << row.point.X();

    // The bits of the index choose the corner: bit 0 picks x, bit 1 y and bit 2 z, so corner 5 is
    // (x1, y0, z1).
    auto box = [](double x0, double x1, double y0, double y1, double z0, double z1, VykVector4 (&out)[8]) {
        for (int i = 0; i < 8; ++i)
            out[i] = VykVector4(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0, 1.0);
    };
    VykVector4 corners[8];
    box(100, 200, -1, 1, -1, 1, corners);
    EXPECT_TRUE(mCamera->IsBoundingBoxInFrustum(clipMatrix, cameraMatrix, corners));
    box(1, 5, -1, 1, -1, 1, corners);
    EXPECT_FALSE(mCamera->IsBoundingBoxInFrustum(clipMatrix, cameraMatrix, corners));
    box(5000, 6000, -1, 1, -1, 1, corners);
    EXPECT_FALSE(mCamera->IsBoundingBoxInFrustum(clipMatrix, cameraMatrix, corners));
    // The depth is fine here, but all eight corners lie past the same side of the view, so the box
    // must be rejected on the side alone.
    box(100, 200, -1, 1, 500, 600, corners);
    EXPECT_FALSE(mCamera->IsBoundingBoxInFrustum(clipMatrix, cameraMatrix, corners));
    // A box larger than the view in every direction still overlaps it.
    box(1, 5000, -1e5, 1e5, -1e5, 1e5, corners);
    // None of the eight corners is inside the frustum, so a test that only looked for a visible
    // corner would wrongly answer false.
    EXPECT_TRUE(mCamera->IsBoundingBoxInFrustum(clipMatrix, cameraMatrix, corners));
}

TEST_F(VykCameraTest, ScreenToWorldGivesTheRayTowardsTheCamera)
{
    mCamera->Position.Set(VykDouble3(0, 0, 100));
    VykVector4 ray;
    // With the interest at the origin the camera looks along minus z. The centre pixel gives (0,
    // 0, 1), which points from the scene back to the camera, and W is 0 because this is a
    // direction.
    mCamera->ComputeScreenToWorld(ray, 320.0f, 240.0f, 640.0f, 480.0f);
    ExpectVector(ray, 0, 0, 1, 1e-9);
    EXPECT_EQ(ray.W(), 0.0);

    // Off centre the ray leans the other way from the pixel, by the lens angle.
    mCamera->ComputeScreenToWorld(ray, 640.0f, 240.0f, 640.0f, 480.0f);
    EXPECT_NEAR(ray.Length(), 1.0, 1e-12);
    EXPECT_LT(ray.X(), 0.0);
    EXPECT_NEAR(ray.Y(), 0.0, 1e-9);
    VykMatrix projection;
    mCamera->ComputeProjectionMatrix(projection, 640, 480, true);
    // The right edge of the viewport is 1 in normalised coordinates, so the slope of the ray must
    // be the reciprocal of the horizontal scale, about 0.297 with the default lens.
    EXPECT_NEAR(-ray.X() / ray.Z(), 1.0 / projection.Get(0, 0), 1e-9);
}

TEST_F(VykCameraTest, ResetReturnsEveryPropertyToTheClassDefaults)
{
    // The values the global camera settings write.
    mCamera->Position.Set(VykDouble3(1, 2, 3));
    mCamera->UpVector.Set(VykDouble3(0, 0, 1));
    mCamera->FieldOfView.Set(60.0);
    mCamera->FocalLength.Set(12.0);
    mCamera->NearPlane.Set(1.0);
    mCamera->FarPlane.Set(10.0);
    mCamera->CameraProjectionType.SetInt(1);
    // Not a property, so Reset has to handle it apart from the rest; the value differs from the
    // (0, 1, 0, 1) expected afterwards.
    mCamera->lastUpDirection = VykVector4(0, 0, -1, 0);

    mCamera->Reset();
    // The zero tolerance asks for exactly the default values, with no rounding allowed.
    ExpectVector(VykVector4(mCamera->Position.GetDouble3()), 0, 0, 0, 0.0);
    ExpectVector(VykVector4(mCamera->UpVector.GetDouble3()), 0, 1, 0, 0.0);
    EXPECT_EQ(mCamera->FieldOfView.GetDouble(), 25.114999771118164);
    EXPECT_EQ(mCamera->FocalLength.GetDouble(), 34.89327621672628);
    EXPECT_EQ(mCamera->NearPlane.GetDouble(), 10.0);
    EXPECT_EQ(mCamera->FarPlane.GetDouble(), 4000.0);
    EXPECT_EQ(mCamera->CameraProjectionType.GetInt(), 0);
    EXPECT_EQ(mCamera->lastUpDirection, VykVector4(0, 1, 0, 1));
    EXPECT_EQ(mCamera->lastUpDirection.W(), 1.0);
}

TEST_F(VykCameraTest, CopyTakesValuesAndNamesFromCamerasOnly)
{
    VykCamera* source = VykCamera::Create(mManager, "source");
    source->FocalLength.Set(80.0);
    source->SetBackgroundMediaName("media");
    source->SetBackgroundFileName("back.png");
    source->SetForegroundMediaName("front media");
    source->SetForegroundFileName("front.png");
    // Makes sure the target has no name of its own, so the names found after the copy must come
    // from the source.
    EXPECT_EQ(mCamera->GetBackgroundMediaName(), nullptr);

    mCamera->Copy(*source);
    EXPECT_EQ(mCamera->FocalLength.GetDouble(), 80.0);
    EXPECT_STREQ(mCamera->GetBackgroundMediaName(), "media");
    EXPECT_STREQ(mCamera->GetBackgroundFileName(), "back.png");
    EXPECT_STREQ(mCamera->GetForegroundMediaName(), "front media");
    EXPECT_STREQ(mCamera->GetForegroundFileName(), "front.png");

    VykCameraStereo* stereo = VykCameraStereo::Create(mManager, "stereo");
    VykCamera* target = VykCamera::Create(mManager, "target");
    if (stereo) {
        target->Copy(*stereo);
        EXPECT_EQ(target->GetBackgroundMediaName(), nullptr);
    }
    // Null removes the name, and the getter answers null again as on a new camera, not an empty
    // string.
    mCamera->SetBackgroundMediaName(nullptr);
    EXPECT_EQ(mCamera->GetBackgroundMediaName(), nullptr);

    mCamera->Reset();
    // Reset goes back to the class default and not to the 80 taken over by the copy.
    EXPECT_EQ(mCamera->FocalLength.GetDouble(), 34.89327621672628);
    EXPECT_EQ(mCamera->lastUpDirection, VykVector4(0, 1, 0, 1));
    EXPECT_EQ(mCamera->lastUpDirection.W(), 1.0);
}

// Each value written here differs from its default in the table above, so a setter that stored
// nothing, or stored into another property, would be noticed.
TEST_F(VykCameraTest, PlainAccessorsStoreTheirProperties)
{
    mCamera->SetBackgroundAlphaTreshold(0.25);
    mCamera->SetBackPlateCrop(true);
    mCamera->SetShowFrontPlate(false);
    mCamera->SetForegroundOpacity(0.5);
    mCamera->SetFrontPlaneDistanceMode(0);
    mCamera->SetViewNearFarPlanes(true);
    EXPECT_EQ(mCamera->BackgroundAlphaTreshold.GetDouble(), 0.25);
    EXPECT_TRUE(mCamera->GetBackPlateCrop());
    EXPECT_FALSE(mCamera->ShowFrontplate.GetBool());
    EXPECT_EQ(mCamera->GetForegroundOpacity(), 0.5);
    EXPECT_EQ(mCamera->FrontPlaneDistanceMode.GetInt(), 0);
    EXPECT_TRUE(mCamera->ViewFrustumNearFarPlane.GetBool());
    EXPECT_EQ(mCamera->GetForegroundTexture(), nullptr);
}

TEST_F(VykCameraTest, ForegroundTextureReplacesEarlierSourcesAndAcceptsTexturesOnly)
{
    VykFileTexture* first = VykFileTexture::Create(mManager, "first");
    VykFileTexture* second = VykFileTexture::Create(mManager, "second");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(mCamera->SetForegroundTexture(first));
    EXPECT_EQ(mCamera->GetForegroundTexture(), first);
    EXPECT_TRUE(mCamera->SetForegroundTexture(second));
    EXPECT_EQ(mCamera->GetForegroundTexture(), second);
    // The second texture takes the place of the first. A setter that only connected would leave
    // two sources here.
    EXPECT_EQ(mCamera->ForegroundTexture.GetSrcObjectCount(), 1);

    // Another kind of object connected directly is not reported as a texture.
    VykObject* plain = VykObject::Create(mManager, "plain");
    mCamera->ForegroundTexture.DisconnectAllSrcObject();
    mCamera->ForegroundTexture.ConnectSrcObject(plain);
    EXPECT_EQ(mCamera->GetForegroundTexture(), nullptr);
    // Null is reported as false, yet the call still clears the slot: the plain object connected
    // just before is gone afterwards.
    EXPECT_FALSE(mCamera->SetForegroundTexture(nullptr));
    EXPECT_EQ(mCamera->ForegroundTexture.GetSrcObjectCount(), 0);
}

// A camera on a node of a scene: the node's global transform places it.
class VykCameraOnNodeTest : public VykCameraTest
{
protected:
    // The base SetUp has to run first, since the scene needs its manager and the node needs its
    // camera.
    void SetUp() override
    {
        VykCameraTest::SetUp();
        mScene = VykScene::Create(mManager, "scene");
        // At (0, 0, 100) without rotation, so with the default interest the camera looks down
        // minus z, as in many of the property-only rows.
        mCameraNode = Place("cameraNode", {0, 0, 100}, {0, 0, 0});
        mCameraNode->SetNodeAttribute(mCamera);
    }

    // A node under the root with a static translation and rotation.
    VykNode* Place(const char* name, const VykDouble3& translation, const VykDouble3& rotation,
                   VykNode* parent = nullptr)
    {
        // Without an explicit parent the node goes under the scene's root, so its local values are
        // also its global ones.
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(translation);
        node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(rotation);
        return node;
    }

    VykScene* mScene = nullptr;
    VykNode* mCameraNode = nullptr;
};

TEST_F(VykCameraOnNodeTest, PositionAndLookAtFollowTheNodeItsTargetAndItsAnimatedRotation)
{
    // A rig at x 100 turned a quarter about z carries the camera 10 along its
    // own x, which is the world's y.
    VykNode* rig = Place("rig", {100, 0, 0}, {0, 0, 90});
    // Moves the camera node from the root to the rig, so its place is now the rig's transform
    // applied to its own: (10, 0, 0) turns to (0, 10, 0), and the shift makes it (100, 10, 0).
    rig->AddChild(mCameraNode);
    mCameraNode->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(10, 0, 0));
    // A decoy: once the camera sits on a node this property must not be used for its position.
    mCamera->Position.Set(VykDouble3(-1, -1, -1));
    mCamera->InterestPosition.Set(VykDouble3(4, 5, 6));

    VykVector4 position, lookAt;
    mCamera->EvaluatePosition(position);
    ExpectVector(position, 100, 10, 0);
    EXPECT_EQ(position.W(), 0.0);
    mCamera->EvaluateLookAtPosition(lookAt);
    ExpectVector(lookAt, 4, 5, 6);
    EXPECT_EQ(lookAt.W(), 1.0);

    VykNode* target = Place("target", {0, 0, -50}, {0, 0, 0});
    ASSERT_TRUE(mCameraNode->SetTarget(target));
    mCamera->EvaluateLookAtPosition(lookAt);
    // A look-at target outranks the InterestPosition property set earlier, and its W of 0 shows
    // that the point came from a node.
    ExpectVector(lookAt, 0, 0, -50);
    EXPECT_EQ(lookAt.W(), 0.0);

    // Without a target, an animated rotation aims one unit along the node's x.
    mCameraNode->GetNodeProperties()[VykNodeProperty::LookAtProperty].DisconnectAllSrcObject();
    VykAnimStack* stack = VykAnimStack::Create(mScene, "take");
    VykAnimLayer* layer = VykAnimLayer::Create(stack, "base");
    // A curve node on the rotation is enough to count as animated; no key is added.
    ASSERT_NE(layer->CreateCurveNode(mCameraNode->GetNodeProperties()[VykNodeProperty::LclRotation]), nullptr);
    mCamera->EvaluateLookAtPosition(lookAt);
    // The node's x axis is the world's y after the rig's turn, so one unit ahead of (100, 10, 0)
    // is (100, 11, 0). The interest at (4, 5, 6) is no longer used.
    ExpectVector(lookAt, 100, 11, 0);
    EXPECT_EQ(lookAt.W(), 1.0);
}

TEST_F(VykCameraOnNodeTest, UpDirectionComesFromTheUpNodeOrTheNodeFrame)
{
    const double s = std::sqrt(0.5);
    struct Row {
        const char* what;
        bool upNode;              // an up-vector target at (50, 50, 100)
        VykDouble3 rotation;      // "Lcl Rotation" of the camera node
        VykDouble3 postRotation;  // "PostRotation" of the camera node
        VykDouble3 interest;      // "InterestPosition" (no look-at target)
        double roll;
        VykVector4 expected;
    };
    const Row rows[] = {
        // Looking down -z at the origin, the up node lies along (1, 1, 0).
        {"towards the up node", true, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0.0, {s, s, 0, 0}},
        {"up node with roll 90", true, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 90.0, {-s, s, 0, 0}},
        // eye - interest along the node's x axis (world y): the node's y axis is up.
        {"node frame", false, {0, 0, 90}, {0, 0, 0}, {0, -10, 100}, 0.0, {-1, 0, 0, 0}},
        {"node frame with roll 90 turns to its z", false, {0, 0, 90}, {0, 0, 0}, {0, -10, 100}, 90.0, {0, 0, 1, 0}},
        // The post-rotation about x acts first: y goes to z, then the quarter
        // turn about z leaves it there.
        {"post-rotation first", false, {0, 0, 90}, {90, 0, 0}, {0, -10, 100}, 0.0, {0, 0, 1, 0}},
        // Not looking along the node's x: the "UpVector" property decides.
        {"up vector property", false, {0, 0, 90}, {0, 0, 0}, {0, 0, 0}, 0.0, {0, 1, 0, 0}},
    };
    // Seen from the eye at (0, 0, 100) this node lies at (50, 50, 0), already perpendicular to the
    // view, so scaling it to unit length gives the expected (s, s, 0).
    VykNode* upNode = Place("up", {50, 50, 100}, {0, 0, 0});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A link made for one row would last into the next and outrank the node frame, so it is
        // removed before each row and made again only where needed.
        mCameraNode->GetNodeProperties()[VykNodeProperty::UpVectorProperty].DisconnectAllSrcObject();
        if (row.upNode) {
            ASSERT_TRUE(mCameraNode->SetTargetUp(upNode));
        }
        mCameraNode->GetNodeProperties()[VykNodeProperty::LclRotation].Set(row.rotation);
        mCameraNode->GetNodeProperties()[VykNodeProperty::PostRotation].Set(row.postRotation);
        mCamera->InterestPosition.Set(row.interest);
        mCamera->Roll.Set(row.roll);
        // Cleared so that the up direction stored by the previous row cannot flip this one or
        // stand in for it.
        mCamera->lastUpDirection = VykVector4(0, 0, 0, 0);

        VykVector4 eye, lookAt, up;
        mCamera->EvaluatePosition(eye);
        ExpectVector(eye, 0, 0, 100);
        mCamera->EvaluateLookAtPosition(lookAt);
        mCamera->EvaluateUpDirection(up, eye, lookAt);
        ExpectVector(up, row.expected.X(), row.expected.Y(), row.expected.Z());
        EXPECT_EQ(mCamera->lastUpDirection, up);
    }
}

TEST_F(VykCameraOnNodeTest, ViewProjectionOfTheNodeMatrixPutsTheFilmEdgesOnTheViewportEdges)
{
    // A camera node turned and moved off the origin.
    mCameraNode->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(VykDouble3(5, -7, 30));
    mCameraNode->GetNodeProperties()[VykNodeProperty::LclRotation].Set(VykDouble3(10, 20, 30));
    mCamera->FocalLength.Set(50.0);
    const VykAffineMatrix global = mCameraNode->EvaluateGlobalTransform();
    VykMatrix viewProjection;
    // The inverse of the node's transform takes world points into camera space, where x is the
    // depth.
    mCamera->ComputeViewProjectionMatrix(viewProjection, 800, 400, VykMatrix(global.Inverse()));

    // Lens geometry: half the film width over the focal length (both in cm)
    // is the tangent of the half angle across the viewport's width; the
    // height follows the viewport's aspect.
    const double tanHalfWidth = (0.816 * 2.54 / 2.0) / (50.0 * 0.1);
    // The tangents are about 0.2073 and 0.1036, so at a depth of 250 the film edges lie about 51.8
    // to the right and 25.9 up.
    const double tanHalfHeight = tanHalfWidth * 400.0 / 800.0;
    struct Row {
        VykVector4 cameraPoint; // x is the depth, z points right, y up
        double x, y, z;         // z NaN: not checked
    };
    const double d = 250.0;
    const Row rows[] = {
        {{d, 0, 0, 1}, 0, 0, NAN},
        {{d, 0, d * tanHalfWidth, 1}, 1, 0, NAN},
        {{d, d * tanHalfHeight, 0, 1}, 0, 1, NAN},
        {{d, -d * tanHalfHeight, -d * tanHalfWidth, 1}, -1, -1, NAN},
        {{10, 0, 0, 1}, 0, 0, -1},  // on the near plane
        {{4000, 0, 0, 1}, 0, 0, 1}, // on the far plane
    };
    const VykMatrix cameraMatrix(global.Inverse());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cameraPoint.X());
        // The point is given in camera space, sent out to the world by the node's transform, and
        // must come back through the view projection to the expected place.
        const VykVector4 world = global.MultT(row.cameraPoint);
        const VykVector4 projected = viewProjection.MultNormalize(world);
        EXPECT_NEAR(projected.X(), row.x, 1e-9);
        EXPECT_NEAR(projected.Y(), row.y, 1e-9);
        // NaN marks a depth that is not checked. It has to be asked for with isnan, since NaN does
        // not even equal itself.
        if (!std::isnan(row.z)) {
            EXPECT_NEAR(projected.Z(), row.z, 1e-9);
        }
    }
    // Inside the frustum just within the film edge, outside just beyond it.
    EXPECT_TRUE(mCamera->IsPointInFrustum(viewProjection, cameraMatrix,
                                          global.MultT(VykVector4(d, 0, 0.99 * d * tanHalfWidth, 1))));
    EXPECT_FALSE(mCamera->IsPointInFrustum(viewProjection, cameraMatrix,
                                           global.MultT(VykVector4(d, 0, 1.01 * d * tanHalfWidth, 1))));
    // A point straight behind the camera projects onto the middle of the square once divided by
    // its negative W, so only the depth check can reject it.
    EXPECT_FALSE(mCamera->IsPointInFrustum(viewProjection, cameraMatrix,
                                           global.MultT(VykVector4(-d, 0, 0, 1))));
}

TEST_F(VykCameraOnNodeTest, RollIsReadAnimatedAtTheTime)
{
    // Static roll 0, animated roll 90 in the current stack.
    VykAnimStack* stack = VykAnimStack::Create(mScene, "take");
    VykAnimLayer* layer = VykAnimLayer::Create(stack, "base");
    VykAnimCurveNode* roll = layer->CreateCurveNode(mCamera->Roll);
    ASSERT_NE(roll, nullptr);
    // Sets the value of the curve node's first channel, with no key or curve, so the animated roll
    // is 90 at any finite time.
    ASSERT_TRUE(roll->SetChannelValue(0, 90.0));
    mCamera->Roll.Set(0.0);
    mCamera->InterestPosition.Set(VykDouble3(0, 0, 0));

    struct Row {
        VykTime time;
        VykVector4 expected;
    };
    // The infinite time reads the static roll of 0 and leaves up at (0, 1, 0). A finite time reads
    // the animated 90 and gives (-1, 0, 0), as the static roll of 90 does in the test without a
    // node.
    const Row rows[] = {{VykTime(VykTime::kInfinite), {0, 1, 0, 0}}, {VykTime(141120000), {-1, 0, 0, 0}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time.Get());
        mCamera->lastUpDirection = VykVector4(0, 0, 0, 0);
        VykVector4 eye, lookAt, up;
        mCamera->EvaluatePosition(eye, row.time);
        mCamera->EvaluateLookAtPosition(lookAt, row.time);
        mCamera->EvaluateUpDirection(up, eye, lookAt, row.time);
        ExpectVector(up, row.expected.X(), row.expected.Y(), row.expected.Z());
    }
}

} // namespace vyk_camera_test
