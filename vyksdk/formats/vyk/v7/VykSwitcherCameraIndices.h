// The camera switcher's "Camera Index" in its two forms: a file holds a
// 1-based position in the switcher's list of camera names, a scene a 1-based
// position among its cameras. The reader turns the first into the second;
// the writer turns the second into the first for the time of a write, so
// that a trip gives back the index the caller set.
#pragma once

#include <vector>

class VykAnimCurve;
class VykAnimCurveNode;
class VykScene;

class VykSwitcherCameraIndices
{
public:
    // Every channel value and key of the "Camera Index" of the scene's
    // switcher, in every layer of every stack, from the file's form to the
    // scene's (toScene) or back. Values without a matching camera, outside
    // 1..count, not finite or past the int range stay as they are. Nothing
    // without a switcher or without camera names.
    void Convert(VykScene& scene, bool toScene);
    // Puts back every value Convert changed on this object, the last first.
    void Undo();

private:
    struct ChannelValue
    {
        VykAnimCurveNode* curveNode;
        double value;
    };
    struct KeyValue
    {
        VykAnimCurve* curve;
        int key;
        float value;
    };
    std::vector<ChannelValue> mChannels;
    std::vector<KeyValue> mKeys;
};
