// The allocation hooks sit in the platform layer, whose own functions hand out
// blocks through them; the SDK and its users include them from here.
#pragma once

#include "vyksdk/foundation/platform/VykAlloc.h"
