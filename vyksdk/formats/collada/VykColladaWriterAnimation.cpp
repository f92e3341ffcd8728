// Animation export of one stack: per animated node an "animation" in
// "library_animations" holding its transform curves, either the local
// matrix sampled at the key times of its transform curves and, where the
// curves leave a straight line between two keys, at the frame period
// (single-matrix form, and in the stack form for a node the stack cannot
// place), or one sampler per keyed channel of the transform stack, then the
// curves of its visibility, light, camera and blend-shape weights, each
// targeting the id written for what it animates.
#include "vyksdk/formats/collada/VykColladaWriter.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/formats/collada/VykColladaSampler.h"
#include "vyksdk/formats/collada/VykColladaWriterMatrixTimes.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace vyk_collada_writer_animation_detail {

// Passed to GetDeformerCount and GetDeformer alike, so both count and fetch the same kind of
// deformer. The result is cast to VykBlendShape without a check, so the number has to select blend
// shapes and nothing else.
constexpr int kBlendShapeDeformerType = 2;

struct ChannelRow
{
    VykNodeProperty property;
    int channel;
    // Joined to the node's id twice: after "-" as the base of the sampler's ids and after "/" as
    // the channel's target. For a node id "Cube" the first row gives "Cube-translate.X" and
    // "Cube/translate.X".
    const char* path;
};

constexpr ChannelRow kChannels[] = {
    {VykNodeProperty::LclTranslation, 0, "translate.X"}, {VykNodeProperty::LclTranslation, 1, "translate.Y"},
    {VykNodeProperty::LclTranslation, 2, "translate.Z"}, {VykNodeProperty::LclRotation, 0, "rotateX.ANGLE"},
    {VykNodeProperty::LclRotation, 1, "rotateY.ANGLE"},  {VykNodeProperty::LclRotation, 2, "rotateZ.ANGLE"},
    {VykNodeProperty::LclScaling, 0, "scale.X"},         {VykNodeProperty::LclScaling, 1, "scale.Y"},
    {VykNodeProperty::LclScaling, 2, "scale.Z"},
};

} // namespace vyk_collada_writer_animation_detail

// Returns null for a missing layer, property, curve node or curve, and for a curve with too few
// keys, so callers test only the result. Baking asks for one key, since a single key already
// counts as animation of the matrix; the samplers ask for two.
VykAnimCurve* VykColladaWriter::KeyedCurve(const VykProperty& property, int channel, int minimumKeys) const
{
    if (!mAnimLayer || !property.IsValid())
        return nullptr;
    VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(mAnimLayer, false);
    VykAnimCurve* curve = curveNode ? curveNode->GetCurve(channel) : nullptr;
    return curve && curve->GetKeyCount() >= minimumKeys ? curve : nullptr;
}

// Fills mBaked, which ExportNodeAnimation reads, so it has to run before ExportAnimations and
// after the nodes have their ids in mObjectIds. It works in two passes: the walk picks the sample
// times of each node, then all samples are evaluated in order of time.
void VykColladaWriter::BakeMatrices(VykNode* root)
{
    using namespace vyk_collada_writer_animation_detail;
    // Cleared before the early return, so that matrices of an earlier run are not exported again
    // when there is nothing to bake.
    mBaked.clear();
    if ((!mSingleMatrix && mMatrixNodes.empty()) || !mAnimLayer || !root)
        return;
    struct Sample
    {
        int64_t tick;
        VykNode* node;
        // Points into an entry of mBaked while later nodes still add theirs, so that container
        // must keep its entries in place when it grows.
        BakedMatrices* baked;
        size_t index;
    };
    std::vector<Sample> samples;
    // The nodes in the order of the export, each planned against the budget.
    std::vector<VykNode*> pending{root};
    while (!pending.empty()) {
        VykNode* node = pending.back();
        pending.pop_back();
        // Children are pushed last to first, so the first child is popped next and the walk is
        // depth first in child order. They are pushed before the test below, so the descendants of
        // a skipped node are still visited.
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
        // Leaves out the root, nodes without a written id, which no channel could target, and
        // nodes that export one sampler per channel instead.
        if (!node->GetParent() || mObjectIds.find(node) == mObjectIds.end() || !WritesMatrix(node))
            continue;
        VykNodeProperties& properties = node->GetNodeProperties();
        VykColladaWriterMatrixTimes plan;
        // Channels without a keyed curve hand a null pointer to AddCurve, which therefore has to
        // accept it. Rotation curves are marked, as the plan treats them apart from translation
        // and scaling.
        for (const ChannelRow& row : kChannels)
            plan.AddCurve(KeyedCurve(properties[row.property], row.channel, 1),
                          row.property == VykNodeProperty::LclRotation);
        std::vector<int64_t> ticks;
        int64_t step = 0;
        if (plan.IsEmpty()) {
            // A node another stack animates holds its own transform in this
            // one: its document matrix is that of the current stack.
            const bool keyedElsewhere = IsAnimated(properties[VykNodeProperty::LclTranslation], -1) ||
                                        IsAnimated(properties[VykNodeProperty::LclRotation], -1) ||
                                        IsAnimated(properties[VykNodeProperty::LclScaling], -1);
            if (!keyedElsewhere)
                continue;
            // One sample is enough for a constant matrix. It is taken at the start of the stack's
            // local time span, or at tick 0 without a stack.
            ticks.push_back(mAnimStack ? mAnimStack->GetLocalTimeSpan().GetStart().Get() : 0);
        } else if (!plan.Plan(mFramePeriod.Get(), mSampleBudget, ticks, step)) {
            // A false result does not end the export: the ticks are used as planned and the
            // warning reports the step. The largest int64_t value as step means that no samples
            // were placed between the keys.
            VykTime period(step);
            PostWarning("The animation of node '" + std::string(node->GetName()) + "' needs more samples than " +
                        std::to_string(VykColladaWriterMatrixTimes::kMaxNodeSamples) +
                        " per node or the document allows: its curves are sampled " +
                        (step == std::numeric_limits<int64_t>::max()
                             ? std::string("at their keys only")
                             : "every " + W::FormatDouble(period.GetSecondDouble()) + " s") +
                        ".");
        }
        BakedMatrices& baked = mBaked[node];
        // Both arrays get their final size here, because the matrices are later filled by index
        // and not in the order of this node's times.
        baked.times.resize(ticks.size());
        baked.matrices.resize(ticks.size());
        for (size_t i = 0; i < ticks.size(); ++i) {
            baked.times[i] = VykTime(ticks[i]).GetSecondDouble();
            samples.push_back({ticks[i], node, &baked, i});
        }
    }
    // Sorted over all nodes, so every sample of one time is evaluated before the next time begins.
    // With nodes A and B both sampled at ticks 0 and 10, the order is A0, B0, A10, B10; the stored
    // index puts the third result into A's matrices[1]. The stable sort keeps nodes of equal tick
    // in export order.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.tick < b.tick; });
    for (const Sample& sample : samples) {
        VykAffineMatrix local = sample.node->EvaluateLocalTransform(VykTime(sample.tick), 0);
        // A node with an entry in mTurns gets the turn in each sample. TurnedMatrix alters only
        // the rotation; translation and scaling stay as evaluated.
        const auto turn = mTurns.find(sample.node);
        if (turn != mTurns.end())
            local = TurnedMatrix(local, turn->second);
        sample.baked->matrices[sample.index] = local;
    }
}

bool VykColladaWriter::ExportAnimations(VykNode* root)
{
    // Parents before children, in the order of the export, without recursion.
    std::vector<VykNode*> pending{root};
    while (!pending.empty()) {
        VykNode* node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        // The root node is not written, so nothing can target it.
        if (node->GetParent()) {
            // A false return from the progress call stops the walk. Animations written up to then
            // stay in the document, so the caller has to act on the false result.
            if (!AdvanceProgress(node->GetName()))
                return false;
            ExportNodeAnimation(node);
        }
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
    return true;
}

void VykColladaWriter::ExportNodeAnimation(VykNode* node)
{
    using namespace vyk_collada_writer_animation_detail;
    auto written = mObjectIds.find(node);
    if (written == mObjectIds.end() || !mAnimLayer)
        return;
    const std::string& id = written->second;
    VykNodeProperties& properties = node->GetNodeProperties();
    // Handed by reference to NodeAnimationElement and ExportAttributeAnimation, so the transform
    // curves and the attribute curves of the node end up under the same element, whichever comes
    // first.
    xmlNodePtr element = nullptr;
    // The node's "animation" is made with its first curve: no empty one.
    const auto nodeElement = [&]() { return NodeAnimationElement(node, id, element); };

    const auto writeMatrices = [&](const BakedMatrices& baked) {
        const std::vector<double>& times = baked.times;
        const std::vector<VykAffineMatrix>& matrices = baked.matrices;
        // One name per time, as the sampler pairs the three sources by index. Linear steps suffice
        // because the plan has already added samples where the curves are not straight.
        const std::vector<std::string> interpolations(times.size(), "LINEAR");
        xmlNodePtr animation = W::AddChild(nodeElement(), "animation");
        // UniqueId may change the name it is given, so each result is kept and used both for the
        // source and for the sampler input that refers to it.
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
        W::SetAttribute(channel, "target", id + "/matrix");
    };

    // The same test as in BakeMatrices, so both agree on the form of a node. A matrix node without
    // an entry in mBaked has no transform curves in any stack and gets no matrix animation.
    if (WritesMatrix(node)) {
        const auto baked = mBaked.find(node);
        if (baked != mBaked.end())
            writeMatrices(baked->second);
    } else {
        for (const ChannelRow& row : kChannels) {
            VykAnimCurve* curve = KeyedCurve(properties[row.property], row.channel, 2);
            if (!curve)
                continue;
            VykColladaSampler sampler;
            sampler.SetFromCurve(curve, 1.0);
            // Each stack's sampler of the channel has ids of its own.
            sampler.Write(nodeElement(), UniqueId(id + "-" + row.path), id + "/" + row.path);
        }
    }
    ExportAttributeAnimation(node, id, element);
}

xmlNodePtr VykColladaWriter::NodeAnimationElement(VykNode* node, const std::string& id, xmlNodePtr& element)
{
    // Later curves of the node return here, so the element is created, and its id listed, once per
    // node.
    if (element)
        return element;
    element = W::AddChild(Library("library_animations", mLibraryAnimations), "animation");
    const std::string animationId = UniqueId(id + mAnimIdSuffix + "-anim");
    W::SetAttribute(element, "id", animationId);
    W::SetAttribute(element, "name", node->GetName());
    // Only animations that really received a curve reach this list, so it never names an element
    // that does not exist.
    mClipAnimations.push_back(animationId);
    return element;
}

void VykColladaWriter::ExportAttributeAnimation(VykNode* node, const std::string& id, xmlNodePtr& element)
{
    const auto nodeElement = [&]() { return NodeAnimationElement(node, id, element); };
    // One curve: base names the ids, target the channel's target.
    const auto write = [&](VykAnimCurve* curve, const std::string& base, const std::string& target,
                           const std::string& elementName, const std::string& channel, double factor) {
        // The null test comes before nodeElement() is called, so a missing curve does not create
        // an empty "animation". It also lets the calls below pass the result of KeyedCurve on
        // unchecked.
        if (curve)
            ExportCurveAnimation(nodeElement(), curve, base, elementName, channel, target, factor);
    };
    static const char* const kColorChannels[3] = {"R", "G", "B"};

    write(KeyedCurve(node->GetNodeProperties()[VykNodeProperty::Visibility], 0, 2), id, id + "/visibility",
          "visibility", "", 1.0);

    if (VykLight* light = node->GetLight()) {
        auto written = mObjectIds.find(light);
        if (written != mObjectIds.end()) {
            // The curves sit in the node's "animation" but target the light, so its own id is the
            // base of their ids and targets.
            const std::string& lightId = written->second;
            const VykProperty color = light->FindProperty("Color");
            for (int c = 0; c < 3; ++c)
                write(KeyedCurve(color, c, 2), lightId, lightId + "/color." + kColorChannels[c], "color",
                      kColorChannels[c], 1.0);
            // The intensity is written as a fraction, its keys too.
            write(KeyedCurve(light->Intensity, 0, 2), lightId, lightId + "/intensity", "intensity", "", 100.0);
            // Only a spot light has the angle the curve targets.
            if (light->LightType.GetInt() == 2)
                write(KeyedCurve(light->OuterAngle, 0, 2), lightId, lightId + "/angle", "angle", "", 1.0);
        }
    }

    VykCamera* camera = node->GetCamera();
    // ExportCamera writes no field of view for an orthographic camera, so such a curve would have
    // nothing to target.
    if (camera && camera->CameraProjectionType.GetInt() == 0) {
        auto written = mObjectIds.find(camera);
        if (written != mObjectIds.end()) {
            const std::string& cameraId = written->second;
            const auto fieldOfView = [&](const VykProperty& property, const char* name) {
                write(KeyedCurve(property, 0, 2), cameraId, cameraId + "/" + name, name, "", 1.0);
            };
            // Has to match the switch in ExportCamera, which decides whether "xfov", "yfov" or
            // both exist. A curve for the one left out would have a target that cannot be
            // resolved.
            switch (camera->ApertureMode.GetInt()) {
            case 0:
                fieldOfView(camera->FieldOfViewX, "xfov");
                fieldOfView(camera->FieldOfViewY, "yfov");
                break;
            case 1:
                fieldOfView(camera->FieldOfView, "xfov");
                break;
            case 2:
                fieldOfView(camera->FieldOfView, "yfov");
                break;
            case 3:
                if (VykAnimCurve* focal = KeyedCurve(camera->FocalLength, 0, 2)) {
                    // The camera element holds an "xfov" in this mode: the
                    // converted curve targets it.
                    VykAnimCurve* converted = VykAnimCurve::Create(mManager, "tmpFOV");
                    ConvertFocalLengthCurve(converted, focal, camera);
                    PostWarning("Camera Focal Length converted to Field Of View");
                    write(converted, cameraId, cameraId + "/xfov", "xfov", "", 1.0);
                    // The temporary curve is needed only until its sampler is written. A return
                    // added between its creation and this line would leave it behind in the
                    // manager.
                    converted->Destroy();
                }
                break;
            default:
                break;
            }
        }
    }

    if (VykMesh* mesh = node->GetMesh()) {
        for (int b = 0; b < mesh->GetDeformerCount(vyk_collada_writer_animation_detail::kBlendShapeDeformerType); ++b) {
            auto* blend = static_cast<VykBlendShape*>(mesh->GetDeformer(b, vyk_collada_writer_animation_detail::kBlendShapeDeformerType));
            for (int c = 0; blend && c < blend->GetBlendShapeChannelCount(); ++c) {
                // The pair holds the id of the weights source and the index of the weight in it,
                // which need not equal c. For b 0, c 1 and a pair ("W", 3) the channel name is
                // "Weight_0_1" and the target "W(3)".
                auto weights = mMorphWeights.find(blend->GetBlendShapeChannel(c));
                VykAnimCurve* curve = mesh->GetShapeChannel(b, c, mAnimLayer, false);
                if (weights == mMorphWeights.end() || !curve || curve->GetKeyCount() < 2)
                    continue;
                const std::string channel = "Weight_" + std::to_string(b) + "_" + std::to_string(c);
                write(curve, id + "-lib", weights->second.first + "(" + std::to_string(weights->second.second) + ")",
                      "morph-weights", channel, 100.0);
            }
        }
    }
}

void VykColladaWriter::ExportCurveAnimation(xmlNodePtr nodeElement, VykAnimCurve* curve, const std::string& base,
                                            const std::string& element, const std::string& channel,
                                            const std::string& target, double factor)
{
    VykColladaSampler sampler;
    // The factor is a divisor that brings the keys to the scale of the written value. ExportLight
    // writes the intensity divided by 100, so with the factor 100 a key of 50 has to become 0.5.
    sampler.SetFromCurve(curve, factor);
    // LegalId comes first because two different names can become equal once their characters are
    // replaced; UniqueId then separates them. In the other order the ids could clash again.
    sampler.Write(nodeElement, UniqueId(LegalId(base + "-" + element + "-animation" + channel)), target);
}

// Expects an empty destination. Key values are converted one by one, but slopes cannot be, as the
// field of view is not proportional to the focal length; they are taken as differences over the
// length of each tangent handle.
void VykColladaWriter::ConvertFocalLengthCurve(VykAnimCurve* destination, VykAnimCurve* source, VykCamera* camera)
{
    const auto fov = [camera](double focalLength) { return camera->ComputeFieldOfView(focalLength); };
    const int n = source->GetKeyCount();
    std::vector<int> keys(static_cast<size_t>(n));
    // Every key first: a slope needs the neighbouring key in place.
    for (int i = 0; i < n; ++i) {
        const int k = destination->AddDefaultKey(source->GetKeyTime(i));
        destination->SetKeyValue(k, static_cast<float>(fov(source->GetKeyValue(i))));
        keys[static_cast<size_t>(i)] = k;
    }
    for (int i = 0; i < n; ++i) {
        // Other keys keep the interpolation and tangents that AddDefaultKey gave them; only slopes
        // set by the user are carried over.
        if (source->GetKeyInterpolation(i) != eVykKeyCubic || !(source->GetKeyTangentMode(i) & eVykKeyTangentUser))
            continue;
        const int k = keys[static_cast<size_t>(i)];
        // The converted slopes are the key's own, not recomputed ones.
        destination->SetKeyInterpolation(k, eVykKeyCubic);
        destination->SetKeyTangentMode(k, eVykKeyTangentUser);
        const double value = source->GetKeyValue(i);
        const double t = source->GetKeyTime(i).GetSecondDouble();
        if (i + 1 < n) {
            const double d = source->GetKeyTime(i + 1).GetSecondDouble() - t;
            // The length of the right handle in seconds. Adding t and taking it off again gives
            // the step as it is rounded at t. With keys at 1 s and 2 s, a weight of 1/3, value 35
            // and slope 30, h is about 1/3 and the handle ends at 45, so the new slope is (fov(45)
            // - fov(35)) / h.
            const double h = (t + d * source->GetKeyRightWeight(i)) - t;
            // Zero when the weight is zero or both keys share a time; the slope is then left alone
            // rather than divided by zero.
            if (h != 0.0)
                destination->SetKeyRightDerivative(
                    k, static_cast<float>((fov(value + h * source->GetKeyRightDerivative(i)) - fov(value)) / h));
        }
        if (i > 0) {
            const double d = t - source->GetKeyTime(i - 1).GetSecondDouble();
            // The mirror of the right side, running back from the key. With keys at 1 s and 2 s, a
            // weight of 0.25, value 35 and slope 8 at the second, h is 0.25 and the handle starts
            // at 33, giving (fov(35) - fov(33)) / 0.25.
            const double h = t - (t - d * source->GetKeyLeftWeight(i));
            if (h != 0.0)
                destination->SetKeyLeftDerivative(
                    k, static_cast<float>((fov(value) - fov(value - h * source->GetKeyLeftDerivative(i))) / h));
        }
    }
}
