// The surface-material property of each texture channel, in channel order.
#pragma once

// Maps a texture channel's index to the name of the material property it feeds.
inline constexpr int kVykTextureChannelNameCount = 17;
// The order is the channel numbering. Too large a count would leave null pointers at the end; too
// small a one does not compile.
inline constexpr const char* kVykTextureChannelNames[kVykTextureChannelNameCount] = {
    "DiffuseColor",     "DiffuseFactor",   "EmissiveColor",      "EmissiveFactor",    "AmbientColor",
    "AmbientFactor",    "SpecularColor",   "SpecularFactor",     "ShininessExponent", "NormalMap",
    "Bump",             "TransparentColor", "TransparencyFactor", "ReflectionColor",  "ReflectionFactor",
    "DisplacementColor", "VectorDisplacementColor",
};
