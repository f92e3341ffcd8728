// What the processor offers beyond the instructions every build may use.
#pragma once

// Whether the processor runs AVX2 with BMI1, BMI2 and POPCNT, which the wide
// text scans are built for; asked of the processor once. False on
// processors other than x86-64.
bool VykPlatformHasWideVectors();

// The processors the calling thread may run on (its affinity mask), at least 1.
int VykPlatformUsableCpuCount();
