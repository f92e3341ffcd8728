// The key reduction the 3DS reader applies to its curves when asked: the
// Bezier fit, held to its precision everywhere between the keys.
#pragma once

class VykAnimCurve;

// Replaces each curve's keys by fewer cubic keys that stay within precision
// of the curve at every time between its first and last key. The fit only
// looks at the source keys, so a fit that strays further between them is
// tried again with a finer precision; a curve no fit holds keeps its keys.
void Vyk3dsReduceKeys(VykAnimCurve* const* curves, int count, double precision);
