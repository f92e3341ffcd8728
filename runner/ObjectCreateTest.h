// The timing test "VykObjectCreate": creates plain objects in one manager.
#pragma once

#include <cstdint>
#include <string>

// Creates count objects (5000 for a negative count) with empty names and
// returns the elapsed whole milliseconds as JSON; manager creation and
// destruction lie outside the timed region. It cannot fail.
std::string ObjectCreateTest(int32_t count);
