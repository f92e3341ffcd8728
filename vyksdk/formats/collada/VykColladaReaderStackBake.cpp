// The animation of a node whose transform stack the node transform model
// cannot hold (a rotate that changes its axis over time, elements in another
// order): the whole stack is evaluated at the key times of its channels (and
// at a frame rate between them) and stored as translation, rotation and
// scaling keys.
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/formats/collada/VykColladaSampler.h"
#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace vyk_collada_stack_bake_detail {

constexpr double kDegreesToRadians = 0.017453292519943295;
// Samples between two keys: at this period, at most kMaxSamplesBetweenKeys
// of them, and no more once the node has kMaxSamples.
constexpr double kSamplePeriod = 1.0 / 30.0;
constexpr int kMaxSamplesBetweenKeys = 64;
constexpr size_t kMaxSamples = 100000;

// One path that addresses an element, and the element values it sets: the
// whole element, a member or a value by index.
struct Address
{
    std::string suffix;
    int first = 0;
    int count = 1;
};

std::vector<Address> Addresses(VykColladaReader::StackElement::Kind kind)
{
    const bool rotate = kind == VykColladaReader::StackElement::Rotate;
    std::vector<Address> addresses = {{"", 0, rotate ? 4 : 3}};
    const char* const members[4] = {".X", ".Y", ".Z", ".ANGLE"};
    for (int c = 0; c < (rotate ? 4 : 3); ++c) {
        addresses.push_back({members[c], c, 1});
        addresses.push_back({"(" + std::to_string(c) + ")", c, 1});
    }
    return addresses;
}

// An animated value of an element: its keys in a curve of its own.
struct Channel
{
    size_t element = 0;
    int component = 0;
    VykAnimLayer* layer = nullptr;
    VykAnimCurve* curve = nullptr;
};

// The channels read, their curves destroyed with the list.
struct Channels
{
    std::vector<Channel> list;
    ~Channels()
    {
        for (const Channel& channel : list)
            channel.curve->Destroy();
    }
};

VykAffineMatrix ElementMatrix(const VykColladaReader::StackElement& element, const double (&v)[4])
{
    VykAffineMatrix matrix;
    switch (element.kind) {
    case VykColladaReader::StackElement::Translate:
        matrix.SetT(VykVector4(v[0], v[1], v[2], 0.0));
        break;
    case VykColladaReader::StackElement::Scale:
        matrix.SetS(VykVector4(v[0], v[1], v[2], 0.0));
        break;
    case VykColladaReader::StackElement::Rotate: {
        // The axis is a direction: a value between two keys is made unit.
        const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length > 0.0 && std::isfinite(length) && std::isfinite(v[3])) {
            const double half = v[3] * kDegreesToRadians * 0.5;
            const double s = std::sin(half) / length;
            matrix.SetQ(VykQuaternion(v[0] * s, v[1] * s, v[2] * s, std::cos(half)));
        }
        break;
    }
    default:
        matrix = element.fixed;
        break;
    }
    return matrix;
}

// The key times of the curves, sorted, with samples between them.
std::vector<double> SampleTimes(const std::vector<const Channel*>& channels)
{
    std::vector<double> keys;
    for (const Channel* channel : channels) {
        for (int k = 0; k < channel->curve->GetKeyCount(); ++k)
            keys.push_back(channel->curve->GetKeyTime(k).GetSecondDouble());
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<double> times;
    for (size_t i = 0; i < keys.size(); ++i) {
        times.push_back(keys[i]);
        if (i + 1 == keys.size() || keys.size() + times.size() > kMaxSamples)
            continue;
        const double gap = keys[i + 1] - keys[i];
        const int steps = static_cast<int>(std::min(std::ceil(gap / kSamplePeriod), double{kMaxSamplesBetweenKeys}));
        for (int s = 1; s < steps; ++s)
            times.push_back(keys[i] + gap * s / steps);
    }
    return times;
}

} // namespace vyk_collada_stack_bake_detail

bool VykColladaReader::HasAnimatedRotateAxis(xmlNodePtr element, const VykString& id)
{
    if (mChannelIndex.empty())
        return false;
    for (xmlNodePtr child = VykColladaDom::FindChild(element, "rotate"); child;
         child = VykColladaDom::FindChild(element, "rotate", child)) {
        const char* sid = VykColladaDom::PeekAttribute(child, "sid");
        if (!sid || !*sid)
            continue;
        const std::string base = std::string(id.Buffer()) + "/" + sid;
        for (const char* suffix : {"", ".X", ".Y", ".Z", "(0)", "(1)", "(2)"}) {
            if (mChannelIndex.count(base + suffix))
                return true;
        }
    }
    return false;
}

void VykColladaReader::BakeStackAnimation(VykNode* node, const VykString& id, const std::vector<StackElement>& stack)
{
    using namespace vyk_collada_stack_bake_detail;
    Channels channels;
    std::vector<VykAnimLayer*> layers;
    for (size_t e = 0; e < stack.size(); ++e) {
        const StackElement& element = stack[e];
        if (element.kind == StackElement::Fixed || element.sid.IsEmpty())
            continue;
        for (const Address& address : Addresses(element.kind)) {
            const std::string path = std::string(id.Buffer()) + "/" + element.sid.Buffer() + address.suffix;
            const auto found = mChannelIndex.find(path);
            if (found == mChannelIndex.end())
                continue;
            for (xmlNodePtr animation : found->second) {
                VykColladaSampler sampler;
                if (!sampler.Read(animation, mSourceIndex) || sampler.GetKeyCount() <= 0 ||
                    sampler.GetOutputStride() != address.count) {
                    ReportWarning(VykString("The channel ") + path.c_str() + " of node \"" + id +
                                  "\" is not applied: its output does not hold the values it addresses.");
                    continue;
                }
                const double factor = element.kind == StackElement::Translate ? AnimationUnitFactor(sampler) : 1.0;
                // The notices of the first layer's application: the others repeat them.
                mSamplerWarnings.clear();
                std::vector<VykString>* warnings = &mSamplerWarnings;
                for (VykAnimLayer* layer : GetAnimationLayers(sampler.GetElement())) {
                    if (std::find(layers.begin(), layers.end(), layer) == layers.end())
                        layers.push_back(layer);
                    for (int c = 0; c < address.count; ++c) {
                        VykAnimCurve* curve = VykAnimCurve::Create(mManager, "");
                        if (!curve)
                            continue;
                        channels.list.push_back({e, address.first + c, layer, curve});
                        sampler.ApplyToCurve(curve, c, factor, warnings);
                    }
                    NoteKeys(layer, sampler);
                    warnings = nullptr;
                }
                for (const VykString& warning : mSamplerWarnings)
                    ReportWarning(warning);
                AdvanceProgress(path.c_str());
            }
        }
    }
    // Each layer holds the stack with its own channels applied to the values as written.
    for (VykAnimLayer* layer : layers) {
        std::vector<const Channel*> inLayer;
        for (const Channel& channel : channels.list) {
            if (channel.layer == layer)
                inLayer.push_back(&channel);
        }
        std::vector<double> times = SampleTimes(inLayer);
        std::vector<double> matrices;
        matrices.reserve(times.size() * 16);
        std::vector<std::array<double, 4>> values(stack.size());
        for (const double seconds : times) {
            for (size_t e = 0; e < stack.size(); ++e)
                std::copy(std::begin(stack[e].values), std::end(stack[e].values), values[e].begin());
            VykTime time;
            time.SetSecondDouble(seconds);
            for (const Channel* channel : inLayer)
                values[channel->element][static_cast<size_t>(channel->component)] = channel->curve->Evaluate(time);
            // The stack is held last element first, as a point passes it.
            VykAffineMatrix M;
            for (size_t e = 0; e < stack.size(); ++e) {
                const double v[4] = {values[e][0], values[e][1], values[e][2], values[e][3]};
                M = ElementMatrix(stack[e], v) * M;
            }
            for (int k = 0; k < 16; ++k)
                matrices.push_back(M[k % 4][k / 4]);
        }
        VykColladaSampler baked;
        if (baked.SetMatrixKeys(std::move(times), std::move(matrices)) && baked.ApplyToTransform(node, layer, 1.0, true))
            KeepKeyedMatrices(layer, baked, 1.0);
    }
}
