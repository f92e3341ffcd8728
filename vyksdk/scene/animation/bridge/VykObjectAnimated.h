// Whether an object, or one channel of one of its properties, is animated:
// an animatable property whose first curve node (whatever its layer) has a
// keyed first curve on the channel.
#pragma once

class VykObject;

// True when some animatable property below the object's root has a first
// curve node with a channel whose first curve holds a key; false for null.
bool VykIsObjectAnimated(const VykObject* object);
// The property of that name below the root (case-sensitive) must be
// animatable; the channel of that name of its first curve node (channel 0 for
// a null or empty name) must have a first curve holding a key.
bool VykIsPropertyChannelAnimated(const VykObject* object, const char* propertyName, const char* channelName);
