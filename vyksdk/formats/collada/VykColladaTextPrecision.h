// How precisely the numbers of an element's text are written: half a unit in
// the last digit each shows, so that a comparison of values read from text
// can allow for the rounding that writing them took.
#pragma once

class VykColladaTextPrecision
{
public:
    // The largest half unit in the last place among the first count numbers
    // of text whose positions keep says (bit k for the k-th number; all when
    // keep is ~0u). Numbers written without a point or exponent are taken as
    // exact; 0 when none shows a last place or the text is null.
    static double LargestHalfUnit(const char* text, int count, unsigned long long keep = ~0ull);
};
