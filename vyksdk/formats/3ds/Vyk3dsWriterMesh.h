// Mesh objects of a 3DS export: the node's mesh in the file's world space,
// triangulated, with UVs, smoothing groups and one material group
// per combination of material and textures. A mesh past 65,535 vertices or
// faces is written as several objects.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"

#include <string>
#include <vector>

class VykMesh;
class VykNode;
struct Vyk3dsExportContext;

// Where the mesh objects go (Y-up): the control points' transform into the
// file's world space (the node's global and geometric transforms) and the
// mesh matrix stored beside them.
struct Vyk3dsNodeTransform
{
    VykAffineMatrix points;
    VykAffineMatrix mesh;
};

// Stores the mesh objects of the node's mesh in the context's database and
// their materials; the names of the objects stored, in order: the first is
// the node's (cut) name, the others new cut names. Empty when the mesh has no
// polygons or control points. textures: the caller's texture switch for this
// node. The scene is not changed.
std::vector<std::string> Vyk3dsWriteMeshObjects(Vyk3dsExportContext& context, VykNode* node, VykMesh* mesh,
                                                const Vyk3dsNodeTransform& transform, bool textures);

// The smoothing group of the index-th flat face (from 1): 4, 16, ..., 2^30,
// then again from 4.
uint32_t Vyk3dsFlatFaceGroup(uint32_t index);

// Largest vertex and face counts of one 3DS mesh object.
constexpr uint32_t kVyk3dsMeshLimit = 65535;
