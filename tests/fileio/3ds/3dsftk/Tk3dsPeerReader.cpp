/*
 * Counts the contents of a 3DS file with lib3ds, an independent reader whose figures can be set
 * against others. Without VYK_HAVE_PEER_3DS the same two functions are built without the library
 * and return false.
 */
#include "tests/fileio/3ds/3dsftk/Tk3dsPeerReader.h"

#ifdef VYK_HAVE_PEER_3DS
#include <lib3ds/camera.h>
#include <lib3ds/file.h>
#include <lib3ds/light.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

namespace {

// Walks the siblings in a loop and descends into children by recursion. One node with two leaf
// children gives 1 + (1 + 1) = 3, and a null list gives 0.
uint32_t Tk3dsPeerNodes(const Lib3dsNode* node)
{
    uint32_t count = 0;
    for (; node; node = node->next)
        count += 1 + Tk3dsPeerNodes(node->childs);
    return count;
}

} // namespace

bool Tk3dsPeerAvailable()
{
    return true;
}

// A file that cannot be loaded leaves the counts untouched; otherwise they are cleared first, so
// nothing from an earlier call is added in.
bool Tk3dsPeerCount(const std::string& path, Tk3dsPeerCounts* counts)
{
    Lib3dsFile* file = lib3ds_file_load(path.c_str());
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
    lib3ds_file_free(file);
    return true;
}

#else

bool Tk3dsPeerAvailable()
{
    return false;
}

bool Tk3dsPeerCount(const std::string&, Tk3dsPeerCounts*)
{
    return false;
}

#endif
