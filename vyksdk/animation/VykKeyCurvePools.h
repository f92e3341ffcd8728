// The key-curve engine's two process-wide memory pools (24-byte blocks,
// growing on demand, one thread). The first manager creates them and the last
// one releases them.
#pragma once

class VykMemoryPool;

// Creates the pools that do not exist yet.
void VykInitKeyCurvePools();
// Frees both pools (and every block they hold); nothing for those absent.
void VykReleaseKeyCurvePools();
// The pools, 0 or 1; null while not created or for another index.
VykMemoryPool* VykGetKeyCurvePool(int index);
