/*
 * Holds a camera's settings as properties built from one table, and computes lens values, view
 * directions, projection matrices and visibility tests from them. Setters keep related properties
 * in step: a preset fills several values, and a hand-set value drops the preset back to 0. The
 * Evaluate methods read the attached node or its targets at a given time and fall back to the
 * camera's own properties. Screen picking chains them: position, look-at and up direction build
 * the view, which is joined with the projection and inverted. The up direction is remembered
 * between calls, so those results depend on earlier calls.
 */
#include "vyksdk/scene/nodes/VykCamera.h"

#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDefineTableLookup.h"
#include "vyksdk/kernel/VykEnumNames.h"
#include "vyksdk/kernel/VykManager.h"

#include <cmath>
#include <iterator>

VYK_OBJECT_IMPLEMENT(VykCamera)

namespace vyk_camera_detail {

// Selects which Set overload stores a row's default. FilmRatio and Object ignore x, y and z: the
// first is computed from the film size, the second empties the connection.
enum class DefaultKind { Vector, Real, Flag, Integer, Object, FilmRatio };

// In these name lists the position is the stored enum value, so entries must not be reordered.
// Here 2 is "Fixed Resolution", the mode SetFormat passes to SetAspect.
constexpr const char* kAspectModes[] = {"Window Size", "Fixed Ratio", "Fixed Resolution", "Fixed Width",
                                        "Fixed Height"};
constexpr const char* kFilmFormats[] = {"Aperture Format", "16mm Theatrical", "Super 16mm", "35mm Academy",
                                        "35mm TV Projection", "35mm Full Aperture", "35mm 185 Projection",
                                        "35mm Anamorphic", "70mm Projection", "VistaVision", "DynaVision", "IMax"};
constexpr const char* kFilmRollOrders[] = {"Rotate-Translate", "Translate-Rotate"};
// GetLensAperture tests for index 2, "Vertical", which is also the default of "ApertureMode".
constexpr const char* kApertureModes[] = {"Horizontal And Vertical", "Horizontal", "Vertical", "Focal Length"};
constexpr const char* kGateFits[] = {"No Fit", "Vertical Fit", "Horizontal Fit", "Fill Fit", "Overscan Fit",
                                     "Stretch Fit"};
constexpr const char* kCameraFormats[] = {"Custom Format", "D1 NTSC", "NTSC", "PAL", "D1 PAL", "HD",
                                          "640 x 480", "320 x 200", "320 x 240", "128 x 128", "Full Screen"};
constexpr const char* kPlaneModes[] = {"Disabled", "Always", "When Media"};
constexpr const char* kDistanceModes[] = {"Relative To Interest", "Absolute From Camera"};
constexpr const char* kSafeAreaStyles[] = {"Round", "Square"};
// ComputeProjectionMatrix branches on these positions: 0 builds the perspective matrix, 1 the
// orthogonal one.
constexpr const char* kProjectionTypes[] = {"Perspective", "Orthogonal"};
constexpr const char* kFocusSources[] = {"Camera Interest", "Specific Distance"};
constexpr const char* kAntialiasingMethods[] = {"Oversampling", "Hardware"};
constexpr const char* kSamplingTypes[] = {"Uniform", "Stochastic"};

// One property of the camera: how it is defined and what its class default is.
struct PropertyRow {
    // The camera member that receives the property's handle; DefineProperties assigns it on both
    // of its paths.
    VykProperty VykCamera::*member;
    const char* name;
    VykStandardDataType type;
    DefaultKind kind;
    double x, y, z; // the default; x alone for scalars
    bool animatable;
    // When false, minimum and maximum are ignored. ClampToLimits reads the limits back from the
    // property, so the rows of the setters that use it (pixel ratio, near and far plane) must stay
    // limited.
    bool limited;
    double minimum, maximum;
    VykEnumNames names;
};

using T = VykStandardDataType;
using K = DefaultKind;
constexpr VykEnumNames kNoNames{nullptr, 0};

// clang-format off
const PropertyRow kProperties[] = {
    {&VykCamera::Position, "Position", T::Vector, K::Vector, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::UpVector, "UpVector", T::Vector, K::Vector, 0, 1, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::InterestPosition, "InterestPosition", T::Vector, K::Vector, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::Roll, "Roll", T::Roll, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::OpticalCenterX, "OpticalCenterX", T::OpticalCenterX, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::OpticalCenterY, "OpticalCenterY", T::OpticalCenterY, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::BackgroundColor, "BackgroundColor", T::Color, K::Vector, 0.63, 0.63, 0.63, true, false, 0, 0, kNoNames},
    {&VykCamera::TurnTable, "TurnTable", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::DisplayTurnTableIcon, "DisplayTurnTableIcon", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::UseMotionBlur, "UseMotionBlur", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::UseRealTimeMotionBlur, "UseRealTimeMotionBlur", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::MotionBlurIntensity, "Motion Blur Intensity", T::Number, K::Real, 1, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::AspectRatioMode, "AspectRatioMode", T::Enum, K::Integer, 0, 0, 0, false, false, 0, 0, VykEnumNamesOf(kAspectModes)},
    {&VykCamera::AspectWidth, "AspectWidth", T::Number, K::Real, 320, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::AspectHeight, "AspectHeight", T::Number, K::Real, 200, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::PixelAspectRatio, "PixelAspectRatio", T::Number, K::Real, 1, 0, 0, false, true, 0.05, 20.0, kNoNames},
    {&VykCamera::FilmOffsetX, "FilmOffsetX", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FilmOffsetY, "FilmOffsetY", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FilmWidth, "FilmWidth", T::Number, K::Real, 0.816, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FilmHeight, "FilmHeight", T::Number, K::Real, 0.612, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FilmAspectRatio, "FilmAspectRatio", T::Number, K::FilmRatio, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FilmSqueezeRatio, "FilmSqueezeRatio", T::Number, K::Real, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FilmFormatIndex, "FilmFormatIndex", T::Enum, K::Integer, 0, 0, 0, false, false, 0, 0, VykEnumNamesOf(kFilmFormats)},
    {&VykCamera::PreScale, "PreScale", T::Number, K::Real, 1, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FilmTranslateX, "FilmTranslateX", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FilmTranslateY, "FilmTranslateY", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FilmRollPivotX, "FilmRollPivotX", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FilmRollPivotY, "FilmRollPivotY", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FilmRollValue, "FilmRollValue", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FilmRollOrder, "FilmRollOrder", T::Enum, K::Integer, 0, 0, 0, false, false, 0, 0, VykEnumNamesOf(kFilmRollOrders)},
    {&VykCamera::ApertureMode, "ApertureMode", T::Enum, K::Integer, 2, 0, 0, false, false, 0, 0, VykEnumNamesOf(kApertureModes)},
    {&VykCamera::GateFit, "GateFit", T::Enum, K::Integer, 0, 0, 0, false, false, 0, 0, VykEnumNamesOf(kGateFits)},
    {&VykCamera::FieldOfView, "FieldOfView", T::FieldOfView, K::Real, 25.115, 0, 0, true, true, 1.0, 179.0, kNoNames},
    {&VykCamera::FieldOfViewX, "FieldOfViewX", T::FieldOfViewX, K::Real, 40, 0, 0, true, true, 1.0, 179.0, kNoNames},
    {&VykCamera::FieldOfViewY, "FieldOfViewY", T::FieldOfViewY, K::Real, 40, 0, 0, true, true, 1.0, 179.0, kNoNames},
    {&VykCamera::FocalLength, "FocalLength", T::Number, K::Real, 34.89327621672628, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::CameraFormat, "CameraFormat", T::Enum, K::Integer, 0, 0, 0, false, false, 0, 0, VykEnumNamesOf(kCameraFormats)},
    {&VykCamera::UseFrameColor, "UseFrameColor", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FrameColor, "FrameColor", T::Color, K::Vector, 0.3, 0.3, 0.3, false, false, 0, 0, kNoNames},
    {&VykCamera::ShowName, "ShowName", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ShowInfoOnMoving, "ShowInfoOnMoving", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ShowGrid, "ShowGrid", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ShowOpticalCenter, "ShowOpticalCenter", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ShowAzimut, "ShowAzimut", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ShowTimeCode, "ShowTimeCode", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ShowAudio, "ShowAudio", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::AudioColor, "AudioColor", T::Vector, K::Vector, 0, 1, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::NearPlane, "NearPlane", T::Number, K::Real, 10, 0, 0, false, true, 0.001, 600000.0, kNoNames},
    {&VykCamera::FarPlane, "FarPlane", T::Number, K::Real, 4000, 0, 0, false, true, 0.001, 600000.0, kNoNames},
    {&VykCamera::AutoComputeClipPanes, "AutoComputeClipPanes", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ViewCameraToLookAt, "ViewCameraToLookAt", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ViewFrustumNearFarPlane, "ViewFrustumNearFarPlane", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ViewFrustumBackPlaneMode, "ViewFrustumBackPlaneMode", T::Enum, K::Integer, 2, 0, 0, false, false, 0, 0, VykEnumNamesOf(kPlaneModes)},
    {&VykCamera::BackPlaneDistance, "BackPlaneDistance", T::Number, K::Real, 4000, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::BackPlaneDistanceMode, "BackPlaneDistanceMode", T::Enum, K::Integer, 1, 0, 0, false, false, 0, 0, VykEnumNamesOf(kDistanceModes)},
    {&VykCamera::ViewFrustumFrontPlaneMode, "ViewFrustumFrontPlaneMode", T::Enum, K::Integer, 2, 0, 0, false, false, 0, 0, VykEnumNamesOf(kPlaneModes)},
    {&VykCamera::FrontPlaneDistance, "FrontPlaneDistance", T::Number, K::Real, 10, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FrontPlaneDistanceMode, "FrontPlaneDistanceMode", T::Enum, K::Integer, 1, 0, 0, false, false, 0, 0, VykEnumNamesOf(kDistanceModes)},
    {&VykCamera::LockMode, "LockMode", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::LockInterestNavigation, "LockInterestNavigation", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::BackPlateFitImage, "BackPlateFitImage", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::BackPlateCrop, "BackPlateCrop", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::BackPlateCenter, "BackPlateCenter", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::BackPlateKeepRatio, "BackPlateKeepRatio", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::BackgroundAlphaTreshold, "BackgroundAlphaTreshold", T::Number, K::Real, 0.5, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ShowBackplate, "ShowBackplate", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::BackPlaneOffsetX, "BackPlaneOffsetX", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::BackPlaneOffsetY, "BackPlaneOffsetY", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::BackPlaneRotation, "BackPlaneRotation", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::BackPlaneScaleX, "BackPlaneScaleX", T::Number, K::Real, 1, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::BackPlaneScaleY, "BackPlaneScaleY", T::Number, K::Real, 1, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::BackgroundTexture, "Background Texture", T::Object, K::Object, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FrontPlateFitImage, "FrontPlateFitImage", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FrontPlateCrop, "FrontPlateCrop", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FrontPlateCenter, "FrontPlateCenter", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FrontPlateKeepRatio, "FrontPlateKeepRatio", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ForegroundOpacity, "Foreground Opacity", T::Number, K::Real, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::ShowFrontplate, "ShowFrontplate", T::Bool, K::Flag, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FrontPlaneOffsetX, "FrontPlaneOffsetX", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FrontPlaneOffsetY, "FrontPlaneOffsetY", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FrontPlaneRotation, "FrontPlaneRotation", T::Number, K::Real, 0, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FrontPlaneScaleX, "FrontPlaneScaleX", T::Number, K::Real, 1, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::FrontPlaneScaleY, "FrontPlaneScaleY", T::Number, K::Real, 1, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::ForegroundTexture, "Foreground Texture", T::Object, K::Object, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::DisplaySafeArea, "DisplaySafeArea", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::DisplaySafeAreaOnRender, "DisplaySafeAreaOnRender", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::SafeAreaDisplayStyle, "SafeAreaDisplayStyle", T::Enum, K::Integer, 1, 0, 0, false, false, 0, 0, VykEnumNamesOf(kSafeAreaStyles)},
    {&VykCamera::SafeAreaAspectRatio, "SafeAreaAspectRatio", T::Number, K::Real, 1.33333333333333, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::Use2DMagnifierZoom, "Use2DMagnifierZoom", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::Magnifier2DZoom, "2D Magnifier Zoom", T::Number, K::Real, 100, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::Magnifier2DX, "2D Magnifier X", T::Number, K::Real, 50, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::Magnifier2DY, "2D Magnifier Y", T::Number, K::Real, 50, 0, 0, true, false, 0, 0, kNoNames},
    {&VykCamera::CameraProjectionType, "CameraProjectionType", T::Enum, K::Integer, 0, 0, 0, false, false, 0, 0, VykEnumNamesOf(kProjectionTypes)},
    {&VykCamera::OrthoZoom, "OrthoZoom", T::Number, K::Real, 1, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::UseRealTimeDOFAndAA, "UseRealTimeDOFAndAA", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::UseDepthOfField, "UseDepthOfField", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FocusSource, "FocusSource", T::Enum, K::Integer, 0, 0, 0, false, false, 0, 0, VykEnumNamesOf(kFocusSources)},
    {&VykCamera::FocusAngle, "FocusAngle", T::Number, K::Real, 3.5, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FocusDistance, "FocusDistance", T::Number, K::Real, 200, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::UseAntialiasing, "UseAntialiasing", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::AntialiasingIntensity, "AntialiasingIntensity", T::Number, K::Real, 0.77777, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::AntialiasingMethod, "AntialiasingMethod", T::Enum, K::Integer, 0, 0, 0, false, false, 0, 0, VykEnumNamesOf(kAntialiasingMethods)},
    {&VykCamera::UseAccumulationBuffer, "UseAccumulationBuffer", T::Bool, K::Flag, 0, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FrameSamplingCount, "FrameSamplingCount", T::Integer, K::Integer, 7, 0, 0, false, false, 0, 0, kNoNames},
    {&VykCamera::FrameSamplingType, "FrameSamplingType", T::Enum, K::Integer, 1, 0, 0, false, false, 0, 0, VykEnumNamesOf(kSamplingTypes)},
};
// clang-format on

struct ResolutionFormat {
    // SetFormat reads entry format - 1, so format 4 takes 720 by 576 with a pixel ratio of about
    // 1.0667.
    double width, height, pixelRatio;
};
// Rows 1 to 10 of "CameraFormat"; row 0 ("Custom Format") has no entry.
constexpr ResolutionFormat kResolutionFormats[] = {
    {720, 486, 0.8999999999775},  {640, 480, 0.999999999975},     {570, 486, 1.1368421052347366},
    {720, 576, 1.06666666664},    {1920, 1080, 0.99999999995625}, {640, 480, 0.999999999975},
    {320, 200, 0.8333333333124999}, {320, 240, 0.999999999975},   {128, 128, 1.3333333333},
    {1280, 1024, 1.06666666664},
};

// The squeeze factor widens the film only in GetLensAperture. Format 7 stores 0.864 inches with
// squeeze 2, which counts as 0.864 * 25.4 * 2 = 43.8912 mm when the aperture is not vertical.
struct FilmFormat {
    double width, height, squeeze;
};
// Rows 1 to 11 of "FilmFormatIndex" in inches; row 0 ("Aperture Format") has no entry.
constexpr FilmFormat kFilmFormatRows[] = {
    {0.404, 0.295, 1.0}, {0.493, 0.292, 1.0}, {0.864, 0.63, 1.0},   {0.816, 0.612, 1.0},
    {0.98, 0.735, 1.0},  {0.825, 0.446, 1.0}, {0.864, 0.732, 2.0},  {2.066, 0.906, 1.0},
    {1.485, 0.991, 1.0}, {2.08, 1.48, 1.0},   {2.772, 2.072, 1.0},
};

constexpr double kMillimetresPerInch = 25.4;
constexpr double kCentimetresPerInch = 2.54;
// Brings the focal length, kept in millimetres, to the centimetres in which
// ComputeProjectionMatrix holds the film size.
constexpr double kCentimetresPerMillimetre = 0.1;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// Shared by the vector comparisons and by the test whether a roll is large enough to apply.
constexpr double kZeroTolerance = 1e-6;

// Stores a double only when it is finite, so that no computation leaves NaN
// or infinity in a property.
bool StoreFinite(VykProperty& property, double value)
{
    // A refused value leaves the property as it was, and the callers here go on with the earlier
    // number.
    if (!std::isfinite(value))
        return false;
    return property.Set(value);
}

// NaN fails both comparisons and would pass through unchanged, so the setters that call this turn
// NaN away first. A near plane of 0 becomes 0.001, and a far plane of 1000000 becomes 600000.
double ClampToLimits(const VykProperty& property, double value)
{
    if (value < property.GetMinLimit())
        return property.GetMinLimit();
    if (value > property.GetMaxLimit())
        return property.GetMaxLimit();
    return value;
}

// Looks at all four components, so a W of 1 alone is enough to make the answer false.
bool IsNearZero(const VykVector4& v)
{
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(v[i]) > kZeroTolerance)
            return false;
    }
    return true;
}

// The product that applies a first: row vectors times a, then times b.
VykMatrix ApplyThen(const VykMatrix& a, const VykMatrix& b)
{
    // The product is built in a local matrix, so a caller can assign it back to one of the inputs,
    // as the film offset step does with m.
    VykMatrix out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(r, k) * b.Get(k, c);
            out.Set(r, c, sum);
        }
    }
    return out;
}

// One NaN or infinite element is enough to refuse the matrix; ComputeProjectionMatrix uses this as
// its last check before handing a result out.
bool IsFiniteMatrix(const VykMatrix& m)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!std::isfinite(m.Get(r, c)))
                return false;
        }
    }
    return true;
}

// The evaluator of the camera's properties: its scene's, else the manager's
// default evaluator.
VykAnimEvaluator* EvaluatorOf(const VykObject* object)
{
    VykScene* scene = object->GetScene();
    if (scene && scene->GetAnimationEvaluator())
        return scene->GetAnimationEvaluator();
    VykManager* manager = object->GetManager();
    VykObject* evaluator = manager ? manager->GetDefaultEvaluator() : nullptr;
    // The class is checked before the downcast. With any other evaluator the result is null, and
    // EvaluateRoll reads the stored roll instead.
    return evaluator && evaluator->GetClassId().Is(VykAnimEvaluator::ClassId)
               ? static_cast<VykAnimEvaluator*>(evaluator)
               : nullptr;
}

// Whether the node's "Lcl Rotation" has a curve node in the first layer of
// its scene's current animation stack (nothing is created).
bool HasRotationCurveNode(VykNode* node)
{
    VykScene* scene = node->GetScene();
    VykAnimStack* stack = scene ? scene->GetCurrentAnimationStack() : nullptr;
    // Only layer 0 is looked at, so a rotation animated solely on a later layer counts as not
    // animated, and EvaluateLookAtPosition then uses InterestPosition.
    VykAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
    VykAnimEvaluator* evaluator = node->GetAnimationEvaluator();
    if (!layer || !evaluator)
        return false;
    return evaluator->GetCurveNode(node->GetNodeProperties()[VykNodeProperty::LclRotation], layer) != nullptr;
}

// The rotation of the node's static "PostRotation" followed by its static
// "Lcl Rotation", both Euler XYZ whatever the node's rotation order.
VykAffineMatrix StaticNodeRotation(const VykNode* node)
{
    const VykNodeProperties& properties = node->GetNodeProperties();
    VykAffineMatrix post;
    post.SetRotationEulerXYZ(VykVector4(properties[VykNodeProperty::PostRotation].GetDouble3()));
    VykAffineMatrix local;
    local.SetRotationEulerXYZ(VykVector4(properties[VykNodeProperty::LclRotation].GetDouble3()));
    return local * post;
}

// W is compared too, which is why EvaluateUpDirection sets the W of its direction to 0 before
// matching it with a row of a rotation matrix.
bool NearlyEqual(const VykVector4& a, const VykVector4& b)
{
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(a[i] - b[i]) > kZeroTolerance)
            return false;
    }
    return true;
}

} // namespace vyk_camera_detail

VykCamera::VykCamera(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykCamera::~VykCamera() = default;

// ---- Object interface

VykObject& VykCamera::Copy(const VykObject& other)
{
    // Equal class ids make the downcast below valid. Copying from itself or from another class
    // returns without touching anything.
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    VykNodeAttribute::Copy(other);
    const VykCamera& camera = static_cast<const VykCamera&>(other);
    // The four plate names are plain strings outside the property table, so they have to be copied
    // one by one.
    mBackgroundMediaName = camera.mBackgroundMediaName;
    mBackgroundFileName = camera.mBackgroundFileName;
    mForegroundMediaName = camera.mForegroundMediaName;
    mForegroundFileName = camera.mForegroundFileName;
    return *this;
}

// Binds each table row to its member in table order. With forceSet the defaults overwrite existing
// values; without it only properties that were not found receive a default and the animatable
// flag. The order of rows matters, because one default is computed from members bound earlier in
// the same loop.
void VykCamera::DefineProperties(bool forceSet)
{
    using namespace vyk_camera_detail;
    VykNodeAttribute::DefineProperties(forceSet);
    constexpr int rowCount = static_cast<int>(std::size(kProperties));
    VykDefineTableLookup lookup(this, kProperties, rowCount);
    if (!forceSet) {
        // Every row as the class page holds it already.
        if (const int32_t* ids = lookup.TakeSettledPass()) {
            // Here the handles only need binding: each id is paired with the class page, and no
            // default, flag or limit is written.
            for (int i = 0; i < rowCount; ++i)
                this->*kProperties[i].member = VykProperty(VykPropertyHandle(lookup.GetPage(), ids[i]));
            return;
        }
    }
    for (int i = 0; i < rowCount; ++i) {
        const PropertyRow& row = kProperties[i];
        bool found = false;
        VykProperty property = lookup.CreateOnObject(i, row.type, row.name, &found);
        this->*row.member = property;
        // The member keeps the invalid handle and the remaining rows are still processed.
        if (!property.IsValid())
            continue;
        // An existing property keeps its value on an unforced pass: a stored FilmWidth of 1.0 is
        // not put back to 0.816.
        const bool storeDefault = forceSet || !found;
        if (storeDefault && row.animatable)
            property.ModifyFlag(eVykPropertyAnimatable, true);
        if (storeDefault) {
            switch (row.kind) {
            case DefaultKind::Vector:
                property.Set(VykDouble3(row.x, row.y, row.z), false);
                break;
            case DefaultKind::Real:
                property.Set(row.x, false);
                break;
            case DefaultKind::Flag:
                property.Set(row.x != 0.0, false);
                break;
            case DefaultKind::Integer:
                property.Set(static_cast<int32_t>(row.x), false);
                break;
            case DefaultKind::FilmRatio:
                // Reads two members that earlier rows have already bound and filled, so the
                // FilmWidth and FilmHeight rows must stay above FilmAspectRatio. The defaults give
                // 0.816 / 0.612 = 1.3333.
                property.Set(FilmWidth.GetDouble() / FilmHeight.GetDouble(), false);
                break;
            case DefaultKind::Object:
                // An object property has no number to store; its default is to have no source. The
                // sources are removed only when the set request is granted.
                if (property.NotifySetRequest()) {
                    property.DisconnectAllSrcObject();
                    property.SetValueInheritType(0);
                    property.NotifySet();
                }
                break;
            }
        }
        // Skips the defined flag, limits and names for a row the lookup reports as settled. This
        // comes after the default is stored, so a forced pass still resets the value.
        if (lookup.RowIsSettled(i, row.names.names, row.names.count, row.limited, row.minimum, row.maximum))
            continue;
        property.ModifyFlag(eVykPropertyDefined, true);
        if (row.limited)
            property.SetLimits(row.minimum, row.maximum);
        VykAddEnumNames(property, row.names);
    }
    if (!forceSet)
        return;
    // The lens defaults once more, the field of view as a single-precision
    // value and the focal length derived from it with the default film back.
    FieldOfView.Set(static_cast<double>(25.115f));
    FieldOfViewX.Set(40.0);
    FieldOfViewY.Set(40.0);
    // Relies on the film height and aperture mode stored in the loop: 0.612 * 25.4 = 15.5448 mm of
    // aperture at 25.115 degrees gives about 34.893 mm, in line with the default in the table.
    FocalLength.Set(ComputeFocalLength(25.115));
}

VykStringList VykCamera::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("Camera");
    return flags;
}

int32_t VykCamera::GetAttributeType() const
{
    // A stereo camera derives from this class but is its own kind.
    const int32_t listed = GetListedAttributeType();
    // A negative listed type means that no special kind is listed, and the plain camera type is
    // returned.
    return listed >= 0 ? listed : static_cast<int32_t>(VykAttributeType::Camera);
}

void VykCamera::Reset()
{
    ResetPropertiesToClassDefaults();
    // This is not a property, so the reset above does not reach it. A leftover direction could
    // make the next EvaluateUpDirection flip its result by a half turn.
    lastUpDirection = VykVector4(0.0, 1.0, 0.0, 1.0);
}

// ---- Resolution, aspect and pixel ratio

void VykCamera::SetFormat(int format)
{
    // Saved now because SetAspect below stores mode 2; the switch at the end needs the mode that
    // was in force before.
    const int savedMode = AspectRatioMode.GetInt();
    // Format 0 and out-of-range values only mark the camera as custom and keep size and pixel
    // ratio. This early return also ends the mutual calls, since SetAspect and SetPixelRatio both
    // call SetFormat(0).
    if (format < 1 || format > 10) {
        CameraFormat.SetInt(0);
        return;
    }
    const vyk_camera_detail::ResolutionFormat& row = vyk_camera_detail::kResolutionFormats[format - 1];
    SetAspect(2, row.width, row.height);
    SetPixelRatio(row.pixelRatio);
    // Has to follow the two calls above, because each of them can set CameraFormat back to 0.
    CameraFormat.SetInt(format);
    const double width = AspectWidth.GetDouble();
    const double height = AspectHeight.GetDouble();
    // Re-expresses the preset in the mode that was active before. For 720 by 576, mode 1 stores a
    // width of 1.25 * 1.0667 = 1.3333 and a height of 1, mode 3 keeps 720 and stores a height of
    // 0.8, and mode 4 stores a width of 1.25 and keeps 576. From any other mode the camera stays
    // in mode 2.
    switch (savedMode) {
    case 1:
        vyk_camera_detail::StoreFinite(AspectWidth, (width / height) * PixelAspectRatio.GetDouble());
        AspectHeight.Set(1.0);
        AspectRatioMode.SetInt(1);
        break;
    case 3:
        vyk_camera_detail::StoreFinite(AspectHeight, height / width);
        AspectRatioMode.SetInt(3);
        break;
    case 4:
        vyk_camera_detail::StoreFinite(AspectWidth, width / height);
        AspectRatioMode.SetInt(4);
        break;
    default:
        break;
    }
}

int VykCamera::GetFormat() const { return CameraFormat.GetInt(); }

void VykCamera::SetAspect(int mode, double width, double height)
{
    // max(a, b) takes b unless a is greater, as the stored files expect.
    auto atLeast = [](double value, double minimum) { return value > minimum ? value : minimum; };
    // Mode 0 stores both values as given. The other listed modes apply lower bounds, and NaN
    // becomes the bound because it fails the comparison. Mode 1 ignores the height passed in: 1.5
    // and 7 are stored as 1.5 and 1.
    switch (mode) {
    case 0:
        AspectWidth.Set(width);
        AspectHeight.Set(height);
        break;
    case 1:
        AspectWidth.Set(atLeast(width, 0.001));
        AspectHeight.Set(1.0);
        break;
    case 2:
        AspectWidth.Set(atLeast(width, 1.0));
        AspectHeight.Set(atLeast(height, 1.0));
        break;
    case 3:
        AspectWidth.Set(atLeast(width, 1.0));
        AspectHeight.Set(atLeast(height, 0.001));
        break;
    case 4:
        AspectWidth.Set(atLeast(width, 0.001));
        AspectHeight.Set(atLeast(height, 1.0));
        break;
    default:
        break;
    }
    // A size set by hand no longer belongs to a preset. An unlisted mode leaves the size alone but
    // still clears the preset and is passed on to AspectRatioMode.
    SetFormat(0);
    AspectRatioMode.SetInt(mode);
}

int VykCamera::GetAspectRatioMode() const { return AspectRatioMode.GetInt(); }

void VykCamera::SetPixelRatio(double ratio)
{
    // Setting the ratio already stored returns before SetFormat(0), so the chosen preset survives.
    // NaN is stopped here because the clamp would let it through.
    if (ratio == PixelAspectRatio.GetDouble() || std::isnan(ratio))
        return;
    // The table limits are 0.05 and 20, so a ratio of 50 is stored as 20.
    PixelAspectRatio.Set(vyk_camera_detail::ClampToLimits(PixelAspectRatio, ratio));
    SetFormat(0);
}

double VykCamera::GetPixelRatio() const { return PixelAspectRatio.GetDouble(); }

// Divides the ratio of the screen by the ratio of the image in pixels. For 720 by 486 on a 4:3
// screen this is 1.3333 / 1.4815 = 0.9. A zero width or height counts as 1, which avoids a
// division by zero.
double VykCamera::ComputePixelRatio(unsigned width, unsigned height, double screenRatio)
{
    const double w = width < 1 ? 1.0 : static_cast<double>(width);
    const double h = height < 1 ? 1.0 : static_cast<double>(height);
    return screenRatio / (w / h);
}

// ---- Clip planes

void VykCamera::SetNearPlane(double value)
{
    if (std::isnan(value))
        return;
    NearPlane.Set(vyk_camera_detail::ClampToLimits(NearPlane, value));
    const double nearPlane = NearPlane.GetDouble();
    const double farPlane = FarPlane.GetDouble();
    // Pushes the far plane out so that it never lies before the near one: with far at 4000, a near
    // plane of 5000 moves far to 5000. The two are then equal, and ComputeProjectionMatrix refuses
    // that until they differ.
    FarPlane.Set(nearPlane > farPlane ? nearPlane : farPlane);
}

double VykCamera::GetNearPlane() const { return NearPlane.GetDouble(); }

void VykCamera::SetFarPlane(double value)
{
    if (std::isnan(value))
        return;
    // Stored before the planes are compared, so the comparison uses the clamped value.
    FarPlane.Set(vyk_camera_detail::ClampToLimits(FarPlane, value));
    const double nearPlane = NearPlane.GetDouble();
    const double farPlane = FarPlane.GetDouble();
    // The mirror of SetNearPlane: with near at 10, a far plane of 5 pulls near down to 5.
    NearPlane.Set(farPlane < nearPlane ? farPlane : nearPlane);
}

double VykCamera::GetFarPlane() const { return FarPlane.GetDouble(); }

// ---- Film back

void VykCamera::SetApertureFormat(int format)
{
    // A listed format fills width, height and squeeze together. Anything else only marks the film
    // back as custom and keeps the three values, which is how the aperture setters below use it.
    // The film ratio is recomputed in both cases.
    if (format >= 1 && format <= 11) {
        const vyk_camera_detail::FilmFormat& row = vyk_camera_detail::kFilmFormatRows[format - 1];
        FilmFormatIndex.SetInt(format);
        FilmWidth.Set(row.width);
        FilmHeight.Set(row.height);
        FilmSqueezeRatio.Set(row.squeeze);
    } else {
        FilmFormatIndex.SetInt(0);
    }
    // A zero film height (stored directly) keeps the old ratio rather than infinity.
    vyk_camera_detail::StoreFinite(FilmAspectRatio, FilmWidth.GetDouble() / FilmHeight.GetDouble());
}

int VykCamera::GetApertureFormat() const { return FilmFormatIndex.GetInt(); }
void VykCamera::SetApertureMode(int mode) { ApertureMode.SetInt(mode); }
int VykCamera::GetApertureMode() const { return ApertureMode.GetInt(); }

void VykCamera::SetApertureWidth(double value)
{
    // An unchanged width returns early, so the chosen film format stays selected.
    if (value == FilmWidth.GetDouble() || !std::isfinite(value))
        return;
    // The floor of 0.0001 keeps the film width above zero for the divisions that use it.
    FilmWidth.Set(value > 0.0001 ? value : 0.0001);
    // Comes after the store because it recomputes the film ratio from the new width: 1.0 over a
    // height of 0.612 gives about 1.634.
    SetApertureFormat(0);
}

double VykCamera::GetApertureWidth() const { return FilmWidth.GetDouble(); }

void VykCamera::SetApertureHeight(double value)
{
    if (value == FilmHeight.GetDouble() || !std::isfinite(value))
        return;
    // Zero and negative heights become 0.0001, which keeps the divisor of the film ratio above
    // zero.
    FilmHeight.Set(value > 0.0001 ? value : 0.0001);
    SetApertureFormat(0);
}

double VykCamera::GetApertureHeight() const { return FilmHeight.GetDouble(); }

void VykCamera::SetSqueezeRatio(double value)
{
    if (value == FilmSqueezeRatio.GetDouble() || !std::isfinite(value))
        return;
    // The squeeze takes no part in FilmAspectRatio; it changes the lens aperture, and only when
    // the aperture mode is not vertical.
    FilmSqueezeRatio.Set(value > 0.0001 ? value : 0.0001);
    SetApertureFormat(0);
}

double VykCamera::GetSqueezeRatio() const { return FilmSqueezeRatio.GetDouble(); }

// ---- Plate names and the foreground texture

void VykCamera::SetBackgroundMediaName(const char* name) { mBackgroundMediaName = name ? name : ""; }
// An unset name is reported as null and not as empty text. The setters turn null into empty text,
// so setting null clears the name. The pointer refers to the camera's own string, so copy the text
// if it must outlast the next change of the name. The other three plate names work alike.
const char* VykCamera::GetBackgroundMediaName() const
{
    return mBackgroundMediaName.IsEmpty() ? nullptr : mBackgroundMediaName.Buffer();
}
void VykCamera::SetBackgroundFileName(const char* name) { mBackgroundFileName = name ? name : ""; }
const char* VykCamera::GetBackgroundFileName() const
{
    return mBackgroundFileName.IsEmpty() ? nullptr : mBackgroundFileName.Buffer();
}
void VykCamera::SetForegroundMediaName(const char* name) { mForegroundMediaName = name ? name : ""; }
const char* VykCamera::GetForegroundMediaName() const
{
    return mForegroundMediaName.IsEmpty() ? nullptr : mForegroundMediaName.Buffer();
}
void VykCamera::SetForegroundFileName(const char* name) { mForegroundFileName = name ? name : ""; }
const char* VykCamera::GetForegroundFileName() const
{
    return mForegroundFileName.IsEmpty() ? nullptr : mForegroundFileName.Buffer();
}

bool VykCamera::SetForegroundTexture(VykTexture* texture)
{
    if (!ForegroundTexture.NotifySetRequest())
        return false;
    // The old texture goes first, so the property has one source at most. If the connection then
    // fails, the method returns false and the property is left without a texture.
    ForegroundTexture.DisconnectAllSrcObject();
    if (!ForegroundTexture.ConnectSrcObject(texture))
        return false;
    ForegroundTexture.SetValueInheritType(0);
    return ForegroundTexture.NotifySet();
}

VykTexture* VykCamera::GetForegroundTexture() const
{
    if (!ForegroundTexture.NotifyGetRequest())
        return nullptr;
    VykObject* source = ForegroundTexture.GetSrcObject(0);
    // The class is tested before the downcast; a connected object that is not a texture gives
    // null, the same answer as no connection.
    if (!source || !source->IsRuntime(VykTexture::ClassId))
        return nullptr;
    return static_cast<VykTexture*>(source);
}

// ---- Plain accessors

void VykCamera::SetBackgroundAlphaTreshold(double value) { BackgroundAlphaTreshold.Set(value); }
double VykCamera::GetBackgroundAlphaTreshold() const { return BackgroundAlphaTreshold.GetDouble(); }
void VykCamera::SetBackPlateFitImage(bool value) { BackPlateFitImage.Set(value); }
bool VykCamera::GetBackPlateFitImage() const { return BackPlateFitImage.GetBool(); }
void VykCamera::SetBackPlateCrop(bool value) { BackPlateCrop.Set(value); }
bool VykCamera::GetBackPlateCrop() const { return BackPlateCrop.GetBool(); }
void VykCamera::SetBackPlateCenter(bool value) { BackPlateCenter.Set(value); }
bool VykCamera::GetBackPlateCenter() const { return BackPlateCenter.GetBool(); }
void VykCamera::SetBackPlateKeepRatio(bool value) { BackPlateKeepRatio.Set(value); }
bool VykCamera::GetBackPlateKeepRatio() const { return BackPlateKeepRatio.GetBool(); }
void VykCamera::SetShowFrontPlate(bool value) { ShowFrontplate.Set(value); }
bool VykCamera::GetShowFrontPlate() const { return ShowFrontplate.GetBool(); }
void VykCamera::SetFrontPlateFitImage(bool value) { FrontPlateFitImage.Set(value); }
bool VykCamera::GetFrontPlateFitImage() const { return FrontPlateFitImage.GetBool(); }
void VykCamera::SetFrontPlateCrop(bool value) { FrontPlateCrop.Set(value); }
bool VykCamera::GetFrontPlateCrop() const { return FrontPlateCrop.GetBool(); }
void VykCamera::SetFrontPlateCenter(bool value) { FrontPlateCenter.Set(value); }
bool VykCamera::GetFrontPlateCenter() const { return FrontPlateCenter.GetBool(); }
void VykCamera::SetFrontPlateKeepRatio(bool value) { FrontPlateKeepRatio.Set(value); }
bool VykCamera::GetFrontPlateKeepRatio() const { return FrontPlateKeepRatio.GetBool(); }
// The table row has no limits and nothing is checked here, so a value such as 1.5 is handed on as
// it is. The other plain setters in this group check nothing either.
void VykCamera::SetForegroundOpacity(double value) { ForegroundOpacity.Set(value); }
double VykCamera::GetForegroundOpacity() const { return ForegroundOpacity.GetDouble(); }
// Takes a position in kDistanceModes: 0 is relative to the interest, 1, the default, is absolute
// from the camera.
void VykCamera::SetBackPlaneDistanceMode(int value) { BackPlaneDistanceMode.SetInt(value); }
int VykCamera::GetBackPlaneDistanceMode() const { return BackPlaneDistanceMode.GetInt(); }
void VykCamera::SetFrontPlaneDistance(double value) { FrontPlaneDistance.Set(value); }
double VykCamera::GetFrontPlaneDistance() const { return FrontPlaneDistance.GetDouble(); }
void VykCamera::SetFrontPlaneDistanceMode(int value) { FrontPlaneDistanceMode.SetInt(value); }
int VykCamera::GetFrontPlaneDistanceMode() const { return FrontPlaneDistanceMode.GetInt(); }
// Takes a position in kPlaneModes, shared by the front and back planes: 0 disabled, 1 always, 2,
// the default, when media.
void VykCamera::SetViewFrustumFrontPlaneMode(int value) { ViewFrustumFrontPlaneMode.SetInt(value); }
int VykCamera::GetViewFrustumFrontPlaneMode() const { return ViewFrustumFrontPlaneMode.GetInt(); }
void VykCamera::SetViewFrustumBackPlaneMode(int value) { ViewFrustumBackPlaneMode.SetInt(value); }
int VykCamera::GetViewFrustumBackPlaneMode() const { return ViewFrustumBackPlaneMode.GetInt(); }
void VykCamera::SetViewCameraToLookAt(bool value) { ViewCameraToLookAt.Set(value); }
bool VykCamera::GetViewCameraToLookAt() const { return ViewCameraToLookAt.GetBool(); }
void VykCamera::SetViewNearFarPlanes(bool value) { ViewFrustumNearFarPlane.Set(value); }
bool VykCamera::GetViewNearFarPlanes() const { return ViewFrustumNearFarPlane.GetBool(); }

// ---- Lens, view and projection

double VykCamera::GetLensAperture() const
{
    // Gives the film side that the lens angle is measured across, in millimetres. Mode 2 takes the
    // height, 0.612 * 25.4 = 15.5448 by default; the other modes take the width times the squeeze,
    // 0.816 * 25.4 * 1 = 20.7264.
    if (ApertureMode.GetInt() == 2)
        return FilmHeight.GetDouble() * vyk_camera_detail::kMillimetresPerInch;
    return FilmWidth.GetDouble() * vyk_camera_detail::kMillimetresPerInch * FilmSqueezeRatio.GetDouble();
}

double VykCamera::ComputeFieldOfView(double focalLength) const
{
    // The exact inverse of ComputeFocalLength for the same aperture. A focal length of 0 would
    // divide by zero, so it is answered with 0 degrees.
    if (focalLength == 0.0)
        return 0.0;
    // Half the aperture over the focal length is the tangent of half the angle: 15.5448 / 34.893 /
    // 2 is about 0.2227, which gives roughly 25.115 degrees in full.
    const double angle =
        2.0 * std::atan((GetLensAperture() / focalLength) * 0.5) * vyk_camera_detail::kDegreesPerRadian;
    return std::isfinite(angle) ? angle : 0.0;
}

double VykCamera::ComputeFocalLength(double angle) const
{
    // At an angle of 0 the tangent is 0 and the focal length would be infinite; 0 is returned
    // instead.
    if (angle == 0.0)
        return 0.0;
    const double t = std::tan(angle * vyk_camera_detail::kRadiansPerDegree * 0.5);
    // At 90 degrees the tangent of the half angle is 1, so an aperture of 15.5448 mm gives 7.7724
    // mm.
    const double focal = (GetLensAperture() / t) * 0.5;
    return std::isfinite(focal) ? focal : 0.0;
}

VykVector4& VykCamera::EvaluatePosition(VykVector4& out, const VykTime& time) const
{
    // Only the first node is considered. When there is one, its global translation at the given
    // time wins and the Position property is not read.
    VykNode* node = GetNode(0);
    if (node) {
        out = node->EvaluateGlobalTransform(time, 0, false, false).GetT();
        return out;
    }
    out = VykVector4(Position.GetDouble3());
    return out;
}

VykVector4& VykCamera::EvaluateLookAtPosition(VykVector4& out, const VykTime& time) const
{
    // Three sources in order of priority: the node's target, the node's animated rotation, and
    // last the InterestPosition property. The rotation is asked for only when no target is set.
    VykNode* node = GetNode(0);
    if (node) {
        VykNode* target = node->GetTarget();
        if (target) {
            out = target->EvaluateGlobalTransform(time, 0, false, false).GetT();
            return out;
        }
        // An animated node rotation aims the camera one unit along its X axis.
        if (vyk_camera_detail::HasRotationCurveNode(node)) {
            // The point (1, 0, 0) goes through the whole global transform, translation included,
            // so the result is a place in the world: a node at (5, 0, 0) without rotation or scale
            // gives (6, 0, 0).
            out = node->EvaluateGlobalTransform(time, 0, false, false).MultT(VykVector4(1.0, 0.0, 0.0, 1.0));
            return out;
        }
    }
    out = VykVector4(InterestPosition.GetDouble3());
    return out;
}

double VykCamera::EvaluateRoll(const VykTime& time) const
{
    VykAnimEvaluator* evaluator = vyk_camera_detail::EvaluatorOf(this);
    // Forced: a cached state would keep a roll written since at the same time.
    VykPropertyEvalState* state = evaluator ? evaluator->GetPropertyState(Roll, time, true) : nullptr;
    // Without an evaluator or a state the stored roll is returned, in degrees as the caller
    // converts it.
    return state ? state->GetDouble() : Roll.GetDouble();
}

// Finds an up direction across the line of sight, applies the roll, and records the result in
// lastUpDirection. The basis comes from the up node, else from a node frame that matches the view,
// else from UpVector. Because each result is compared with the last one, calling this for the same
// camera in a different order of times can give different signs.
VykVector4& VykCamera::EvaluateUpDirection(VykVector4& out, const VykVector4& eye, const VykVector4& lookAt,
                                           const VykTime& time)
{
    using vyk_camera_detail::IsNearZero;
    using vyk_camera_detail::kZeroTolerance;
    const double roll = EvaluateRoll(time);
    const bool rollActive = std::fabs(roll) > kZeroTolerance;
    double angle = rollActive ? roll : 0.0;

    // Points from the look-at position back to the eye. When the two coincide there is no
    // direction to normalize, so X is set to 1 instead.
    VykVector4 dir = eye - lookAt;
    if (IsNearZero(dir))
        dir.X() = 1.0;
    else
        dir.Normalize();

    VykVector4 side(0.0, 0.0, 0.0, 0.0);
    VykVector4 up;
    bool haveUp = false;
    VykNode* node = GetNode(0);
    VykNode* upNode = node ? node->GetTargetUp() : nullptr;
    if (upNode) {
        // Towards the up node, with the part along the viewing direction removed.
        const VykVector4 v = upNode->EvaluateGlobalTransform(time, 0, false, false).GetT() - eye;
        // Removes the share of v that runs along dir: with dir (0, 0, 1) and v (0, 3, 4) this
        // leaves (0, 3, 0), normalized to (0, 1, 0). An up node straight in line with the view
        // leaves nothing, and Y is then raised by 1.
        up = v - dir * (v.DotProduct(dir) / dir.DotProduct(dir));
        if (IsNearZero(up))
            up.Y() = 1.0;
        else
            up.Normalize();
        // The side vector is needed only for a roll. A flip without one turns by 180 degrees,
        // where the sine is practically 0, so the zero side vector has no part in the result.
        if (rollActive) {
            side = dir.CrossProduct(up);
            side.Normalize();
        }
        haveUp = true;
    } else if (node) {
        // A camera looking along its node's X axis takes the node's frame.
        const VykAffineMatrix frame = vyk_camera_detail::StaticNodeRotation(node);
        // Must be 0 for the comparison below, which includes W, to match a rotation row.
        dir.W() = 0.0;
        if (vyk_camera_detail::NearlyEqual(dir, frame.GetRow(0))) {
            dir = frame.GetRow(0);
            up = frame.GetRow(1);
            side = frame.GetRow(2);
            haveUp = true;
        }
    }
    if (!haveUp) {
        // With dir (0, 0, 1) and UpVector (0, 1, 0) the side is (-1, 0, 0), and side cross dir
        // leads back to (0, 1, 0). For a tilted UpVector the second product gives the up direction
        // square to the view.
        side = dir.CrossProduct(VykVector4(UpVector.GetDouble3()));
        side.Normalize();
        // When UpVector runs along the line of sight the cross product vanishes, and the last up
        // direction is used in its place.
        if (side.Length() < kZeroTolerance)
            side = dir.CrossProduct(lastUpDirection);
        up = side.CrossProduct(dir);
        up.Normalize();
    }

    // Keep the up direction on the side of the last one: a half turn about
    // the viewing direction replaces the roll.
    const bool flip = up.DotProduct(lastUpDirection) < 0.0;
    // The half turn replaces the roll and is not added to it: a roll of 30 with a flip turns by
    // 180, not 210.
    if (flip)
        angle = 180.0;
    if (flip || rollActive) {
        const double radians = angle * vyk_camera_detail::kRadiansPerDegree;
        // Turns up within the plane of up and side, which is the rotation about dir: at 90 degrees
        // up has become side.
        up = up * std::cos(radians) + side * std::sin(radians);
    }
    // Saved after roll and flip, so the next call is compared with the direction actually returned
    // here.
    lastUpDirection = up;
    out = up;
    return out;
}

VykMatrix& VykCamera::ComputeProjectionMatrix(VykMatrix& out, int width, int height, bool horizontalFit) const
{
    using namespace vyk_camera_detail;
    // Identity is also the answer for every refused input, and ComputeViewProjectionMatrix
    // recognizes a refusal by it. The tests below are written as !(x > 0) so that NaN is refused
    // as well.
    out.SetIdentity();
    const double filmWidth = FilmWidth.GetDouble();
    const double filmHeight = FilmHeight.GetDouble();
    const double n = NearPlane.GetDouble();
    const double f = FarPlane.GetDouble();
    // Equal clip planes would give infinite depth terms: refused like an
    // inverted pair.
    if (width <= 0 || height <= 0 || !(filmWidth > 0.0) || !(filmHeight > 0.0) || !(n > 0.0) || !(f > n))
        return out;

    const double w = width;
    const double h = height;
    const double aspect = w / h;
    const double fw = filmWidth * kCentimetresPerInch;
    const double fh = filmHeight * kCentimetresPerInch;
    const int projectionType = CameraProjectionType.GetInt();
    VykMatrix m;
    if (projectionType == 0) {
        const double focal = FocalLength.GetDouble();
        if (!(focal > 0.0))
            return out;
        // Focal length in pixels: pixels per centimetre of film times the focal length in
        // centimetres. For 640 pixels across 0.816 inches and 34.893 mm this is 308.8 * 3.4893,
        // about 1077.
        const double focalPixels = (w / fw) * (focal * kCentimetresPerMillimetre);
        const double d = horizontalFit ? h : w;
        const double half = std::atan(d / (2.0 * focalPixels));
        const double t = std::tan((half + half) * 0.5);
        // The scale is one over the tangent of the half angle. With horizontalFit, 640 by 480 and
        // 1077 focal pixels, it is about 4.49 vertically and 4.49 / 1.3333 = 3.37 horizontally.
        m.Set(1, 1, 1.0 / t);
        m.Set(0, 0, m.Get(1, 1) / aspect);
        // With these terms and W equal to -z, a point at z = -n comes out at depth -1 after the
        // divide and one at z = -f at +1.
        m.Set(2, 2, (f + n) / (n - f));
        m.Set(2, 3, -1.0);
        m.Set(3, 2, (f * 2.0) * n / (n - f));
        // The divisor must come from z alone, so the 1 in this corner has to go.
        m.Set(3, 3, 0.0);
    } else if (projectionType == 1) {
        const double zoom = OrthoZoom.GetDouble();
        // A point at half of zoom times the width lands on 1, so a larger zoom value shows more of
        // the scene.
        m.Set(0, 0, 2.0 / (zoom * w));
        m.Set(1, 1, 2.0 / (zoom * h));
        // Depth runs from 0 at z = -n to 1 at z = -f here, unlike the -1 to 1 of the perspective
        // branch.
        m.Set(2, 2, 1.0 / (n - f));
        m.Set(3, 2, n * m.Get(2, 2));
    }

    double ox = FilmOffsetX.GetDouble() * kCentimetresPerInch;
    double oy = FilmOffsetY.GetDouble() * kCentimetresPerInch;
    if (ox != 0.0 && oy != 0.0) {
        if (projectionType == 1) {
            ox *= OrthoZoom.GetDouble();
            oy *= OrthoZoom.GetDouble();
        }
        VykMatrix shift;
        // Row 3 is multiplied by the W of the projected point, so after the perspective divide the
        // whole picture moves by the same amount: an offset of a quarter of the film width shifts
        // x by -0.5.
        shift.Set(3, 0, -(ox / fw) * 2.0);
        shift.Set(3, 1, -(oy / fh) * 2.0);
        m = ApplyThen(m, shift);
    }
    // A zero ortho zoom (or any other degenerate value) gives no usable matrix.
    if (IsFiniteMatrix(m))
        out = m;
    return out;
}

VykMatrix& VykCamera::ComputeViewProjectionMatrix(VykMatrix& out, int width, int height,
                                                  const VykMatrix& cameraMatrix) const
{
    VykMatrix projection;
    ComputeProjectionMatrix(projection, width, height, true);
    out.SetIdentity();
    // Compares with a default matrix to catch a refused projection; out then stays identity and
    // the camera matrix is not applied.
    if (projection == VykMatrix())
        return out;
    // Camera space looks along +X; the projection looks down -Z.
    VykAffineMatrix turn;
    turn.SetRotationEulerXYZ(VykVector4(0.0, 90.0, 0.0, 0.0));
    // Applied from the inside out: world to camera, camera axes to projection axes, then
    // projection. The camera matrix must therefore take world points into camera space; there a
    // point (10, 0, 0) is turned to (0, 0, -10).
    out = vyk_camera_detail::ApplyThen(vyk_camera_detail::ApplyThen(cameraMatrix, VykMatrix(turn)), projection);
    return out;
}

bool VykCamera::IsPointInFrustum(const VykMatrix& clipMatrix, const VykMatrix& cameraMatrix,
                                 const VykVector4& point) const
{
    // W is forced to 1 so that the value is treated as a position whatever W the caller left in
    // it.
    const VykVector4 p(point.X(), point.Y(), point.Z(), 1.0);
    const VykVector4 c = cameraMatrix.MultNormalize(p);
    // Depth is the X coordinate in camera space, compared with the plane distances themselves.
    // This check is needed beside the clip test, since a point behind the camera can land inside
    // the picture after the divide. The negated comparisons also turn NaN away.
    if (!(c.X() >= NearPlane.GetDouble()) || !(c.X() <= FarPlane.GetDouble()))
        return false;
    const VykVector4 q = clipMatrix.MultNormalize(p);
    return q.X() >= -1.0 && q.X() <= 1.0 && q.Y() >= -1.0 && q.Y() <= 1.0;
}

bool VykCamera::IsBoundingBoxInFrustum(const VykMatrix& clipMatrix, const VykMatrix& cameraMatrix,
                                       const VykVector4* corners) const
{
    // A non-null pointer must lead to eight corners. Their W is used as passed in, unlike in the
    // single point test.
    if (!corners)
        return false;
    const double nearPlane = NearPlane.GetDouble();
    const double farPlane = FarPlane.GetDouble();
    bool beforeFar = false;
    bool beyondNear = false;
    // A box counts as within depth when some corner reaches the near plane and some corner,
    // perhaps another, lies before the far one: with near at 10, a box from 5 to 50 passes.
    for (int i = 0; i < 8; ++i) {
        const VykVector4 c = cameraMatrix.MultNormalize(corners[i]);
        beyondNear = beyondNear || c.X() >= nearPlane;
        beforeFar = beforeFar || c.X() <= farPlane;
    }
    if (!beyondNear || !beforeFar)
        return false;
    // Each flag records that at least one corner lies on the inner side of one picture border. The
    // box is rejected only when all eight corners are beyond the same border, so a large box
    // around the whole view is accepted, and one passing just outside a picture corner can be too.
    bool right = false, left = false, below = false, above = false;
    for (int i = 0; i < 8; ++i) {
        const VykVector4 q = clipMatrix.MultNormalize(corners[i]);
        right = right || q.X() > -1.0;
        left = left || q.X() < 1.0;
        below = below || q.Y() < 1.0;
        above = above || q.Y() > -1.0;
    }
    return right && left && below && above;
}

VykVector4& VykCamera::ComputeScreenToWorld(VykVector4& out, float x, float y, float viewportWidth,
                                            float viewportHeight, const VykTime& time)
{
    // An empty or NaN viewport leaves out untouched, so the caller should fill it beforehand to
    // notice the failure.
    if (!(viewportWidth > 0.0f) || !(viewportHeight > 0.0f))
        return out;
    // Maps pixels to the range -1 to 1, with y turned over because it counts downwards: in an 800
    // by 600 viewport (0, 0) becomes (-1, 1) and (400, 300) becomes (0, 0).
    const float ndcXf = (x * 2.0f) / viewportWidth - 1.0f;
    const float ndcYf = 1.0f - (y * 2.0f) / viewportHeight;
    const double ndcX = ndcXf;
    const double ndcY = ndcYf;

    VykMatrix projection;
    ComputeProjectionMatrix(projection, static_cast<int>(viewportWidth), static_cast<int>(viewportHeight),
                            viewportWidth > viewportHeight);
    VykVector4 eye, lookAt, up;
    EvaluatePosition(eye, time);
    EvaluateLookAtPosition(lookAt, time);
    // Needs the eye and look-at position from the two calls above. It also updates
    // lastUpDirection, so a screen query influences later up directions.
    EvaluateUpDirection(up, eye, lookAt, time);

    VykVector4 zAxis = eye - lookAt;
    zAxis.Normalize();
    // Up cross z gives the right-hand axis, and z cross x then gives a true up at right angles to
    // both: (0, 1, 0) and (0, 0, 1) lead to x = (1, 0, 0).
    VykVector4 xAxis = up.CrossProduct(zAxis);
    xAxis.Normalize();
    const VykVector4 yAxis = zAxis.CrossProduct(xAxis);
    VykMatrix view;
    const VykVector4 axes[3] = {xAxis, yAxis, zAxis};
    // Points are row vectors, so each axis fills a column. Row 3 holds minus the eye's coordinate
    // along that axis, which moves the eye to the origin.
    for (int j = 0; j < 3; ++j) {
        for (int r = 0; r < 3; ++r)
            view.Set(r, j, axes[j][r]);
        view.Set(3, j, -axes[j].DotProduct(eye));
    }

    // Undoes projection and view in one step, from picture coordinates straight back to the world.
    const VykMatrix inverse = vyk_camera_detail::ApplyThen(view, projection).Inverse();
    const VykVector4 a = inverse.MultNormalize(VykVector4(ndcX, ndcY, NearPlane.GetDouble(), 1.0));
    const VykVector4 b = inverse.MultNormalize(VykVector4(ndcX, ndcY, FarPlane.GetDouble(), 1.0));
    // Both points belong to the same pixel at different depth values, so their difference lies
    // along the line through it. The result is a unit direction with W 0, not a position in the
    // world.
    VykVector4 ray = a - b;
    ray.Normalize();
    ray.W() = 0.0;
    // A matrix without a usable inverse or two coinciding points show up here; out is then left as
    // the caller passed it.
    if (!std::isfinite(ray.X()) || !std::isfinite(ray.Y()) || !std::isfinite(ray.Z()) || ray.Length() == 0.0)
        return out;
    out = ray;
    return out;
}
