// The working arrays of a 3DS export's mesh objects. They are kept by the
// export and refilled for each mesh, so that a scene of many meshes does not
// allocate and free them once per mesh.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsPrimitives.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>
#include <tuple>
#include <vector>

// One triangle of a mesh: its vertices, smoothing group, material number and
// first and second texture numbers (-1 for none).
struct Vyk3dsMeshFace
{
    uint32_t v[3];
    uint32_t group;
    int32_t material;
    int32_t first;
    int32_t second;
};

struct Vyk3dsMeshScratch
{
    // The node's geometry made ready for 3DS: vertices in file coordinates,
    // one UV per vertex and the triangles.
    std::vector<Tk3dsPoint> points;
    std::vector<Tk3dsTexPoint> uvs;
    std::vector<Vyk3dsMeshFace> faces;
    // The control points in the file's world space.
    std::vector<VykVector4> moved;
    // Per vertex: the part that last took it (splitting), its number in the
    // part being stored (-1 none); the vertices of that part in order.
    std::vector<uint32_t> stamp;
    std::vector<int32_t> local;
    std::vector<uint32_t> used;
    // The (material, first texture, second texture) numbers of the faces,
    // sorted and made unique: the mesh's material groups.
    std::vector<std::tuple<int32_t, int32_t, int32_t>> combinations;
};
