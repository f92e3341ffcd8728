// What the parts of one 3DS export share: the writer's options, the scene
// with the exported animation, the database being filled, the name list and
// the bookkeeping of written names and texture copies.
#pragma once

#include "vyksdk/formats/3ds/Vyk3dsWriterGlobals.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterKeySpans.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterMeshScratch.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterNameCutter.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterPlacement.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>

class VykAnimLayer;
class VykAnimStack;
class VykManager;
class VykNode;
class VykProperty;
class VykScene;
struct Tk3dsDatabase;

// The writer's switches, in the order of its fields; the values are those a
// writer holds before its first Write.
struct Vyk3dsExportOptions
{
    bool texture = true;
    bool material = true;
    bool animation = true;
    bool mesh = true;
    bool light = true;
    bool camera = true;
    bool ambientLight = true;
    bool texUVsByPolygon = false;
    bool referenceNode = false;
    bool rescaling = true;
};

struct Vyk3dsExportContext
{
    VykManager* manager = nullptr;
    VykScene* scene = nullptr;
    Tk3dsDatabase* db = nullptr;
    Vyk3dsExportOptions options;
    bool animate = true;
    VykAnimStack* stack = nullptr;
    VykAnimLayer* layer = nullptr;
    // The animation interval of each node's subtree in the exported stack.
    Vyk3dsKeySpans keySpans;
    // The global matrices the keyframer samples, evaluated ahead of the walk.
    Vyk3dsSampledGlobals globals;
    // Mesh objects built so far; part of generated material names.
    int32_t meshCounter = 0;
    // Names of nodes and mesh parts; names of materials, generated ones
    // included. 3DS keeps objects and materials apart, so a material may
    // share a node's name.
    Vyk3dsNameCutter names;
    Vyk3dsNameCutter materialNames;
    // Folder of the 3DS file; texture copies go there.
    VykString folder;
    // Texture file (absolute name) -> its short name, and the short names given.
    std::map<std::string, std::string> shortNames;
    std::set<std::string> givenShortNames;
    // Every node written to the keyframer so far; the reference node stands
    // for its parent.
    std::unordered_map<const VykNode*, Vyk3dsKeyframerNode> keyframerNodes;
    // The reference node above each node walked (null for none).
    std::unordered_map<const VykNode*, VykNode*> referenceOf;
    // The time the mesh objects and the static records show: frame 0, or the
    // static values when the animation is not exported.
    VykTime referenceTime;
    // The name the material "Default" got, once one was written.
    std::string defaultMaterialName;
    // The name of each 3DS material written so far, by its material, whether
    // it is "Default", and its first and second texture: meshes that share
    // one combination share its 3DS material.
    using MaterialKey = std::tuple<const void*, bool, const void*, const void*>;
    std::map<MaterialKey, std::string> materialRecordNames;
    // The combination written under each material's own name: its first.
    std::map<const void*, MaterialKey> ownNameHolders;
    // The working arrays of the mesh objects, refilled for each mesh.
    Vyk3dsMeshScratch meshScratch;
};

// The time of frame i at 30 frames per second.
inline VykTime Vyk3dsFrameTime(int64_t frame)
{
    VykTime time;
    time.SetTime(0, 0, 0, frame, 0, VykTimeMode::Frames30);
    return time;
}

// 3DS is Z-up: (x, y, z) is stored as (x, -z, y).
inline VykVector4 Vyk3dsToFilePoint(const VykVector4& p)
{
    return VykVector4(p[0], -p[2], p[1], 0.0);
}
