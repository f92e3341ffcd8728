/*
 * Turns a node's animated properties into 3DS keyframer records by sampling them once per frame.
 * Each build function wraps properties in Channels or Triples, which hold a curve or a static
 * value, asks Vyk3dsFrameCount for the key count, lets the toolkit's setup call allocate a record
 * and then fills its tracks through FillTrack. Positions, rotations and scales change axes on the
 * way, as Y is up in the scene and Z in the file. Parent names come from the context's
 * keyframerNames, so a parent must be entered there before its children are built.
 */
#include "vyksdk/fileio/3ds/Vyk3dsWriterMotion.h"

#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimCurveNode.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsCameraMotion.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsLightMotion.h"
#include "vyksdk/fileio/3ds/3dsftk/Tk3dsMeshMotion.h"
#include "vyksdk/fileio/3ds/Vyk3dsWriterContext.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/nodes/VykCamera.h"
#include "vyksdk/nodes/VykLight.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/nodes/VykNodeProperties.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace vyk_3ds_writer_motion_detail {

constexpr double kPi = 3.14159265358979323846;

// One sampled component: a curve of the exported layer with keys, else the
// property's static value.
struct Channel
{
    // The defaults make an untouched Channel evaluate to 0 at any time, which is what a camera
    // record gets for its field of view when the node has no camera attribute.
    double value = 0.0;
    VykAnimCurve* curve = nullptr;
    double At(VykTime time) const { return curve ? curve->Evaluate(time) : value; }
};

// Gives null whenever the static value should be used instead: animation switched off, no layer,
// an invalid property, no curve node on that layer, or a curve without keys.
VykAnimCurve* CurveOf(const Vyk3dsExportContext& context, const VykProperty& property, int channel)
{
    if (!context.animate || !context.layer || !property.IsValid())
        return nullptr;
    VykAnimCurveNode* node = property.GetCurveNodeOfLayer(context.layer, false);
    VykAnimCurve* curve = node ? node->GetCurve(channel) : nullptr;
    // A curve without keys has nothing to interpolate, so it counts as absent and the property's
    // static value stands.
    return curve && curve->GetKeyCount() > 0 ? curve : nullptr;
}

// The static value is read even when a curve is found; Channel::At then prefers the curve.
Channel SingleOf(const Vyk3dsExportContext& context, const VykProperty& property)
{
    Channel channel;
    if (property.IsValid())
        channel.value = property.GetDouble();
    channel.curve = CurveOf(context, property, 0);
    return channel;
}

struct Triple
{
    Channel c[3];
    VykVector4 At(VykTime time) const { return VykVector4(c[0].At(time), c[1].At(time), c[2].At(time), 0.0); }
};

// An invalid property yields three zeros without curves, so callers may pass an empty property
// rather than branch. Each component finds its own curve, so X may be animated while Y and Z stay
// static.
Triple TripleOf(const Vyk3dsExportContext& context, const VykProperty& property)
{
    Triple triple;
    const VykDouble3 value = property.IsValid() ? property.GetDouble3() : VykDouble3(0, 0, 0);
    for (int i = 0; i < 3; ++i) {
        triple.c[i].value = value[i];
        triple.c[i].curve = CurveOf(context, property, i);
    }
    return triple;
}

Triple NodeTriple(const Vyk3dsExportContext& context, VykNode* node, VykNodeProperty which)
{
    return TripleOf(context, node->GetNodeProperties()[which]);
}

Tk3dsKeyHeader KeyAt(uint32_t frame)
{
    return Tk3dsKeyHeader{frame, 7, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

// Swaps the Y-up axes for the file's Z-up ones: (x, y, z) becomes (x, -z, y), so (1, 2, 3) is
// stored as (1, -3, 2). The minus sign keeps the system right-handed.
Tk3dsPoint FilePoint(const VykVector4& p)
{
    return {static_cast<float>(p[0]), static_cast<float>(-p[2]), static_cast<float>(p[1])};
}

// Calls sample exactly once per key, in rising frame order from 0. SampleRotation depends on that
// order, since each of its keys is measured from the one before.
template <typename Track, typename Sample>
void FillTrack(Track& track, uint32_t count, Sample sample)
{
    // A track whose arrays are absent or too short is left as the setup call made it, so nothing
    // is written past its end.
    if (!track.keys || !track.values || track.keyCount < count)
        return;
    track.flags = 0;
    for (uint32_t i = 0; i < count; ++i) {
        track.keys[i] = KeyAt(i);
        track.values[i] = sample(Vyk3dsFrameTime(i));
    }
}

template <typename Track>
void SamplePosition(Track& track, uint32_t count, const Triple& position)
{
    FillTrack(track, count, [&](VykTime t) { return FilePoint(position.At(t)); });
}

// Rotation keys are steps, not absolute orientations: each holds the turn from the previous
// frame's matrix to the current one, and the first is measured from a default-constructed matrix.
// The quaternion's vector part goes through the same axis change as FilePoint, and the angle is
// stored in radians with its sign reversed. For a step of 90 degrees q[3] is about 0.7071, its arc
// cosine 0.7854, and the stored angle about -1.5708.
void SampleRotation(Tk3dsMotionTrack<Tk3dsRotationValue>& track, uint32_t count, const Triple& rotation)
{
    // Declared outside the lambda and captured by reference, so that it carries over from one key
    // to the next.
    VykAffineMatrix previous;
    FillTrack(track, count, [&](VykTime t) {
        VykAffineMatrix current;
        current.SetR(rotation.At(t));
        VykQuaternion q = (current * previous.Inverse()).GetQ();
        q.Normalize();
        // Must follow the step computation above; updated earlier, every step would come out as no
        // rotation.
        previous = current;
        Tk3dsRotationValue value{};
        // The angle is taken in double precision: single precision loses
        // the small steps between neighbouring frames.
        value.angle = static_cast<float>(-2.0 * std::acos(std::fmax(-1.0, std::fmin(1.0, q[3]))));
        value.axisX = static_cast<float>(q[0]);
        value.axisY = static_cast<float>(-q[2]);
        value.axisZ = static_cast<float>(q[1]);
        // A step too small to matter has no usable axis, so it is written as a zero turn about a
        // fixed unit axis instead of a zero-length one.
        if (std::fabs(value.axisX) < 1e-5f && std::fabs(value.axisY) < 1e-5f && std::fabs(value.axisZ) < 1e-5f &&
            std::fabs(value.angle) < 1e-5f) {
            value.axisX = -1.0f;
            value.angle = 0.0f;
        }
        return value;
    });
}

// Y and Z change places as in FilePoint but without the minus sign, because a scale factor has no
// direction: (1, 2, 3) is stored as (1, 3, 2).
void SampleScale(Tk3dsMotionTrack<Tk3dsPoint>& track, uint32_t count, const Triple& scaling)
{
    FillTrack(track, count, [&](VykTime t) {
        const VykVector4 s = scaling.At(t);
        // Only a scale that is near zero on all three axes is replaced by 1; a single flattened
        // axis is kept.
        if (std::fabs(s[0]) < 1e-5 && std::fabs(s[1]) < 1e-5 && std::fabs(s[2]) < 1e-5)
            return Tk3dsPoint{1.0f, 1.0f, 1.0f};
        return Tk3dsPoint{static_cast<float>(s[0]), static_cast<float>(s[2]), static_cast<float>(s[1])};
    });
}

void SampleColor(Tk3dsMotionTrack<Tk3dsColorFData>& track, uint32_t count, const Triple& color)
{
    FillTrack(track, count, [&](VykTime t) {
        const VykVector4 c = color.At(t);
        Tk3dsColorFData value{};
        value.red = static_cast<float>(c[0]);
        value.green = static_cast<float>(c[1]);
        value.blue = static_cast<float>(c[2]);
        return value;
    });
}

template <typename Function>
void SampleFloat(Tk3dsMotionTrack<float>& track, uint32_t count, Function value)
{
    FillTrack(track, count, [&](VykTime t) { return static_cast<float>(value(t)); });
}

// Cuts the name to size - 1 bytes and ends it with a zero. The size must be at least 1, since size
// - 1 would wrap around for 0.
void CopyName(char* target, size_t size, const std::string& name)
{
    const size_t length = std::min(name.size(), size - 1);
    std::memcpy(target, name.data(), length);
    target[length] = '\0';
}

std::string NodeName(const VykNode* node)
{
    return node && node->GetName() ? node->GetName() : "";
}

// A rotation applied to a direction.
VykVector4 Turn(const VykVector4& euler, const VykVector4& direction)
{
    VykAffineMatrix rotation;
    rotation.SetR(euler);
    return rotation.MultT(VykVector4(direction[0], direction[1], direction[2], 0.0));
}

// The target's parent name: the keyframer name of the target node's parent.
std::string TargetParentName(const Vyk3dsExportContext& context, const VykNode* owner, const VykNode* target)
{
    // Without a target node the owner's parent is used, which fits the substitute target position:
    // it is computed from the owner's local translation and so lies in the same parent's space.
    return Vyk3dsParentName(context, target ? target : owner);
}

} // namespace vyk_3ds_writer_motion_detail

// Only the end of the interval counts, since tracks start at frame 0: an animation from second 1
// to second 2 ends at frame 60 and gives 61 keys. A failed interval query gives a single key.
uint32_t Vyk3dsFrameCount(Vyk3dsExportContext& context, VykNode* node, bool always)
{
    if (!node || (!context.animate && !always))
        return 1;
    VykTimeSpan span;
    if (!node->GetAnimationInterval(span, context.stack, 0))
        return 1;
    const int64_t last = span.GetStop().GetFrameCount(VykTimeMode::Frames30);
    // Rejecting negative and very large frame numbers keeps the cast and the added 1 within range.
    return last < 0 || last >= INT32_MAX ? 1 : static_cast<uint32_t>(last) + 1;
}

// The lookup goes by node pointer, and a node without a parent takes the same path as a parent
// that is not in the map.
std::string Vyk3dsParentName(const Vyk3dsExportContext& context, const VykNode* node)
{
    const VykNode* parent = node ? node->GetParent() : nullptr;
    const auto found = parent ? context.keyframerNames.find(parent) : context.keyframerNames.end();
    std::string name = found == context.keyframerNames.end() ? std::string() : found->second;
    // The minimum is needed because a plain resize to 20 would pad shorter names with zero
    // characters.
    name.resize(std::min<size_t>(name.size(), 20));
    return name;
}

// Takes and returns degrees. The tangent of the half angle is scaled by the aperture's aspect
// ratio and the squeeze: 90 degrees with a 2 by 1 aperture and squeeze 1 gives tan 45 = 1, times
// 2, and twice atan 2 is about 126.87 degrees.
double Vyk3dsHorizontalFieldOfView(double vertical, double apertureWidth, double apertureHeight, double squeeze)
{
    using vyk_3ds_writer_motion_detail::kPi;
    // Avoids a division by zero; the angle then passes through unconverted.
    if (apertureHeight == 0.0)
        return vertical;
    return 2.0 * std::atan(std::tan(vertical * (kPi / 180.0) * 0.5) * (apertureWidth / apertureHeight) * squeeze) *
           (180.0 / kPi);
}

// The node must not be null, as its properties are read before anything is checked. Returns null
// when the setup call yields no record.
Tk3dsMeshMotion* Vyk3dsBuildObjectMotion(Vyk3dsExportContext& context, VykNode* node)
{
    using namespace vyk_3ds_writer_motion_detail;
    const Triple position = NodeTriple(context, node, VykNodeProperty::LclTranslation);
    const Triple rotation = NodeTriple(context, node, VykNodeProperty::LclRotation);
    const Triple scaling = NodeTriple(context, node, VykNodeProperty::LclScaling);
    const uint32_t count = Vyk3dsFrameCount(context, node);
    Tk3dsMeshMotion* motion = nullptr;
    // The count used here must be the one given to the samplers below, because FillTrack skips a
    // track with fewer keys than it is asked to fill.
    SetupMeshMotion3ds(&motion, count, count, count, 0, 0);
    if (!motion)
        return nullptr;
    CopyName(motion->name, sizeof motion->name, NodeName(node));
    CopyName(motion->parentName, sizeof motion->parentName, Vyk3dsParentName(context, node));
    SamplePosition(motion->position, count, position);
    SampleRotation(motion->rotation, count, rotation);
    SampleScale(motion->scale, count, scaling);
    return motion;
}

Tk3dsOmniMotion* Vyk3dsBuildOmniMotion(Vyk3dsExportContext& context, VykNode* node)
{
    using namespace vyk_3ds_writer_motion_detail;
    const Triple position = NodeTriple(context, node, VykNodeProperty::LclTranslation);
    VykNodeAttribute* light = node->GetNodeAttribute();
    const Triple color = TripleOf(context, light ? light->FindProperty("Color") : VykProperty());
    const uint32_t count = Vyk3dsFrameCount(context, node);
    Tk3dsOmniMotion* motion = nullptr;
    SetupOmniMotion3ds(&motion, count, count);
    if (!motion)
        return nullptr;
    CopyName(motion->name, sizeof motion->name, NodeName(node));
    CopyName(motion->parentName, sizeof motion->parentName, Vyk3dsParentName(context, node));
    SamplePosition(motion->position, count, position);
    SampleColor(motion->color, count, color);
    return motion;
}

// Hotspot and falloff both follow the OuterAngle property, and roll gets a single key of 0. The
// target track has its own length, as a target node may be animated over a different interval than
// the light.
Tk3dsSpotMotion* Vyk3dsBuildSpotMotion(Vyk3dsExportContext& context, VykNode* node)
{
    using namespace vyk_3ds_writer_motion_detail;
    const Triple position = NodeTriple(context, node, VykNodeProperty::LclTranslation);
    const Triple rotation = NodeTriple(context, node, VykNodeProperty::LclRotation);
    VykNodeAttribute* light = node->GetNodeAttribute();
    const Triple color = TripleOf(context, light ? light->FindProperty("Color") : VykProperty());
    const Channel cone = SingleOf(context, light ? light->FindProperty("OuterAngle") : VykProperty());
    VykNode* target = node->GetTarget();
    const uint32_t count = Vyk3dsFrameCount(context, node);
    // With always set, the target's interval is used even when animation is switched off; CurveOf
    // then finds no curves, so its keys all repeat the static position. Without a target the track
    // follows the light's own count.
    const uint32_t targetCount = target ? Vyk3dsFrameCount(context, target, true) : count;
    Tk3dsSpotMotion* motion = nullptr;
    SetupSpotMotion3ds(&motion, count, count, count, count, 1, targetCount);
    if (!motion)
        return nullptr;
    CopyName(motion->name, sizeof motion->name, NodeName(node));
    CopyName(motion->parentName, sizeof motion->parentName, Vyk3dsParentName(context, node));
    CopyName(motion->targetParentName, sizeof motion->targetParentName, TargetParentName(context, node, target));
    SamplePosition(motion->position, count, position);
    SampleColor(motion->color, count, color);
    SampleFloat(motion->hotspot, count, [&](VykTime t) { return cone.At(t); });
    SampleFloat(motion->falloff, count, [&](VykTime t) { return cone.At(t); });
    SampleFloat(motion->roll, 1, [](VykTime) { return 0.0; });
    if (target) {
        SamplePosition(motion->target, targetCount, NodeTriple(context, target, VykNodeProperty::LclTranslation));
    } else {
        // The substitute target lies 10 units down the light's local -Y axis. An unrotated light
        // at the origin aims at (0, -10, 0), which FilePoint turns into 10 units straight down the
        // file's Z axis.
        FillTrack(motion->target, targetCount, [&](VykTime t) {
            return FilePoint(position.At(t) + Turn(rotation.At(t), VykVector4(0, -10, 0, 0)));
        });
    }
    return motion;
}

Tk3dsCameraMotion* Vyk3dsBuildCameraMotion(Vyk3dsExportContext& context, VykNode* node)
{
    using namespace vyk_3ds_writer_motion_detail;
    const Triple position = NodeTriple(context, node, VykNodeProperty::LclTranslation);
    const Triple rotation = NodeTriple(context, node, VykNodeProperty::LclRotation);
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    // The class is checked before the cast because a node may carry another kind of attribute;
    // such a node still gets a record, with field of view 0.
    VykCamera* camera = attribute && attribute->GetClassId().Is(VykCamera::ClassId) ? static_cast<VykCamera*>(attribute)
                                                                                      : nullptr;
    // The field of view by aperture mode: horizontal as it is, vertical
    // converted, both-ways the horizontal value, focal length through the lens.
    int mode = 1;
    Channel fov;
    if (camera) {
        mode = camera->ApertureMode.GetInt();
        // Picks the property whose curve is sampled; the lambda below must interpret the value by
        // the same mode, since for mode 3 it is a focal length and not an angle.
        fov = SingleOf(context, mode == 0 ? camera->FieldOfViewX : mode == 3 ? camera->FocalLength : camera->FieldOfView);
    }
    // Runs once per key, so an animated angle or focal length is converted at each frame.
    const auto fieldOfView = [&](VykTime t) {
        const double value = fov.At(t);
        if (!camera)
            return value;
        if (mode == 2)
            return Vyk3dsHorizontalFieldOfView(value, camera->GetApertureWidth(), camera->GetApertureHeight(),
                                               camera->GetSqueezeRatio());
        if (mode == 3)
            return camera->ComputeFieldOfView(value);
        return value;
    };
    const Channel roll = SingleOf(context, camera ? camera->Roll : VykProperty());
    VykNode* target = node->GetTarget();
    const uint32_t count = Vyk3dsFrameCount(context, node);
    const uint32_t targetCount = target ? Vyk3dsFrameCount(context, target, true) : count;
    Tk3dsCameraMotion* motion = nullptr;
    SetupCameraMotion3ds(&motion, count, count, count, targetCount);
    if (!motion)
        return nullptr;
    CopyName(motion->name, sizeof motion->name, NodeName(node));
    CopyName(motion->parentName, sizeof motion->parentName, Vyk3dsParentName(context, node));
    CopyName(motion->targetParentName, sizeof motion->targetParentName, TargetParentName(context, node, target));
    SamplePosition(motion->position, count, position);
    SampleFloat(motion->fov, count, fieldOfView);
    // With a target node the aim comes from the target's own track, so roll is just the camera's
    // Roll property.
    if (target) {
        SampleFloat(motion->roll, count, [&](VykTime t) { return roll.At(t); });
        SamplePosition(motion->target, targetCount, NodeTriple(context, target, VykNodeProperty::LclTranslation));
        return motion;
    }
    // Without a target node the target lies 10 units down the local X axis
    // and the roll takes the camera's tilt against the Y axis.
    const auto targetAt = [&](VykTime t) { return position.At(t) + Turn(rotation.At(t), VykVector4(10, 0, 0, 0)); };
    // The tilt is 90 degrees minus the angle between the camera's rotated Z axis and the Y axis: a
    // cosine of 0.5 means 60 degrees apart and a tilt of 30. The camera's own Roll is added last,
    // after the sign is settled.
    SampleFloat(motion->roll, count, [&](VykTime t) {
        const VykVector4 p = position.At(t);
        const VykVector4 z = Turn(rotation.At(t), VykVector4(0, 0, 1, 0));
        // Rounding can push the dot product of two unit vectors just past 1, where acos would
        // return NaN.
        const double cosine = std::fmax(-1.0, std::fmin(1.0, z.DotProduct(VykVector4(0, 1, 0, 0))));
        double angle = 90.0 - std::acos(cosine) * 180.0 / 3.1416;
        const VykVector4 n = targetAt(t).CrossProduct(VykVector4(0, 1, 0, 0));
        const VykVector4 u = p + z;
        const VykVector4 minusN(-n[0], -n[1], -n[2], 0.0);
        if ((n - u).Length() >= (minusN - u).Length())
            angle = -angle;
        return angle + roll.At(t);
    });
    // Uses the same targetAt as the roll above, so both tracks describe one aim.
    FillTrack(motion->target, targetCount, [&](VykTime t) { return FilePoint(targetAt(t)); });
    return motion;
}
