// Number lists of a field in every VYK layout: files of version 7 hold them
// as one array value, older files as plain values one after another.
#pragma once
#include <cstdint>

class VykFieldIO;

// Writes an array in version-7 mode, else the values one by one (tuples of
// components values, strideBytes apart; 0 for packed tuples). The values written.
int32_t VykWriteIntList(VykFieldIO& io, int32_t tuples, const int32_t* data, int32_t components = 1,
                        int32_t strideBytes = 0);
int32_t VykWriteDoubleList(VykFieldIO& io, int32_t tuples, const double* data, int32_t components = 1,
                           int32_t strideBytes = 0);
int32_t VykWriteBoolList(VykFieldIO& io, int32_t tuples, const bool* data);
int32_t VykWriteFloatList(VykFieldIO& io, int32_t tuples, const float* data);

// The array value at the cursor, or else every plain value from the cursor
// on, converted; null with count 0 for none. Plain values are gathered in a
// buffer of the calling thread that the next call of the same type reuses.
const int32_t* VykReadIntList(VykFieldIO& io, int32_t* count);
const double* VykReadDoubleList(VykFieldIO& io, int32_t* count);
const bool* VykReadBoolList(VykFieldIO& io, int32_t* count);
const float* VykReadFloatList(VykFieldIO& io, int32_t* count);
// count doubles of the list at the cursor into buffer; those the list does
// not hold are 0.
void VykReadDoubleListInto(VykFieldIO& io, int32_t count, double* buffer);
