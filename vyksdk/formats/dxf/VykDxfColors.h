// The drawing colour numbers and their RGB values: the palette read by the
// DXF reader and the nearest number that the DXF writer picks for a colour.
#pragma once

#include <cstdint>

// The RGB value (0 to 1 per channel) of colour number 1 to 255; any other
// number leaves rgb as the caller set it.
void VykDxfColorIndexToRgb(int32_t color, double rgb[3]);

// The colour number of an RGB value: the nine basic colours and black
// exactly, greys by their mean, other colours by hue and shade.
int32_t VykDxfRgbToColorIndex(double r, double g, double b);

// A colour number of the LAYER table as the layer's entities take it: its
// absolute value (a negative one marks a layer that is off), at most INT32_MAX.
inline int32_t VykDxfAbsColor(int32_t color)
{
    return color == INT32_MIN ? INT32_MAX : (color < 0 ? -color : color);
}
