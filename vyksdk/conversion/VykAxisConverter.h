// The conversion between two axis systems as a value: the conversion matrix C
// (a signed permutation, p * C takes a source point to the target system), a
// compact description of it, and the conversions of vectors, rotations,
// rotation orders and boxes that the scene conversions apply.
#pragma once

#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/foundation/VykMatrix.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>
#include <unordered_set>

class VykAnimCurveNode;
class VykCharacter;
class VykCluster;
class VykConstraint;
class VykGeometry;
class VykGeometryBase;
class VykLimits;
class VykMesh;
class VykNode;
class VykNodeAttribute;
class VykObject;
class VykProperty;

// Where each source component j of a converted triple ends (targetIndex[j])
// and whether it arrives negated.
struct VykAxisMap {
    int32_t targetIndex[3] = {0, 1, 2};
    bool negated[3] = {false, false, false};
};

class VykAxisConverter
{
public:
    // Flag bits: bits 2i..2i+1 the column of row i's nonzero entry, 0x40 << i
    // that entry negative, 0x200 source and target of different handedness.
    static constexpr int32_t kHandednessChange = 0x200;

    // A system whose axes are not a permutation of X, Y and Z, or whose signs
    // are not +1 or -1, counts as the default system (predefined 3).
    VykAxisConverter(const VykAxisSystem& source, const VykAxisSystem& target);

    const VykMatrix& GetMatrix() const { return mMatrix; }
    int32_t GetFlags() const { return mFlags; }
    bool ChangesHandedness() const { return (mFlags & kHandednessChange) != 0; }
    // The column of row i's nonzero entry and its sign.
    int32_t GetColumn(int row) const { return (mFlags >> (2 * row)) & 3; }
    double GetSign(int row) const { return (mFlags & (0x40 << row)) != 0 ? -1.0 : 1.0; }

    // out[c_i] = v[i], no sign applied; w copied.
    VykVector4 PermuteVector(const VykVector4& v) const;
    // t * C.
    VykVector4 ConvertTranslation(const VykVector4& t) const;
    // Euler XYZ angles (degrees) of the rotation C^T . R(e) . C.
    VykVector4 ConvertRotation(const VykVector4& euler) const;
    // The scaling of C^T . D(s) . C: the components permuted, their signs as
    // the scaling extraction gives them.
    VykVector4 ConvertScaling(const VykVector4& scaling) const;
    // The angles in order `to` of C^T . M . C, M the rotation of e in order `from`.
    VykVector4 ConvertEulerWithOrders(const VykVector4& euler, int fromOrder, int toOrder) const;
    // Euler XYZ angles of C^T . R(e), times X on the right when the
    // handedness changes (attribute rotations keep their own frame).
    VykVector4 ConvertAttributeRotation(const VykVector4& euler, const VykMatrix& x) const;

    // The rotation order whose first two axes are the converted first two
    // axes of order; the spheric order (6) stays.
    int32_t MapRotationOrder(int32_t order) const;
    // Both corners converted by the signed permutation; per axis the smaller
    // value ends in min.
    void ConvertBox(double min[3], double max[3]) const;

    void BuildAxisMap(VykAxisMap& out) const;
    // From the probe (1, 2, 3) degrees converted between the two orders.
    void BuildAxisMapFromEuler(int fromOrder, int toOrder, VykAxisMap& out) const;
    // The classification of a converted probe (1, 2, 3): component k whose
    // magnitude is within 0.49 of j + 1 receives source component j.
    static void ClassifyProbe(const VykVector4& probe, VykAxisMap& out);
    // The map of a converted probe (1, 2, 3): entries no component matches
    // have targetIndex -1.
    static VykAxisMap MapOfProbe(const VykVector4& probe);
    // A limit record follows the map: a negated axis exchanges and negates
    // its bounds and exchanges their enable bits; target axes that no source
    // axis reaches get bounds 0 and no enable bit. The active bit stays.
    static void RemapLimits(VykLimits& limits, const VykAxisMap& map);

    // ---- Deep conversion: every object of a scene rewritten in place.
    // Nodes, node attributes, poses (every entry C^T . X . C), constraints
    // and clusters; other objects are left alone. Nothing for null.
    void ConvertObject(VykObject* object) const;

    // Nodes: both pivot sets, the rotation order, local translation,
    // rotation and scaling with their curves, the damping triples and the
    // three limit records.
    void ConvertNode(VykNode* node) const;
    void ConvertNodePivots(VykNode* node, int32_t pivotSet) const;

    // Property converters: the value, and, for an animatable property, every
    // curve node connected to it (each once).
    void ConvertTranslationProperty(VykProperty property) const;
    void ConvertScalingProperty(VykProperty property) const;
    void ConvertRotationProperty(VykProperty& property) const;
    void ConvertRotationPropertyResampled(VykProperty& property) const;
    void ConvertVectorProperty(VykProperty& property) const;
    void ConvertEulerProperty(VykProperty property, int32_t oldOrder, int32_t newOrder) const;

    // Curve-node converters: channel values converted, the first curve of
    // each channel moved (and negated) by the axis map of the conversion.
    void ConvertTranslationCurveNode(VykAnimCurveNode* curveNode) const;
    void ConvertScalingCurveNode(VykAnimCurveNode* curveNode) const;
    void ConvertRotationCurveNode(VykAnimCurveNode* curveNode) const;
    void ConvertVectorCurveNode(VykAnimCurveNode* curveNode) const;
    void ConvertEulerCurveNode(VykAnimCurveNode* curveNode, int32_t oldOrder, int32_t newOrder) const;
    // The three rotation curves re-keyed at the union of their key times
    // with converted, linear keys, then unrolled. Every key is evaluated
    // before any is written.
    void ResampleRotationCurveNode(VykAnimCurveNode* curveNode) const;
    static void CollectPropertyCurveNodes(const VykProperty& property, std::unordered_set<VykAnimCurveNode*>& out);

    void ConvertTranslationLimits(VykLimits& limits) const;
    void ConvertRotationLimits(VykLimits& limits, int32_t oldOrder, int32_t newOrder) const;
    void ConvertScalingLimits(VykLimits& limits) const;

    // Node attributes, geometry, constraints and clusters.
    void ConvertNodeAttribute(VykNodeAttribute* attribute) const;
    // Control points (x, y, z permuted, w kept: rational weights survive),
    // the bounding box and the normal, tangent and binormal vectors.
    void ConvertGeometryBase(VykGeometryBase* geometry, bool skipControlPoints) const;
    // ConvertGeometryBase, then the pivot X := C^T . X . C (stored always).
    void ConvertGeometry(VykGeometry* geometry, bool skipControlPoints) const;
    // ConvertGeometry; when the handedness changes every polygon's corners
    // after the first are reversed, with its by-polygon-vertex layer values
    // and its edges, so each edge keeps its vertex pair and its values.
    void ConvertMesh(VykMesh* mesh) const;
    // The entries start+1 .. start+count-1 of every by-polygon-vertex
    // element of types 1 to 13 reversed (direct or index array by the
    // element's reference mode).
    static void ReversePolygonLayerElements(VykGeometryBase* geometry, int32_t count, int32_t start);
    void ConvertCluster(VykCluster* cluster) const;
    void ConvertConstraint(VykConstraint* constraint) const;
    void ConvertCharacter(VykCharacter* character) const;
    // p0, p1, p2 := the old values of p[c_0], p[c_1], p[c_2].
    void PermuteBoolProperties(VykProperty& p0, VykProperty& p1, VykProperty& p2) const;

private:
    VykMatrix mMatrix;
    int32_t mFlags = 0;
};
