// Reads and writes one node's transform limits in the vocabulary of motion
// and older file formats: per kind (0 translation, 1 rotation, 2 scaling) an
// "auto" switch, an "enable" switch, a default, a minimum and a maximum; for
// rotation also the limit frame, the Euler or spheric order and an axis
// length. Built on the stack by readers and writers; the node is not owned.
#pragma once

#include "vyksdk/foundation/VykVector4.h"

class VykLimits;
class VykNode;

class VykLimitsHelper
{
public:
    explicit VykLimitsHelper(VykNode* node) : mNode(node) {}

    // Kinds other than 0, 1 and 2 are ignored by the setters; the getters
    // give true (GetAuto), false (GetEnable) or (0, 0, 0) for them.
    // Auto is the limit record inactive; turning rotation limits on also
    // marks pivot set 0's rotation space as for limits only.
    void SetAuto(int kind, bool value);
    bool GetAuto(int kind) const;
    // Enabled is any axis bound on; a change sets or clears all six.
    void SetEnable(int kind, bool value);
    bool GetEnable(int kind) const;
    // Translation and scaling: minimum and maximum both; rotation: the pre-rotation of pivot set 0.
    void SetDefault(int kind, const VykVector4& value);
    VykVector4 GetDefault(int kind) const;
    void SetMin(int kind, const VykVector4& value);
    VykVector4 GetMin(int kind) const;
    void SetMax(int kind, const VykVector4& value);
    VykVector4 GetMax(int kind) const;

    // Rotation order 0 (true) or 6, spheric (false), of pivot set 0.
    void SetEuler(bool value);
    bool IsEuler() const;
    bool IsSpheric() const;
    // The post-rotation of pivot set 0.
    void SetRotationAxis(const VykVector4& value);
    VykVector4 GetRotationAxis() const;
    void SetAxisLength(double value) { mAxisLength = value; }
    double GetAxisLength() const { return mAxisLength; }

    // Fills every inactive limit record of the node from its static pose:
    // translation and scaling bounds at the local values, the rotation frame
    // pointing at the farthest child. Nothing for a null node, a node without
    // parent, or when a global matrix has a zero-length axis.
    void UpdateFromPose(VykNode* node);
    // The static local translation of the child that best stands for the
    // node's bone (by attribute kind, then any child); without one, the
    // farthest control point of the node's geometry, else (0, 0, 0, 1).
    static VykVector4 GetFarthestChildTranslation(VykNode* node);
    // The control point of the node's geometry farthest from its origin, the
    // first on ties; (0, 0, 0, 1) without geometry or points.
    static VykVector4 GetFarthestControlPoint(VykNode* node);

private:
    VykLimits* LimitsOf(int kind) const;

    VykNode* mNode;
    double mAxisLength = 1.0;
};
