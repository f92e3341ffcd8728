/*
 * Builds the keyframer records of objects, omni lights, spots and cameras: which frames their
 * tracks hold and the value written at each. A builder gathers the node's channels, each an
 * animated curve or a static value, and NodeFrames turns their key frames into one frame list. The
 * list's length sets the key counts the record is set up with, and the list is then sampled into
 * the tracks. Positions, rotations and scales come from Vyk3dsLocalAt; the local transform curves
 * serve to find key frames. Entry i of a sampled vector belongs to entry i of its frame list, so
 * the two must be passed on together.
 */
#include "vyksdk/formats/3ds/Vyk3dsWriterMotion.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/Vyk3dsFieldOfView.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterContext.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterTextureFiles.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace vyk_3ds_writer_motion_detail {

// One sampled component: a curve of the exported layer with keys, else the
// property's static value.
struct Channel
{
    double value = 0.0;
    VykAnimCurve* curve = nullptr;
    double At(VykTime time) const { return curve ? curve->Evaluate(time) : value; }
};

// Null tells Channel::At to use the static value. That is the answer when animation is off, no
// layer is set, the property is invalid, or the layer holds no keyed curve for this channel.
VykAnimCurve* CurveOf(const Vyk3dsExportContext& context, const VykProperty& property, int channel)
{
    if (!context.animate || !context.layer || !property.IsValid())
        return nullptr;
    VykAnimCurveNode* node = property.GetCurveNodeOfLayer(context.layer, false);
    VykAnimCurve* curve = node ? node->GetCurve(channel) : nullptr;
    // A curve without keys counts as no curve, so the property's static value is used instead of
    // evaluating it.
    return curve && curve->GetKeyCount() > 0 ? curve : nullptr;
}

// An invalid property gives the constant 0: the value keeps its default and CurveOf refuses the
// property as well. Callers can therefore pass VykProperty() for something the node lacks.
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

// Each component falls back on its own: with keys on Y alone, X and Z stay at their static values
// while Y follows its curve. An invalid property gives three constant zeros.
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

// The translation, rotation and scaling triples of an object or dummy node.
struct Placement
{
    Triple position;
    Triple rotation;
    Triple scaling;
};

Placement NodePlacement(const Vyk3dsExportContext& context, VykNode* node)
{
    return {NodeTriple(context, node, VykNodeProperty::LclTranslation),
            NodeTriple(context, node, VykNodeProperty::LclRotation),
            NodeTriple(context, node, VykNodeProperty::LclScaling)};
}

Tk3dsKeyHeader KeyAt(uint32_t frame)
{
    return Tk3dsKeyHeader{frame, 7, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

// Turns the scene's axes into the file's: (1, 2, 3) becomes (1, -3, 2), so the scene's Y ends up
// as the file's Z. The minus sign makes this a rotation and not a mirroring. Rotation axes in
// SampleRotation must follow the same mapping.
Tk3dsPoint FilePoint(const VykVector4& p)
{
    return {static_cast<float>(p[0]), static_cast<float>(-p[2]), static_cast<float>(p[1])};
}

using Frames = std::vector<uint32_t>;

Frames FirstFrameOnly() { return Frames{0}; }

uint32_t Count(const Frames& frames)
{
    return static_cast<uint32_t>(frames.size());
}

// The time a frame samples: frame 0 is the reference time (the static values
// when the animation is not exported).
VykTime SampleTime(const Vyk3dsExportContext& context, uint32_t frame)
{
    return frame == 0 ? context.referenceTime : Vyk3dsFrameTime(frame);
}

// Fills the track's keys with sample(index, time) for each frame.
template <typename Track, typename Sample>
void FillTrack(const Vyk3dsExportContext& context, Track& track, const Frames& frames, Sample sample)
{
    // A track without arrays, or with fewer keys than frames, is left untouched as a whole rather
    // than filled in part. A longer track is accepted, and its surplus keys are not written here.
    if (!track.keys || !track.values || track.keyCount < frames.size())
        return;
    track.flags = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        track.keys[i] = KeyAt(frames[i]);
        track.values[i] = sample(i, SampleTime(context, frames[i]));
    }
}

// sample(time) at each frame. For a node that holds still only frame 0 (the
// reference time) and the next frame are sampled: every later frame gives
// what that one gives.
// Whether only the first two of the frames are sampled: the node holds still.
bool SamplesFirstTwoOnly(const VykNode* node, const Frames& frames)
{
    return frames.size() > 2 && Vyk3dsHoldsStill(node);
}

// Gives one sample for each frame, also where the node holds still, so callers can index the
// result like the frame list. For a still node with frames 0, 1, 2 and 30 the samples are taken at
// 0 and 1, and the second one is repeated for 2 and 30.
template <typename Sample>
auto SampleFrames(const Vyk3dsExportContext& context, const VykNode* node, const Frames& frames, Sample sample)
{
    std::vector<decltype(sample(VykTime()))> samples;
    samples.reserve(frames.size());
    const bool still = SamplesFirstTwoOnly(node, frames);
    for (uint32_t frame : frames) {
        if (still && samples.size() >= 2)
            samples.push_back(samples.back());
        else
            samples.push_back(sample(SampleTime(context, frame)));
    }
    return samples;
}

// The node's local keyframer transform at each frame.
std::vector<Vyk3dsLocalPlacement> Place(const Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry,
                                        const Frames& frames)
{
    return SampleFrames(context, entry.node, frames,
                        [&](const VykTime& time) { return Vyk3dsLocalAt(context, entry, time); });
}

// A look-at target's position in its keyframer parent's space at each frame.
std::vector<VykVector4> TargetPositions(const Vyk3dsExportContext& context, VykNode* target, const Frames& frames)
{
    // Whether the samples can be repeated is decided by the target node itself, not by the camera
    // or spot that looks at it.
    return SampleFrames(context, target, frames,
                        [&](const VykTime& time) { return Vyk3dsLocalPosition(context, target, time); });
}

VykAffineMatrix RotationOf(const VykQuaternion& q)
{
    return VykAffineMatrix(VykVector4(), q, VykVector4(1.0, 1.0, 1.0, 0.0));
}

template <typename Track>
void SamplePosition(const Vyk3dsExportContext& context, Track& track, const Frames& frames,
                    const std::vector<Vyk3dsLocalPlacement>& placed)
{
    FillTrack(context, track, frames, [&](size_t i, VykTime) { return FilePoint(placed[i].translation); });
}

// Each key holds the turn from the previous key's rotation, not the rotation itself: orientations
// of 30 and then 50 degrees about one axis give a second key of 20 degrees. The lambda carries the
// previous rotation from call to call, so it depends on FillTrack calling it once for each frame
// in ascending order.
void SampleRotation(const Vyk3dsExportContext& context, Tk3dsMotionTrack<Tk3dsRotationValue>& track,
                    const Frames& frames, const std::vector<Vyk3dsLocalPlacement>& placed)
{
    VykAffineMatrix previous;
    FillTrack(context, track, frames, [&](size_t i, VykTime) {
        const VykAffineMatrix current = RotationOf(placed[i].rotation);
        // Taking the previous rotation out on the right leaves the step that leads from it to the
        // current one: step * previous = current. Swapping the factors would express the step in
        // other axes.
        VykQuaternion q = (current * previous.Inverse()).GetQ();
        q.Normalize();
        previous = current;
        // The fourth quaternion component is the cosine of half the angle, hence twice the arc
        // cosine: 0.7071 gives about -1.5708, a quarter turn in radians with the sign reversed.
        // Without the clamp, a component rounded to just above 1 would make acos return NaN.
        Tk3dsRotationValue value{};
        // The angle is taken in double precision: single precision loses
        // the small steps between neighbouring frames.
        value.angle = static_cast<float>(-2.0 * std::acos(std::fmax(-1.0, std::fmin(1.0, q[3]))));
        // The axis takes the same change of axes as FilePoint: X, minus Z, Y.
        value.axisX = static_cast<float>(q[0]);
        value.axisY = static_cast<float>(-q[2]);
        value.axisZ = static_cast<float>(q[1]);
        // A step without rotation has a zero vector as its axis, which names no direction. Such a
        // key gets an axis along negative X and an angle of exactly 0.
        if (std::fabs(value.axisX) < 1e-5f && std::fabs(value.axisY) < 1e-5f && std::fabs(value.axisZ) < 1e-5f &&
            std::fabs(value.angle) < 1e-5f) {
            value.axisX = -1.0f;
            value.angle = 0.0f;
        }
        return value;
    });
}

// Y and Z trade places as in FilePoint, but without the minus sign, because a scale factor belongs
// to an axis and not to a direction along it: (1, 2, 3) becomes (1, 3, 2).
void SampleScale(const Vyk3dsExportContext& context, Tk3dsMotionTrack<Tk3dsPoint>& track, const Frames& frames,
                 const std::vector<Vyk3dsLocalPlacement>& placed)
{
    FillTrack(context, track, frames, [&](size_t i, VykTime) {
        const VykVector4& s = placed[i].scaling;
        // The replacement by 1 needs all three factors to be near zero. A node flattened along one
        // or two axes, such as (1, 0, 1), keeps its zeros.
        if (std::fabs(s[0]) < 1e-5 && std::fabs(s[1]) < 1e-5 && std::fabs(s[2]) < 1e-5)
            return Tk3dsPoint{1.0f, 1.0f, 1.0f};
        return Tk3dsPoint{static_cast<float>(s[0]), static_cast<float>(s[2]), static_cast<float>(s[1])};
    });
}

void SampleColor(const Vyk3dsExportContext& context, Tk3dsMotionTrack<Tk3dsColorFData>& track, const Frames& frames,
                 const Triple& color)
{
    FillTrack(context, track, frames, [&](size_t, VykTime t) {
        const VykVector4 c = color.At(t);
        Tk3dsColorFData value{};
        value.red = static_cast<float>(c[0]);
        value.green = static_cast<float>(c[1]);
        value.blue = static_cast<float>(c[2]);
        return value;
    });
}

// The function gets the frame's index as well as its time, so it can combine a channel's value
// with the placement already sampled for that frame, as the camera's roll does.
template <typename Function>
void SampleFloat(const Vyk3dsExportContext& context, Tk3dsMotionTrack<float>& track, const Frames& frames,
                 Function value)
{
    FillTrack(context, track, frames, [&](size_t i, VykTime t) { return static_cast<float>(value(i, t)); });
}

// Copies at most size - 1 bytes and ends them with a null, so a field of 11 bytes takes ten
// characters. The size must be at least 1, since size - 1 would wrap around at 0. Bytes behind the
// null are not touched.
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

// The field of view by aperture mode: horizontal as it is, vertical
// converted, both-ways the horizontal value, focal length through the lens.
Channel FieldOfViewChannel(const Vyk3dsExportContext& context, VykCamera* camera)
{
    // Without a camera the channel is the constant 0, which HorizontalOf then passes through
    // unchanged.
    if (!camera)
        return Channel();
    const int mode = camera->ApertureMode.GetInt();
    // The channel's meaning depends on the mode: in mode 3 it is a focal length and not an angle.
    // Its values must go through HorizontalOf before they are written.
    return SingleOf(context, mode == 0 ? camera->FieldOfViewX : mode == 3 ? camera->FocalLength : camera->FieldOfView);
}

// The counterpart of FieldOfViewChannel: it reads the same aperture mode to know what the value
// means. A change to the modes of one must be made in the other.
double HorizontalOf(VykCamera* camera, double value)
{
    if (!camera)
        return value;
    const int mode = camera->ApertureMode.GetInt();
    if (mode == 2)
        return Vyk3dsHorizontalFieldOfView(value, camera->GetApertureWidth(), camera->GetApertureHeight(),
                                           camera->GetSqueezeRatio());
    if (mode == 3)
        return camera->ComputeFieldOfView(value);
    return value;
}

// A rotation applied to a direction.
VykVector4 Turn(const VykQuaternion& rotation, const VykVector4& direction)
{
    // RotationOf has a zero translation, so the direction is turned but not moved, and its length
    // is kept.
    return RotationOf(rotation).MultT(VykVector4(direction[0], direction[1], direction[2], 0.0));
}

// The target's parent name: the keyframer name of the target node's parent.
std::string TargetParentName(const Vyk3dsExportContext& context, const VykNode* owner, const VykNode* target)
{
    // Without a target node the target's position is computed from the owner's placement, and so
    // lies in the space of the owner's parent. The name must then be that parent's too.
    return Vyk3dsParentName(context, target ? target : owner);
}

std::string CutNotice(const std::string& name, const Vyk3dsFrames& frames)
{
    return "3DS keyframer node \"" + name + "\": " + std::to_string(frames.cutCount) +
           " span(s) between keys written as their end keys only, the first from frame " +
           std::to_string(frames.firstCutFrom) + " to frame " + std::to_string(frames.firstCutTo) + " (at most " +
           std::to_string(kVyk3dsMaxSampledFrames) + " frames are sampled between the keys of one node).";
}

// The frames of the node's tracks: frame 0 alone without animation (or with
// the animation switch off, unless always is set); else frame 0, the keys of
// the sampled channels and the last frame of the node's animation, with the
// frames between them as Vyk3dsChooseFrames allows.
Vyk3dsFrames ChosenFrames(const Vyk3dsExportContext& context, VykNode* node,
                          std::initializer_list<const Triple*> triples,
                          std::initializer_list<const Channel*> singles, bool always)
{
    Vyk3dsFrames firstOnly;
    firstOnly.frames = FirstFrameOnly();
    // The always switch is set for look-at targets. With animation off CurveOf finds no curves, so
    // such a target gets no key frames of its own, just frame 0, the end of its span and the
    // frames between them.
    if (!node || (!context.animate && !always))
        return firstOnly;
    VykTimeSpan span;
    if (!context.keySpans.Get(node, span))
        return firstOnly;
    std::vector<int64_t> keyFrames;
    // Constant channels have a null curve and add nothing, so a node whose channels are all
    // constant is left with frame 0 and its last frame as end points.
    for (const Triple* triple : triples)
        for (const Channel& channel : triple->c)
            Vyk3dsAppendKeyFrames(channel.curve, keyFrames);
    for (const Channel* channel : singles)
        Vyk3dsAppendKeyFrames(channel->curve, keyFrames);
    // The end of the node's span becomes a frame number at 30 frames per second: a span that stops
    // at 2 seconds gives 60.
    const int64_t last = span.GetStop().GetFrameCount(VykTimeMode::Frames30);
    return Vyk3dsChooseFrames(std::move(keyFrames), last);
}

// ChosenFrames; a span written as its end keys only is posted to the issue log.
Frames NodeFrames(Vyk3dsExportContext& context, VykNode* node, std::initializer_list<const Triple*> triples,
                  std::initializer_list<const Channel*> singles = {}, bool always = false)
{
    Vyk3dsFrames chosen = ChosenFrames(context, node, triples, singles, always);
    // The notice is posted here and not in ChosenFrames, which Vyk3dsPlacementTimes calls for the
    // same nodes; posting there would report a span twice.
    if (chosen.cutCount > 0)
        Vyk3dsPostLimit(context.manager, CutNotice(NodeName(node), chosen));
    // A member of a local variable is not moved implicitly on return, so without std::move the
    // whole frame list would be copied.
    return std::move(chosen.frames);
}

} // namespace vyk_3ds_writer_motion_detail

std::string Vyk3dsParentName(const Vyk3dsExportContext& context, const VykNode* node)
{
    const Vyk3dsKeyframerNode* parent = Vyk3dsWrittenParent(context, node);
    std::string name = parent ? parent->name : std::string();
    // The minimum keeps a shorter name as it is; a plain resize to 20 would pad it with null
    // characters.
    name.resize(std::min<size_t>(name.size(), 20));
    return name;
}

// Has to choose its frames from the same channels and in the same way as Vyk3dsBuildObjectMotion.
// If one of them changes alone, the scene is evaluated ahead at other times than the tracks later
// sample.
std::vector<VykTime> Vyk3dsPlacementTimes(const Vyk3dsExportContext& context, VykNode* node)
{
    using namespace vyk_3ds_writer_motion_detail;
    VykTimeSpan span;
    if (!context.animate || !context.keySpans.Get(node, span))
        return {SampleTime(context, 0)};
    const Placement placement = NodePlacement(context, node);
    Frames frames =
        ChosenFrames(context, node, {&placement.position, &placement.rotation, &placement.scaling}, {}, false).frames;
    // SampleFrames repeats its second sample for the later frames of such a node, so their times
    // are not needed.
    if (SamplesFirstTwoOnly(node, frames))
        frames.resize(2);
    std::vector<VykTime> times;
    times.reserve(frames.size());
    for (const uint32_t frame : frames)
        times.push_back(SampleTime(context, frame));
    return times;
}

// Returns null when the record could not be set up. All three tracks share one frame list, so a
// key on any of the nine transform curves gives a key in the position, rotation and scale tracks
// alike.
Tk3dsMeshMotion* Vyk3dsBuildObjectMotion(Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry)
{
    using namespace vyk_3ds_writer_motion_detail;
    VykNode* node = entry.node;
    const Placement placement = NodePlacement(context, node);
    const Triple& position = placement.position;
    const Triple& rotation = placement.rotation;
    const Triple& scaling = placement.scaling;
    const Frames frames = NodeFrames(context, node, {&position, &rotation, &scaling});
    const uint32_t count = Count(frames);
    Tk3dsMeshMotion* motion = nullptr;
    SetupMeshMotion3ds(&motion, count, count, count, 0, 0);
    if (!motion)
        return nullptr;
    CopyName(motion->name, sizeof motion->name, NodeName(node));
    CopyName(motion->parentName, sizeof motion->parentName, Vyk3dsParentName(context, node));
    // The placement is evaluated once for each frame and shared by the three tracks below.
    const std::vector<Vyk3dsLocalPlacement> placed = Place(context, entry, frames);
    SamplePosition(context, motion->position, frames, placed);
    SampleRotation(context, motion->rotation, frames, placed);
    SampleScale(context, motion->scale, frames, placed);
    return motion;
}

// Position and colour share one frame list, so a colour key adds a position key at the same frame.
// A node without an attribute gets the colour 0, 0, 0. Null is returned when the record could not
// be set up.
Tk3dsOmniMotion* Vyk3dsBuildOmniMotion(Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry)
{
    using namespace vyk_3ds_writer_motion_detail;
    VykNode* node = entry.node;
    const Triple position = NodeTriple(context, node, VykNodeProperty::LclTranslation);
    VykNodeAttribute* light = node->GetNodeAttribute();
    const Triple color = TripleOf(context, light ? light->FindProperty("Color") : VykProperty());
    const Frames frames = NodeFrames(context, node, {&position, &color});
    const uint32_t count = Count(frames);
    Tk3dsOmniMotion* motion = nullptr;
    SetupOmniMotion3ds(&motion, count, count);
    if (!motion)
        return nullptr;
    CopyName(motion->name, sizeof motion->name, NodeName(node));
    CopyName(motion->parentName, sizeof motion->parentName, Vyk3dsParentName(context, node));
    SamplePosition(context, motion->position, frames, Place(context, entry, frames));
    SampleColor(context, motion->color, frames, color);
    return motion;
}

Tk3dsSpotMotion* Vyk3dsBuildSpotMotion(Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry)
{
    using namespace vyk_3ds_writer_motion_detail;
    VykNode* node = entry.node;
    const Triple position = NodeTriple(context, node, VykNodeProperty::LclTranslation);
    const Triple rotation = NodeTriple(context, node, VykNodeProperty::LclRotation);
    VykNodeAttribute* light = node->GetNodeAttribute();
    const Triple color = TripleOf(context, light ? light->FindProperty("Color") : VykProperty());
    // One angle feeds both the hotspot and the falloff track, so the two hold the same values.
    const Channel cone = SingleOf(context, light ? light->FindProperty("OuterAngle") : VykProperty());
    VykNode* target = node->GetTarget();
    // The target without a node of its own follows the spot's position and rotation.
    const Triple aim = target ? NodeTriple(context, target, VykNodeProperty::LclTranslation) : Triple();
    // With a target node the spot's direction comes from the target, so keys on the spot's own
    // rotation ask for no samples. Without one they move the computed target and have to be
    // counted.
    const Frames frames = target ? NodeFrames(context, node, {&position, &color}, {&cone})
                                 : NodeFrames(context, node, {&position, &rotation, &color}, {&cone});
    // A target node has its own keys and therefore its own frame list. Without one the target
    // track must use the spot's list, because the branch below reads the spot's placements by the
    // target's index.
    const Frames targetFrames = target ? NodeFrames(context, target, {&aim}, {}, true) : frames;
    const uint32_t count = Count(frames);
    Tk3dsSpotMotion* motion = nullptr;
    // The single key is for the roll, which is filled with one value of 0 at frame 0; the target
    // track gets its own count.
    SetupSpotMotion3ds(&motion, count, count, count, count, 1, Count(targetFrames));
    if (!motion)
        return nullptr;
    CopyName(motion->name, sizeof motion->name, NodeName(node));
    CopyName(motion->parentName, sizeof motion->parentName, Vyk3dsParentName(context, node));
    CopyName(motion->targetParentName, sizeof motion->targetParentName, TargetParentName(context, node, target));
    const std::vector<Vyk3dsLocalPlacement> placed = Place(context, entry, frames);
    SamplePosition(context, motion->position, frames, placed);
    SampleColor(context, motion->color, frames, color);
    SampleFloat(context, motion->hotspot, frames, [&](size_t, VykTime t) { return cone.At(t); });
    SampleFloat(context, motion->falloff, frames, [&](size_t, VykTime t) { return cone.At(t); });
    SampleFloat(context, motion->roll, FirstFrameOnly(), [](size_t, VykTime) { return 0.0; });
    if (target) {
        const std::vector<VykVector4> aimAt = TargetPositions(context, target, targetFrames);
        FillTrack(context, motion->target, targetFrames, [&](size_t i, VykTime) { return FilePoint(aimAt[i]); });
    } else {
        // The target is put 10 units down the spot's local negative Y axis. A spot without
        // rotation at (0, 5, 0) aims at (0, -5, 0), which FilePoint writes as (0, 0, -5).
        FillTrack(context, motion->target, targetFrames, [&](size_t i, VykTime) {
            return FilePoint(placed[i].translation + Turn(placed[i].rotation, VykVector4(0, -10, 0, 0)));
        });
    }
    return motion;
}

// Takes the same two steps as the camera's field of view track, so both give the same angle for
// the same time. A null camera gives 0.
double Vyk3dsCameraFieldOfView(const Vyk3dsExportContext& context, VykCamera* camera, const VykTime& time)
{
    using namespace vyk_3ds_writer_motion_detail;
    return HorizontalOf(camera, FieldOfViewChannel(context, camera).At(time));
}

Tk3dsCameraMotion* Vyk3dsBuildCameraMotion(Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry)
{
    using namespace vyk_3ds_writer_motion_detail;
    VykNode* node = entry.node;
    const Triple position = NodeTriple(context, node, VykNodeProperty::LclTranslation);
    const Triple rotation = NodeTriple(context, node, VykNodeProperty::LclRotation);
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    // The class is checked before the cast, since the node may carry another kind of attribute.
    // Without a camera the field of view and the Roll property both count as 0.
    VykCamera* camera = attribute && attribute->GetClassId().Is(VykCamera::ClassId) ? static_cast<VykCamera*>(attribute)
                                                                                      : nullptr;
    const Channel fov = FieldOfViewChannel(context, camera);
    const Channel roll = SingleOf(context, camera ? camera->Roll : VykProperty());
    VykNode* target = node->GetTarget();
    // Without a target node the target and the roll follow the camera's rotation too.
    const Triple aim = target ? NodeTriple(context, target, VykNodeProperty::LclTranslation) : Triple();
    // As for the spot, the camera's own rotation keys matter just where no target node sets the
    // direction.
    const Frames frames = target ? NodeFrames(context, node, {&position}, {&fov, &roll})
                                 : NodeFrames(context, node, {&position, &rotation}, {&fov, &roll});
    const Frames targetFrames = target ? NodeFrames(context, target, {&aim}, {}, true) : frames;
    const uint32_t count = Count(frames);
    Tk3dsCameraMotion* motion = nullptr;
    SetupCameraMotion3ds(&motion, count, count, count, Count(targetFrames));
    if (!motion)
        return nullptr;
    CopyName(motion->name, sizeof motion->name, NodeName(node));
    CopyName(motion->parentName, sizeof motion->parentName, Vyk3dsParentName(context, node));
    CopyName(motion->targetParentName, sizeof motion->targetParentName, TargetParentName(context, node, target));
    const std::vector<Vyk3dsLocalPlacement> placed = Place(context, entry, frames);
    SamplePosition(context, motion->position, frames, placed);
    // The curve is evaluated first and the result converted for each frame. A focal length curve
    // is thus interpolated as a focal length, and the angle follows from it.
    SampleFloat(context, motion->fov, frames,
                [&](size_t, VykTime t) { return HorizontalOf(camera, fov.At(t)); });
    if (target) {
        // With a target node the roll is the Roll property alone; the camera's own tilt is not
        // added.
        SampleFloat(context, motion->roll, frames, [&](size_t, VykTime t) { return roll.At(t); });
        const std::vector<VykVector4> aimAt = TargetPositions(context, target, targetFrames);
        FillTrack(context, motion->target, targetFrames, [&](size_t i, VykTime) { return FilePoint(aimAt[i]); });
        return motion;
    }
    // Without a target node the target lies 10 units down the local X axis
    // and the roll takes the camera's tilt against the Y axis.
    const auto targetAt = [&](size_t i) {
        return placed[i].translation + Turn(placed[i].rotation, VykVector4(10, 0, 0, 0));
    };
    SampleFloat(context, motion->roll, frames, [&](size_t i, VykTime t) {
        const VykVector4& p = placed[i].translation;
        const VykVector4 z = Turn(placed[i].rotation, VykVector4(0, 0, 1, 0));
        // The cosine of the angle between the camera's turned Z axis and the scene's Y axis.
        // Rounding can push it just past 1, where acos would return NaN.
        const double cosine = std::fmax(-1.0, std::fmin(1.0, z.DotProduct(VykVector4(0, 1, 0, 0))));
        // Gives how far the Z axis rises out of the horizontal plane, in degrees: a cosine of 0
        // gives about 0, and 0.5 gives 90 - 60 = 30.
        double angle = 90.0 - std::acos(cosine) * 180.0 / 3.1416;
        const VykVector4 n = targetAt(i).CrossProduct(VykVector4(0, 1, 0, 0));
        const VykVector4 u = p + z;
        const VykVector4 minusN(-n[0], -n[1], -n[2], 0.0);
        // The arc cosine cannot tell to which side the camera leans, so the sign comes from which
        // of n and its opposite lies nearer to u. For a camera at the origin with target (10, 0,
        // 0), n is (0, 0, 10): a Z axis of (0, 0.5, 0.87) is nearer to n and keeps +30, while (0,
        // 0.5, -0.87) gives -30. Equal distances are negated too.
        if ((n - u).Length() >= (minusN - u).Length())
            angle = -angle;
        return angle + roll.At(t);
    });
    FillTrack(context, motion->target, targetFrames, [&](size_t i, VykTime) { return FilePoint(targetAt(i)); });
    return motion;
}

void Vyk3dsAppendKeyFrames(VykAnimCurve* curve, std::vector<int64_t>& keyFrames)
{
    // A null curve counts as one without keys, so constant channels can be passed in unchecked.
    const int count = curve ? curve->GetKeyCount() : 0;
    keyFrames.reserve(keyFrames.size() + static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        // Any tick count divided by the ticks of a frame fits 64 bits.
        const double frame = curve->GetKeyTime(i).GetFrameCountDouble(VykTimeMode::Frames30);
        // Halves round away from zero, so a key at frame 2.5 goes to 3. Keys less than a frame
        // apart can land on the same number; Vyk3dsChooseFrames removes such repeats.
        keyFrames.push_back(static_cast<int64_t>(std::llround(frame)));
    }
}

Vyk3dsFrames Vyk3dsChooseFrames(std::vector<int64_t> keyFrames, int64_t lastFrame)
{
    Vyk3dsFrames result;
    keyFrames.push_back(0);
    keyFrames.push_back(lastFrame);
    std::sort(keyFrames.begin(), keyFrames.end());
    // unique drops neighbouring repeats, so it relies on the sort before it.
    keyFrames.erase(std::unique(keyFrames.begin(), keyFrames.end()), keyFrames.end());
    const auto cut = [&](int64_t from, int64_t to) {
        // Every cut is counted, but the end points are kept from the first one alone.
        if (result.cutCount++ == 0) {
            result.firstCutFrom = from;
            result.firstCutTo = to;
        }
    };
    // The budget covers the whole node and is spent in ascending order, a span at a time. With
    // keys at 0, 10000, 20000 and 25000 the first span takes 9999 and leaves 8001. The second
    // needs 9999 and is cut, and the third still fits with 4999.
    int64_t budget = kVyk3dsMaxSampledFrames;
    // -1 means that no frame is written yet. As 0 is in the list and negative frames are skipped,
    // the first frame written is 0.
    int64_t previous = -1;
    for (const int64_t frame : keyFrames) {
        if (frame < 0)
            continue;
        // The list is sorted, so all remaining frames lie beyond the limit as well. They count as
        // one cut up to the farthest, and stopping here keeps the casts to 32 bits below in range.
        if (frame > kVyk3dsLastFrame) {
            cut(previous, keyFrames.back());
            break;
        }
        // The frames strictly between two keys: 10 and 13 have 2, namely 11 and 12.
        const int64_t between = previous < 0 ? 0 : frame - previous - 1;
        if (between > budget) {
            cut(previous, frame);
        } else {
            for (int64_t f = previous + 1; f < frame; ++f)
                result.frames.push_back(static_cast<uint32_t>(f));
            budget -= between;
        }
        // Key frames are written even when the span before them is cut, and they are not charged
        // to the budget.
        result.frames.push_back(static_cast<uint32_t>(frame));
        previous = frame;
    }
    return result;
}
