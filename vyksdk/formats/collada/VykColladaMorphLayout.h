// How the blend shapes of a mesh lie on the flat target list of one COLLADA
// morph: each channel's in-between targets in order with their full weights,
// and the weight each target takes so that a relative morph shows every
// channel's shape at its percent. The layout travels in the morph's <extra>
// under the "VYK" technique; other readers see the targets and weights alone.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <string>
#include <vector>

struct VykColladaMorphChannel
{
    std::string name;
    double percent = 0.0;
    // One per target, in target order.
    std::vector<double> fullWeights;
};

struct VykColladaMorphBlendShape
{
    std::string name;
    std::vector<VykColladaMorphChannel> channels;
};

using VykColladaMorphLayout = std::vector<VykColladaMorphBlendShape>;

class VykColladaMorphLayoutText
{
public:
    // The weight of each of a channel's count targets at percent, as the
    // deformed-geometry evaluator mixes them: all 0 at 0 % and below.
    static std::vector<double> TargetWeights(const double* fullWeights, int count, double percent);

    // Appends the layout as the morph's <extra>.
    static void Write(xmlNodePtr morph, const VykColladaMorphLayout& layout);

    enum class Result
    {
        Absent,
        // Present but not one full weight per target, or not a number where one belongs.
        Damaged,
        Read
    };
    // The layout of the morph's <extra>, which must place exactly targetCount targets.
    static Result Read(xmlNodePtr morph, size_t targetCount, VykColladaMorphLayout& layout);
};
