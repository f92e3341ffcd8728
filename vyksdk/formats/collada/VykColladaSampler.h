// One COLLADA animation sampler held in memory: its key times, values,
// interpolation names and tangents, read from an "animation" element or from
// a curve, applied to curves (one output component each, or a matrix output
// to a node's nine transform curves) or written back as an "animation".
#pragma once

#include "vyksdk/kernel/VykSystemUnit.h"
#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/foundation/VykString.h"

#include <libxml/tree.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VykAnimCurve;
class VykAnimLayer;
class VykNode;

// One element of the document with its id and its own unit, looked up once.
class VykColladaElement
{
public:
    explicit VykColladaElement(xmlNodePtr element = nullptr) : mElement(element) {}
    virtual ~VykColladaElement() = default;

    xmlNodePtr GetElement() const { return mElement; }
    // The "id" attribute (empty without one), read by the first call.
    const VykString& GetId();
    // The unit of the element's own "asset"/"unit", else of the nearest
    // enclosing element of its name that has one; null without one.
    const VykSystemUnit* GetUnit();

protected:
    xmlNodePtr mElement = nullptr;

private:
    std::unique_ptr<VykString> mId;
    std::unique_ptr<VykSystemUnit> mUnit;
};

class VykColladaSampler : public VykColladaElement
{
public:
    VykColladaSampler() = default;

    // Reads the sampler named by the first "channel" of the animation (the
    // stored element for null). Without INPUT or OUTPUT the sampler stays
    // empty and the result is true; a source with too few values, unusable
    // counts or counts beyond what its text holds gives false.
    bool Read(xmlNodePtr animation, const VykColladaSourceIndex& sources);
    // Keys of one output component, values and slopes times factor. False,
    // the curve untouched, for a matrix output, no keys or a null curve;
    // false after setting the keys when a name was not supported or a
    // HERMITE tangent stride differs from the output stride. Keys whose time
    // is not finite are left out. Notices for the issue log go to warnings.
    bool ApplyToCurve(VykAnimCurve* curve, int component, double factor, std::vector<VykString>* warnings = nullptr);
    // A "float4x4" output as keys of the node's translation, rotation and
    // scaling curves in the layer; translations times factor. False for
    // another stride. continuous takes each rotation angle within 180
    // degrees of the key before (whole turns added), so that keys sampled
    // close together do not flip between equal rotations.
    bool ApplyToTransform(VykNode* node, VykAnimLayer* layer, double factor, bool continuous = false);
    // Makes this a linear "float4x4" sampler: one key per time, each with 16
    // values (row after row, as written). False, nothing changed, unless
    // values holds 16 per time.
    bool SetMatrixKeys(std::vector<double> times, std::vector<double> values);
    // Turns a single-valued output into a "float4x4" one: each key's matrix
    // is base (16 values row after row, as written) with the value at index
    // element replaced by the key's value. False for another output stride.
    bool ExpandToMatrix(const double (&base)[16], int element);
    // Sets the value at index element of each key's matrix to the value of
    // other's key; false, nothing changed, unless this output is a matrix and
    // other a single value with the same key times.
    bool MergeMatrixElement(const VykColladaSampler& other, int element);
    // The curve's keys, values divided by factor; tangents when a key is cubic.
    bool SetFromCurve(VykAnimCurve* curve, double factor);
    // An "animation" under parent with the sources, the sampler named
    // target-path and a channel on target/path.
    bool Write(xmlNodePtr parent, const char* target, const char* path);
    // The same with the element ids derived from base and the channel's
    // target given whole.
    bool Write(xmlNodePtr parent, const std::string& base, const std::string& channelTarget);

    int GetOutputStride() const { return mOutputStride; }
    int GetKeyCount() const { return mKeyCount; }
    const std::vector<double>& GetTimes() const { return mTimes; }
    const std::vector<double>& GetValues() const { return mValues; }
    const std::vector<VykString>& GetInterpolations() const { return mInterpolations; }
    const std::vector<double>& GetInTangents() const { return mInTangents; }
    const std::vector<double>& GetOutTangents() const { return mOutTangents; }

    // Adds offset to every key of the node's "Lcl Translation" curves in
    // every stack and layer of its scene.
    static void OffsetTranslationCurves(VykNode* node, const double (&offset)[3]);
    // Multiplies every key of those curves by factor.
    static void ScaleTranslationCurves(VykNode* node, double factor);

private:
    // The node's "Lcl Translation" curves (channel 0 to 2) in every stack and layer of its scene.
    static void ForEachTranslationCurve(VykNode* node, const std::function<void(VykAnimCurve*, int)>& visit);

    int32_t mKeyCount = 0;
    std::vector<double> mTimes;
    std::vector<double> mValues;
    int32_t mOutputStride = 0;
    std::vector<VykString> mInterpolations;
    int32_t mInterpolationStride = 0;
    std::vector<double> mInTangents;
    int32_t mInTangentStride = 0;
    std::vector<double> mOutTangents;
    int32_t mOutTangentStride = 0;
};
