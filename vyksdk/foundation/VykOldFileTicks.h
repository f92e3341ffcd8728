// Conversion between ticks (141,120,000 per second) and the tick rate of older
// files (46,186,158,000 per second), and the process-wide time-code definition
// that file writers record.
#pragma once

#include <cstdint>

inline constexpr int64_t kVykOldFileTicksPerSecond = 46186158000;

// Whole hours, minutes and seconds convert exactly; the part below a second is
// rounded. 0, INT64_MAX and -INT64_MAX stay as they are.
int64_t VykOldFileTicksToTime(int64_t oldFileTicks);
// The inverse. Times beyond the older range (about 6.3 years) saturate at
// INT64_MAX or -INT64_MAX.
int64_t VykTimeToOldFileTicks(int64_t ticks);

// Stores 0 for 0 and 127 for any other value (127 at start-up).
void VykSetTimeCodeDefinition(int value);
int VykGetTimeCodeDefinition();
