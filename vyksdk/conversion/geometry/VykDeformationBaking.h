// Blend shapes and skins baked into plain points, for the writers of formats
// that hold no deformers (OBJ, DXF). Both operations work in place on a point
// array indexed by control point and read static values only.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykVector4.h"

#include <functional>

class VykGeometry;
class VykNode;

// The global matrix of a link node or associate model, as a writer takes it.
using VykGlobalMatrixSource = std::function<VykAffineMatrix(VykNode*)>;

// Moves the points by every blend-shape channel at its static "DeformPercent",
// as the deformation evaluator blends shapes (in-between targets mixed, a
// target whole at its full weight). Targets are read only as far as they hold
// points and weights.
void BakeBlendShapes(VykGeometry* geometry, VykVector4* points, int count);

// Linear skinning by the geometry's first skin, in the link mode of its first
// cluster (0 normalize, 1 additive, 2 total one). meshGlobal is the mesh
// node's own global matrix; global gives those of links and associate models.
void BakeSkin(const VykAffineMatrix& meshGlobal, VykGeometry* geometry, VykVector4* points, int count,
              const VykGlobalMatrixSource& global);

// The node's static local matrix: "Lcl Translation", "Lcl Rotation" (Euler
// XYZ, degrees) and "Lcl Scaling" only, no animation, pivots or orders.
VykAffineMatrix ComputeNodeLocalMatrix(VykNode* node);
// The product of the static local matrices from the root down to the node.
VykAffineMatrix ComputeNodeGlobalMatrix(VykNode* node);

// The evaluated global transform at infinite time (what the OBJ writer uses).
VykAffineMatrix VykEvaluatedGlobalMatrix(VykNode* node);

// Bakes the geometry's blend shapes and first skin into its control points,
// and, when normals are given, the normals through tips carried along (the
// deformed point plus normal, minus the deformed point): a blend shape moves
// each tip with its point, a skin deforms it as a point.
void VykBakeDeformations(const VykAffineMatrix& meshGlobal, VykGeometry* geometry, VykVector4* points,
                         int count, VykVector4* normals, int normalCount, const VykGlobalMatrixSource& global);
