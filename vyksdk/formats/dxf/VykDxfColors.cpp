/*
 * Converts between DXF colour numbers and RGB channels from 0 to 1. One direction computes the
 * channels from the number's decimal digits; the other looks for an exact table match, then sorts
 * the colour into grey or a hue, and adds a shade digit to the hue's base. The two agree only
 * roughly: 10 gives pure red, which comes back as 1. Neither keeps any state.
 */
#include "vyksdk/formats/dxf/VykDxfColors.h"

// A number outside 1 to 255 leaves rgb untouched, so the caller must fill it beforehand if one can
// arrive.
void VykDxfColorIndexToRgb(int32_t color, double rgb[3])
{
    static constexpr double kBasic[9][3] = {{1, 0, 0}, {1, 1, 0},         {0, 1, 0},        {0, 1, 1},
                                            {0, 0, 1}, {1, 0, 1},         {1, 1, 1},        {0.502, 0.502, 0.502},
                                            {0.753, 0.753, 0.753}};
    if (color >= 1 && color <= 9) {
        for (int i = 0; i < 3; ++i)
            rgb[i] = kBasic[color - 1][i];
    } else if (color >= 10 && color <= 249) {
        // 24 hues of ten numbers: the base colour in quarters, lightened for
        // odd numbers and darkened by the shade of the last digit.
        static constexpr int kA[8] = {4, 4, 4, 4, 4, 3, 2, 1};
        static constexpr int kB[8] = {0, 1, 2, 3, 4, 4, 4, 4};
        static constexpr double kShade[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
        const int h = (color - 10) / 10;
        int q[3] = {0, 0, 0};
        // Each run of eight hues leaves one channel at 0: blue, then red, then green.
        if (h < 8) {
            q[0] = kA[h];
            q[1] = kB[h];
        } else if (h < 16) {
            q[1] = kA[h - 8];
            q[2] = kB[h - 8];
        } else {
            q[0] = kB[h - 16];
            q[2] = kA[h - 16];
        }
        const double shade = kShade[(color % 10) / 2];
        for (int i = 0; i < 3; ++i) {
            // For 31, h is 2 and q is 4, 2, 0, so the odd number gives (1, 0.75, 0.5); 33 scales
            // that by 0.65.
            const double v = color % 2 == 0 ? q[i] / 4.0 : (q[i] + 4) / 8.0;
            rgb[i] = v * shade;
        }
    } else if (color >= 250 && color <= 255) {
        const double grey = (color % 10) * 0.134 + 0.33;
        rgb[0] = rgb[1] = rgb[2] = grey;
    }
}

int32_t VykDxfRgbToColorIndex(double r, double g, double b)
{
    struct Exact
    {
        double r, g, b;
        int32_t index;
    };
    static constexpr Exact kExact[] = {{1, 0, 0, 1},         {1, 1, 0, 2},         {0, 1, 0, 3},
                                       {0, 1, 1, 4},         {0, 0, 1, 5},         {1, 0, 1, 6},
                                       {1, 1, 1, 7},         {0.502, 0.502, 0.502, 8}, {0.753, 0.753, 0.753, 9},
                                       {0, 0, 0, 250}};
    // Must come first: white would otherwise end as 255 instead of 7.
    for (const Exact& e : kExact)
        if (r == e.r && g == e.g && b == e.b)
            return e.index;

    // Channels 0 red, 1 green, 2 blue ranked into maximum, middle and minimum.
    const double c[3] = {r, g, b};
    int max = 0;
    int mid = 0;
    if (r >= g && r >= b) {
        max = 0;
        mid = g < b ? 2 : 1;
    } else if (g >= r && g >= b) {
        max = 1;
        mid = r < b ? 2 : 0;
    } else {
        max = 2;
        mid = r < g ? 1 : 0;
    }
    // The channel numbers add up to 3, and max and mid differ even on ties.
    const int min = 3 - max - mid;
    const double top = c[max];
    const double middle = c[mid];
    const double bottom = c[min];

    // A black that is not exactly (0, 0, 0) has no hue: it counts as grey.
    const double s = top > 0.0 ? bottom / top : 1.0;
    // This also catches a top of 0, where s is 1, before the division by top below.
    if (s > 0.8) {
        const double v = (middle + top + bottom) / 3.0;
        if (v < 0.4)
            return 250;
        if (v < 0.53)
            return 251;
        if (v < 0.66)
            return 252;
        if (v < 0.8)
            return 253;
        if (v < 0.93)
            return 254;
        return 255;
    }

    const double t = middle / top;
    // Splits the range from s to 1 into eighths; the odd steps used below lie midway between the
    // quarter steps of the hues.
    auto threshold = [s](int k) { return s + (1.0 - s) * k * 0.125; };
    // Hue bases by (maximum, middle): rows red, green, blue; columns the middle channel.
    static constexpr int kBand5[3][3] = {{0, 40, 220}, {60, 0, 120}, {200, 140, 0}};
    static constexpr int kBand3[3][3] = {{0, 30, 230}, {70, 0, 110}, {190, 150, 0}};
    static constexpr int kBand1[3][3] = {{0, 20, 240}, {80, 0, 100}, {180, 160, 0}};
    static constexpr int kPure[3] = {10, 90, 170};
    static constexpr int kMixed[3] = {130, 210, 50}; // by the minimum channel
    // For (1, 0.75, 0.5), s is 0.5 and t 0.75, between threshold(3) = 0.6875 and threshold(5) =
    // 0.8125: base 30, and finally 31.
    int base = 0;
    if (t > threshold(7))
        base = kMixed[min];
    else if (t > threshold(5))
        base = kBand5[max][mid];
    else if (t > threshold(3))
        base = kBand3[max][mid];
    else if (t > threshold(1))
        base = kBand1[max][mid];
    else
        base = kPure[max];

    int shade = 8;
    if (top > 0.85)
        shade = 0;
    else if (top > 0.6)
        shade = 2;
    else if (top > 0.4)
        shade = 4;
    else if (top > 0.2)
        shade = 6;
    // Even numbers have a lowest channel of 0 and odd ones half the highest, whatever the shade.
    if (s > 0.2)
        shade += 1;
    return base + shade;
}
