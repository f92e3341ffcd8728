// Process-wide values that exist before the program's entry runs and need no
// manager: constants shared by the node, scene and geometry code, the
// texture-channel names, the cache library's chunk tags and the registered
// animation channel types. Every global here is a constant or a
// function-local static: a manager made by a program's own static
// initialiser finds them whatever the order of initialisation. Start-up
// (VykRunStaticInit) registers the channel types and seeds the random
// generator; it runs before main and again on first use of the channel-type
// registry (later calls do nothing); the exit step resets the channel types
// to the plain kind.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>

// Constant vectors of the transform and scene code.
inline constexpr VykVector4 kVykVectorOne{1.0, 1.0, 1.0, 1.0};
inline constexpr VykVector4 kVykVectorPoint{0.0, 0.0, 0.0, 1.0};
inline constexpr VykVector4 kVykVectorZero{0.0, 0.0, 0.0, 0.0};

// Identity matrices, function-local so that nothing depends on the order of
// static initialisation.
inline const VykMatrix& VykMatrixIdentity()
{
    static const VykMatrix identity;
    return identity;
}
inline const VykAffineMatrix& VykAffineMatrixIdentity()
{
    static const VykAffineMatrix identity;
    return identity;
}

// Tolerances of the geometry kernel.
inline constexpr double kVykKernelEpsilon = 1e-12;
inline constexpr float kVykKernelFloatEpsilon = 1e-6f;
inline constexpr float kVykKernelFloatTiny = 1e-12f;
inline constexpr double kVykKernelEpsilonSquared = 1e-24;
inline constexpr double kVykKernelAngleEpsilonDegrees = 1e-5;
inline constexpr double kVykKernelSinAngleEpsilon = 1.7453292519943297e-7;
inline constexpr double kVykKernelSinAngleEpsilonSquared = kVykKernelSinAngleEpsilon * kVykKernelSinAngleEpsilon;
inline constexpr double kVykKernelCosAngleEpsilon = 0.99999999999998477;
inline constexpr double kVykKernelCosAngleEpsilonSquared = kVykKernelCosAngleEpsilon * kVykKernelCosAngleEpsilon;

// The surface-material property of each texture channel, in channel order.
inline constexpr int kVykTextureChannelNameCount = 17;
inline constexpr const char* kVykTextureChannelNames[kVykTextureChannelNameCount] = {
    "DiffuseColor",     "DiffuseFactor",   "EmissiveColor",      "EmissiveFactor",    "AmbientColor",
    "AmbientFactor",    "SpecularColor",   "SpecularFactor",     "ShininessExponent", "NormalMap",
    "Bump",             "TransparentColor", "TransparencyFactor", "ReflectionColor",  "ReflectionFactor",
    "DisplacementColor", "VectorDisplacementColor",
};

// A four-character chunk tag, the first character in the most significant byte.
constexpr uint32_t VykChunkTag(const char (&tag)[5])
{
    return (uint32_t(uint8_t(tag[0])) << 24) | (uint32_t(uint8_t(tag[1])) << 16) | (uint32_t(uint8_t(tag[2])) << 8) |
           uint32_t(uint8_t(tag[3]));
}

// The cache library's chunk tags.
inline constexpr uint32_t kVykTagBool = VykChunkTag("BOOL");
inline constexpr uint32_t kVykTagCache = VykChunkTag("CACH");
inline constexpr uint32_t kVykTagChannelName = VykChunkTag("CHNM");
inline constexpr uint32_t kVykTagMyChannel = VykChunkTag("MYCH");
inline constexpr uint32_t kVykTagDoubleArray = VykChunkTag("DBLA");
inline constexpr uint32_t kVykTagDoubleVectorArray = VykChunkTag("DVCA");
inline constexpr uint32_t kVykTagEndTime = VykChunkTag("ETIM");
inline constexpr uint32_t kVykTagFloatArray = VykChunkTag("FBCA");
inline constexpr uint32_t kVykTagFloatVectorArray = VykChunkTag("FVCA");
inline constexpr uint32_t kVykTagInt32 = VykChunkTag("INT3");
inline constexpr uint32_t kVykTagIntArray = VykChunkTag("INTA");
inline constexpr uint32_t kVykTagSize = VykChunkTag("SIZE");
inline constexpr uint32_t kVykTagStartTime = VykChunkTag("STIM");
inline constexpr uint32_t kVykTagTime = VykChunkTag("TIME");
inline constexpr uint32_t kVykTagVersion = VykChunkTag("VRSN");

// Runs the start-up steps once (later calls do nothing); start-up calls it
// before main.
void VykRunStaticInit();
// True once the start-up steps ran.
bool VykStaticInitDone();
