/*
 * Moves animation keys between COLLADA animation elements and the scene's curves through one set
 * of arrays: times, values, interpolation names and tangents. For import, Read fills the arrays,
 * then ApplyToCurve turns one component of the values into a curve, or ApplyToTransform splits
 * matrix values into translation, rotation and scaling curves. An animation of a single matrix
 * element is first widened by ExpandToMatrix, after which MergeMatrixElement can add further
 * elements. For export, SetFromCurve must fill the arrays before Write emits them. The output
 * stride tells the forms apart: 16 means a whole matrix per key.
 */
#include "vyksdk/formats/collada/VykColladaSampler.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/io/VykRenamingStrategy.h"
#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/formats/collada/VykColladaSource.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace vyk_collada_sampler_detail {

// With both handles a third of the segment long, time runs evenly along a cubic segment, so this
// is the weight used wherever the source gives no handle length.
constexpr float kOneThird = 1.0f / 3.0f;
// A handle whose extent in time is below this counts as having none, which keeps the slope
// divisions in ApplyToCurve from blowing up.
constexpr double kEpsilon = 2.220446049250313e-16;
const char* const kChannels[3] = {"X", "Y", "Z"};

// A weight as the key stores it: within 0 and 1.
float ClampWeight(double weight)
{
    // Written as a negated test so that a NaN weight also ends up as 0.
    if (!(weight > 0.0))
        return 0.0f;
    return weight > 1.0 ? 1.0f : static_cast<float>(weight);
}

VykTime TimeOf(double seconds)
{
    VykTime time;
    time.SetSecondDouble(seconds);
    return time;
}

// Reads count × stride values of a source into values; false when they are not there.
bool ReadSource(xmlNodePtr element, std::vector<double>& values, int32_t& count, int32_t& stride)
{
    VykColladaSource source(element);
    count = source.count;
    stride = source.stride;
    return source.ReadAll(values);
}

// With a null namespace, libxml2 gives the child the namespace of its parent.
xmlNodePtr NewChild(xmlNodePtr parent, const char* name, const char* text = nullptr)
{
    return xmlNewChild(parent, nullptr, reinterpret_cast<const xmlChar*>(name),
                       reinterpret_cast<const xmlChar*>(text));
}

void SetAttribute(xmlNodePtr element, const char* name, const char* value)
{
    xmlNewProp(element, reinterpret_cast<const xmlChar*>(name), reinterpret_cast<const xmlChar*>(value));
}

// Writes one source with its array and the accessor that describes it. The array counts single
// values and the accessor counts rows: 4 keys of stride 2 give an array count of 8, an accessor
// count of 4 and two params.
void WriteSource(xmlNodePtr parent, const std::string& id, const std::string& text, int count, int stride,
                 bool names)
{
    xmlNodePtr source = NewChild(parent, "source");
    SetAttribute(source, "id", id.c_str());
    const std::string arrayId = id + "-array";
    xmlNodePtr array = NewChild(source, names ? "Name_array" : "float_array");
    xmlNodeAddContent(array, reinterpret_cast<const xmlChar*>(text.c_str()));
    SetAttribute(array, "id", arrayId.c_str());
    SetAttribute(array, "count", std::to_string(count * stride).c_str());
    xmlNodePtr accessor = NewChild(NewChild(source, "technique_common"), "accessor");
    SetAttribute(accessor, "source", ("#" + arrayId).c_str());
    SetAttribute(accessor, "count", std::to_string(count).c_str());
    SetAttribute(accessor, "stride", std::to_string(stride).c_str());
    for (int i = 0; i < stride; ++i)
        SetAttribute(NewChild(accessor, "param"), "type", names ? "name" : "float");
}

std::string JoinNumbers(const std::vector<double>& values)
{
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            text += ' ';
        VykColladaElementWriter::AppendDouble(text, values[i]);
    }
    return text;
}

} // namespace vyk_collada_sampler_detail

// The attribute is read on the first call; the returned reference points to the copy this object
// keeps.
const VykString& VykColladaElement::GetId()
{
    if (!mId)
        mId = std::make_unique<VykString>(VykColladaDom::GetAttribute(mElement, "id"));
    return *mId;
}

// Null when no unit is found. Only a found unit is kept, so a call after a failed search walks the
// parents again. The result belongs to this object.
const VykSystemUnit* VykColladaElement::GetUnit()
{
    if (!mUnit && mElement) {
        // A nested element (an animation in an animation) takes the unit of
        // the nearest enclosing one that declares it.
        for (xmlNodePtr at = mElement; at && at->type == XML_ELEMENT_NODE && xmlStrEqual(at->name, mElement->name);
             at = at->parent) {
            if (xmlNodePtr unit = VykColladaDom::FindChild(VykColladaDom::FindChild(at, "asset"), "unit")) {
                mUnit = std::make_unique<VykSystemUnit>(VykColladaDom::ReadUnit(unit));
                break;
            }
        }
    }
    return mUnit.get();
}

// Null means the element already held is read. An animation without an element, an input or an
// output is no error and gives true; false means that a source is there but its data cannot be
// read or is too short for the key count.
bool VykColladaSampler::Read(xmlNodePtr animation, const VykColladaSourceIndex& sources)
{
    using namespace vyk_collada_sampler_detail;
    if (animation)
        mElement = animation;
    if (!mElement)
        return true;
    xmlNodePtr channel = VykColladaDom::FindChild(mElement, "channel");
    // The first channel names the sampler by id, and the sampler's inputs in turn name the
    // sources, so the lookups must run in this order.
    const VykString samplerId = VykColladaDom::GetSourceId(channel);
    xmlNodePtr sampler = VykColladaDom::FindChildByAttribute(mElement, "id", samplerId.Buffer(), "");
    xmlNodePtr input = VykColladaDom::FindInputSource(sampler, "INPUT", sources);
    xmlNodePtr output = VykColladaDom::FindInputSource(sampler, "OUTPUT", sources);
    xmlNodePtr interpolation = VykColladaDom::FindInputSource(sampler, "INTERPOLATION", sources);
    xmlNodePtr inTangent = VykColladaDom::FindInputSource(sampler, "IN_TANGENT", sources);
    xmlNodePtr outTangent = VykColladaDom::FindInputSource(sampler, "OUT_TANGENT", sources);
    if (!input || !output)
        return true;

    VykColladaSource times(input);
    if (times.count < 0)
        return false;
    // The key times are the first value of each input element.
    if (!times.ReadRows(1, 0.0, mTimes))
        return false;
    mKeyCount = times.count;

    int32_t outputCount = 0;
    if (!ReadSource(output, mValues, outputCount, mOutputStride))
        return false;
    // Every key needs an output row. The key count was already set from the times, so it is reset
    // here along with the values to leave no keys that lack a value.
    if (outputCount < mKeyCount) {
        mValues.clear();
        mKeyCount = 0;
        return false;
    }
    if (interpolation) {
        VykColladaSource names(interpolation, true);
        // The stride is kept because the name of key i is later looked up at i times the stride.
        mInterpolationStride = names.stride;
        if (!names.ReadNames(mInterpolations) || names.count < mKeyCount)
            return false;
    }
    int32_t count = 0;
    if (inTangent && !ReadSource(inTangent, mInTangents, count, mInTangentStride))
        return false;
    if (outTangent && !ReadSource(outTangent, mOutTangents, count, mOutTangentStride))
        return false;
    return true;
}

// Writes one component of the values as keys, each value multiplied by factor. False before any
// key is written means the data does not fit; false at the end means the keys were written but an
// interpolation name or a Hermite tangent stride was not as expected.
bool VykColladaSampler::ApplyToCurve(VykAnimCurve* curve, int component, double factor,
                                     std::vector<VykString>* warnings)
{
    using namespace vyk_collada_sampler_detail;
    const int s = mOutputStride;
    // A stride of 16 is a matrix, which ApplyToTransform handles.
    if (s == 16 || !curve || mKeyCount <= 0 || mTimes.empty() || mValues.empty() || component < 0 || component >= s)
        return false;
    // A failed Read can leave a key count with too few values behind it, and the value lookup
    // below does not check its index.
    if (static_cast<int64_t>(mValues.size()) < int64_t{mKeyCount} * s || mTimes.size() < size_t(mKeyCount))
        return false;

    // Holds the source indices of the usable keys. From here on k counts curve keys and i counts
    // source rows: times 0, NaN, 2 give keys {0, 2}, and the first segment then runs from row 0
    // straight to row 2.
    std::vector<int> keys;
    keys.reserve(static_cast<size_t>(mKeyCount));
    for (int i = 0; i < mKeyCount; ++i) {
        if (std::isfinite(mTimes[static_cast<size_t>(i)]))
            keys.push_back(i);
    }
    if (keys.size() != static_cast<size_t>(mKeyCount) && warnings)
        warnings->push_back(VykString("A key time that is not finite is ignored in animation \"") + GetId() + "\".");
    if (keys.empty())
        return false;

    auto value = [&](int i) { return mValues[static_cast<size_t>(i) * static_cast<size_t>(s) + component]; };
    // Keys without an interpolation name, because the input is absent or its list ends early,
    // count as linear.
    auto name = [&](int i) -> const char* {
        const size_t at = static_cast<size_t>(i) * static_cast<size_t>(mInterpolationStride > 0 ? mInterpolationStride : 1);
        return at < mInterpolations.size() ? mInterpolations[at].Buffer() : "LINEAR";
    };
    // The tangent value at index, or false when the array ends before it.
    auto tangent = [](const std::vector<double>& values, int64_t index, double& out) {
        if (index < 0 || index >= static_cast<int64_t>(values.size()))
            return false;
        out = values[static_cast<size_t>(index)];
        return true;
    };
    const bool hasIn = !mInTangents.empty() && mInTangentStride > 0;
    const bool hasOut = !mOutTangents.empty() && mOutTangentStride > 0;
    // Start of this component's tangent within a row; a stride of 1 is shared by all components.
    // With 3 output components and a tangent stride of 6, each component has a pair, and component
    // 2 starts at 2 * (6 / 3) = 4.
    const int inBase = mInTangentStride == 1 ? 0 : component * (mInTangentStride / s);
    const int outBase = mOutTangentStride == 1 ? 0 : component * (mOutTangentStride / s);
    // One number per component is a value difference only; otherwise the tangent is read as a pair
    // of time and value, an absolute handle point.
    const bool inSingle = mInTangentStride == 1 || mInTangentStride == s;
    const bool outSingle = mOutTangentStride == 1 || mOutTangentStride == s;

    bool ok = true;
    const int n = static_cast<int>(keys.size());
    curve->BeginKeyChanges();
    curve->ReserveKeys(n);
    for (int k = 0; k < n; ++k) {
        const int i = keys[static_cast<size_t>(k)];
        const bool hasNext = k < n - 1;
        const int next = hasNext ? keys[static_cast<size_t>(k + 1)] : i;
        const double dt = hasNext ? mTimes[static_cast<size_t>(next)] - mTimes[static_cast<size_t>(i)] : 0.0;
        // Slopes over a segment without positive length are flat.
        const bool segment = hasNext && dt > 0.0;
        const VykTime time = TimeOf(mTimes[static_cast<size_t>(i)]);
        const float keyValue = static_cast<float>(factor * value(i));
        const char* interpolation = name(i);
        const bool linear = std::strcmp(interpolation, "LINEAR") == 0;
        const bool step = std::strcmp(interpolation, "STEP") == 0;
        const bool hermite = std::strcmp(interpolation, "HERMITE") == 0;
        const bool bezier = std::strcmp(interpolation, "BEZIER") == 0;
        // These two ignore any tangents in the source, as their shape follows from the key values
        // alone.
        if (linear || step) {
            curve->SetKeyFields(k, time, keyValue, step ? eVykKeyConstant : eVykKeyLinear, eVykKeyTangentAuto, 0.0f,
                                0.0f, 0, kOneThird, kOneThird, 0.0f, 0.0f);
            if (step)
                curve->SetKeyConstantMode(k, 0);
            continue;
        }
        // Without any tangent data the curve works out its own slopes. An unknown interpolation
        // name does not come in here, so that it still reaches the warning below.
        if (!hasIn && !hasOut && (bezier || hermite)) {
            curve->SetKeyFields(k, time, keyValue, eVykKeyCubic, eVykKeyTangentAuto, 0.0f, 0.0f, 0, kOneThird,
                                kOneThird, 0.0f, 0.0f);
            continue;
        }
        // A key describes the segment that follows it: sR and wR are the slope and weight leaving
        // this key, sL and wL those arriving at the next one. That is why the in-tangent is read
        // from row next and the out-tangent from row i. The last key has no segment and keeps the
        // defaults.
        double sL = 0.0, sR = 0.0, wL = kOneThird, wR = kOneThird;
        int32_t flags = 0;
        if (hermite) {
            double t = 0.0;
            if (hasIn && hasNext) {
                flags |= eVykKeyWeightedNextLeft;
                // A stride that is not one value per component makes the result false, yet the
                // tangent is still used as far as it can be read.
                if (mInTangentStride != s)
                    ok = false;
                // The Hermite tangent scales the straight slope between the two keys. Values 2 and
                // 8 that are 2 seconds apart, with a tangent of 0.5 and factor 1, give 6 * 0.5 / 2
                // = 1.5.
                if (segment && tangent(mInTangents, int64_t{next} * mInTangentStride + inBase, t))
                    sL = factor * (value(next) - value(i)) * t / dt;
            }
            if (hasOut && hasNext) {
                flags |= eVykKeyWeightedRight;
                if (mOutTangentStride != s)
                    ok = false;
                if (segment && tangent(mOutTangents, int64_t{i} * mOutTangentStride + outBase, t))
                    sR = factor * (value(next) - value(i)) * t / dt;
            }
        } else {
            if (!bezier) {
                ok = false;
                if (warnings)
                    warnings->push_back(VykString("This interpolation type is not supported: ") + interpolation +
                                        " It will be interpreted as BEZIER.");
            }
            // When the next key is linear its in-tangent is passed over, and the segment arrives
            // along the straight line between the two keys.
            if (hasNext && std::strcmp(name(next), "LINEAR") == 0) {
                if (segment)
                    sL = factor * (value(next) - value(i)) / dt;
            } else if (hasIn && hasNext) {
                flags |= eVykKeyWeightedNextLeft;
                const int64_t at = int64_t{next} * mInTangentStride + inBase;
                double x = 0.0, y = 0.0;
                if (inSingle) {
                    // The single number is the rise over a handle one third of the segment long:
                    // with dt = 1.5 and x = 2 at factor 1, the slope is 2 / 0.5 = 4.
                    if (segment && tangent(mInTangents, at, x))
                        sL = factor * x / (dt / 3.0);
                } else if (segment && tangent(mInTangents, at, x) && tangent(mInTangents, at + 1, y)) {
                    // Slope and weight come from the distance between handle and next key. For
                    // keys (0, 0) and (3, 6) with the handle at (2, 4), dX = 1 and dY = 2, so the
                    // slope is 2 and the weight 1/3.
                    const double dX = mTimes[static_cast<size_t>(next)] - x;
                    const double dY = value(next) - y;
                    // A handle straight above, below or on the key has no finite slope, so it is
                    // reduced to a flat one of no length.
                    if (std::fabs(dX) < kEpsilon) {
                        sL = 0.0;
                        wL = 0.0;
                    } else {
                        sL = factor * dY / dX;
                        wL = dX / dt;
                    }
                }
            }
            if (hasOut && hasNext) {
                flags |= eVykKeyWeightedRight;
                const int64_t at = int64_t{i} * mOutTangentStride + outBase;
                double x = 0.0, y = 0.0;
                if (outSingle) {
                    if (segment && tangent(mOutTangents, at, x))
                        sR = factor * x / (dt / 3.0);
                } else if (segment && tangent(mOutTangents, at, x) && tangent(mOutTangents, at + 1, y)) {
                    // Mirrors the in-tangent, but measured forward from this key to its handle.
                    const double dX = x - mTimes[static_cast<size_t>(i)];
                    const double dY = y - value(i);
                    if (std::fabs(dX) < kEpsilon) {
                        sR = 0.0;
                        wR = 0.0;
                    } else {
                        sR = factor * dY / dX;
                        wR = dX / dt;
                    }
                }
            }
        }
        // A handle that points away from its segment gives a negative weight and one that reaches
        // beyond it a weight above 1; both are clamped while the slope stays as computed. Hermite
        // tangents carry no handle length, so they take one third.
        curve->SetKeyFields(k, time, keyValue, eVykKeyCubic, eVykKeyTangentUser, static_cast<float>(sR),
                            static_cast<float>(sL), flags, hermite ? kOneThird : ClampWeight(wR),
                            hermite ? kOneThird : ClampWeight(wL), 0.0f, 0.0f);
    }
    curve->EndKeyChanges();
    return ok;
}

// Splits each matrix into nine linear curves on the given layer. False when the values are not
// matrices, the data is too short or a curve cannot be had; no keys at all is a success that
// touches nothing. With continuous set, rotations are kept from jumping by full turns.
bool VykColladaSampler::ApplyToTransform(VykNode* node, VykAnimLayer* layer, double factor, bool continuous)
{
    using namespace vyk_collada_sampler_detail;
    if (mOutputStride != 16 || !node)
        return false;
    if (mKeyCount <= 0)
        return true;
    if (static_cast<int64_t>(mValues.size()) < int64_t{mKeyCount} * 16 || mTimes.size() < size_t(mKeyCount))
        return false;
    static const char* const kProperties[3] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};
    VykAnimCurve* curves[9] = {};
    for (int p = 0; p < 3; ++p) {
        const VykProperty property = node->FindProperty(kProperties[p]);
        for (int c = 0; c < 3; ++c) {
            VykAnimCurve* curve = property.GetCurve(layer, kProperties[p], kChannels[c], true);
            if (!curve)
                return false;
            curves[p * 3 + c] = curve;
            curve->BeginKeyChanges();
            curve->ReserveKeys(mKeyCount);
        }
    }
    // Counted apart from i so that skipped rows leave no gap in the curves' key indices.
    int key = 0;
    VykVector4 previous;
    for (int i = 0; i < mKeyCount; ++i) {
        const double seconds = mTimes[static_cast<size_t>(i)];
        if (!std::isfinite(seconds))
            continue;
        VykAffineMatrix matrix;
        // The values come row by row with the translation in the last column, while the matrix
        // class holds it in its last row, so the copy transposes: value 7 goes to matrix[3][1],
        // the Y translation.
        for (int k = 0; k < 16; ++k)
            matrix[k % 4][k / 4] = mValues[static_cast<size_t>(i) * 16 + static_cast<size_t>(k)];
        const VykVector4 t = matrix.GetT();
        VykVector4 r = matrix.GetR();
        // Shifts each angle by whole turns to the nearest equivalent of the key before. After 170,
        // an angle of -175 differs by -345, which rounds to -1 turn, so it becomes 185 and the
        // curve moves by 15 degrees instead of swinging back through 345.
        for (int c = 0; continuous && key > 0 && c < 3; ++c)
            r[c] -= 360.0 * std::round((r[c] - previous[c]) / 360.0);
        // Keeps the shifted angles, not the raw ones, so that turns add up over many keys.
        previous = r;
        const VykVector4 sc = matrix.GetS();
        // Only the translation is a length, so the unit factor leaves angles and scaling alone.
        const double parts[9] = {t[0] * factor, t[1] * factor, t[2] * factor, r[0], r[1], r[2], sc[0], sc[1], sc[2]};
        const VykTime time = TimeOf(seconds);
        for (int c = 0; c < 9; ++c) {
            curves[c]->SetKeyFields(key, time, static_cast<float>(parts[c]), eVykKeyLinear, eVykKeyTangentAuto, 0.0f,
                                    0.0f, 0, kOneThird, kOneThird, 0.0f, 0.0f);
        }
        ++key;
    }
    for (VykAnimCurve* curve : curves)
        curve->EndKeyChanges();
    return true;
}

// Takes ready matrices, 16 values for each time, in place of what Read would gather. On false
// nothing has changed. The size limit is there because the key count is a 32-bit integer.
bool VykColladaSampler::SetMatrixKeys(std::vector<double> times, std::vector<double> values)
{
    if (times.size() > static_cast<size_t>(INT32_MAX) || values.size() != times.size() * 16)
        return false;
    mKeyCount = static_cast<int32_t>(times.size());
    mTimes = std::move(times);
    mValues = std::move(values);
    mOutputStride = 16;
    mInterpolations.assign(mTimes.size(), VykString("LINEAR"));
    mInterpolationStride = 1;
    mInTangents.clear();
    mOutTangents.clear();
    return true;
}

// Turns keys of one matrix element into whole matrices: each key gets a copy of base with its own
// value put in at element. For element 7, the value of key 2 lands at 2 * 16 + 7 = 39. Needs an
// output stride of 1 and sets it to 16, so a second call is refused.
bool VykColladaSampler::ExpandToMatrix(const double (&base)[16], int element)
{
    if (mOutputStride != 1 || element < 0 || element >= 16 ||
        static_cast<int64_t>(mValues.size()) < int64_t{mKeyCount} || mKeyCount < 0)
        return false;
    std::vector<double> matrices(static_cast<size_t>(mKeyCount) * 16);
    for (size_t i = 0; i < static_cast<size_t>(mKeyCount); ++i) {
        std::copy(base, base + 16, matrices.begin() + static_cast<ptrdiff_t>(i * 16));
        matrices[i * 16 + static_cast<size_t>(element)] = mValues[i];
    }
    // Replaced only now, as the loop still reads the single values from the old array.
    mValues = std::move(matrices);
    mOutputStride = 16;
    return true;
}

// Puts another animation's single values into these matrices, which ExpandToMatrix or another
// matrix source must have set up. Both need the same number of keys.
bool VykColladaSampler::MergeMatrixElement(const VykColladaSampler& other, int element)
{
    if (mOutputStride != 16 || other.mOutputStride != 1 || element < 0 || element >= 16 ||
        other.mKeyCount != mKeyCount || other.mTimes.size() < size_t(mKeyCount) ||
        other.mValues.size() < size_t(mKeyCount) || mValues.size() < size_t(mKeyCount) * 16)
        return false;
    for (size_t i = 0; i < static_cast<size_t>(mKeyCount); ++i) {
        // Times must match exactly, since the values are paired by index; a NaN equals nothing and
        // so refuses the merge. All times are compared before the first write, so a refusal leaves
        // the matrices as they were.
        if (!(other.mTimes[i] == mTimes[i]))
            return false;
    }
    for (size_t i = 0; i < static_cast<size_t>(mKeyCount); ++i)
        mValues[i * 16 + static_cast<size_t>(element)] = other.mValues[i];
    return true;
}

// Replaces all key data with that of the curve; a null curve gives zero keys and still true.
// Values and slopes are divided by factor, the reverse of what ApplyToCurve does, so it must not
// be zero.
bool VykColladaSampler::SetFromCurve(VykAnimCurve* curve, double factor)
{
    const int n = curve ? curve->GetKeyCount() : 0;
    mKeyCount = n;
    mOutputStride = 1;
    mInterpolationStride = 1;
    mTimes.assign(static_cast<size_t>(n), 0.0);
    mValues.assign(static_cast<size_t>(n), 0.0);
    mInterpolations.assign(static_cast<size_t>(n), VykString());
    mInTangents.clear();
    mOutTangents.clear();
    bool cubic = false;
    for (int i = 0; i < n; ++i) {
        mTimes[static_cast<size_t>(i)] = curve->GetKeyTime(i).GetSecondDouble();
        mValues[static_cast<size_t>(i)] = curve->GetKeyValue(i) / factor;
        switch (curve->GetKeyInterpolation(i)) {
        case eVykKeyConstant:
            mInterpolations[static_cast<size_t>(i)] = "STEP";
            break;
        case eVykKeyLinear:
            mInterpolations[static_cast<size_t>(i)] = "LINEAR";
            break;
        case eVykKeyCubic:
            mInterpolations[static_cast<size_t>(i)] = "BEZIER";
            cubic = true;
            break;
        default:
            // An interpolation COLLADA has no name for is written as linear.
            mInterpolations[static_cast<size_t>(i)] = "LINEAR";
            break;
        }
    }
    // Tangents are left empty when no key is cubic, and Write then leaves out their sources.
    if (!cubic)
        return true;
    // One cubic key is enough to give every key a pair of time and value, since the sources need a
    // row per key. The first in-tangent and the last out-tangent have no segment and stay 0.
    mInTangents.assign(static_cast<size_t>(2 * n), 0.0);
    mOutTangents.assign(static_cast<size_t>(2 * n), 0.0);
    for (int i = 0; i < n; ++i) {
        const double t = mTimes[static_cast<size_t>(i)];
        const double v = mValues[static_cast<size_t>(i)];
        if (i > 0) {
            const double dt = t - mTimes[static_cast<size_t>(i - 1)];
            const double w = curve->GetKeyLeftWeight(i);
            const double d = curve->GetKeyLeftDerivative(i);
            // The handle lies back from the key by its weight's share of the segment. A key at (3,
            // 6) after one at time 0, with weight 1/3, slope 2 and factor 1, gets the handle (2,
            // 4).
            mInTangents[static_cast<size_t>(2 * i)] = t - w * dt;
            mInTangents[static_cast<size_t>(2 * i + 1)] = v - (d / factor) * dt * w;
        }
        if (i < n - 1) {
            const double dt = mTimes[static_cast<size_t>(i + 1)] - t;
            const double w = curve->GetKeyRightWeight(i);
            const double d = curve->GetKeyRightDerivative(i);
            mOutTangents[static_cast<size_t>(2 * i)] = t + w * dt;
            mOutTangents[static_cast<size_t>(2 * i + 1)] = v + (d / factor) * dt * w;
        }
    }
    return true;
}

// Builds both names from the same parts: "box" and "translate.X" give the id stem
// "box-translate.X" and the channel target "box/translate.X".
bool VykColladaSampler::Write(xmlNodePtr parent, const char* target, const char* path)
{
    const std::string targetName = target ? target : "";
    const std::string channelPath = path ? path : "";
    return Write(parent, targetName + "-" + channelPath, targetName + "/" + channelPath);
}

// Writes the sources first, then the sampler that refers to them, then the channel that ties the
// sampler to its target. All ids start with base, so it must be unique in the document. A null
// parent writes nothing and gives true.
bool VykColladaSampler::Write(xmlNodePtr parent, const std::string& base, const std::string& channelTarget)
{
    using namespace vyk_collada_sampler_detail;
    if (!parent)
        return true;
    xmlNodePtr animation = NewChild(parent, "animation");
    struct Written
    {
        const char* semantic;
        std::string id;
    };
    // Remembers which sources were really written, so the sampler gets no input for absent
    // tangents.
    std::vector<Written> written;
    WriteSource(animation, base + "-input", JoinNumbers(mTimes), mKeyCount, 1, false);
    written.push_back({"INPUT", base + "-input"});
    WriteSource(animation, base + "-output", JoinNumbers(mValues), mKeyCount, 1, false);
    written.push_back({"OUTPUT", base + "-output"});
    std::string names;
    for (size_t i = 0; i < mInterpolations.size(); ++i) {
        if (i)
            names += ' ';
        names += mInterpolations[i].Buffer();
    }
    WriteSource(animation, base + "-interpolation", names, mKeyCount, 1, true);
    written.push_back({"INTERPOLATION", base + "-interpolation"});
    if (!mInTangents.empty()) {
        // Stride 2, as SetFromCurve stores a time and a value for each key.
        WriteSource(animation, base + "-intan", JoinNumbers(mInTangents), mKeyCount, 2, false);
        written.push_back({"IN_TANGENT", base + "-intan"});
    }
    if (!mOutTangents.empty()) {
        WriteSource(animation, base + "-outtan", JoinNumbers(mOutTangents), mKeyCount, 2, false);
        written.push_back({"OUT_TANGENT", base + "-outtan"});
    }
    xmlNodePtr sampler = NewChild(animation, "sampler");
    SetAttribute(sampler, "id", base.c_str());
    for (const Written& source : written) {
        xmlNodePtr input = NewChild(sampler, "input");
        SetAttribute(input, "semantic", source.semantic);
        SetAttribute(input, "source", ("#" + source.id).c_str());
    }
    xmlNodePtr channel = NewChild(animation, "channel");
    SetAttribute(channel, "source", ("#" + base).c_str());
    SetAttribute(channel, "target", channelTarget.c_str());
    return true;
}

// Adds the same amount to every key of a channel, which moves the curve without changing its
// slopes.
void VykColladaSampler::OffsetTranslationCurves(VykNode* node, const double (&offset)[3])
{
    ForEachTranslationCurve(node, [&offset](VykAnimCurve* curve, int channel) {
        for (int k = 0; k < curve->GetKeyCount(); ++k)
            curve->AddKeyValue(k, static_cast<float>(offset[channel]));
    });
}

void VykColladaSampler::ScaleTranslationCurves(VykNode* node, double factor)
{
    ForEachTranslationCurve(node, [factor](VykAnimCurve* curve, int) {
        for (int k = 0; k < curve->GetKeyCount(); ++k)
            curve->SetKeyValue(k, static_cast<float>(curve->GetKeyValue(k) * factor));
    });
}

// Calls visit for each translation curve of the node in every layer of every animation stack of
// its scene, with channel 0, 1 or 2 for X, Y or Z. Channels without a curve are passed over, so
// visit never gets null.
void VykColladaSampler::ForEachTranslationCurve(VykNode* node, const std::function<void(VykAnimCurve*, int)>& visit)
{
    using namespace vyk_collada_sampler_detail;
    if (!node)
        return;
    const VykProperty translation = node->FindProperty("Lcl Translation");
    VykForEachMemberOfKind(node->GetScene(), VykAnimStack::ClassId, [&](VykObject* object) {
        VykAnimStack* stack = static_cast<VykAnimStack*>(object);
        for (int l = 0; l < stack->GetLayerCount(); ++l) {
            VykAnimLayer* layer = stack->GetLayer(l);
            for (int c = 0; c < 3; ++c) {
                if (VykAnimCurve* curve = translation.GetCurve(layer, "Lcl Translation", kChannels[c], false))
                    visit(curve, c);
            }
        }
    });
}
