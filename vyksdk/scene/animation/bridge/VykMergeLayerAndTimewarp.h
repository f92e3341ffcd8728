// The import step that flattens layered and time-warped KF animation into
// plain curves.
#pragma once

class VykAnimLayer;
class VykObject;

// For every property below the object's root whose curve node in layer has a
// KF tree with layers: the layers and the time warp are merged into the
// tree's base curves over the keys' span at the process-wide merge period,
// the process-wide rotation filter runs on the tree, and, when the settings
// ask for it, the constant key reducer on the curve node. The merged curves
// become the engines of the channels' curve objects. Nothing for a null
// object or layer.
void VykMergeLayerAndTimewarp(VykObject* object, VykAnimLayer* layer);
