// Where a 3DS export puts each node. The file holds mesh vertices in world
// space beside the mesh's matrix, and its keyframer places every node by a
// position, rotation and scale relative to its keyframer parent. A reader
// takes a mesh's vertices into the mesh's own space through the inverse of
// that matrix, flipped on X when the matrix is left-handed, and places them
// with the keyframer node. So a mesh is written with the world points the
// scene draws, its keyframer node with what its local transform (pivots,
// offsets, pre- and post-rotation, rotation order) amounts to, and a matrix
// equal to the keyframer's placement, mirrored when the node is: what the
// keyframer cannot hold (a geometric transform, a shear) stays in the points.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"

#include <string>

class VykNode;
struct Vyk3dsExportContext;

// How a keyframer node places its children: not at all (the reference node,
// whose children the file holds in its space), by its whole transform
// (objects and dummies), or by its position only (lights and cameras, whose
// keyframer nodes have no rotation or scale).
enum class Vyk3dsFrameKind { Identity, Full, TranslationOnly };

// A node written to the keyframer.
struct Vyk3dsKeyframerNode
{
    // Its keyframer name ("Box", "$$$DUMMY.Group"); for the reference node
    // that of its parent, which its children name instead.
    std::string name;
    VykNode* node = nullptr;
    Vyk3dsFrameKind kind = Vyk3dsFrameKind::Full;
    // The node's placement is left-handed: its keyframer node holds it
    // mirrored on X, so that the keyframer stays right-handed.
    bool mirrored = false;
    // Its keyframer placement at the reference time, as its written tracks
    // and those of its keyframer parents compose it (Y-up, file space).
    VykAffineMatrix frame;
};

// A local keyframer transform and the matrix it composes.
struct Vyk3dsLocalPlacement
{
    VykVector4 translation;
    VykQuaternion rotation;
    VykVector4 scaling{1.0, 1.0, 1.0, 0.0};
    VykAffineMatrix matrix;
};

// Whether the node is the reference node a 3DS import makes ("Vyk_Root"):
// its scale becomes the file's master scale and it is not written itself.
bool Vyk3dsIsReferenceNode(const VykNode* node);

// Whether nothing moves the node: the local translation, rotation and
// scaling of the node and of every node above it have no curves of more than
// one key (in layers of a fixed weight), and none of them has a look-at
// target or up node. Such a node is placed alike at every time other than
// the reference time.
bool Vyk3dsHoldsStill(const VykNode* node);

// The node's global matrix in the file's space at the time: below the
// reference node ("Vyk_Root..."), relative to that node.
VykAffineMatrix Vyk3dsFileWorld(const Vyk3dsExportContext& context, VykNode* node, const VykTime& time);

// The entry of the node's parent when that parent was written; null when the
// node hangs at the top of the keyframer.
const Vyk3dsKeyframerNode* Vyk3dsWrittenParent(const Vyk3dsExportContext& context, const VykNode* node);

// The node's entry before it is written: kind, handedness and its frame at
// the reference time. The caller names it and registers it.
Vyk3dsKeyframerNode Vyk3dsPlaceNode(const Vyk3dsExportContext& context, VykNode* node, Vyk3dsFrameKind kind);

// The node's local keyframer transform at the time: its file-space matrix
// (mirrored as the entry says) seen from its keyframer parent's placement.
// For a TranslationOnly entry only the translation is set.
Vyk3dsLocalPlacement Vyk3dsLocalAt(const Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry,
                                   const VykTime& time);

// The position of a node (a look-at target) at the time, seen from the
// placement of its own keyframer parent.
VykVector4 Vyk3dsLocalPosition(const Vyk3dsExportContext& context, VykNode* node, const VykTime& time);

// A matrix mirrored on X in its own space: the X axis row negated.
VykAffineMatrix Vyk3dsMirroredOnX(const VykAffineMatrix& matrix);

// The matrix in the file's Z-up axes: rows X, Y, Z axis and origin, as floats.
void Vyk3dsFileMatrix(const VykAffineMatrix& matrix, float out[12]);
