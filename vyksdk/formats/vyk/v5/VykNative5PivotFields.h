// The fields of a VYK 5 "Pivots" set block ("Package", "File") with the node
// property each one mirrors and the node setter that stores it. The first
// five are the block's own vectors; the rest carry the other values of a
// pivot set, written only when they differ from a fresh node's (or from what
// a reader would make of the limits).
#pragma once
#include "vyksdk/scene/nodes/VykNode.h"

#include <cstdint>

struct VykNative5PivotField
{
    const char* field;
    const char* property;
    // Three doubles, else one int.
    bool isVector;
    // Written whenever the block is.
    bool always;
    // Written also at its neutral value while rotation limits are on, as a
    // reader turning them on sets it.
    bool withRotationLimits;
    double neutral;
    void (VykNode::*setVector)(int, const VykVector4&);
    void (*setInt)(VykNode&, int, int32_t);
    // The largest int value a reader accepts (0 for vectors).
    int32_t largest;
};

inline constexpr VykNative5PivotField kVykNative5PivotFields[] = {
    {"TranslationOffset", "RotationOffset", true, true, false, 0.0, &VykNode::SetRotationOffset, nullptr, 0},
    {"RotationPivot", "RotationPivot", true, true, false, 0.0, &VykNode::SetRotationPivot, nullptr, 0},
    {"PreRotation", "PreRotation", true, true, false, 0.0, &VykNode::SetPreRotation, nullptr, 0},
    {"PostRotation", "PostRotation", true, true, false, 0.0, &VykNode::SetPostRotation, nullptr, 0},
    {"ScalingPivot", "ScalingPivot", true, true, false, 0.0, &VykNode::SetScalingPivot, nullptr, 0},
    {"ScalingOffset", "ScalingOffset", true, false, false, 0.0, &VykNode::SetScalingOffset, nullptr, 0},
    {"GeometricTranslation", "GeometricTranslation", true, false, false, 0.0, &VykNode::SetGeometricTranslation,
     nullptr, 0},
    {"GeometricRotation", "GeometricRotation", true, false, false, 0.0, &VykNode::SetGeometricRotation, nullptr, 0},
    {"GeometricScaling", "GeometricScaling", true, false, false, 1.0, &VykNode::SetGeometricScaling, nullptr, 0},
    // Euler XYZ .. ZYX and spheric (6).
    {"RotationOrder", "RotationOrder", false, false, false, 0.0, nullptr,
     [](VykNode& node, int set, int32_t value) { node.SetRotationOrder(set, value); }, 6},
    // Off, classic, auto, slerp, squad.
    {"QuaternionInterpolate", "QuaternionInterpolate", false, false, false, 0.0, nullptr,
     [](VykNode& node, int set, int32_t value) { node.SetQuaternionInterpolation(set, value); }, 4},
    {"RotationSpaceForLimitOnly", "RotationSpaceForLimitOnly", false, false, true, 0.0, nullptr,
     [](VykNode& node, int set, int32_t value) { node.SetRotationSpaceForLimitOnly(set, value != 0); }, 1},
};
