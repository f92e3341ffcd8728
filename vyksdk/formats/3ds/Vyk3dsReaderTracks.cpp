// Keyframer tracks into static values and TCB curves, keyed at 30 frames
// per second whatever rate the file states.
#include "vyksdk/formats/3ds/Vyk3dsReader.h"

#include "vyksdk/formats/3ds/Vyk3dsKeyReducer.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterUnroll.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLight.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/Vyk3dsFieldOfView.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace vyk_3ds_tracks_detail {

constexpr const char* kChannelNames[3] = {"X", "Y", "Z"};

template <typename Value>
Vyk3dsTrack TrackOf(const Tk3dsMotionTrack<Value>& track)
{
    static_assert(sizeof(Value) % sizeof(float) == 0);
    Vyk3dsTrack result;
    if (!track.keys || !track.values)
        return result;
    result.keyCount = track.keyCount;
    result.keys = track.keys;
    result.values = reinterpret_cast<const float*>(track.values);
    result.stride = static_cast<int>(sizeof(Value) / sizeof(float));
    return result;
}

// The key's relative rotation: the file's axis turned into the SDK's frame,
// the angle negated.
VykQuaternion KeyRotation(const float* value)
{
    VykVector4 axis(value[1], value[3], -value[2], 0.0);
    axis.Normalize();
    const double half = -value[0] / 2.0;
    VykQuaternion q(axis[0] * std::sin(half), axis[1] * std::sin(half), axis[2] * std::sin(half), std::cos(half));
    q.Normalize();
    return q;
}

bool SameBits(const VykQuaternion& a, const VykQuaternion& b)
{
    return std::memcmp(a.Buffer(), b.Buffer(), 4 * sizeof(double)) == 0;
}

// A turn's angles. Node after node mostly gives the same turn (none at all,
// with its static value and its key): the last two turns met keep their
// angles, which a turn of the same bits reads back instead of working out.
void EulerOf(const VykQuaternion& q, double* out)
{
    struct Recent
    {
        double turn[4];
        double angles[3];
        bool set;
    };
    thread_local Recent recent[2] = {};
    thread_local int next = 0;
    for (const Recent& entry : recent)
        if (entry.set && std::memcmp(entry.turn, q.Buffer(), sizeof entry.turn) == 0) {
            std::copy(entry.angles, entry.angles + 3, out);
            return;
        }
    const VykVector4 r = Vyk3dsReader::TurnAngles(q);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
    Recent& entry = recent[next];
    next = 1 - next;
    std::memcpy(entry.turn, q.Buffer(), sizeof entry.turn);
    std::copy(out, out + 3, entry.angles);
    entry.set = true;
}

void ConvertPosition(const Vyk3dsReader& reader, const float* v, double* out)
{
    const double s = reader.GetOptions().referenceNode ? 1.0 : reader.GetScaleFactor();
    out[0] = v[0] * s;
    out[1] = v[2] * s;
    out[2] = -v[1] * s;
}

void ConvertRotation(const Vyk3dsReader&, const float* v, double* out)
{
    EulerOf(KeyRotation(v), out);
}

void ConvertScale(const Vyk3dsReader&, const float* v, double* out)
{
    out[0] = v[0];
    out[1] = v[2];
    out[2] = v[1];
}

void ConvertPlain(const Vyk3dsReader&, const float* v, double* out)
{
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}

void ConvertSingle(const Vyk3dsReader&, const float* v, double* out)
{
    out[0] = v[0];
}

void ConvertFieldOfView(const Vyk3dsReader& reader, const float* v, double* out)
{
    const VykCamera* camera = reader.GetFieldOfViewCamera();
    out[0] = camera ? Vyk3dsVerticalFieldOfView(v[0], camera->GetApertureWidth(), camera->GetApertureHeight(),
                                                camera->GetSqueezeRatio())
                    : v[0];
}

constexpr double kZero[3] = {0.0, 0.0, 0.0};
constexpr double kOne[3] = {1.0, 1.0, 1.0};
constexpr double kFortyFive[1] = {45.0};

VykNodeAttribute* ColorHolder(VykNode* node)
{
    if (VykLight* light = node->GetLight())
        return light;
    return node->GetMarker();
}

// "Intensity" from the multiplier of the light record the node's light was
// made from (the record whose name the node matched).
void SetIntensity(VykNode* node, const std::vector<VykLight*>& lights, const std::vector<Tk3dsLight*>& records)
{
    VykLight* light = node ? node->GetLight() : nullptr;
    for (size_t j = 0; light && j < lights.size() && j < records.size(); ++j)
        if (lights[j] == light) {
            light->Intensity.Set(records[j]->multiplier * 100.0);
            return;
        }
}

// The curves of a curve node that was there already: on each channel (by
// name for three channels, the first for one) its first curve, or a new one
// when nothing feeds the channel. False when a channel or a curve is missing.
bool FindOrCreateTrackCurves(VykAnimCurveNode* node, const char* name, int channels, VykAnimCurve** curves)
{
    // The channels' indexes (the first of each name; a single channel is the
    // first) and whether anything feeds them, from one walk over the channels.
    int indexes[3] = {channels == 3 ? -1 : 0, -1, -1};
    bool fed[3] = {};
    int index = 0;
    int pending = channels;
    for (VykProperty channel = node->GetChannel(0); channel.IsValid() && pending > 0;
         channel = channel.GetSibling(), ++index) {
        // The channel's name is asked once, for the three names it may have.
        const char* channelName = channels == 3 ? channel.GetName() : nullptr;
        for (int c = 0; c < channels; ++c) {
            const bool match = channels == 3 ? indexes[c] < 0 && std::strcmp(channelName, kChannelNames[c]) == 0
                                             : index == 0;
            if (match) {
                indexes[c] = index;
                fed[c] = channel.GetSrcCount() > 0;
                --pending;
            }
        }
    }
    for (int c = 0; c < channels; ++c) {
        if (indexes[c] < 0)
            return false;
        // A channel nothing feeds yet has no curve to look for; the new curve
        // takes the channel by its index.
        curves[c] = fed[c] ? node->GetCurve(indexes[c], 0, name) : nullptr;
        if (!curves[c])
            curves[c] = node->CreateCurve(name, indexes[c]);
        if (!curves[c])
            return false;
    }
    return true;
}

} // namespace vyk_3ds_tracks_detail

VykVector4 Vyk3dsReader::TurnAngles(const VykQuaternion& turn)
{
    // SetQ rebuilds the matrix from its translation, the turn's angles and
    // the turn's scaling times its own; the identity's translation is zero
    // and its scaling exactly 1 on each row, which changes no bit: only the
    // turn's rows are made.
    VykAffineMatrix rows;
    rows.SetRotationQuaternion(turn);
    const VykAffineMatrix matrix(VykVector4(0.0, 0.0, 0.0, 0.0), rows.GetR(), rows.GetS());
    return matrix.GetR();
}

bool Vyk3dsReader::ImportTrack(VykProperty property, const Vyk3dsTrack& track, int channels, const double* fallback,
                               void (*convert)(const Vyk3dsReader&, const float*, double*), bool rotation)
{
    using namespace vyk_3ds_tracks_detail;
    const bool hasValues = track.keyCount > 0 && track.values && track.keys && track.stride > 0;
    double value[3] = {fallback[0], channels == 3 ? fallback[1] : 0.0, channels == 3 ? fallback[2] : 0.0};
    // A rotation's static value is the first key's own turn as angles; the
    // first key's curve value starts from that turn again.
    VykQuaternion firstTurn(0.0, 0.0, 0.0, 1.0);
    if (hasValues && rotation) {
        firstTurn = KeyRotation(track.values);
        EulerOf(firstTurn, value);
    } else if (hasValues) {
        convert(*this, track.values, value);
    }
    const double firstValue[3] = {value[0], value[1], value[2]};
    if (channels == 3)
        property.Set(VykDouble3(value[0], value[1], value[2]));
    else
        property.Set(value[0]);
    if (!hasValues || !mOptions.animation || !mAnimLayer)
        return true;

    // The curves are made on the layer's curve node of the property, found
    // once rather than once per channel; a property nothing feeds (that of a
    // node made just now) has none to look for.
    VykAnimCurveNode* node =
        property.GetHandle().GetSrcCount() > 0 ? property.GetCurveNodeOfLayer(mAnimLayer, false) : nullptr;
    const bool made = !node;
    if (made)
        node = mAnimLayer->CreateCurveNode(property);
    if (!node)
        return false;
    const char* name = property.GetName();
    if (!name || !*name)
        return false;
    VykAnimCurve* curves[3] = {};
    // A curve node made just now holds its typed channels in order (a
    // vector's X, Y, Z first) with nothing on them: the curves are made in
    // one pass.
    const int typed = node->GetTypedChannelCount();
    if (made && (channels == 1 || typed == 3 || typed == 4)) {
        if (node->CreateChannelCurves(curves, channels) != channels)
            return false;
    } else if (!FindOrCreateTrackCurves(node, name, channels, curves)) {
        return false;
    }
    // A single key needs no room made: the curve holds it in itself.
    for (int c = 0; c < channels; ++c) {
        if (track.keyCount > 1)
            curves[c]->ReserveKeys(static_cast<int>(track.keyCount));
        curves[c]->BeginKeyChanges();
    }
    // Frames that do not increase are passed over; the rotation accumulates
    // the accepted keys only, each key's turn applied after the orientation so far.
    int64_t lastFrame = INT32_MIN;
    int accepted = 0;
    VykQuaternion orientation(0.0, 0.0, 0.0, 1.0);
    for (uint32_t k = 0; k < track.keyCount; ++k) {
        const Tk3dsKeyHeader& key = track.keys[k];
        const int32_t frame = static_cast<int32_t>(key.frame);
        if (frame <= lastFrame)
            continue;
        lastFrame = frame;
        const float* raw = track.values + size_t(k) * size_t(track.stride);
        if (rotation) {
            orientation = (k == 0 ? firstTurn : KeyRotation(raw)) * orientation;
            orientation.Normalize();
            // The first key turning from no turn at all mostly keeps its own
            // turn to the bit: its angles are the static value's then.
            if (k == 0 && SameBits(orientation, firstTurn))
                std::copy(firstValue, firstValue + 3, value);
            else
                EulerOf(orientation, value);
        } else {
            convert(*this, raw, value);
        }
        VykTime time;
        time.SetTime(0, 0, 0, frame, 0, VykTimeMode::Frames30);
        const float tension = (key.flags & 0x1) ? key.tension : 0.0f;
        const float continuity = (key.flags & 0x2) ? key.continuity : 0.0f;
        const float bias = (key.flags & 0x4) ? key.bias : 0.0f;
        for (int c = 0; c < channels; ++c)
            curves[c]->SetKeyTCB(accepted, time, static_cast<float>(value[c]), tension, continuity, bias);
        ++accepted;
    }
    for (int c = 0; c < channels; ++c)
        curves[c]->EndKeyChanges();
    // A single key leaves the filters nothing to change.
    if (rotation && accepted > 1) {
        VykAnimCurveFilterUnroll unroll;
        unroll.SetPathTest(true);
        unroll.SetQuality(0.25);
        unroll.Apply(curves, 3, nullptr);
    }
    if (mOptions.filter && accepted > 1)
        Vyk3dsReduceKeys(curves, channels, 1.0);
    // The take spans the keys as they stand after the filters.
    for (int c = 0; c < channels; ++c) {
        VykTimeSpan curveSpan(VykTime(0), VykTime(0));
        if (curves[c]->GetTimeSpan(curveSpan)) {
            mKeySpan.Combine(curveSpan, 1);
            mKeyed = true;
        }
    }
    return true;
}

bool Vyk3dsReader::ImportPositionTrack(VykNode* node, const Vyk3dsTrack& track)
{
    using namespace vyk_3ds_tracks_detail;
    return node && ImportTrack(node->GetNodeProperties()[VykNodeProperty::LclTranslation], track, 3, kZero, ConvertPosition,
                               false);
}

bool Vyk3dsReader::ImportRotationTrack(VykNode* node, const Vyk3dsTrack& track)
{
    using namespace vyk_3ds_tracks_detail;
    return node && ImportTrack(node->GetNodeProperties()[VykNodeProperty::LclRotation], track, 3, kZero, ConvertRotation,
                               true);
}

bool Vyk3dsReader::ImportScaleTrack(VykNode* node, const Vyk3dsTrack& track)
{
    using namespace vyk_3ds_tracks_detail;
    return node && ImportTrack(node->GetNodeProperties()[VykNodeProperty::LclScaling], track, 3, kOne, ConvertScale,
                               false);
}

bool Vyk3dsReader::ImportColorTrack(VykNode* node, const Vyk3dsTrack& track)
{
    using namespace vyk_3ds_tracks_detail;
    VykNodeAttribute* holder = node ? ColorHolder(node) : nullptr;
    return holder && ImportTrack(holder->Color, track, 3, kOne, ConvertPlain, false);
}

bool Vyk3dsReader::ImportHotspotTrack(VykNode* node, const Vyk3dsTrack& track)
{
    using namespace vyk_3ds_tracks_detail;
    VykLight* light = node ? node->GetLight() : nullptr;
    return light && ImportTrack(light->OuterAngle, track, 1, kFortyFive, ConvertSingle, false);
}

bool Vyk3dsReader::ImportFieldOfViewTrack(VykNode* node, const Vyk3dsTrack& track)
{
    using namespace vyk_3ds_tracks_detail;
    VykCamera* camera = node ? node->GetCamera() : nullptr;
    if (!camera)
        return false;
    mFieldOfViewCamera = camera;
    const bool imported = ImportTrack(camera->FieldOfView, track, 1, kFortyFive, ConvertFieldOfView, false);
    mFieldOfViewCamera = nullptr;
    return imported;
}

bool Vyk3dsReader::ImportRollTrack(VykNode* node, const Vyk3dsTrack& track)
{
    using namespace vyk_3ds_tracks_detail;
    VykCamera* camera = node ? node->GetCamera() : nullptr;
    return camera && ImportTrack(camera->Roll, track, 1, kZero, ConvertSingle, false);
}

bool Vyk3dsReader::ImportTracks()
{
    using namespace vyk_3ds_tracks_detail;
    // The tracks are the keyframer records' last use: each record goes as
    // soon as its node has its curves, so that the records and the curves
    // made from them are not all held at once.
    for (size_t i = 0; i < mMeshNodes.size(); ++i) {
        const Tk3dsMeshMotion& motion = *mMeshMotions[i];
        if (!ImportPositionTrack(mMeshNodes[i], TrackOf(motion.position)) ||
            !ImportRotationTrack(mMeshNodes[i], TrackOf(motion.rotation)) ||
            !ImportScaleTrack(mMeshNodes[i], TrackOf(motion.scale)))
            return false;
        FreeMeshMotion3ds(&mMeshMotions[i]);
    }
    // The other tracks' results do not stop the import.
    for (size_t i = 0; i < mOmniNodes.size(); ++i) {
        const Tk3dsOmniMotion& motion = *mOmniMotions[i];
        ImportPositionTrack(mOmniNodes[i], TrackOf(motion.position));
        ImportColorTrack(mOmniNodes[i], TrackOf(motion.color));
        SetIntensity(mOmniNodes[i], mOmniAttributes, mOmniLights);
        FreeOmniMotion3ds(&mOmniMotions[i]);
    }
    for (size_t i = 0; i < mSpotNodes.size(); ++i) {
        const Tk3dsSpotMotion& motion = *mSpotMotions[i];
        ImportPositionTrack(mSpotNodes[i], TrackOf(motion.position));
        ImportColorTrack(mSpotNodes[i], TrackOf(motion.color));
        ImportHotspotTrack(mSpotNodes[i], TrackOf(motion.hotspot));
        SetIntensity(mSpotNodes[i], mSpotAttributes, mSpotLights);
        ImportPositionTrack(mSpotTargetNodes[i], TrackOf(motion.target));
        FreeSpotMotion3ds(&mSpotMotions[i]);
    }
    for (size_t i = 0; i < mCameraNodes.size(); ++i) {
        const Tk3dsCameraMotion& motion = *mCameraMotions[i];
        ImportPositionTrack(mCameraNodes[i], TrackOf(motion.position));
        ImportFieldOfViewTrack(mCameraNodes[i], TrackOf(motion.fov));
        ImportRollTrack(mCameraNodes[i], TrackOf(motion.roll));
        ImportPositionTrack(mCameraTargetNodes[i], TrackOf(motion.target));
        FreeCameraMotion3ds(&mCameraMotions[i]);
    }
    return true;
}
