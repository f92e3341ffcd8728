// Tolerances of the geometry kernel.
#pragma once

inline constexpr double kVykKernelEpsilon = 1e-12;
inline constexpr float kVykKernelFloatEpsilon = 1e-6f;
inline constexpr float kVykKernelFloatTiny = 1e-12f;
// The square of kVykKernelEpsilon, to be compared with squared quantities.
inline constexpr double kVykKernelEpsilonSquared = 1e-24;
inline constexpr double kVykKernelAngleEpsilonDegrees = 1e-5;
// 1e-5 degrees in radians, which at this size serves as the sine.
inline constexpr double kVykKernelSinAngleEpsilon = 1.7453292519943297e-7;
inline constexpr double kVykKernelSinAngleEpsilonSquared = kVykKernelSinAngleEpsilon * kVykKernelSinAngleEpsilon;
// Cosine of the same angle: 1 minus half the squared sine, about 1.5e-14.
inline constexpr double kVykKernelCosAngleEpsilon = 0.99999999999998477;
inline constexpr double kVykKernelCosAngleEpsilonSquared = kVykKernelCosAngleEpsilon * kVykKernelCosAngleEpsilon;
