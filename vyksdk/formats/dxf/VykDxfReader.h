// The reader plug-in of DXF drawings in text form (".dxf"): polyface meshes,
// 3D faces and block insertions become nodes with meshes and Lambert
// materials coloured after the drawing's colour numbers, one node per layer,
// per entity or per block (the "ObjectDerivation" option), under a node
// "Vyk_Root" (unless that option is off). The drawing's Z-up point (x, y, z)
// is stored as (x, z, -y) in the scene's Y-up axes. The file is read into
// memory and cut into group-code/value pairs.
#pragma once

#include "vyksdk/io/VykNameProcessor.h"
#include "vyksdk/io/VykSingleFileReader.h"
#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/formats/dxf/VykDxfInsertPlacement.h"
#include "vyksdk/formats/dxf/VykDxfLayerMap.h"
#include "vyksdk/formats/dxf/VykDxfMeshLists.h"
#include "vyksdk/formats/dxf/VykDxfPairReader.h"
#include "vyksdk/formats/dxf/VykDxfPassedOver.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykVector4.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class VykImporter;
class VykMesh;
class VykNode;
class VykScene;
class VykSurfaceLambert;

class VykDxfReader : public VykSingleFileReader
{
public:
    // Blocks inserted inside blocks are expanded this deep at most, and this
    // many times in all per read; a block is never expanded inside itself.
    static constexpr int kMaxBlockDepth = 64;
    static constexpr int kMaxBlockExpansions = 100000;

    VykDxfReader(VykManager* manager, int readerId, VykStatus* status);

    // The file is opened in binary mode; open, close and is-open are
    // VykSingleFileReader's.
    bool GetReadOptions(bool) override { return true; }
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress.SetTracker(progress); }
    // Reads the drawing into the scene. A false result always carries a
    // status: the framework's messages, code 1 "File is corrupted (or
    // invalid)" for a drawing that ends before its ENTITIES section does,
    // code 4 for a face index outside its mesh. A drawing that ends after
    // that section but before its EOF marker is read with a warning in the
    // issue log. The progress counts the file's bytes as its entities are
    // read; a cancelled run stops with false and leaves the status to the
    // importer.
    bool Read(VykDocument* document) override;

private:
    // One layer's lists in by-layer reading, under the name its first
    // entity spells it with, and its colour in the table.
    struct LayerEntry
    {
        std::string name;
        VykDxfMeshLists lists;
        int32_t tableColor = 0;
    };
    // A layer as the reader knows it: its colour in the LAYER table (0 for a
    // layer the table does not list) and, in by-layer reading, the index of
    // its lists (-1 before its first entity).
    struct LayerRecord
    {
        int32_t color = 0;
        int32_t lists = -1;
    };

    // Pairs: every reader goes through the pair reader; a failed pair fails it.
    bool NextPair() { return mPairs.Next(); }
    // Counts the work done up to the entity at hand: the file's bytes up to
    // it, and inside a block expansion the block's bytes read so far on top
    // of those of the expansions before. False when the run is cancelled.
    bool ReachEntity();
    // Sets the progress total before the entities are read: the file's
    // bytes and those that the block expansions of its INSERTs will read.
    void BeginEntityProgress(int64_t entitiesStart);
    // The bytes that expanding the block reads, its nested expansions
    // included (an estimate: a block met again inside itself counts 0).
    double ExpansionBytes(const std::string& name, std::vector<std::string>& open);
    int32_t ScanInt() const;
    double ScanDouble() const;

    // Sections, tables and blocks.
    bool ScanSections(VykNode* parent);
    // The ENTITIES section by the derivation.
    bool ReadEntities(VykNode* parent);
    // Reads on to the EOF marker; false when the data ends first.
    bool FindEndMarker();
    // The issue log's warning that the drawing lacks its EOF marker.
    void ReportEndsEarly();
    bool ReadTables();
    bool FindBlock(std::string_view name);
    bool ReadBlockBasePoint(double base[3], int32_t& flags);
    // The layer's colour number in the table (its absolute value), 0 for a
    // layer the table does not list.
    int32_t LayerColor(const std::string& layer) const;
    // The colour an entity draws in: its own, or its layer's when it is 0.
    int32_t EntityColor(int32_t color, const std::string& layer) const
    {
        return color != 0 ? color : LayerColor(layer);
    }

    // Entities.
    bool ReadEntitiesByLayer(VykNode* parent);
    bool ReadEntitiesByEntity(VykNode* parent);
    bool ReadBlockEntities(VykNode* parent, const VykString& name, const VykDxfInsertTransform& transform,
                           const double base[3], bool topLevel);
    bool ReadInsert(VykNode* parent);
    VykMesh* ReadPolylineMesh(VykNode* node);
    VykMesh* Read3dFaceMesh(VykNode* node);
    // A POLYLINE's header up to its first VERTEX: its layer and colour as
    // written (0 when it takes the layer's). Empty when no VERTEX follows.
    enum class EntityResult { Failed, Empty, Read };
    EntityResult ReadPolylineHeader(std::string& layer, int32_t& color);
    // The VERTEX entities that follow into the lists, indexes shifted by offset.
    void ReadVertices(VykDxfMeshLists& lists, int32_t offset, int32_t color);
    // 1 when another VERTEX follows, 0 at the end, -1 for a failed pair.
    int ReadVertex(VykDxfMeshLists& lists, int64_t offset, int32_t color);
    // A 3DFACE's corners (distinct, stored order: last corner first) and its
    // colour as written (0 when it takes the layer's); Empty for a face of
    // fewer than three distinct corners.
    EntityResult Read3dFace(std::string& layer, VykVector4 corners[4], int& count, int32_t& color);
    void Add3dFace(VykDxfMeshLists& lists, const VykVector4 corners[4], int count, int32_t color);
    VykMesh* BuildMesh(const VykDxfMeshLists& lists, VykNode* node);

    VykSurfaceLambert* MaterialOf(int32_t color);
    VykString UniqueName(const char* name);
    // A by-layer node named after its layer, numbered when the name was given before.
    VykNode* CreateLayerNode(const std::string& layer);
    void ClearTables();

    VykScene* mScene = nullptr;
    VykDxfPairReader mPairs;
    VykWorkProgress mProgress;

    int32_t mMaterialCounter = 0;
    int64_t mBlocksPosition = 0;
    int32_t mDerivation = 0;
    bool mWeldVertices = true;
    bool mReferenceNode = true;
    VykUniqueNamer mNames;
    // Set once mNames has given a name in this read.
    bool mNamed = false;
    // Layer name -> colour number of the LAYER table (negative for a layer
    // that is off; a repeated name keeps its last entry's colour) and lists
    // of by-layer reading (which runs once per read, and adds the layers
    // the table does not list): an entity costs one look-up of its layer.
    VykDxfLayerMap<LayerRecord> mLayers;
    VykSurfaceLambert* mMaterials[256] = {};

    // Where each block found so far starts (just after its name pair).
    std::unordered_map<std::string, int64_t> mBlockStarts;
    // Blocks being read, innermost last, and the expansions of this read.
    std::vector<std::string> mOpenBlocks;
    int mExpansions = 0;
    // Progress: the file offset of the last entity outside blocks, the bytes
    // of block bodies expanded so far, and the offset in the open block up to
    // which they are counted.
    int64_t mFilePosition = 0;
    int64_t mExpandedBytes = 0;
    int64_t mBlockCounted = 0;
    // Per block name, the bytes an expansion of it reads (nested ones
    // included), as estimated before the entities are read.
    std::unordered_map<std::string, double> mExpansionBytes;
    // The last layer named by an entity in by-layer reading.
    std::string mLayerName;
    // The entities read past, each expansion of a block counting its own.
    VykDxfPassedOver mPassedOver;
};

void* VykDxfReaderInfo(int request, int subFormat);
VykFileReader* VykCreateDxfReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
