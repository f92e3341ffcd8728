/*
 * Turns pointer drags into camera movement around a target, in two stages. Begin, Notify, Action
 * and the framing calls change goal values only (position, target, up target, rotation and
 * orthographic zoom), and Update later moves the connected camera toward those goals, at once or
 * smoothly. Connecting a camera saves its pose for a later restore, turns it toward its target and
 * loads the goals from it through ResetState. A drag needs Begin before Notify, since Notify works
 * from the axes and last coordinates that Begin recorded. Cameras with animated roll or transforms
 * are refused at connection time.
 */
#include "vyksdk/scene/nodes/VykCameraManipulator.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvalState.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/nodes/VykAttributeProperties.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <algorithm>
#include <cmath>
#include <limits>

VYK_OBJECT_IMPLEMENT(VykCameraManipulator)

namespace vyk_camera_manipulator_detail {

using T = VykStandardDataType;
using K = VykTableDefault;
using C = VykCameraManipulator;

// clang-format off
const VykMemberPropertyRow<C> kProperties[] = {
    {&C::Camera, {"Camera", T::Object, K::Object, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::ViewportWidth, {"ViewportWidth", T::Float, K::Float, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::ViewportHeight, {"ViewportHeight", T::Float, K::Float, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::Smooth, {"Smooth", T::Bool, K::Bool, {1, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::SmoothSpeed, {"SmoothSpeed", T::Number, K::Number, {10.0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::InvertX, {"InvertX", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::InvertY, {"InvertY", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&C::Restore, {"Restore", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

constexpr double kHalfDegreeInRadians = 0.008726646259971648;

// The w of 0 matters: Point yields w 1, and Near compares w too, so a point at the origin is not
// Near this value.
const VykVector4 kZero(0.0, 0.0, 0.0, 0.0);

// Compares all four components, w included, so callers must bring both w values into line first.
// The negated test makes a NaN component count as different.
bool Near(const VykVector4& a, const VykVector4& b, double e)
{
    for (int i = 0; i < 4; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= e))
            return false;
    }
    return true;
}

// Ignores w, so points with w 1 and directions with w 0 measure alike.
double Length3(const VykVector4& v)
{
    return std::sqrt(v.X() * v.X() + v.Y() * v.Y() + v.Z() * v.Z());
}

// x, y, z divided by their length; w kept; unchanged for a zero length.
VykVector4 Normalised(VykVector4 v)
{
    const double length = Length3(v);
    // A zero vector stays zero instead of becoming NaN, which lets callers test for it afterwards
    // and choose a default direction.
    if (length > 0.0) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
    return v;
}

VykVector4 Point(const VykDouble3& v)
{
    return VykVector4(v[0], v[1], v[2], 1.0);
}

// The direction v (w 0) turned by the rotation-only matrix m.
VykVector4 Turn(const VykAffineMatrix& m, const VykVector4& v)
{
    // MultT also adds the matrix translation, so it is subtracted again to leave the pure
    // rotation. The incoming w is then put back, which lets callers add a target point to the
    // result.
    VykVector4 out = m.MultT(VykVector4(v.X(), v.Y(), v.Z(), 0.0)) - VykVector4(m.GetT().X(), m.GetT().Y(), m.GetT().Z(), 0.0);
    out[3] = v[3];
    return out;
}

VykNode* NodeSource(const VykProperty& property)
{
    // Only the first connected source counts, and the class check guards the static cast. An
    // unconnected property or another kind of object gives null.
    VykObject* object = property.GetSrcObjectCount() > 0 ? property.GetSrcObject(0) : nullptr;
    return object && object->GetClassId().Is(VykNode::ClassId) ? static_cast<VykNode*>(object) : nullptr;
}

// Stores x, y, z with the inherited-value check, and into the channels of
// the property's curve node in the first layer of the current stack.
void StoreVector(VykNode* node, VykNodeProperty which, const VykVector4& value)
{
    if (!node)
        return;
    VykProperty property = node->GetNodeProperties()[which];
    // The property is set before the animation lookups, so a node without a scene, stack, layer,
    // evaluator or curve node still receives the value.
    property.Set(VykDouble3(value.X(), value.Y(), value.Z()));
    VykScene* scene = node->GetScene();
    VykAnimStack* stack = scene ? scene->GetCurrentAnimationStack() : nullptr;
    VykAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
    VykAnimEvaluator* evaluator = node->GetAnimationEvaluator();
    VykAnimCurveNode* curveNode = layer && evaluator ? evaluator->GetCurveNode(property, layer) : nullptr;
    if (!curveNode)
        return;
    for (int i = 0; i < 3; ++i)
        curveNode->SetChannelValue(i, value[i]);
}

// The property's value at the time through the evaluator of its node; the
// stored value without one.
double EvaluateAt(VykNode* node, const VykProperty& property, const VykTime& time)
{
    // A null node, a missing evaluator and a missing state all end at the stored property value.
    VykAnimEvaluator* evaluator = node ? node->GetAnimationEvaluator() : nullptr;
    VykPropertyEvalState* state = evaluator ? evaluator->GetPropertyState(property, time, true) : nullptr;
    return state ? state->GetDouble() : property.GetDouble();
}

} // namespace vyk_camera_manipulator_detail

VykCameraManipulator::VykCameraManipulator(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykCameraManipulator::~VykCameraManipulator() = default;

void VykCameraManipulator::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    // The manipulator is a helper for interaction, so it is kept out of saved files.
    SetObjectFlags(eVykObjectSavable, false);
    ResetState();
}

void VykCameraManipulator::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    VykDefineTableProperties(this, vyk_camera_manipulator_detail::kProperties, forceSet);
}

void VykCameraManipulator::Destruct(bool recursive)
{
    // Must run before the base class Destruct, because restoring still needs the Camera connection
    // to find the nodes to write to.
    if (Restore.GetBool())
        RestoreCamera();
    VykObject::Destruct(recursive);
}

void VykCameraManipulator::RestoreCamera()
{
    if (!GetCamera())
        return;
    // Writes the values saved when the camera was connected straight to the nodes. The goal fields
    // are left alone.
    SetCameraPosition(savedPosition);
    SetCameraRotation(savedRotation);
    SetTargetPosition(savedTarget);
}

bool VykCameraManipulator::PropertyNotify(VykPropertyNotifyType type, VykProperty& property)
{
    if (property == Camera) {
        // At the request stage the old camera is still expected to be connected, so this is the
        // moment to give it back its saved pose.
        if (type == VykPropertyNotifyType::SetRequest && Restore.GetBool())
            RestoreCamera();
        if (type == VykPropertyNotifyType::Set) {
            // The three saves come before UpdateCameraRotation, which overwrites the rotation; in
            // the other order a restore would return the adjusted rotation instead of the one the
            // camera arrived with.
            savedPosition = GetCameraPosition();
            savedRotation = GetCameraRotation();
            savedTarget = GetTargetPosition();
            if (GetCamera())
                UpdateCameraRotation();
            // Comes last so that the rotation goal is read after the camera has been turned to its
            // target.
            ResetState();
        }
    }
    return VykObject::PropertyNotify(type, property);
}

// ---- Camera access

VykCamera* VykCameraManipulator::GetCamera() const
{
    // Looks up the connection on every call, so no camera pointer is cached that could outlive a
    // disconnect. The class check guards the cast.
    VykObject* object = Camera.GetSrcObjectCount() > 0 ? Camera.GetSrcObject(0) : nullptr;
    return object && object->GetClassId().Is(VykCamera::ClassId) ? static_cast<VykCamera*>(object) : nullptr;
}

VykNode* VykCameraManipulator::GetCameraNode() const
{
    const VykCamera* camera = GetCamera();
    return camera ? camera->GetNode(0) : nullptr;
}

VykNode* VykCameraManipulator::GetTargetNode() const
{
    const VykNode* node = GetCameraNode();
    return node ? vyk_camera_manipulator_detail::NodeSource(node->GetNodeProperties()[VykNodeProperty::LookAtProperty])
                : nullptr;
}

VykNode* VykCameraManipulator::GetTargetUpNode() const
{
    const VykNode* node = GetCameraNode();
    return node ? vyk_camera_manipulator_detail::NodeSource(
                      node->GetNodeProperties()[VykNodeProperty::UpVectorProperty])
                : nullptr;
}

// Reads the local translation, so the result is relative to the parent node and leaves out any
// parent transform. Without a camera node the result is kZero.
VykVector4 VykCameraManipulator::GetCameraPosition() const
{
    const VykNode* node = GetCameraNode();
    return node ? vyk_camera_manipulator_detail::Point(
                      node->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3())
                : vyk_camera_manipulator_detail::kZero;
}

VykVector4 VykCameraManipulator::GetCameraRotation() const
{
    const VykNode* node = GetCameraNode();
    return node ? vyk_camera_manipulator_detail::Point(
                      node->GetNodeProperties()[VykNodeProperty::LclRotation].GetDouble3())
                : vyk_camera_manipulator_detail::kZero;
}

VykVector4 VykCameraManipulator::GetTargetPosition() const
{
    const VykCamera* camera = GetCamera();
    if (!camera)
        return vyk_camera_manipulator_detail::kZero;
    // A connected look-at node takes precedence over the camera's own InterestPosition.
    // SetTargetPosition makes the same choice, so a value written there is read back from the same
    // place.
    if (const VykNode* node = GetTargetNode())
        return vyk_camera_manipulator_detail::Point(node->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3());
    return vyk_camera_manipulator_detail::Point(camera->InterestPosition.GetDouble3());
}

VykVector4 VykCameraManipulator::GetTargetUpPosition() const
{
    const VykNode* node = GetTargetUpNode();
    return node ? vyk_camera_manipulator_detail::Point(
                      node->GetNodeProperties()[VykNodeProperty::LclTranslation].GetDouble3())
                : vyk_camera_manipulator_detail::kZero;
}

void VykCameraManipulator::SetCameraPosition(const VykVector4& value)
{
    vyk_camera_manipulator_detail::StoreVector(GetCameraNode(), VykNodeProperty::LclTranslation, value);
}

void VykCameraManipulator::SetCameraRotation(const VykVector4& value)
{
    vyk_camera_manipulator_detail::StoreVector(GetCameraNode(), VykNodeProperty::LclRotation, value);
}

void VykCameraManipulator::SetTargetUpPosition(const VykVector4& value)
{
    vyk_camera_manipulator_detail::StoreVector(GetTargetUpNode(), VykNodeProperty::LclTranslation, value);
}

void VykCameraManipulator::SetTargetPosition(const VykVector4& value)
{
    VykCamera* camera = GetCamera();
    if (!camera)
        return;
    // With a look-at node the target is moved by moving that node, which also shifts whatever else
    // depends on it.
    if (VykNode* node = GetTargetNode())
        vyk_camera_manipulator_detail::StoreVector(node, VykNodeProperty::LclTranslation, value);
    else
        camera->InterestPosition.Set(VykDouble3(value.X(), value.Y(), value.Z()));
}

// Combines the local rotation with the node's post rotation, giving the orientation whose rows
// serve as view, up and side axes. SetCameraRotationMatrix is its inverse operation.
VykAffineMatrix VykCameraManipulator::GetCameraRotationMatrix() const
{
    VykAffineMatrix local;
    const VykNode* node = GetCameraNode();
    if (!node)
        return local;
    const VykNodeProperties& properties = node->GetNodeProperties();
    local.SetRotationEulerXYZ(VykVector4(properties[VykNodeProperty::LclRotation].GetDouble3()));
    VykAffineMatrix post;
    post.SetRotationEulerXYZ(VykVector4(properties[VykNodeProperty::PostRotation].GetDouble3()));
    return local * post;
}

void VykCameraManipulator::SetCameraRotationMatrix(const VykAffineMatrix& m)
{
    VykAffineMatrix local = m;
    if (const VykNode* node = GetCameraNode()) {
        VykAffineMatrix post;
        post.SetRotationEulerXYZ(VykVector4(node->GetNodeProperties()[VykNodeProperty::PostRotation].GetDouble3()));
        // Removes the post rotation before storing, since the getter multiplies it back in: (m *
        // inverse(post)) * post gives m again. Storing m directly would apply the post rotation
        // twice.
        local = m * post.Inverse();
    }
    SetCameraRotation(local.RotationToEulerXYZ());
}

// Builds a perpendicular set of axes and returns the distance between the two points. With from
// (0,0,10), to at the origin and hint (0,1,0), view is (0,0,1), side is (-1,0,0), up is (0,1,0)
// and the result is 10. Without a camera it returns 0 and leaves the outputs untouched.
double VykCameraManipulator::ComputeRotationAxis(VykVector4& view, VykVector4& up, VykVector4& side,
                                                 const VykVector4& from, const VykVector4& to,
                                                 const VykVector4& upHint) const
{
    using namespace vyk_camera_manipulator_detail;
    if (!GetCamera())
        return 0.0;
    // Points from the target back to the camera, not along the line of sight. The dolly signs in
    // Notify depend on this direction.
    view = from - to;
    // Measured before view is normalised, as the length is lost afterwards.
    const double distance = Length3(view);
    // Camera and target coincide, so there is no direction to normalise and the X axis stands in
    // for it.
    if (Near(view, kZero, 1e-6))
        view[0] = 1.0;
    else
        view = Normalised(view);
    up = upHint;
    if (Near(up, kZero, 1e-6))
        up[1] = 1.0;
    side = Normalised(view.CrossProduct(up));
    // The hint need not be perpendicular to view, so up is rebuilt from side and view; a tilted
    // hint only decides which way side points.
    up = Normalised(side.CrossProduct(view));
    return distance;
}

double VykCameraManipulator::ComputeRotationMatrix(VykAffineMatrix& m, const VykVector4& from, const VykVector4& to,
                                                   const VykVector4& upHint) const
{
    VykVector4 view, up, side;
    const double distance = ComputeRotationAxis(view, up, side, from, to, upHint);
    if (!GetCamera())
        return distance;
    // Row order is a contract with Begin, which reads row 0 as view, row 1 as up and row 2 as
    // side. The fourth column is 0 because these are directions.
    m.SetRow(0, VykVector4(view.X(), view.Y(), view.Z(), 0.0));
    m.SetRow(1, VykVector4(up.X(), up.Y(), up.Z(), 0.0));
    m.SetRow(2, VykVector4(side.X(), side.Y(), side.Z(), 0.0));
    return distance;
}

void VykCameraManipulator::UpdateCameraRotation()
{
    const VykCamera* camera = GetCamera();
    if (!camera)
        return;
    VykAffineMatrix m;
    // Uses the camera's UpVector property as the hint, not the position of a connected up node.
    ComputeRotationMatrix(m, GetCameraPosition(), GetTargetPosition(),
                          vyk_camera_manipulator_detail::Point(camera->UpVector.GetDouble3()));
    SetCameraRotationMatrix(m);
}

// Drops any gesture in progress and copies the camera's present pose into the goals, so the next
// Update finds nothing to do and the camera does not jump.
void VykCameraManipulator::ResetState()
{
    using vyk_camera_manipulator_detail::kZero;
    operation = 0;
    beginX = beginY = beginZ = 0.0f;
    lastX = lastY = lastZ = 0.0f;
    positionAtBegin = sideAxis = upAxis = viewAxis = kZero;
    upsideDown = false;
    const VykCamera* camera = GetCamera();
    orthoZoom = camera ? camera->OrthoZoom.GetDouble() : 0.0;
    position = GetCameraPosition();
    target = GetTargetPosition();
    upTarget = GetTargetUpNode() ? GetTargetUpPosition() : kZero;
    rotation = GetCameraRotationMatrix();
}

// ---- Gestures

void VykCameraManipulator::Begin(VykCameraManipulationType type, float x, float y)
{
    // Cleared first, so that without a camera a later Notify is ignored. Zero means that no
    // gesture is active.
    operation = 0;
    const VykCamera* camera = GetCamera();
    if (!camera)
        return;
    operation = static_cast<int32_t>(type);
    beginX = lastX = x;
    beginY = lastY = y;
    beginZ = lastZ = 0.0f;
    // LimitDolly uses this starting point to tell on which side of the target the camera belongs.
    positionAtBegin = position;
    // The axes are frozen for the whole gesture, so a pan keeps its directions between events.
    sideAxis = rotation.GetRow(2);
    upAxis = rotation.GetRow(1);
    viewAxis = rotation.GetRow(0);
    const int32_t projection = camera->CameraProjectionType.GetInt();
    if (projection == 0 && type == VykCameraManipulationType::Orbit) {
        // Decided once per orbit, so the horizontal drag direction does not flip in mid-gesture
        // when the camera passes over the top.
        upsideDown = rotation.GetRow(1).DotProduct(VykVector4(0.0, 1.0, 0.0, 0.0)) < 0.0;
        // A perspective orbit yaws about the camera's up vector instead of its own tilted up row.
        upAxis = vyk_camera_manipulator_detail::Point(camera->UpVector.GetDouble3());
    } else if (projection == 1 && type == VykCameraManipulationType::Orbit) {
        // An orthographic orbit request is carried out as a pan with zoom.
        operation = static_cast<int32_t>(VykCameraManipulationType::PanDolly);
    }
}

VykVector4 VykCameraManipulator::LimitDolly(const VykVector4& p) const
{
    const VykVector4 a = target - positionAtBegin;
    const VykVector4 b = target - p;
    // Keeps the camera at least one unit from the target and on its starting side. With the target
    // at the origin and a start at (10,0,0), a move to (0.4,0,0) is too close and one to (-3,0,0)
    // has gone past; both return (1,0,0).
    if (vyk_camera_manipulator_detail::Length3(b) < 1.0 || a.DotProduct(b) < 0.0)
        return target - vyk_camera_manipulator_detail::Normalised(a);
    return p;
}

void VykCameraManipulator::Notify(float x, float y, float z)
{
    using namespace vyk_camera_manipulator_detail;
    const VykCamera* camera = GetCamera();
    if (!camera || operation == 0)
        return;
    // Movement is measured from the last handled event. The early returns below leave lastX, lastY
    // and lastZ alone, so tiny moves add up until they pass the threshold.
    double dx = double(x) - double(lastX);
    double dy = double(y) - double(lastY);
    const double dz = double(z) - double(lastZ);
    if (std::fabs(dx) <= 1e-6 && std::fabs(dy) <= 1e-6 && std::fabs(dz) <= 1e-6)
        return;
    if (InvertX.GetBool())
        dx = -dx;
    if (InvertY.GetBool())
        dy = -dy;
    const bool perspective = camera->CameraProjectionType.GetInt() == 0;
    const bool withUp = GetTargetUpNode() != nullptr;
    // Local copies are scaled below, because the scale changes with the distance while the stored
    // axes must stay as Begin set them.
    VykVector4 s = sideAxis, u = upAxis, v = viewAxis;
    const auto type = static_cast<VykCameraManipulationType>(operation);
    if (type != VykCameraManipulationType::Orbit) {
        const double dist = Length3(target - position);
        // View steps grow with the distance but stay between 0.01 and 1000 per unit of drag: at
        // distance 500 the factor is 0.5, and at distance 5 it is 0.01 instead of 0.005.
        v = v * std::max(std::min(dist / 1000.0, 1000.0), 0.01);
        if (perspective) {
            // Pixels become scene units through the viewport width; without
            // one the gesture has no scale.
            const double width = ViewportWidth.GetDouble();
            if (!(width > 0.0))
                return;
            // At distance 200 with a viewport 800 wide, one pixel pans 0.25 units.
            const double k = dist / width;
            s = s * k;
            u = u * k;
        }
    }
    switch (type) {
    case VykCameraManipulationType::Orbit: {
        if (!upsideDown)
            dx = -dx;
        // Pitch uses the current side row, which turns with each event, while yaw uses the axis
        // fixed by Begin. Thirty pixels of drag give an angle of 10.
        const VykQuaternion q1(rotation.GetRow(2), dy / 3.0);
        const VykQuaternion q2(u, dx / 3.0);
        VykAffineMatrix r;
        r.SetRotationQuaternion(q2 * q1);
        // Only the offset from the target is turned, so the distance stays the same. The up target
        // and the rotation goal take the same turn r, which keeps all three in step.
        position = Turn(r, position - target) + target;
        if (withUp)
            upTarget = Turn(r, upTarget - target) + target;
        rotation = r * rotation;
        break;
    }
    case VykCameraManipulationType::Dolly: {
        const double d = dy - dx;
        if (perspective) {
            const VykVector4 p = LimitDolly(position + v * d);
            // Nothing moves when the limit returns the present position, but the last coordinates
            // are still advanced after the switch.
            if (Near(p, position, 1e-6))
                break;
            // The up target must take the shift before position is overwritten, or the difference
            // would be zero.
            if (withUp)
                upTarget += p - position;
            position = p;
        } else {
            // Zoom changes in proportion to itself: zoom 2 with a drag of 50 becomes 2.1. The
            // floor of 0.001 keeps it positive, since a zoom of 0 could never grow again.
            orthoZoom = std::max(orthoZoom + d * orthoZoom / 1000.0, 0.001);
        }
        break;
    }
    case VykCameraManipulationType::Pan: {
        VykVector4 m = s * dx + u * dy;
        if (!perspective)
            m = m * orthoZoom;
        position += m;
        target += m;
        if (withUp)
            upTarget += m;
        break;
    }
    case VykCameraManipulationType::PanDolly: {
        VykVector4 m = s * dx + u * dy;
        // The minus sign makes a positive z move against the view axis, toward the target; the
        // orthographic branch lowers the zoom for the same input.
        VykVector4 d = v * -dz;
        if (perspective) {
            const VykVector4 p = LimitDolly(position + d);
            // Turns the limited position back into an offset, so it can be combined with the pan
            // below.
            d = Near(p, position, 1e-6) ? kZero : p - position;
        } else {
            orthoZoom = std::max(orthoZoom - dz * orthoZoom / 1000.0, 0.001);
            m = m * orthoZoom;
            d = kZero;
        }
        position += m + d;
        // Only the pan moves the target. Adding the dolly part as well would keep the distance
        // constant and cancel the dolly.
        target += m;
        if (withUp)
            upTarget += m + d;
        break;
    }
    default:
        break;
    }
    lastX = x;
    lastY = y;
    lastZ = z;
}

void VykCameraManipulator::Action(VykCameraManipulationType type, float x, float y, float z)
{
    // Starting at zero makes x, y and z act as relative amounts, and clearing the operation
    // afterwards means that a stray Notify has no effect.
    Begin(type, 0.0f, 0.0f);
    Notify(x, y, z);
    operation = 0;
}

void VykCameraManipulator::Update(const VykTime& elapsed)
{
    using namespace vyk_camera_manipulator_detail;
    VykCamera* camera = GetCamera();
    if (!camera)
        return;
    VykVector4 p = GetCameraPosition();
    VykVector4 t = GetTargetPosition();
    double zoom = camera->OrthoZoom.GetDouble();
    // Gesture arithmetic can leave other values in w, and Near compares it, so all four points are
    // set to 1 before any test.
    position[3] = target[3] = p[3] = t[3] = 1.0;
    if (Near(p, position, 1e-6) && Near(t, target, 1e-6) && std::fabs(zoom - orthoZoom) <= 1e-6)
        return;
    const bool ortho = camera->CameraProjectionType.GetInt() == 1;
    const bool withUp = GetTargetUpNode() != nullptr;
    VykAffineMatrix mc = GetCameraRotationMatrix();
    VykVector4 up = withUp ? GetTargetUpPosition() : kZero;
    const double seconds = elapsed.GetSecondDouble();
    // Jumps straight to the goals when smoothing is off, when no time has passed, or when the rest
    // is too small to see. That last case ends the motion, which would otherwise only creep
    // closer.
    if (!Smooth.GetBool() || seconds == 0.0 ||
        (Near(p, position, 0.01) && Near(t, target, 0.01) && std::fabs(zoom - orthoZoom) <= 1e-5)) {
        mc = rotation;
        p = position;
        t = target;
        if (withUp)
            up = upTarget;
        if (ortho)
            zoom = orthoZoom;
    } else {
        // The share of the remaining way covered in this step. At speed 10, a step of 0.02 seconds
        // covers 0.2 of it, and steps of 0.1 seconds or more arrive in full; the cap prevents
        // overshoot.
        const double b = std::min(std::fabs(seconds * SmoothSpeed.GetDouble()), 1.0);
        const VykVector4 c = p - t;
        const VykVector4 g = position - target;
        VykVector4 cross = c.CrossProduct(g);
        cross[3] = 1.0;
        // Parallel offsets from the target mean that there is no swing around it, so a straight
        // blend of the positions is enough.
        if (Near(cross, VykVector4(0.0, 0.0, 0.0, 1.0), 1e-6)) {
            p += (position - p) * b;
            if (withUp)
                up += (upTarget - up) * b;
        } else {
            const VykAffineMatrix mi = mc.Slerp(rotation, b);
            // The turn made in this step alone, which needs the old mc and so must be computed
            // before mc is replaced.
            const VykAffineMatrix rd = mi * mc.Inverse();
            mc = mi;
            // Swings the camera around the present target in an arc; a straight blend would cut
            // through the circle and bring the camera closer on the way.
            p = Turn(rd, c) + t;
            if (withUp)
                up = Turn(rd, up - t) + t;
            const double lc = Length3(c), lg = Length3(g);
            if (std::fabs(lc - lg) > 1e-6) {
                // Corrects the distance separately from the swing. From 10 to 6 with b 0.25 the
                // camera moves 1 toward the target; when the goal is farther away, s is negative
                // and it backs off.
                const double s = (lc - lg) * b;
                const VykVector4 toward = Normalised(t - p);
                p += toward * s;
                if (withUp)
                    up += toward * s;
            }
            if (!Near(t, target, 1e-6)) {
                const VykVector4 e = target - t;
                // Carries the camera along with the target's own step, so the offset just computed
                // is kept.
                const VykVector4 step = Normalised(e) * (Length3(e) * b);
                p += step;
                if (withUp)
                    up += step;
            }
        }
        // Moved last, because the steps above still measure from the old target.
        t += (target - t) * b;
        if (ortho)
            zoom += (orthoZoom - zoom) * b;
    }
    SetCameraRotationMatrix(mc);
    SetCameraPosition(p);
    SetTargetPosition(t);
    if (withUp)
        SetTargetUpPosition(up);
    // Zoom is written only for orthographic cameras; a perspective camera keeps its stored value.
    if (ortho)
        camera->OrthoZoom.Set(zoom);
}

// ---- Animated cameras

bool VykCameraManipulator::ConnectNotify(const VykConnectEvent& event)
{
    // Only the request to connect something to the Camera property is checked here; other events
    // go straight to the base class.
    if (event.phase == VykConnectPhase::ConnectRequest && event.direction == 0 && event.dst && event.src &&
        *event.dst == Camera) {
        VykObject* source = event.src->GetOwner();
        if (source && source->GetClassId().Is(VykCamera::ClassId) && *event.src == source->GetRootProperty()) {
            VykCamera* camera = static_cast<VykCamera*>(source);
            // Update writes to the camera's transform, which would compete with animation curves
            // on the same properties. A camera without a node is judged by Roll alone.
            if (camera->Roll.IsAnimated() || IsNodeAnimated(camera->GetNode(0)))
                return false;
        }
    }
    return VykObject::ConnectNotify(event);
}

bool VykCameraManipulator::IsNodeAnimated(VykNode* node)
{
    // Walks up through the parents, since an animated ancestor moves the camera just as its own
    // curves would. A null node gives false.
    for (; node; node = node->GetParent()) {
        const VykNodeProperties& properties = node->GetNodeProperties();
        for (VykNodeProperty which :
             {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation, VykNodeProperty::LclScaling}) {
            if (properties[which].IsAnimated())
                return true;
        }
    }
    return false;
}

// ---- Framing

bool VykCameraManipulator::FrameAll(const VykTime& time) { return Frame(false, time); }
bool VykCameraManipulator::FrameSelected(const VykTime& time) { return Frame(true, time); }

bool VykCameraManipulator::Frame(bool selectedOnly, const VykTime& time)
{
    VykScene* scene = GetScene();
    if (!scene || !GetCamera())
        return false;
    VykVector4 min, max, centre;
    if (!scene->ComputeBoundingBox(min, max, centre, selectedOnly, time))
        return false;
    // Shifts the camera by the same amount as the target, so the box is framed from the present
    // viewing direction.
    const VykVector4 from = position + (centre - target);
    VykVector4 p;
    // No goal has changed yet, so a failure here leaves the view as it was.
    if (!ComputeFramingPosition(p, min, max, centre, from, time))
        return false;
    target = centre;
    // Uses the old position, so it has to come before the assignment below.
    if (GetTargetUpNode())
        upTarget += p - position;
    position = p;
    return true;
}

void VykCameraManipulator::FrameScreenPosition(float x, float y, bool cullBackFaces, const VykTime& time)
{
    VykScene* scene = GetScene();
    VykCamera* camera = GetCamera();
    const double width = ViewportWidth.GetDouble();
    const double height = ViewportHeight.GetDouble();
    if (!scene || !camera || !(width > 0.0) || !(height > 0.0))
        return;
    VykVector4 ray(0.0, 0.0, 0.0, 0.0);
    camera->ComputeScreenToWorld(ray, x, y, static_cast<float>(width), static_cast<float>(height), time);
    if (ray.Length() == 0.0)
        return;
    // The screen ray points back toward the camera; the surface under the
    // pixel lies the other way.
    const VykVector4 into(-ray.X(), -ray.Y(), -ray.Z(), 0.0);
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    const VykProperty root = scene->GetRootProperty();
    const VykNode* rootNode = scene->GetRootNode();
    // Starts at the present target, so a ray that hits nothing leaves a zero shift and the
    // function returns without moving.
    VykVector4 best = target;
    bool found = false;
    const int count = root.GetSrcObjectCountByCriteria(nodes);
    for (int i = 0; i < count; ++i) {
        VykNode* node = static_cast<VykNode*>(root.GetSrcObjectByCriteria(nodes, i));
        // Hidden nodes and the root cannot become the new centre of interest.
        if (!node || node == rootNode || !node->GetNodeProperties()[VykNodeProperty::Show].GetBool())
            continue;
        VykVector4 hit;
        if (!node->IntersectRay(hit, position, into, cullBackFaces, time))
            continue;
        // Keeps the hit nearest to the camera goal, whatever order the nodes come in.
        if (!found || hit.Distance(position) < best.Distance(position))
            best = hit;
        found = true;
    }
    const VykVector4 e = best - target;
    if (std::fabs(e.X()) <= 1e-6 && std::fabs(e.Y()) <= 1e-6 && std::fabs(e.Z()) <= 1e-6)
        return;
    // Target and camera move by the same offset, so viewing direction and distance are kept. The w
    // of 0 leaves the w of the points alone.
    const VykVector4 shift(e.X(), e.Y(), e.Z(), 0.0);
    target += shift;
    position += shift;
    if (GetTargetUpNode())
        upTarget += shift;
}

bool VykCameraManipulator::ComputeFramingPosition(VykVector4& out, const VykVector4& min, const VykVector4& max,
                                                  const VykVector4& centre, const VykVector4& from,
                                                  const VykTime& time)
{
    using namespace vyk_camera_manipulator_detail;
    VykCamera* camera = GetCamera();
    if (!camera) {
        out = kZero;
        return true;
    }
    VykVector4 dir = Normalised(from - centre);
    // When the viewpoint sits on the centre there is no direction to keep, so the X axis is used.
    if (Near(dir, kZero, 1e-6))
        dir = VykVector4(1.0, 0.0, 0.0, 0.0);
    const bool perspective = camera->CameraProjectionType.GetInt() == 0;
    if (!perspective)
        dir = Normalised(savedPosition - savedTarget);
    VykNode* node = camera->GetNode(0);
    // The factor halves the angle and converts it to radians in one step: 60 degrees become about
    // 0.524.
    const double h = camera->ComputeFieldOfView(EvaluateAt(node, camera->FocalLength, time)) * kHalfDegreeInRadians;
    const double aspect = camera->FilmAspectRatio.GetDouble();
    // No angle of view or film aspect: no distance frames the box.
    if (!(h > 0.0) || !(aspect > 0.0))
        return false;
    const double nearPlane = EvaluateAt(node, camera->NearPlane, time);
    const double farPlane = EvaluateAt(node, camera->FarPlane, time);

    const VykVector4 corners[8] = {
        {min.X(), min.Y(), min.Z(), 1.0}, {max.X(), min.Y(), min.Z(), 1.0}, {max.X(), max.Y(), min.Z(), 1.0},
        {min.X(), max.Y(), min.Z(), 1.0}, {min.X(), min.Y(), max.Z(), 1.0}, {max.X(), min.Y(), max.Z(), 1.0},
        {max.X(), max.Y(), max.Z(), 1.0}, {min.X(), max.Y(), max.Z(), 1.0},
    };
    // The inverse rotation brings the corners into the camera's axes, so the spans below follow
    // the view instead of the world axes.
    const VykAffineMatrix w = rotation.Inverse();
    const VykVector4 dl = Turn(w, dir);
    constexpr double kHuge = std::numeric_limits<double>::max();
    double lo[3] = {kHuge, kHuge, kHuge}, hi[3] = {-kHuge, -kHuge, -kHuge};
    double tMax = -kHuge, tMin = kHuge;
    for (const VykVector4& corner : corners) {
        const VykVector4 c = Turn(w, corner - centre);
        // The corner's depth along the direction to the camera, measured from the centre. The
        // largest value belongs to the corner nearest to the camera, so dist - tMax is that
        // corner's depth in front of it.
        const double t = dl.DotProduct(c);
        tMax = std::max(tMax, t);
        tMin = std::min(tMin, t);
        // Takes the depth part out of the corner, leaving its place in the plane across the line
        // of sight, where the size of the box is measured.
        const VykVector4 projected = c - dl * (c.DotProduct(dl) / dl.DotProduct(dl));
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], projected[i]);
            hi[i] = std::max(hi[i], projected[i]);
        }
    }
    const double k = perspective ? 1.0 / aspect : aspect;
    double extent = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double side = std::fabs(hi[i] - lo[i]) * k;
        extent += side * side;
    }
    extent = std::sqrt(extent);
    double dist = extent / std::atan(h);
    if (nearPlane > dist - tMax || nearPlane > dist - tMin)
        dist += 2.0 * nearPlane;
    if (dist - tMax > farPlane && dist - tMin > farPlane)
        dist -= 2.0 * nearPlane;
    if (dist < 0.0)
        dist = nearPlane;
    // Set only after the failing exits, so a refused framing does not disturb the zoom goal. An
    // extent of 500 gives a zoom of 0.5.
    if (!perspective)
        orthoZoom = extent * 0.001;
    out = centre + dir * dist;
    out[3] = centre[3];
    return true;
}
