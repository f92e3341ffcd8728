/*
 * Reads transform samples from an archive and puts them on a node as translation, rotation and
 * scaling, either as static values or as curve keys. Both imports break a sample's matrix into
 * three vectors through the same decomposition, so they give the same values for the same sample.
 * The animated path settles the key times, opens the curves for changes, fills them in time order,
 * closes them, and only then reduces them and deletes what no longer animates.
 */
#include "vyksdk/formats/alembic/VykAlembicTransform.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/filters/VykAnimCurveFilterConstantKeyReducer.h"
#include "components/alembic/archive/VykAlembicObject.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykProperty.h"

#include <Imath/ImathMatrixAlgo.h>

#include <algorithm>
#include <cmath>
#include <vector>

VykAnimCurve* VykAlembicGetCurve(const VykProperty& property, VykAnimLayer* layer, const char* channelName,
                                 bool create)
{
    const VykString name = property.GetNameString();
    return property.GetCurve(layer, name.Buffer(), channelName, create);
}

namespace vyk_alembic_transform_detail {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr const char* kProperties[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
constexpr const char* kChannels[3] = {"X", "Y", "Z"};
// Keys per curve: a stepped sampling that would make more (a tiny step over
// a long span) is keyed at its sample times instead, and at most this many.
constexpr uint64_t kMaxSteppedKeys = 100000;

// The keyed times: every step from start to stop, or the sample times
// within [start, stop] when the sampling has no usable step.
std::vector<VykTime> KeyTimes(VykTime start, VykTime stop, const VykAbcTimeSampling& sampling, uint64_t samples)
{
    std::vector<VykTime> times;
    // A reversed range gives no keys, and past this test stop minus start cannot be negative,
    // which the unsigned span below relies on.
    if (start > stop)
        return times;
    const double perCycle = sampling.TimePerCycle();
    VykTime step;
    step.SetSecondDouble(perCycle);
    // The subtraction is unsigned because two signed times far apart could overflow; from -10 to 5
    // it wraps round to the right 15.
    const uint64_t span = static_cast<uint64_t>(stop.Get()) - static_cast<uint64_t>(start.Get());
    // The tests run left to right: a tiny cycle may round to a step of zero, which must be turned
    // away before the division by the step.
    const bool stepped = sampling.GetKind() != VykAbcTimeSampling::Kind::Acyclic && std::isfinite(perCycle) &&
                         step.Get() > 0 && step.Get() < VykTime::kInfinite &&
                         span / static_cast<uint64_t>(step.Get()) < kMaxSteppedKeys;
    if (stepped) {
        // The division rounds down, so a stop off the grid gets no key: a span of 10 with step 4
        // gives 2 steps and keys at 0, 4 and 8 from start. A quotient of 99999 still passes and
        // gives exactly 100000 keys.
        const uint64_t steps = span / static_cast<uint64_t>(step.Get());
        times.reserve(static_cast<size_t>(steps) + 1);
        for (uint64_t i = 0; i <= steps; ++i)
            times.push_back(VykTime(start.Get() + static_cast<int64_t>(i) * step.Get()));
        return times;
    }
    // Sample times only grow with the index; an acyclic sampling has no
    // more times than it stores.
    const uint64_t last = sampling.GetKind() == VykAbcTimeSampling::Kind::Acyclic
                              ? std::min<uint64_t>(samples, sampling.StoredTimes().size())
                              : samples;
    const uint64_t first = samples > 0 ? sampling.CeilIndex(start.GetSecondDouble(), samples) : 0;
    for (uint64_t i = first; i < last && times.size() < kMaxSteppedKeys; ++i) {
        VykTime time;
        time.SetSecondDouble(sampling.TimeOf(i));
        if (time > stop)
            break;
        if (time < start)
            continue;
        // Two samples may fall on the same time once converted; only the first is kept, so the
        // times strictly increase.
        if (!times.empty() && time <= times.back())
            continue;
        times.push_back(time);
    }
    return times;
}

} // namespace vyk_alembic_transform_detail

void VykAlembicDecomposeTransform(const Imath::M44d& matrix, Imath::V3d& translation, Imath::V3d& rotation,
                                  Imath::V3d& scaling)
{
    using namespace vyk_alembic_transform_detail;
    translation = Imath::V3d(matrix[3][0], matrix[3][1], matrix[3][2]);
    // Imath normalises the axes before it takes the angles, so scaling does not disturb them; the
    // result is in radians.
    Imath::extractEulerXYZ(matrix, rotation);
    rotation *= kDegreesPerRadian;
    // With false as the last argument a degenerate matrix gives false instead of an exception;
    // scaling is then zero on all three axes.
    if (!Imath::extractScaling(matrix, scaling, false))
        scaling = Imath::V3d(0.0, 0.0, 0.0);
}

void VykAlembicImportTransform(VykNode* node, const vykabc::IObject& obj, double seconds)
{
    const vykabc::IXform xform(obj);
    vykabc::XformSample sample;
    if (!node || !xform.valid() || !xform.getSchema().get(sample, vykabc::ISampleSelector(seconds)))
        return;
    Imath::V3d values[3];
    VykAlembicDecomposeTransform(sample.getMatrix(), values[0], values[1], values[2]);
    for (int p = 0; p < 3; ++p)
        node->FindProperty(vyk_alembic_transform_detail::kProperties[p])
            .Set(VykDouble3(values[p].x, values[p].y, values[p].z));
}

void VykAlembicImportTransformAnimation(VykTime start, VykTime stop, const vykabc::IXform& xform, VykNode* node,
                                        VykAnimLayer* layer)
{
    using namespace vyk_alembic_transform_detail;
    if (!xform.valid() || !xform.getSchema().valid() || !node || !layer)
        return;
    const vykabc::IXformSchema& schema = xform.getSchema();
    const vykabc::TimeSamplingPtr samplingPtr = schema.getTimeSampling();
    const VykAbcTimeSampling sampling = samplingPtr ? samplingPtr->core() : VykAbcTimeSampling();
    const uint64_t samples = schema.getNumSamples();

    VykProperty properties[3];
    VykAnimCurve* curves[3][3] = {};
    // Curves are indexed channel first, then property, while values further down is indexed
    // property first: X of scaling is curves[0][2] but values[2][0].
    for (int c = 0; c < 3; ++c) {
        for (int p = 0; p < 3; ++p) {
            properties[p] = node->FindProperty(kProperties[p]);
            curves[c][p] = VykAlembicGetCurve(properties[p], layer, kChannels[c], true);
            if (curves[c][p])
                curves[c][p]->BeginKeyChanges();
        }
    }

    vykabc::XformSample sample;
    Imath::V3d values[3];
    // No sample has this index, so the first key always reads. Later keys that share the nearest
    // sample reuse its values without reading again.
    uint64_t readIndex = UINT64_MAX;
    for (const VykTime time : KeyTimes(start, stop, sampling, samples)) {
        const uint64_t index = samples > 0 ? sampling.NearestIndex(time.GetSecondDouble(), samples) : 0;
        if (index != readIndex) {
            readIndex = index;
            // A sample that cannot be read counts as the identity, with translation and rotation 0
            // and scaling 1, rather than keeping the values of the key before.
            if (schema.get(sample, vykabc::ISampleSelector(static_cast<vykabc::index_t>(index))))
                VykAlembicDecomposeTransform(sample.getMatrix(), values[0], values[1], values[2]);
            else
                VykAlembicDecomposeTransform(Imath::M44d(), values[0], values[1], values[2]);
        }
        for (int c = 0; c < 3; ++c) {
            for (int p = 0; p < 3; ++p) {
                if (!curves[c][p])
                    continue;
                const int key = curves[c][p]->AddDefaultKey(time, nullptr);
                curves[c][p]->SetKeyValue(key, static_cast<float>(values[p][c]));
            }
        }
    }
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 3; ++p)
            if (curves[c][p])
                curves[c][p]->EndKeyChanges();

    VykAnimCurveFilterConstantKeyReducer reducer;
    for (int p = 0; p < 3; ++p) {
        VykAnimCurveNode* curveNode = properties[p].GetCurveNodeOfLayer(layer, false);
        if (!curveNode)
            continue;
        reducer.Apply(curveNode, nullptr);
        // This test must follow the reducer, as it decides on the keys that are left after the
        // reduction.
        if (curveNode->IsAnimated(false))
            continue;
        // The lookup does not create, so a channel without a curve is passed over. The pointers in
        // curves for this property must not be used after this.
        for (int c = 0; c < 3; ++c)
            if (VykAnimCurve* curve = VykAlembicGetCurve(properties[p], layer, kChannels[c], false))
                curve->Destroy();
        curveNode->Destroy();
        if (VykScene* scene = node->GetScene())
            if (VykAnimEvaluator* evaluator = scene->GetAnimationEvaluator())
                evaluator->ClearCache();
    }
}
