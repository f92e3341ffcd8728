/*
 * Works out where each eye of a stereo rig sits and how far its film shifts, from the rig's own
 * properties. Left and right share one calculation, which takes a side of -1 or +1 and mirrors the
 * result with it. The local matrix is built from the mode, separation, zero parallax and toe-in,
 * and the global matrix puts that on top of the rig node's transform. The eyes are held as object
 * connections and looked up again at each use, so an eye must be connected before its film offset
 * can be computed or its lens properties tied to the rig.
 */
#include "vyksdk/scene/nodes/VykCameraStereo.h"

#include "vyksdk/scene/nodes/VykAttributeProperties.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <cmath>
#include <initializer_list>

VYK_OBJECT_IMPLEMENT(VykCameraStereo)

namespace vyk_camera_stereo_detail {

using T = VykStandardDataType;
using K = VykTableDefault;
using C = VykCameraStereo;

// The position of a name is the value stored in "Stereo", so the order must match EStereo:
// "Off-axis" stands at 2, as eOffAxis does.
constexpr const char* kStereoModes[] = {"None", "Converged", "Off-axis", "Parallel"};
// Set on the five numeric rows below; the mode, the two eye connections and the two file names
// stay without it.
constexpr uint32_t kAnimatable = eVykPropertyAnimatable;

// clang-format off
const VykMemberPropertyRow<C> kProperties[] = {
    {&C::Stereo, {"Stereo", T::Enum, K::Integer, {0, 0, 0}, 0, false, 0, 0, VykEnumNamesOf(kStereoModes)}},
    {&C::InteraxialSeparation, {"InteraxialSeparation", T::Number, K::Number, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::ZeroParallax, {"ZeroParallax", T::Number, K::Number, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::ToeInAdjust, {"ToeInAdjust", T::Number, K::Number, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::FilmOffsetRightCam, {"FilmOffsetRightCam", T::Number, K::Number, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::FilmOffsetLeftCam, {"FilmOffsetLeftCam", T::Number, K::Number, {0, 0, 0}, kAnimatable, false, 0, 0, kVykNoEnumNames}},
    {&C::RightCamera, {"RightCamera", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::LeftCamera, {"LeftCamera", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::PrecompFileName, {"PrecompFileName", T::KString, K::Text, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::RelativePrecompFileName, {"RelativePrecompFileName", T::KString, K::Text, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

// The lens properties an eye takes from the rig, in connection order.
constexpr VykProperty VykCamera::*kLensProperties[] = {&VykCamera::FocalLength, &VykCamera::FarPlane,
                                                       &VykCamera::NearPlane,   &VykCamera::FilmWidth,
                                                       &VykCamera::FilmHeight,  &VykCamera::FilmSqueezeRatio};

// std::atan answers in radians, while the toe-in added to its result is in degrees.
constexpr double kDegreesPerRadian = 57.29577951308232;
// Millimetres of focal length per unit of film offset: twice 25.4.
constexpr double kFilmOffsetScale = 50.8;

VykCamera* EyeOf(const VykProperty& property)
{
    // The get request goes out before the sources are counted. Only the first source is looked at,
    // and the cast depends on the class test before it, so an object that is not a camera reads as
    // no eye.
    property.NotifyGetRequest();
    VykObject* object = property.GetSrcObjectCount() > 0 ? property.GetSrcObject(0) : nullptr;
    return object && object->GetClassId().Is(VykCamera::ClassId) ? static_cast<VykCamera*>(object) : nullptr;
}

bool SetEye(VykProperty& property, VykCamera* camera)
{
    if (!property.NotifySetRequest())
        return false;
    // The old eye is dropped before the new one is connected, so the property holds one eye at
    // most. When the connection then fails, the property is left empty and does not return to the
    // previous eye.
    property.DisconnectAllSrcObject();
    if (!camera)
        return true;
    if (!property.ConnectSrcObject(camera))
        return false;
    property.SetValueInheritType(0);
    property.NotifySet();
    return true;
}

} // namespace vyk_camera_stereo_detail

VykCameraStereo::VykCameraStereo(VykManager* manager, const char* name)
    : VykCamera(manager, name)
{
}

VykCameraStereo::~VykCameraStereo() = default;

void VykCameraStereo::DefineProperties(bool forceSet)
{
    VykCamera::DefineProperties(forceSet);
    VykDefineTableProperties(this, vyk_camera_stereo_detail::kProperties, forceSet);
}

VykStringList VykCameraStereo::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("CameraStereo");
    return flags;
}

int32_t VykCameraStereo::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::CameraStereo);
}

void VykCameraStereo::Reset()
{
    ResetPropertiesToClassDefaults();
}

VykCamera* VykCameraStereo::GetLeftCamera() const { return vyk_camera_stereo_detail::EyeOf(LeftCamera); }
VykCamera* VykCameraStereo::GetRightCamera() const { return vyk_camera_stereo_detail::EyeOf(RightCamera); }
bool VykCameraStereo::SetLeftCamera(VykCamera* camera) { return vyk_camera_stereo_detail::SetEye(LeftCamera, camera); }
bool VykCameraStereo::SetRightCamera(VykCamera* camera)
{
    return vyk_camera_stereo_detail::SetEye(RightCamera, camera);
}

VykAffineMatrix& VykCameraStereo::EyeLocalMatrix(VykAffineMatrix& out, double side) const
{
    const int32_t mode = Stereo.GetInt();
    VykVector4 t(0.0, 0.0, 0.0, 0.0);
    VykVector4 r(0.0, 0.0, 0.0, 0.0);
    // Modes other than "None" share this shift: a separation of 6 puts the left eye at x = -3 and
    // the right one at x = +3. "Parallel" gets nothing more, so its eyes keep the rig's direction.
    if (mode != eNone)
        t[0] = InteraxialSeparation.GetDouble() * 0.5 * side;
    if (mode == eOffAxis)
        r[1] = ToeInAdjust.GetDouble() * side;
    if (mode == eConverged) {
        // A zero parallax converges at infinity: the eyes stay parallel.
        const double zeroParallax = ZeroParallax.GetDouble();
        // Half the separation over the zero parallax distance is the tangent of the angle. With a
        // separation of 2 and a zero parallax of 1, atan(2 / 2) gives 45 degrees, so without
        // toe-in the left eye turns by -45 and the right one by +45. The zero test also keeps the
        // division from running.
        const double angle = zeroParallax == 0.0
                                 ? 0.0
                                 : std::atan(InteraxialSeparation.GetDouble() / (zeroParallax * 2.0)) *
                                       vyk_camera_stereo_detail::kDegreesPerRadian;
        r[1] = (angle + ToeInAdjust.GetDouble()) * side;
    }
    out.SetTRS(t, r, VykVector4(1.0, 1.0, 1.0, 0.0));
    return out;
}

VykAffineMatrix& VykCameraStereo::EyeGlobalMatrix(VykAffineMatrix& out, double side) const
{
    // Set before the node is looked up, so that the early return still hands back a defined
    // matrix.
    out.SetIdentity();
    VykNode* node = GetNode(0);
    if (!node)
        return out;
    VykAffineMatrix local;
    EyeLocalMatrix(local, side);
    // Only the first node of the attribute counts; a rig shared by several nodes gets its eye
    // matrices from that one.
    const VykAffineMatrix global = node->EvaluateGlobalTransform(VykTime(0), 0, false, false);
    out = global * local;
    return out;
}

VykAffineMatrix& VykCameraStereo::GetLeftCameraLocalMatrix(VykAffineMatrix& out) const
{
    return EyeLocalMatrix(out, -1.0);
}

VykAffineMatrix& VykCameraStereo::GetRightCameraLocalMatrix(VykAffineMatrix& out) const
{
    return EyeLocalMatrix(out, 1.0);
}

VykAffineMatrix& VykCameraStereo::GetLeftCameraGlobalMatrix(VykAffineMatrix& out) const
{
    return EyeGlobalMatrix(out, -1.0);
}

VykAffineMatrix& VykCameraStereo::GetRightCameraGlobalMatrix(VykAffineMatrix& out) const
{
    return EyeGlobalMatrix(out, 1.0);
}

double VykCameraStereo::EyeFilmOffsetX(double side) const
{
    const VykCamera* left = GetLeftCamera();
    if (!left)
        return 0.0;
    // Used only by the default case below: a mode value outside the four known ones gives both
    // eyes the left camera's film offset unchanged.
    const double base = left->FilmOffsetX.GetDouble();
    const double own = side < 0.0 ? FilmOffsetLeftCam.GetDouble() : FilmOffsetRightCam.GetDouble();
    switch (Stereo.GetInt()) {
    case eNone:
    case eParallel:
        return 0.0;
    case eConverged:
        return own;
    case eOffAxis: {
        // A zero parallax converges at infinity: no shift.
        const double zeroParallax = ZeroParallax.GetDouble();
        // With a focal length of 50.8, a separation of 2 and a zero parallax of 100, the shift is
        // 50.8 * 2 / (100 * 50.8) = 0.02. If the eye's own offset is 0, the left eye gets +0.02
        // and the right one -0.02.
        const double shift = zeroParallax == 0.0 ? 0.0
                                                 : FocalLength.GetDouble() * InteraxialSeparation.GetDouble() /
                                                       (zeroParallax * vyk_camera_stereo_detail::kFilmOffsetScale);
        return own - shift * side;
    }
    default:
        return base;
    }
}

double VykCameraStereo::ComputeLeftCameraFilmOffsetX() const { return EyeFilmOffsetX(-1.0); }
double VykCameraStereo::ComputeRightCameraFilmOffsetX() const { return EyeFilmOffsetX(1.0); }

bool VykCameraStereo::ConnectProperties()
{
    VykCamera* left = GetLeftCamera();
    VykCamera* right = GetRightCamera();
    // Both eyes are checked before the first connection, so a rig with one eye is not left half
    // tied.
    if (!left || !right)
        return false;
    for (VykCamera* eye : {left, right}) {
        // The rig's property is the source and the eye's the destination, so values flow from the
        // rig to the eyes. This makes twelve connections, six for each eye.
        for (VykProperty VykCamera::*lens : vyk_camera_stereo_detail::kLensProperties)
            (eye->*lens).ConnectSrcProperty(this->*lens);
    }
    return true;
}
