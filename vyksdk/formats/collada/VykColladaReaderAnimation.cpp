// The animations bound to what the reader has just set: the channels whose
// target is a property's path become curves of that property in the layer of
// the clip that instances the animation (or "Layer0" of "Take 001").
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/collada/VykColladaSampler.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cmath>
#include <memory>
#include <string>

VykAnimLayer* VykColladaReader::GetAnimationLayer(const VykString& animationId)
{
    for (Clip& clip : mClips) {
        if (clip.animations.count(animationId.Buffer()) == 0)
            continue;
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
    // A node unit that is no length is not applied to the node either.
    const double nodeFactor = mNodeUnit ? mNodeUnit->GetConversionFactorTo(mSceneUnit) : 0.0;
    const VykSystemUnit* nodeUnit = std::isfinite(nodeFactor) && nodeFactor > 0.0 ? mNodeUnit : nullptr;
    if (!unit && !nodeUnit)
        return 1.0;
    // Keys without a unit of their own are in the scene's, as the values of
    // nodes without one are.
    const double factor = (unit ? *unit : mSceneUnit).GetConversionFactorTo(nodeUnit ? *nodeUnit : mUnit);
    if (!std::isfinite(factor) || factor <= 0.0) {
        ReportWarning(VykString("The unit of animation \"") + sampler.GetId() +
                      "\" is not a positive finite number of metres; it is ignored.");
        return 1.0;
    }
    return factor;
}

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
        // Only translations are lengths: angles, colours and the like keep
        // their values whatever unit the animation declares.
        const double factor = (propertyName == "Lcl Translation" ? AnimationUnitFactor(sampler) : 1.0) * scale;
        mSamplerWarnings.clear();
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
        AdvanceProgress(path.Buffer());
    }
    return ok;
}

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
        AdvanceProgress(path.Buffer());
    }
    return true;
}

bool VykColladaReader::ImportMatrixAnimations(VykNode* node, const VykString& id, const VykString& sid,
                                              const VykAffineMatrix& matrix)
{
    std::vector<VykString> names = {"matrix", "transform"};
    if (!sid.IsEmpty() && !(sid == "matrix") && !(sid == "transform"))
        names.push_back(sid);
    bool ok = true;
    // The static matrix as written: row after row, column vectors.
    double base[16];
    for (int k = 0; k < 16; ++k)
        base[k] = matrix[k % 4][k / 4];
    for (const VykString& name : names) {
        const VykString path = id + "/" + name;
        ok = ImportMatrixAnimation(node, path) && ok;
        std::unique_ptr<VykColladaSampler> combined;
        for (int k = 0; k < 16; ++k) {
            const VykString element = path + "(" + VykString(std::to_string(k / 4).c_str()) + ")(" +
                                      VykString(std::to_string(k % 4).c_str()) + ")";
            const auto found = mChannelIndex.find(element.Buffer());
            if (found == mChannelIndex.end())
                continue;
            for (xmlNodePtr animation : found->second) {
                auto sampler = std::make_unique<VykColladaSampler>();
                if (!sampler->Read(animation, mSourceIndex) || sampler->GetOutputStride() != 1) {
                    ok = false;
                    continue;
                }
                if (!combined) {
                    combined = std::move(sampler);
                    combined->ExpandToMatrix(base, k);
                } else if (!combined->MergeMatrixElement(*sampler, k)) {
                    ReportWarning(VykString("The channel ") + element +
                                  " has other key times than the other elements of its matrix; it is not applied.");
                }
            }
        }
        if (combined &&
            !combined->ApplyToTransform(node, GetAnimationLayer(combined->GetId()), AnimationUnitFactor(*combined)))
            ok = false;
    }
    return ok;
}
