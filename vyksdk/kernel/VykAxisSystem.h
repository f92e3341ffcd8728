// The axis system of a scene: which world axis points up, which to the front and
// which is the third, coordinate axis, each with a direction. A plain value.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykMatrix.h"

#include "vyksdk/foundation/VykArray.h"

#include <cstdint>

#include <vector>

class VykAnimCurveNode;
class VykNode;
class VykObject;
class VykScene;

// Numbers of the seven predefined systems (0 to 6); 3 is the default.
using VykPredefinedAxisSystem = int32_t;
inline constexpr int32_t kVykPredefinedAxisSystemCount = 7;
inline constexpr VykPredefinedAxisSystem kVykDefaultAxisSystem = 3;

class VykAxisSystem
{
public:
    // Axes: 0 X, 1 Y, 2 Z. Signs: +1 or -1.
    enum Axis : int32_t { eX = 0, eY = 1, eZ = 2 };
    enum Handedness : int32_t { eRightHanded = 0, eLeftHanded = 1 };

    // The default system (predefined 3): +Y up, +Z front, +X coordinate axis.
    constexpr VykAxisSystem() : VykAxisSystem(2, 2, 0) {}

    // From a signed up code (1 X, 2 Y, 3 Z; negative points the other way), a
    // signed front parity (1 or 2: the first or second of the two remaining axes
    // in X, Y, Z order; negative points the other way) and leftHanded (0 right,
    // otherwise left). The coordinate axis is the axis left over, signed so that
    // the system has the asked handedness. An up code outside 1..3 or a front
    // code outside 1..2 gives the default system.
    constexpr VykAxisSystem(int32_t signedUpCode, int32_t signedFrontCode, int32_t leftHanded)
    {
        const int64_t wideUp = signedUpCode < 0 ? -int64_t{signedUpCode} : signedUpCode;
        const int64_t wideFront = signedFrontCode < 0 ? -int64_t{signedFrontCode} : signedFrontCode;
        if (wideUp < 1 || wideUp > 3 || wideFront < 1 || wideFront > 2)
            return; // the members' initialisers hold the default system
        const int32_t up = static_cast<int32_t>(wideUp);
        const int32_t front = static_cast<int32_t>(wideFront);
        mUpAxis = up - 1;
        mUpSign = signedUpCode < 0 ? -1 : 1;
        int32_t remaining[2] = {0, 0};
        int32_t count = 0;
        for (int32_t axis = 0; axis < 3; ++axis) {
            if (axis != mUpAxis && count < 2)
                remaining[count++] = axis;
        }
        const int32_t frontIndex = front == 2 ? 1 : 0;
        mFrontAxis = remaining[frontIndex];
        mFrontSign = signedFrontCode < 0 ? -1 : 1;
        mCoordAxis = remaining[1 - frontIndex];
        mCoordSign = OrientationSign(mUpAxis, mFrontAxis) * mUpSign * mFrontSign * (leftHanded != 0 ? -1 : 1);
    }

    // A copy of predefined system number; any number outside 0..6 gives number 3.
    explicit VykAxisSystem(VykPredefinedAxisSystem number);

    bool operator==(const VykAxisSystem& other) const = default;

    int32_t GetUpAxis() const { return mUpAxis; }
    int32_t GetUpSign() const { return mUpSign; }
    int32_t GetFrontAxis() const { return mFrontAxis; }
    int32_t GetFrontSign() const { return mFrontSign; }
    int32_t GetCoordAxis() const { return mCoordAxis; }
    int32_t GetCoordSign() const { return mCoordSign; }
    // Field-by-field access for the global settings; the axes are not checked.
    void SetUp(int32_t axis, int32_t sign)
    {
        mUpAxis = axis;
        mUpSign = sign;
    }
    void SetFront(int32_t axis, int32_t sign)
    {
        mFrontAxis = axis;
        mFrontSign = sign;
    }
    void SetCoord(int32_t axis, int32_t sign)
    {
        mCoordAxis = axis;
        mCoordSign = sign;
    }

    // 1 for X up, 3 for Z up, 2 otherwise; sign receives the up sign.
    int32_t GetUpAxisCode(int32_t& sign) const;
    // The position (1 or 2) of the front axis among the two axes other than up,
    // in X, Y, Z order; sign receives the front sign.
    int32_t GetFrontAxisCode(int32_t& sign) const;
    // eRightHanded or eLeftHanded: left-handed exactly when the axis matrix has
    // a negative determinant.
    int32_t GetHandedness() const;

    // S: row 0 holds coordSign at column coordAxis, row 1 upSign at column
    // upAxis, row 2 frontSign at column frontAxis; row and column 3 as the
    // identity. A point given along (coordinate, up, front) times S is a world point.
    void GetAxisMatrix(VykAffineMatrix& out) const;
    // out := the matrix that takes a point of the source system to this system
    // (p times out): S(source)^-1 followed by S(this).
    void ComputeConversionMatrix(const VykAxisSystem& source, VykMatrix& out) const;

    // From three letters naming the coordinate, up and front axes; lower case
    // points along the axis, upper case against it. The handedness follows from
    // the three directions. False, with out untouched, unless the text is
    // exactly three distinct letters of x, y, z in either case.
    static bool FromAxisLetters(const char* text, VykAxisSystem& out);

    // Predefined system number (3 for any number outside 0..6).
    static const VykAxisSystem& GetPredefined(VykPredefinedAxisSystem number);

    // The scene conversions below are defined with the other scene
    // conversions above the kernel; the kernel itself never calls them.
    // ---- Classic axis conversion of a scene into this system, from the system
    // of its global settings (nothing when they are equal), which then holds
    // this one. C is ComputeConversionMatrix(source); X . C applies X first.
    // The classic forms return false, changing nothing, for systems of
    // different handedness: a mirror is no rotation, and only the deep
    // conversion carries it. They return false too without global settings
    // (ConvertSceneAxes, ConvertSceneAxesWithRoot), without a "Vyk_Root"
    // wrapper (ConvertSceneAxesWithRoot) or start node (the node-tree forms).
    // The root's children take the change: translation times C, C folded into
    // the pre-rotation, rotation offset and translation limits following;
    // camera vectors, skin cluster matrices and global pose entries below
    // them follow C.
    bool ConvertSceneAxes(VykScene* scene) const;
    // The same through a "Vyk_Root" wrapper, whose "Lcl Rotation" becomes
    // that of C: the nodes below it keep their transforms.
    bool ConvertSceneAxesWithRoot(VykScene* scene, VykNode* vykRoot) const;
    // ---- Deep conversion: every object connected to the scene is rewritten
    // in place (nodes, attributes, geometry, poses, constraints, clusters and
    // curves), so that every global transform G becomes C^T . G . C. The
    // settings take this system first.
    void ConvertSceneAxesDeep(VykScene* scene) const;
    // Every object reachable from the scene through connections, either way
    // (the scene itself only when another object reaches it), each once, in
    // ascending pointer order.
    static void CollectConnectedObjects(VykScene* scene, std::vector<VykObject*>& objects);

    // The node tree below start from source into this system; with rootOnly
    // the children of start keep their transforms (a wrapper took the change).
    bool ConvertNodeTree(VykNode* start, const VykAxisSystem& source, bool rootOnly = false) const;
    // The part of ConvertNodeTree that re-orients the children of start
    // (translations and their curves, pre-rotations, rotation offsets,
    // translation limits); the global values below are left alone.
    bool ConvertTopLevelNodes(VykNode* start, const VykAxisSystem& source) const;
    // "Lcl Translation" of each node re-expressed; curves are not touched.
    void ConvertNodeTranslations(VykArray<VykNode*>& nodes, const VykAxisSystem& source) const;
    // Channel values and first curves of translation curve nodes move to
    // their new axes, negated where the axis turns around.
    void ConvertTranslationCurveNodes(VykArray<VykAnimCurveNode*>& curveNodes, const VykAxisSystem& source) const;
    // Pivot set 0's pre-rotation becomes the angles of R(pre) . C.
    void ConvertPreRotation(VykNode* node, const VykMatrix& c) const;
    // Pivot set 0's rotation offset O becomes O . C + P . C - P, P the rotation pivot.
    void ConvertRotationOffset(VykNode* node, const VykMatrix& c) const;
    // The translation limit record follows C's signed axis permutation: a
    // turned axis swaps and negates its bounds and their switches.
    void ConvertNodeTranslationLimits(VykNode* node, const VykMatrix& c) const;
    // "Position", "UpVector" and "InterestPosition" of the node's camera times C.
    void ConvertCameraVectors(VykNode* node, const VykMatrix& c) const;
    // The matrices of every cluster of the node's skins times C.
    void ConvertClusterMatrices(VykNode* node, const VykMatrix& c) const;
    // Global entries become X . C and move after the local ones, in reverse order.
    void ConvertPoses(VykScene* scene, const VykMatrix& c) const;

private:
    // The sign that makes coordinate axis x up axis = front axis for a
    // right-handed system with positive up and front signs.
    static constexpr int32_t OrientationSign(int32_t upAxis, int32_t frontAxis)
    {
        const int32_t d = upAxis - frontAxis;
        return (d >= -1 && d <= 1 ? -1 : 1) * (d < 0 ? -1 : 1);
    }

    int32_t mUpAxis = 1;
    int32_t mUpSign = 1;
    int32_t mFrontAxis = 2;
    int32_t mFrontSign = 1;
    int32_t mCoordAxis = 0;
    int32_t mCoordSign = 1;
};
