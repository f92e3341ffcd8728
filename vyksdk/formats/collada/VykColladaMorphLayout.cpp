/*
 * Converts the grouping of a morph's targets into blend shapes and channels to XML and back, and
 * computes a channel's target weights. Write and Read share one form: a blend_shape per shape,
 * holding blend_channel elements whose text lists the full weights, beside a count that lets Read
 * notice a cut or padded list. Read yields the whole layout or none of it, and its channels
 * together must account for every target.
 */
#include "vyksdk/formats/collada/VykColladaMorphLayout.h"

#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/scene/nodes/VykDeformedGeometryEvaluator.h"

#include <cmath>

namespace vyk_collada_morph_layout_detail {

constexpr const char* kProfile = "VYK";

// One finite number standing alone in the text; false for anything else.
bool ParseNumber(const char* text, double& value)
{
    const char* end = nullptr;
    VykString token;
    // The null test covers a missing attribute, since Read passes the result of PeekAttribute
    // straight in.
    if (!text || !VykColladaText::ParseToken(text, token, &end))
        return false;
    VykString rest;
    // A second token, as in "50 60", makes the text more than one number.
    if (VykColladaText::ParseToken(end, rest))
        return false;
    const char* after = nullptr;
    // The whole token must be used up, so a number with letters after it is refused, as are
    // infinities and NaN.
    return VykColladaText::ParseDouble(token.Buffer(), value, &after) && after && *after == '\0' &&
           std::isfinite(value);
}

// The channel's full weights: exactly count finite numbers, at most limit.
bool ReadFullWeights(xmlNodePtr channel, size_t limit, std::vector<double>& weights)
{
    int32_t count = 0;
    const char* countText = VykColladaDom::PeekAttribute(channel, "count");
    const char* countEnd = nullptr;
    // The test for a count below 1 comes before the cast, which would turn a negative count into a
    // huge one.
    if (!countText || !VykColladaText::ParseInt(countText, count, &countEnd) || *countEnd != '\0' || count < 1 ||
        static_cast<size_t>(count) > limit)
        return false;
    VykColladaTextCursor text(channel);
    const char* p = text.GetText();
    VykString token;
    while (p && VykColladaText::ParseToken(p, token, &p)) {
        double value = 0.0;
        // The size test comes first, so a surplus token ends the reading before it is stored;
        // weights must come in empty for the count to hold.
        if (weights.size() == static_cast<size_t>(count) || !ParseNumber(token.Buffer(), value))
            return false;
        weights.push_back(value);
    }
    return weights.size() == static_cast<size_t>(count);
}

} // namespace vyk_collada_morph_layout_detail

std::vector<double> VykColladaMorphLayoutText::TargetWeights(const double* fullWeights, int count, double percent)
{
    // A negative count gives an empty vector instead of wrapping to a huge size.
    std::vector<double> weights(static_cast<size_t>(count > 0 ? count : 0), 0.0);
    int k = 0;
    double t = 0.0;
    if (!VykDeformedGeometryEvaluator::LocateInBetween(fullWeights, count, percent, k, t))
        return weights;
    // Two neighbouring targets share the weight: k = 1 and t = 0.25 among three targets give 0.75,
    // 0.25, 0. With k = 0 there is no target before it, so 1 - t is stored nowhere.
    if (k > 0)
        weights[static_cast<size_t>(k - 1)] = 1.0 - t;
    weights[static_cast<size_t>(k)] = t;
    return weights;
}

void VykColladaMorphLayoutText::Write(xmlNodePtr morph, const VykColladaMorphLayout& layout)
{
    using W = VykColladaElementWriter;
    xmlNodePtr technique = W::AddTechnique(W::AddChild(morph, "extra"), vyk_collada_morph_layout_detail::kProfile);
    for (const VykColladaMorphBlendShape& blendShape : layout) {
        xmlNodePtr group = W::AddChild(technique, "blend_shape");
        W::SetAttribute(group, "name", blendShape.name);
        for (const VykColladaMorphChannel& channel : blendShape.channels) {
            std::string weights;
            for (double weight : channel.fullWeights) {
                if (!weights.empty())
                    weights += ' ';
                W::AppendDouble(weights, weight);
            }
            xmlNodePtr element = W::AddChild(group, "blend_channel", weights);
            W::SetAttribute(element, "name", channel.name);
            W::SetAttribute(element, "percent", W::FormatDouble(channel.percent));
            W::SetIntAttribute(element, "count", static_cast<int64_t>(channel.fullWeights.size()));
        }
    }
}

VykColladaMorphLayoutText::Result VykColladaMorphLayoutText::Read(xmlNodePtr morph, size_t targetCount,
                                                                  VykColladaMorphLayout& layout)
{
    using namespace vyk_collada_morph_layout_detail;
    layout.clear();
    xmlNodePtr technique = nullptr;
    for (xmlNodePtr extra = VykColladaDom::FindChild(morph, "extra"); extra && !technique;
         extra = VykColladaDom::FindChild(morph, "extra", extra))
        technique = VykColladaDom::FindTechnique(extra, kProfile);
    if (!technique)
        return Result::Absent;
    // Targets claimed so far. Each channel may take at most the remainder, so this never passes
    // targetCount and the subtraction below cannot wrap: with 5 targets and a first channel of 2,
    // the next may hold at most 3.
    size_t placed = 0;
    for (xmlNodePtr group = VykColladaDom::FindChild(technique, "blend_shape"); group;
         group = VykColladaDom::FindChild(technique, "blend_shape", group)) {
        VykColladaMorphBlendShape blendShape{VykColladaDom::GetAttribute(group, "name").Buffer(), {}};
        for (xmlNodePtr element = VykColladaDom::FindChild(group, "blend_channel"); element;
             element = VykColladaDom::FindChild(group, "blend_channel", element)) {
            VykColladaMorphChannel channel;
            channel.name = VykColladaDom::GetAttribute(element, "name").Buffer();
            if (!ParseNumber(VykColladaDom::PeekAttribute(element, "percent"), channel.percent) ||
                !ReadFullWeights(element, targetCount - placed, channel.fullWeights)) {
                layout.clear();
                return Result::Damaged;
            }
            placed += channel.fullWeights.size();
            blendShape.channels.push_back(std::move(channel));
        }
        layout.push_back(std::move(blendShape));
    }
    // Channels that claim too many targets were refused above, so this catches those that claim
    // too few.
    if (placed != targetCount) {
        layout.clear();
        return Result::Damaged;
    }
    return Result::Read;
}
