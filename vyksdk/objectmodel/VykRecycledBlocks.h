// The recycled small blocks live with the allocation functions, where texts
// use them too (vyksdk/foundation/VykRecycledBlocks.h).
#pragma once

#include "vyksdk/foundation/VykRecycledBlocks.h"
