// Animation export: per animated node an "animation" in "library_animations"
// holding its transform curves, either the local matrix sampled at the frame
// period (single-matrix form) or one sampler per keyed channel of the
// transform stack, each targeting the node by the id written for it.
#include "vyksdk/fileio/collada/VykColladaWriter.h"

#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimCurveNode.h"
#include "vyksdk/animation/VykAnimStack.h"
#include "vyksdk/fileio/collada/VykColladaSampler.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/nodes/VykNodeProperties.h"

namespace vyk_collada_writer_animation_detail {

// The most samples one baked matrix animation takes; a longer interval is
// sampled more sparsely.
constexpr int64_t kMaxSamples = 1000000;

// Ties one curve of a node property to the path that follows the node's id in the channel's
// target.
struct ChannelRow
{
    VykNodeProperty property;
    int channel;
    const char* path;
};

// The order here is the order in which the per-channel form writes its samplers. The matrix form
// uses the table only to find out whether the node has keys.
constexpr ChannelRow kChannels[] = {
    {VykNodeProperty::LclTranslation, 0, "translate.X"}, {VykNodeProperty::LclTranslation, 1, "translate.Y"},
    {VykNodeProperty::LclTranslation, 2, "translate.Z"}, {VykNodeProperty::LclRotation, 0, "rotateX.ANGLE"},
    {VykNodeProperty::LclRotation, 1, "rotateY.ANGLE"},  {VykNodeProperty::LclRotation, 2, "rotateZ.ANGLE"},
    {VykNodeProperty::LclScaling, 0, "scale.X"},         {VykNodeProperty::LclScaling, 1, "scale.Y"},
    {VykNodeProperty::LclScaling, 2, "scale.Z"},
};

} // namespace vyk_collada_writer_animation_detail

// Null when there is no layer, property, curve node or curve, or when the curve has fewer than
// minimumKeys keys, so callers need only one test.
VykAnimCurve* VykColladaWriter::KeyedCurve(const VykProperty& property, int channel, int minimumKeys) const
{
    if (!mAnimLayer || !property.IsValid())
        return nullptr;
    VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(mAnimLayer, false);
    VykAnimCurve* curve = curveNode ? curveNode->GetCurve(channel) : nullptr;
    return curve && curve->GetKeyCount() >= minimumKeys ? curve : nullptr;
}

// Walks the tree depth first, a node before its children. A node without a parent is passed over,
// but its children are still visited.
bool VykColladaWriter::ExportAnimations(VykNode* node)
{
    if (!node)
        return true;
    // The root node is not written, so nothing can target it.
    if (node->GetParent())
        ExportNodeAnimation(node);
    for (int i = 0; i < node->GetChildCount(); ++i) {
        if (!ExportAnimations(node->GetChild(i)))
            return false;
    }
    return true;
}

void VykColladaWriter::ExportNodeAnimation(VykNode* node)
{
    using namespace vyk_collada_writer_animation_detail;
    // The node's id must already be in mObjectIds, so nodes have to be written before their
    // animations; one without an id is left out silently.
    auto written = mObjectIds.find(node);
    if (written == mObjectIds.end() || !mAnimLayer)
        return;
    const std::string& id = written->second;
    VykNodeProperties& properties = node->GetNodeProperties();
    xmlNodePtr element = nullptr;
    // The node's "animation" is made with its first curve: no empty one.
    const auto nodeElement = [&]() {
        if (!element) {
            element = W::AddChild(Library("library_animations", mLibraryAnimations), "animation");
            W::SetAttribute(element, "id", UniqueId(id + "-anim"));
            W::SetAttribute(element, "name", node->GetName());
        }
        return element;
    };

    if (mSingleMatrix) {
        // A single key on one of the nine channels is enough to bake the whole matrix.
        bool keyed = false;
        for (const ChannelRow& row : kChannels)
            keyed = keyed || KeyedCurve(properties[row.property], row.channel, 1);
        if (!keyed)
            return;
        VykTimeSpan span;
        node->GetAnimationInterval(span, mAnimStack);
        const int64_t start = span.GetStart().Get();
        const int64_t stop = span.GetStop().Get();
        // The step must be at least 1, or the sampling loop would never advance.
        int64_t step = mFramePeriod.Get() > 0 ? mFramePeriod.Get() : 1;
        // Widens the step so that at most kMaxSamples are taken. An interval of 10000000 at step 1
        // gives 10000000 / 999999 + 1 = 11, which makes 909091 samples.
        if (stop >= start && (stop - start) / step >= kMaxSamples)
            step = (stop - start) / (kMaxSamples - 1) + 1;
        std::vector<double> times;
        std::vector<VykAffineMatrix> matrices;
        std::vector<std::string> interpolations;
        VykNode* parent = node->GetParent();
        // Samples fall on whole steps from start, so stop itself may be missed: 0 to 10 by 4 gives
        // 0, 4 and 8.
        for (int64_t t = start; t <= stop; t += step) {
            const VykTime time(t);
            VykAffineMatrix local = node->EvaluateGlobalTransform(time, 1);
            if (parent) {
                const VykAffineMatrix parentGlobal = parent->EvaluateGlobalTransform(time, 1);
                // The global transform is the parent's times the local one, so the parent's
                // inverse on the left leaves the local matrix.
                local = parentGlobal.Inverse() * local;
            }
            times.push_back(time.GetSecondDouble());
            matrices.push_back(local);
            interpolations.emplace_back("LINEAR");
            // Leaves before t would pass stop, so the addition cannot overflow when stop is near
            // the largest 64-bit value.
            if (stop - t < step)
                break;
        }
        xmlNodePtr animation = W::AddChild(nodeElement(), "animation");
        // UniqueId may return a different text than it was given, so the results are kept and used
        // both for the sources and for the references to them.
        const std::string input = UniqueId(id + "-Matrix-animation-input");
        const std::string output = UniqueId(id + "-Matrix-animation-output-transform");
        const std::string interpolation = UniqueId(id + "-Interpolations");
        const std::string sampler = UniqueId(id + "-Matrix-animation-transform");
        W::WriteSource(animation, input, {"TIME"}, times, true);
        W::WriteAffineMatrixSource(animation, output, matrices);
        W::WriteNameSource(animation, interpolation, interpolations, "name", true);
        xmlNodePtr samplerElement = W::AddChild(animation, "sampler");
        W::SetAttribute(samplerElement, "id", sampler);
        W::WriteInput(samplerElement, "INPUT", input, -1, -1);
        W::WriteInput(samplerElement, "OUTPUT", output, -1, -1);
        W::WriteInput(samplerElement, "INTERPOLATION", interpolation, -1, -1);
        xmlNodePtr channel = W::AddChild(animation, "channel");
        W::SetAttribute(channel, "source", "#" + sampler);
        // A COLLADA target is an element's id and then a sid, so this reaches the node's matrix
        // only if that was written with the sid "matrix".
        W::SetAttribute(channel, "target", id + "/matrix");
        return;
    }
    for (const ChannelRow& row : kChannels) {
        // Two keys are needed here, against one for the matrix form: a channel with a single key
        // gets no sampler.
        VykAnimCurve* curve = KeyedCurve(properties[row.property], row.channel, 2);
        if (!curve)
            continue;
        VykColladaSampler sampler;
        sampler.SetFromCurve(curve, 1.0);
        // The first curve that gets this far creates the node's "animation" through nodeElement,
        // and later ones join it.
        sampler.Write(nodeElement(), id.c_str(), row.path);
    }
}
