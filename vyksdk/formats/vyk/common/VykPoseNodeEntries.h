// The walk over the entries of a pose record that every VYK version shares.
#pragma once

#include <functional>

class VykFieldIO;

// Runs entry inside the block of each "PoseNode" field of the open pose
// record, at most "NbPoseNodes" of them: a negative count is 0, and the
// count never runs past the fields present.
void VykForEachPoseNode(VykFieldIO& io, const std::function<void()>& entry);
