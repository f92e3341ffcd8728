// The "FrameRate" text of the time settings that VYK 5 documents, and VYK 6
// files inside "Version5", keep, and the frame rate a scene's settings put in
// effect.
#pragma once
#include "vyksdk/foundation/VykString.h"

class VykGlobalSettings;

// A custom rate a scene can hold as its own: positive and finite (the
// settings keep -1 for none). It need not be a whole number of ticks.
bool VykIsOwnCustomFrameRate(double rate);

// The name of the time-mode table's row for the settings' time mode in
// effect; for a custom mode with a rate of its own, that rate as the
// shortest number text that reads back to it, so that the file names the
// scene's rate and never another scene's.
VykString VykFrameRateTextOf(const VykGlobalSettings& settings);

// Frames per second of the settings' time mode in effect: the settings'
// custom rate for a custom mode.
double VykFrameRateInEffect(const VykGlobalSettings& settings);
