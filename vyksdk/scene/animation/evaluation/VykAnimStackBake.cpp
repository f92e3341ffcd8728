// Baking a stack's layers into its base layer.
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include <algorithm>

namespace vyk_anim_stack_bake_detail {

constexpr int kMaxComponents = 16;
// The most sample times: a property's samples must fit one array.
constexpr int64_t kMaxSamples = INT32_MAX / kMaxComponents;

// An animated property, its curve nodes in every layer and whether one of
// them is outside the base layer.
struct Record {
    VykProperty property;
    VykArray<VykAnimCurveNode*> nodes;
    bool beyondBase = false;
};

enum class Kind { None, Translation, Rotation, Scaling };

Kind KindOf(const VykProperty& property)
{
    VykObject* owner = property.GetOwner();
    if (!owner || !owner->IsRuntime(VykNode::ClassId))
        return Kind::None;
    const VykNodeProperties& rows = static_cast<VykNode*>(owner)->GetNodeProperties();
    if (property == rows[VykNodeProperty::LclTranslation])
        return Kind::Translation;
    if (property == rows[VykNodeProperty::LclRotation])
        return Kind::Rotation;
    if (property == rows[VykNodeProperty::LclScaling])
        return Kind::Scaling;
    return Kind::None;
}

// The value's components as doubles (at most kMaxComponents); 0 for none.
int ReadComponents(const VykPropertyValue* value, double* out)
{
    if (!value)
        return 0;
    const int count = std::min(value->GetComponentCount(), kMaxComponents);
    int type = eVykDouble;
    switch (count) {
    case 2: type = eVykDouble2; break;
    case 3: type = eVykDouble3; break;
    case 4: type = eVykDouble4; break;
    case 16: type = eVykDouble4x4; break;
    default: break;
    }
    if (count < 1 || (count > 1 && type == eVykDouble) || !value->Get(out, type))
        return 0;
    return count;
}

// Samples of one property: kMaxComponents floats per time.
void Sample(VykAnimEvaluator* evaluator, const VykProperty& property, Kind kind, const VykArray<int64_t>& times,
            VykArray<float>& samples)
{
    for (int s = 0; s < times.GetCount(); ++s) {
        const VykTime t(times[s]);
        float* row = &samples[s * kMaxComponents];
        std::fill(row, row + kMaxComponents, 0.0f);
        double values[kMaxComponents] = {};
        int count = 3;
        if (kind == Kind::None) {
            count = ReadComponents(evaluator->GetPropertyValue(property, t, false), values);
        } else {
            auto* node = static_cast<VykNode*>(property.GetOwner());
            const VykVector4& vector = kind == Kind::Translation ? evaluator->GetNodeLocalTranslation(node, t, 0, false, false)
                                       : kind == Kind::Rotation  ? evaluator->GetNodeLocalRotation(node, t, 0, false, false)
                                                                 : evaluator->GetNodeLocalScaling(node, t, 0, false, false);
            std::copy_n(vector.mData, 3, values);
        }
        for (int j = 0; j < count; ++j)
            row[j] = static_cast<float>(values[j]);
    }
}

// A new base-layer node for the property keyed with the samples; false (no
// node) when the property cannot get one.
bool WriteNode(VykAnimLayer* base, const VykProperty& property, const VykArray<int64_t>& times,
               const VykArray<float>& samples)
{
    VykAnimCurveNode* node = base->CreateCurveNode(property);
    if (!node)
        return false;
    const int channels = node->GetChannelCount();
    VykArray<VykAnimCurve*> curves;
    for (int j = 0; j < channels; ++j) {
        VykAnimCurve* curve = node->CreateCurve(node->GetName(), j);
        curves.Add(curve);
        if (curve) {
            curve->ReserveKeys(times.GetCount() + 2);
            curve->BeginKeyChanges();
        }
    }
    VykAnimCurveKey key;
    VykKeyImplementation* implementation = key.GetImplementation();
    for (int s = 0; s < times.GetCount() && implementation; ++s) {
        for (int j = 0; j < channels; ++j) {
            if (!curves[j])
                continue;
            const float value = j < kMaxComponents ? samples[s * kMaxComponents + j] : 0.0f;
            implementation->Set(VykTime(times[s]), value);
            curves[j]->AddKey(VykTime(times[s]), key);
        }
    }
    for (VykAnimCurve* curve : curves) {
        if (curve)
            curve->EndKeyChanges();
    }
    return true;
}

// True when the base layer's settings change the values of its curves: a
// weight other than 100 (or an animated one), a mute or a blend mode other
// than additive. Baking gives the base layer neutral settings, so every
// property it animates is sampled then, not only the blended ones.
bool ShapesItsValues(VykAnimLayer* base)
{
    return base->GetWeight() != 100.0 || base->Weight.GetCurveNodeOfLayer(base) || base->GetMute() ||
           base->GetBlendMode() != int32_t(VykAnimBlendMode::Additive);
}

// Neutral settings: the base layer's curves give the values as they are.
void MakeNeutral(VykAnimLayer* base)
{
    base->Weight.Set(100.0);
    base->Mute.Set(false);
    base->Solo.Set(false);
    base->BlendMode.Set(int32_t(VykAnimBlendMode::Additive));
}

} // namespace vyk_anim_stack_bake_detail

bool VykAnimStack::BakeLayers(VykAnimEvaluator* evaluator, VykTime start, VykTime stop, VykTime step)
{
    using namespace vyk_anim_stack_bake_detail;
    VykScene* scene = GetScene();
    const int layerCount = GetLayerCount();
    if (layerCount == 1 || !evaluator || !scene || step.Get() <= 0)
        return false;
    // Sample times up to the first at or after stop.
    const __int128 span = __int128(stop.Get()) - start.Get();
    const __int128 samples = span < 0 ? (span + step.Get() > 0 ? 1 : 0)
                                      : span / step.Get() + 1 + (span % step.Get() != 0 ? 1 : 0);
    if (samples > kMaxSamples)
        return false;
    VykArray<int64_t> times;
    VykArray<float> values;
    if (!times.Reserve(int(samples)) || !values.Resize(int(samples) * kMaxComponents))
        return false;
    for (__int128 t = start.Get(); times.GetCount() < samples; t += step.Get()) {
        if (t > INT64_MAX)
            return false;
        times.Add(int64_t(t));
    }

    VykAnimStack* remembered = scene->GetCurrentAnimationStack();
    scene->SetCurrentAnimationStack(this);

    // Gather every animated property, in order of first appearance.
    VykArray<Record*> records;
    const VykCriteria nodes = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    for (int i = 0; i < layerCount; ++i) {
        VykAnimLayer* layer = GetLayer(i);
        const int members = layer ? layer->GetMemberCount(nodes) : 0;
        for (int m = 0; m < members; ++m) {
            auto* node = static_cast<VykAnimCurveNode*>(layer->GetMember(nodes, m));
            const VykProperty property = node ? node->GetRootProperty().GetDstProperty(0) : VykProperty();
            if (!property.IsValid())
                continue;
            Record* record = nullptr;
            for (Record* known : records) {
                if (known->property == property)
                    record = known;
            }
            if (!record) {
                record = new Record{property, {}, false};
                records.Add(record);
            }
            record->nodes.Add(node);
            record->beyondBase = record->beyondBase || i > 0;
        }
    }
    if (records.GetCount() == 0) {
        scene->SetCurrentAnimationStack(remembered);
        return false;
    }

    // Sample and key; the old nodes go only where a new one replaced them.
    // A layer's own settings (its animated weight) are not sampled: the
    // layers above go and the base layer's settings become neutral.
    VykAnimLayer* base = GetLayer(0);
    const bool sampleAll = ShapesItsValues(base);
    VykArray<VykAnimCurveNode*> replaced;
    auto replace = [&replaced](const Record* record) {
        for (VykAnimCurveNode* node : record->nodes) {
            if (replaced.Find(node) < 0)
                replaced.Add(node);
        }
    };
    for (Record* record : records) {
        VykObject* owner = record->property.GetOwner();
        bool setting = false;
        for (int i = 0; i < layerCount && !setting; ++i)
            setting = owner == GetLayer(i);
        if (setting) {
            replace(record);
            continue;
        }
        if (!record->beyondBase && !sampleAll)
            continue;
        Sample(evaluator, record->property, KindOf(record->property), times, values);
        if (WriteNode(base, record->property, times, values))
            replace(record);
    }
    for (Record* record : records)
        delete record;
    for (VykAnimCurveNode* node : replaced)
        node->Destroy(false);
    while (GetLayerCount() > 1)
        GetLayer(GetLayerCount() - 1)->Destroy(false);
    MakeNeutral(base);
    evaluator->Reset();

    const VykTimeSpan local = GetLocalTimeSpan();
    if (start != local.GetStart() || stop != local.GetStop()) {
        VykTimeSpan keys(VykTime(INT64_MAX), VykTime(-INT64_MAX));
        bool found = false;
        const int members = base->GetMemberCount(nodes);
        for (int m = 0; m < members; ++m) {
            auto* node = static_cast<VykAnimCurveNode*>(base->GetMember(nodes, m));
            found = (node && node->GetKeyTimeSpan(keys)) || found;
        }
        // Without keys anywhere the span stays as it was.
        if (found)
            SetLocalTimeSpan(keys);
    }
    scene->SetCurrentAnimationStack(remembered);
    return true;
}
