// The animations bound to what the reader has just set: the channels whose
// target is a property's path become curves of that property in the layers of
// the takes the animation belongs to.
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/formats/collada/VykColladaSampler.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykProperty.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

// Turns the channels aimed at a property path or a node's matrix into keys on the animation layers
// their element belongs to. Each import looks its path up in mChannelIndex and reads the animation
// through mSourceIndex, so both indexes must be filled first. AnimationUnitFactor then gives the
// scale for lengths. One- and three-value outputs become curves of a property, while matrices,
// whole or assembled from single elements, go to the node's transform. Matrices that were applied
// are also stored in mKeyedMatrices with their translations already scaled.
double VykColladaReader::AnimationUnitFactor(VykColladaSampler& sampler)
{
    const VykSystemUnit* unit = sampler.GetUnit();
    // A node unit that is no length is not applied to the node either.
    const double nodeFactor = mNodeUnit ? mNodeUnit->GetConversionFactorTo(mSceneUnit) : 0.0;
    // A missing node unit gives the factor 0.0 above, so it ends as null here just like a unit
    // with an unusable factor.
    const VykSystemUnit* nodeUnit = std::isfinite(nodeFactor) && nodeFactor > 0.0 ? mNodeUnit : nullptr;
    // With no unit on either side the keys stay as written; mSceneUnit is not converted to mUnit
    // here.
    if (!unit && !nodeUnit)
        return 1.0;
    // Keys without a unit of their own are in the scene's, as the values of
    // nodes without one are.
    const double factor = (unit ? *unit : mSceneUnit).GetConversionFactorTo(nodeUnit ? *nodeUnit : mUnit);
    // Falling back to 1.0 keeps the keys usable, since callers multiply by the result without
    // testing it.
    if (!std::isfinite(factor) || factor <= 0.0) {
        ReportWarning(VykString("The unit of animation \"") + sampler.GetId() +
                      "\" is not a positive finite number of metres; it is ignored.");
        return 1.0;
    }
    return factor;
}

// Returns false both when no channel targets the path and when an output could not be applied, so
// false alone is not an error. For one-value outputs the caller's channel picks the curve;
// three-value outputs ignore it and use X, Y and Z. The scale is multiplied onto the unit factor.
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
        // Only translations are lengths: angles, colours and the like keep
        // their values whatever unit the animation declares.
        const double factor = (propertyName == "Lcl Translation" ? AnimationUnitFactor(sampler) : 1.0) * scale;
        const int stride = sampler.GetOutputStride();
        // An output of another width, such as 4, counts as a failure, but the remaining animations
        // on the path are still read.
        if (stride != 1 && stride != 3) {
            ok = false;
            AdvanceProgress(path.Buffer());
            continue;
        }
        // The notices of the first layer's application: the others repeat them.
        mSamplerWarnings.clear();
        std::vector<VykString>* warnings = &mSamplerWarnings;
        for (VykAnimLayer* layer : GetAnimationLayers(sampler.GetElement())) {
            for (int c = 0; c < stride; ++c) {
                VykAnimCurve* curve =
                    property.GetCurve(layer, propertyName.Buffer(), stride == 1 ? channel : kChannels[c], true);
                if (!sampler.ApplyToCurve(curve, c, factor, warnings))
                    ok = false;
            }
            NoteKeys(layer, sampler);
            warnings = nullptr;
        }
        // Reported once the layers are done, so an animation in three takes still warns once.
        for (const VykString& warning : mSamplerWarnings)
            ReportWarning(warning);
        AdvanceProgress(path.Buffer());
    }
    return ok;
}

// Unlike ImportPropertyAnimation, a path without a channel counts as success, because
// ImportMatrixAnimations probes several names that may not exist. The first failure ends the call;
// layers already keyed keep their keys.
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
        for (VykAnimLayer* layer : GetAnimationLayers(sampler.GetElement())) {
            if (!sampler.ApplyToTransform(node, layer, factor))
                return false;
            // Reached only after the transform took the keys, so no matrices are kept for a layer
            // that refused them.
            KeepKeyedMatrices(layer, sampler, factor);
            NoteKeys(layer, sampler);
        }
        AdvanceProgress(path.Buffer());
    }
    return true;
}

bool VykColladaReader::ImportMatrixAnimations(VykNode* node, const VykString& id, const VykString& sid,
                                              const VykAffineMatrix& matrix)
{
    std::vector<VykString> names = {"matrix", "transform"};
    // Adding a sid equal to one of the two fixed names would apply the same channels twice.
    if (!sid.IsEmpty() && !(sid == "matrix") && !(sid == "transform"))
        names.push_back(sid);
    bool ok = true;
    // The static matrix as written: row after row, column vectors.
    double base[16];
    // The index k counts row by row while VykAffineMatrix holds its translation in row 3, so the
    // indices swap: k = 3, the X translation, comes from matrix[3][0].
    for (int k = 0; k < 16; ++k)
        base[k] = matrix[k % 4][k / 4];
    for (const VykString& name : names) {
        const VykString path = id + "/" + name;
        // The call stands left of the && so that it still runs after an earlier name has failed.
        ok = ImportMatrixAnimation(node, path) && ok;
        std::unique_ptr<VykColladaSampler> combined;
        // The channel of each element, "path(row)(column)", looked up in one
        // buffer: most nodes have none.
        std::string element = path.Buffer();
        const size_t stem = element.size();
        for (int k = 0; k < 16; ++k) {
            // Cutting back to the stem drops the previous suffix; k = 6 then appends "(1)(2)".
            element.resize(stem);
            element += '(';
            element += static_cast<char>('0' + k / 4);
            element += ")(";
            element += static_cast<char>('0' + k % 4);
            element += ')';
            const auto found = mChannelIndex.find(element);
            if (found == mChannelIndex.end())
                continue;
            for (xmlNodePtr animation : found->second) {
                auto sampler = std::make_unique<VykColladaSampler>();
                if (!sampler->Read(animation, mSourceIndex) || sampler->GetOutputStride() != 1) {
                    ok = false;
                    continue;
                }
                // The first usable element channel seeds the combined matrix together with the
                // static values, and later ones are merged in at their own index. A refused merge
                // only warns and leaves ok as it was.
                if (!combined) {
                    combined = std::move(sampler);
                    combined->ExpandToMatrix(base, k);
                } else if (!combined->MergeMatrixElement(*sampler, k)) {
                    ReportWarning(VykString("The channel ") + element.c_str() +
                                  " has other key times than the other elements of its matrix; it is not applied.");
                }
            }
        }
        if (!combined)
            continue;
        // One factor and one set of layers serve the whole combined matrix.
        const double factor = AnimationUnitFactor(*combined);
        for (VykAnimLayer* layer : GetAnimationLayers(combined->GetElement())) {
            if (!combined->ApplyToTransform(node, layer, factor))
                ok = false;
            else
                KeepKeyedMatrices(layer, *combined, factor);
            NoteKeys(layer, *combined);
        }
    }
    return ok;
}

void VykColladaReader::KeepKeyedMatrices(VykAnimLayer* layer, const VykColladaSampler& sampler, double factor)
{
    const std::vector<double>& times = sampler.GetTimes();
    const std::vector<double>& values = sampler.GetValues();
    // Clamped before the cast, as a negative count would become a huge size_t.
    const size_t count = static_cast<size_t>(std::max(sampler.GetKeyCount(), 0));
    // Protects the indexing below: 3 keys need 3 times and 48 values, or nothing is kept.
    if (sampler.GetOutputStride() != 16 || times.size() < count || values.size() < count * 16)
        return;
    KeyedMatrices kept;
    kept.layer = layer;
    // The keys made: one per finite time.
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(times[i]))
            continue;
        VykAffineMatrix matrix;
        for (int k = 0; k < 16; ++k)
            matrix[k % 4][k / 4] = values[i * 16 + static_cast<size_t>(k)];
        const VykVector4 t = matrix.GetT();
        // Only the translation is a length, so rotation and scaling stay untouched: with a factor
        // of 0.01 a translation of (100, 0, 0) becomes (1, 0, 0).
        matrix.SetTranslationRow(VykVector4(t[0] * factor, t[1] * factor, t[2] * factor, 1.0));
        // Times and matrices grow together, so equal indices belong to the same key even when a
        // non-finite time was skipped.
        kept.times.push_back(times[i]);
        kept.matrices.push_back(matrix);
    }
    mKeyedMatrices.push_back(std::move(kept));
}
