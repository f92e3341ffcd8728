// The seven producer cameras of the older layouts' "Settings" block, by the
// names their records carry, in the order they are written.
#pragma once
#include <array>
#include <utility>

class VykCamera;
class VykGlobalCameraSettings;

using VykProducerCameraList = std::array<std::pair<const char*, VykCamera*>, 7>;

VykProducerCameraList VykProducerCameras(const VykGlobalCameraSettings& cameras);
