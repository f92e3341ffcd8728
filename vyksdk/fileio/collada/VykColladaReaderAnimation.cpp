// The animations bound to what the reader has just set: the channels whose
// target is a property's path become curves of that property in the layer of
// the clip that instances the animation (or "Layer0" of "Take 001").
#include "vyksdk/fileio/collada/VykColladaReader.h"

#include "vyksdk/animation/VykAnimCurve.h"
#include "vyksdk/animation/VykAnimLayer.h"
#include "vyksdk/animation/VykAnimStack.h"
#include "vyksdk/fileio/collada/VykColladaSampler.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/document/VykScene.h"
#include "vyksdk/objectmodel/kernel/VykProperty.h"

#include <cmath>

// The first clip in mClips that lists the animation wins, even if later clips list it too. An
// animation that no clip lists goes to mDefaultLayer.
VykAnimLayer* VykColladaReader::GetAnimationLayer(const VykString& animationId)
{
    for (Clip& clip : mClips) {
        if (clip.animations.count(animationId.Buffer()) == 0)
            continue;
        // The clip's stack and layer are made on first use and kept in the clip, so all its
        // animations share one layer. This needs the loop's reference: with a copy, each call
        // would make another stack.
        if (!clip.layer) {
            VykAnimStack* stack = VykAnimStack::Create(static_cast<VykObject*>(mScene), clip.id.Buffer());
            clip.layer = VykAnimLayer::Create(static_cast<VykObject*>(stack), "Layer0");
        }
        return clip.layer;
    }
    return mDefaultLayer;
}

double VykColladaReader::AnimationUnitFactor(VykColladaSampler& sampler)
{
    const VykSystemUnit* unit = sampler.GetUnit();
    if (!unit)
        return 1.0;
    const double factor = unit->GetConversionFactorTo(mUnit);
    // Zero, negative, infinite and NaN factors are all replaced by 1.0 with a warning, so a bad
    // unit does not stop the import.
    if (!std::isfinite(factor) || factor <= 0.0) {
        ReportWarning(VykString("The unit of animation \"") + sampler.GetId() +
                      "\" is not a positive finite number of metres; it is ignored.");
        return 1.0;
    }
    return factor;
}

// True only when at least one animation targets the path and each of them was applied. A failure
// is remembered in ok but does not end the loop, so the remaining animations still get their
// curves. The caller's scale is multiplied into each animation's own unit factor.
bool VykColladaReader::ImportPropertyAnimation(VykProperty& property, const VykString& path, const char* channel,
                                               double scale)
{
    static const char* const kChannels[3] = {"X", "Y", "Z"};
    const auto found = mChannelIndex.find(path.Buffer());
    if (found == mChannelIndex.end())
        return false;
    bool ok = true;
    const VykString propertyName = property.GetName();
    for (xmlNodePtr animation : found->second) {
        VykColladaSampler sampler;
        sampler.Read(animation, mSourceIndex);
        VykAnimLayer* layer = GetAnimationLayer(sampler.GetId());
        const double factor = AnimationUnitFactor(sampler) * scale;
        // The list is a member reused by each animation; without clearing it, earlier warnings
        // would be reported again.
        mSamplerWarnings.clear();
        // One output per key drives the single channel named by the caller. Three outputs drive X,
        // Y and Z, component c going to kChannels[c], and the channel argument is not used. Other
        // strides count as a failure.
        if (sampler.GetOutputStride() == 1) {
            VykAnimCurve* curve = property.GetCurve(layer, propertyName.Buffer(), channel, true);
            if (!sampler.ApplyToCurve(curve, 0, factor, &mSamplerWarnings))
                ok = false;
        } else if (sampler.GetOutputStride() == 3) {
            for (int c = 0; c < 3; ++c) {
                VykAnimCurve* curve = property.GetCurve(layer, propertyName.Buffer(), kChannels[c], true);
                if (!sampler.ApplyToCurve(curve, c, factor, &mSamplerWarnings))
                    ok = false;
            }
        } else {
            ok = false;
        }
        for (const VykString& warning : mSamplerWarnings)
            ReportWarning(warning);
    }
    return ok;
}

// Unlike ImportPropertyAnimation, a path without animations is a success here, and the first
// failure ends the import. Animations applied before that failure stay on the node.
bool VykColladaReader::ImportMatrixAnimation(VykNode* node, const VykString& path)
{
    const auto found = mChannelIndex.find(path.Buffer());
    if (found == mChannelIndex.end())
        return true;
    for (xmlNodePtr animation : found->second) {
        VykColladaSampler sampler;
        if (!sampler.Read(animation, mSourceIndex))
            return false;
        const double factor = AnimationUnitFactor(sampler);
        if (!sampler.ApplyToTransform(node, GetAnimationLayer(sampler.GetId()), factor))
            return false;
    }
    return true;
}
