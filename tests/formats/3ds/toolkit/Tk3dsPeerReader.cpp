/*
 * Loads a 3DS file with lib3ds and adds up what it holds. Meshes, materials, cameras and lights
 * are walked as linked lists, while nodes and their keys are gathered by recursion over the node
 * tree. Without VYK_HAVE_PEER_3DS the same two functions are built as stubs that return false, so
 * callers link either way and can ask first whether the reader is there.
 */
#include "tests/formats/3ds/toolkit/Tk3dsPeerReader.h"

#ifdef VYK_HAVE_PEER_3DS
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

namespace {

// The loop follows the siblings and the recursion their children; null gives 0 and ends it. A root
// with two childless children counts 1 + 2 = 3.
uint32_t Tk3dsPeerNodes(const Lib3dsNode* node)
{
    uint32_t count = 0;
    for (; node; node = node->next)
        count += 1 + Tk3dsPeerNodes(node->childs);
    return count;
}

// A template, because the tracks differ in their key type but chain the keys alike through keyL
// and next.
template <typename Track>
uint32_t Tk3dsPeerTrackKeys(const Track& track)
{
    uint32_t count = 0;
    for (auto* key = track.keyL; key; key = key->next)
        ++count;
    return count;
}

// The keys of the tracks the SDK's reader imports: position, rotation and
// scale of objects; position, field of view and roll of cameras; position
// of targets; position and colour of lights, and the hotspot of spots.
uint32_t Tk3dsPeerKeys(const Lib3dsNode* node)
{
    uint32_t count = 0;
    for (; node; node = node->next) {
        const Lib3dsNodeData& data = node->data;
        switch (node->type) {
        case LIB3DS_OBJECT_NODE:
            count += Tk3dsPeerTrackKeys(data.object.pos_track) + Tk3dsPeerTrackKeys(data.object.rot_track) +
                     Tk3dsPeerTrackKeys(data.object.scl_track);
            break;
        case LIB3DS_CAMERA_NODE:
            count += Tk3dsPeerTrackKeys(data.camera.pos_track) + Tk3dsPeerTrackKeys(data.camera.fov_track) +
                     Tk3dsPeerTrackKeys(data.camera.roll_track);
            break;
        case LIB3DS_TARGET_NODE:
            count += Tk3dsPeerTrackKeys(data.target.pos_track);
            break;
        case LIB3DS_LIGHT_NODE:
            count += Tk3dsPeerTrackKeys(data.light.pos_track) + Tk3dsPeerTrackKeys(data.light.col_track) +
                     Tk3dsPeerTrackKeys(data.light.hotspot_track);
            break;
        case LIB3DS_SPOT_NODE:
            count += Tk3dsPeerTrackKeys(data.spot.pos_track);
            break;
        // Other kinds add no keys of their own, but their children are still visited below.
        default:
            break;
        }
        count += Tk3dsPeerKeys(node->childs);
    }
    return count;
}

} // namespace

bool Tk3dsPeerAvailable()
{
    return true;
}

bool Tk3dsPeerCount(const std::string& path, Tk3dsPeerCounts* counts)
{
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
    // A refused file leaves the caller's counts as they were; they are reset after a successful
    // load, since the loops add to them.
    if (!file)
        return false;
    *counts = {};
    for (const Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next) {
        ++counts->meshes;
        counts->points += mesh->points;
        counts->faces += mesh->faces;
        counts->texels += mesh->texels;
    }
    for (const Lib3dsMaterial* material = file->materials; material; material = material->next)
        ++counts->materials;
    for (const Lib3dsCamera* camera = file->cameras; camera; camera = camera->next)
        ++counts->cameras;
    for (const Lib3dsLight* light = file->lights; light; light = light->next)
        ++counts->lights;
    counts->nodes = Tk3dsPeerNodes(file->nodes);
    counts->frames = static_cast<uint32_t>(file->frames);
    counts->keys = Tk3dsPeerKeys(file->nodes);
    lib3ds_file_free(file);
    return true;
}

#else

bool Tk3dsPeerAvailable()
{
    return false;
}

// The stub leaves the counts untouched.
bool Tk3dsPeerCount(const std::string&, Tk3dsPeerCounts*)
{
    return false;
}

#endif
