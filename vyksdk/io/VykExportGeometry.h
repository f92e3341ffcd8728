// The meshes a writer writes, made on the side so that the scene it writes
// stays as it is: a node's own mesh where it needs no change, else a copy
// (given a control point per corner, cut into triangles, or tessellated from
// a surface) owned here until the writer is done with it.
#pragma once

#include <map>
#include <tuple>
#include <vector>

class VykManager;
class VykMesh;
class VykNodeAttribute;

class VykExportGeometry
{
public:
    explicit VykExportGeometry(VykManager* manager) : mManager(manager) {}
    ~VykExportGeometry();
    VykExportGeometry(const VykExportGeometry&) = delete;
    VykExportGeometry& operator=(const VykExportGeometry&) = delete;

    // The mesh written for the attribute. A NURBS, patch or NURBS surface
    // gives its tessellation (null when it cannot be tessellated). A mesh
    // with splitCorners first gets a control point per corner (where its
    // normals allow it), with triangulate is cut into triangles (kept with its
    // polygons when it cannot be cut), and is returned itself when neither
    // changes it. With deformers the mesh is always a copy, carrying copies
    // of the deformers (for a writer that deforms the points it writes). Any other
    // attribute gives null. The same request gives the same mesh.
    VykMesh* MeshFor(VykNodeAttribute* attribute, bool triangulate, bool splitCorners, bool deformers = false);
    // Destroys every mesh made so far.
    void Clear();

private:
    // A copy of the mesh attached to nothing, with copies of its deformers or without any.
    VykMesh* Copy(VykMesh* mesh, bool deformers);
    VykMesh* Make(VykNodeAttribute* attribute, bool triangulate, bool splitCorners, bool deformers);
    void Destroy(VykMesh* mesh);

    VykManager* mManager = nullptr;
    std::map<std::tuple<VykNodeAttribute*, bool, bool, bool>, VykMesh*> mMade;
    std::vector<VykMesh*> mOwned;
};
