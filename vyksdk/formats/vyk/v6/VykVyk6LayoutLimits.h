// The limits of the VYK 6 layout that a write meets.
#pragma once

class VykScene;

// Posts to the manager's issue log one warning per kind of content the VYK 6
// layout cannot hold, naming what is lost: blend-shape target names, blend
// shape and channel names that do not come back, channel targets past the
// first, keys of later animation layers that the first layer's channel
// records cannot carry, and animation layer settings.
void VykPostVyk6LayoutLimits(VykScene& scene);
