// 3DS files made for the reader tests with the chunk toolkit's own writer:
// the records a test fills, put into a new database and written to a file.
#pragma once

#include "vyksdk/formats/3ds/toolkit/Tk3dsBackground.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCamera.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsCameraMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsFileTable.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLight.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsLightMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMesh.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshMotion.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMeshSettings.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsRelease.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Builds 3DS records in memory and writes them out as one mesh file. The builder methods allocate
// a record through the toolkit, fill in its name and a few plain values, keep the pointer in a
// vector and hand the same pointer back, so a test can change the record further before it calls
// Write. Write puts the kept records into a new database and saves that. This object owns the
// records until its destructor releases them, so a test must not free a returned pointer or use it
// after the object is gone.
class Vyk3dsTestFile
{
public:
    Vyk3dsTestFile() = default;
    // A copy would hold the same raw pointers, and both destructors would release them.
    Vyk3dsTestFile(const Vyk3dsTestFile&) = delete;
    Vyk3dsTestFile& operator=(const Vyk3dsTestFile&) = delete;
    ~Vyk3dsTestFile()
    {
        // The elements are taken by reference because the toolkit's release functions want the
        // address of the pointer, here the vector's own element.
        for (Tk3dsMesh*& mesh : meshes)
            FreeMesh3ds(&mesh);
        for (Tk3dsMaterial*& material : materials)
            ReleaseMaterial3ds(&material);
        for (Tk3dsLight*& light : lights)
            ReleaseLight3ds(&light);
        for (Tk3dsCamera*& camera : cameras)
            ReleaseCamera3ds(&camera);
        for (Tk3dsMeshMotion*& motion : meshNodes)
            FreeMeshMotion3ds(&motion);
        for (Tk3dsOmniMotion*& motion : omniNodes)
            FreeOmniMotion3ds(&motion);
        for (Tk3dsSpotMotion*& motion : spotNodes)
            FreeSpotMotion3ds(&motion);
        for (Tk3dsCameraMotion*& motion : cameraNodes)
            FreeCameraMotion3ds(&motion);
        ReleaseMeshSet3ds(&settings);
    }

    // A mesh of vertexCount points (x = index) and faces (i, i+1, i+2) mod the
    // count, with texture vertices (u = index) and smoothing group 1 when asked.
    Tk3dsMesh* Mesh(const char* name, uint16_t vertexCount, uint16_t faceCount, bool uvs = false,
                    bool smoothing = false)
    {
        Tk3dsMesh* mesh = nullptr;
        // The flags choose the optional arrays to set up; the loops below fill texVertices and
        // smoothGroups under the same two conditions, so the two places must change together.
        uint32_t flags = (uvs ? kTk3dsMeshTexVertices : 0u) | (smoothing ? kTk3dsMeshSmoothGroups : 0u);
        SetupMesh3ds(&mesh, vertexCount, faceCount, flags);
        std::strcpy(mesh->name, name);
        for (uint16_t i = 0; i < vertexCount; ++i) {
            // Point 8 becomes (8, 1, 2). The x alone tells the points apart, since y repeats after
            // 7 points and z after 3.
            mesh->vertices[i] = {float(i), float(i % 7), float(i % 3)};
            if (uvs)
                mesh->texVertices[i] = {float(i), 0.5f};
        }
        for (uint16_t f = 0; f < faceCount; ++f) {
            // With 4 vertices, faces 0 to 3 are (0,1,2), (1,2,3), (2,3,0) and (3,0,1). The
            // remainder keeps the corners in range when there are more faces than vertices. A mesh
            // with faces needs at least one vertex, and three for a face to have distinct corners.
            mesh->faces[f] = {uint16_t(f % vertexCount), uint16_t((f + 1) % vertexCount),
                              uint16_t((f + 2) % vertexCount), 7};
            if (smoothing)
                mesh->smoothGroups[f] = 1;
        }
        meshes.push_back(mesh);
        return mesh;
    }

    // Material groups of the mesh, each {material name, faces}.
    static void Groups(Tk3dsMesh* mesh, const std::vector<std::pair<const char*, std::vector<uint16_t>>>& groups)
    {
        // The count goes into the mesh first because the allocation call is given no count of its
        // own. Groups {"red", {0, 2}} and {"blue", {1}} give a matGroupCount of 2 and face counts
        // of 2 and 1.
        mesh->matGroupCount = static_cast<uint16_t>(groups.size());
        AllocMeshArrays3ds(mesh, kTk3dsMeshMatGroups);
        for (size_t g = 0; g < groups.size(); ++g) {
            std::strcpy(mesh->matGroups[g].name, groups[g].first);
            mesh->matGroups[g].faceCount = static_cast<uint16_t>(groups[g].second.size());
            // Each group has its own face array, which must exist before the indices are copied
            // in. The indices are not compared with the mesh's face count.
            AllocMaterialGroupFaces3ds(mesh, static_cast<uint16_t>(g), mesh->matGroups[g].faceCount);
            for (size_t i = 0; i < groups[g].second.size(); ++i)
                mesh->matGroups[g].faces[i] = groups[g].second[i];
        }
    }

    // An empty map name is the default, so a test names just the maps it wants.
    Tk3dsMaterial* Material(const char* name, const char* map1 = "", const char* map2 = "")
    {
        Tk3dsMaterial* material = nullptr;
        InitMaterial3ds(&material);
        std::strcpy(material->name, name);
        std::strcpy(material->texture.name, map1);
        std::strcpy(material->texture2.name, map2);
        materials.push_back(material);
        return material;
    }

    Tk3dsLight* Light(const char* name, bool spot, float multiplier = 1.0f)
    {
        Tk3dsLight* light = nullptr;
        // Both kinds share one record type and one vector; the initializer called here is what
        // makes a light a spotlight.
        if (spot)
            InitSpotlight3ds(&light);
        else
            InitLight3ds(&light);
        std::strcpy(light->name, name);
        // Set after the initializer, so the argument decides the value, 1 by default.
        light->multiplier = multiplier;
        lights.push_back(light);
        return light;
    }

    Tk3dsCamera* Camera(const char* name)
    {
        Tk3dsCamera* camera = nullptr;
        InitCamera3ds(&camera);
        std::strcpy(camera->name, name);
        cameras.push_back(camera);
        return camera;
    }

    // The parent is stored as a name and is not looked up among meshNodes, so a test may name a
    // parent that it adds later or not at all.
    Tk3dsMeshMotion* MeshNode(const char* name, const char* parent = "", uint32_t positionKeys = 1,
                              uint32_t rotationKeys = 1, uint32_t scaleKeys = 1)
    {
        Tk3dsMeshMotion* motion = nullptr;
        // The key counts fix how many keys the test can fill; no key values are set here. The last
        // two tracks get no keys.
        SetupMeshMotion3ds(&motion, positionKeys, rotationKeys, scaleKeys, 0, 0);
        std::strcpy(motion->name, name);
        std::strcpy(motion->parentName, parent);
        meshNodes.push_back(motion);
        return motion;
    }

    Tk3dsOmniMotion* OmniNode(const char* name, uint32_t positionKeys = 1, uint32_t colorKeys = 1)
    {
        Tk3dsOmniMotion* motion = nullptr;
        SetupOmniMotion3ds(&motion, positionKeys, colorKeys);
        std::strcpy(motion->name, name);
        omniNodes.push_back(motion);
        return motion;
    }

    Tk3dsSpotMotion* SpotNode(const char* name, const char* parent = "", const char* targetParent = "")
    {
        Tk3dsSpotMotion* motion = nullptr;
        // One key for each of the six tracks; unlike the mesh and omni nodes, the counts cannot be
        // chosen by the caller.
        SetupSpotMotion3ds(&motion, 1, 1, 1, 1, 1, 1);
        std::strcpy(motion->name, name);
        std::strcpy(motion->parentName, parent);
        std::strcpy(motion->targetParentName, targetParent);
        spotNodes.push_back(motion);
        return motion;
    }

    Tk3dsCameraMotion* CameraNode(const char* name, uint32_t fovKeys = 1)
    {
        Tk3dsCameraMotion* motion = nullptr;
        // Only the second count comes from the caller; the other tracks get one key each.
        SetupCameraMotion3ds(&motion, 1, fovKeys, 1, 1);
        std::strcpy(motion->name, name);
        cameraNodes.push_back(motion);
        return motion;
    }

    // Writes every record into a new mesh file; false on a toolkit error.
    bool Write(const std::string& path)
    {
        // Clears errors left by earlier toolkit calls, the builders' included, so that the result
        // speaks for this write alone.
        ResetErrors3ds();
        Tk3dsDatabase* db = nullptr;
        InitDatabase3ds(&db);
        NewDatabase3ds(db, kTk3dsMeshFile);
        if (settings)
            PutMeshSet3ds(db, settings);
        // Records of one kind go in by the order in which they were created, so a test can rely on
        // that order within a kind.
        for (const Tk3dsMaterial* material : materials)
            PutMaterial3ds(db, material);
        for (const Tk3dsMesh* mesh : meshes)
            PutMesh3ds(db, mesh);
        for (const Tk3dsLight* light : lights)
            PutLight3ds(db, light);
        for (const Tk3dsCamera* camera : cameras)
            PutCamera3ds(db, camera);
        for (const Tk3dsMeshMotion* motion : meshNodes)
            AddMeshMotion3ds(db, motion);
        for (const Tk3dsOmniMotion* motion : omniNodes)
            AddOmniMotion3ds(db, motion);
        for (const Tk3dsSpotMotion* motion : spotNodes)
            AddSpotMotion3ds(db, motion);
        for (const Tk3dsCameraMotion* motion : cameraNodes)
            AddCameraMotion3ds(db, motion);
        Tk3dsFile* file = OpenFile3ds(path.c_str(), "wb");
        WriteDatabase3ds(file, db);
        // The result is taken before the reset below wipes the error state. Closing the file and
        // releasing the database come later and do not change it.
        const bool written = !ErrorPending3ds();
        ResetErrors3ds();
        CloseFile3ds(file);
        ReleaseDatabase3ds(&db);
        // Leaves no error from the clean-up behind for the next toolkit call.
        ResetErrors3ds();
        return written;
    }

    // Optional: no method here creates it. A test assigns it, Write puts it into the file when it
    // is set, and the destructor releases it.
    Tk3dsMeshSettings* settings = nullptr;
    std::vector<Tk3dsMesh*> meshes;
    std::vector<Tk3dsMaterial*> materials;
    std::vector<Tk3dsLight*> lights;
    std::vector<Tk3dsCamera*> cameras;
    std::vector<Tk3dsMeshMotion*> meshNodes;
    std::vector<Tk3dsOmniMotion*> omniNodes;
    std::vector<Tk3dsSpotMotion*> spotNodes;
    std::vector<Tk3dsCameraMotion*> cameraNodes;
};
