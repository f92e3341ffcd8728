// The DXF reader's entities: polyface POLYLINEs, 3DFACEs and INSERTs turned
// into nodes with meshes by layer, by entity or by block.
#include "vyksdk/formats/dxf/VykDxfReader.h"
#include "vyksdk/formats/dxf/VykDxfColors.h"

#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <algorithm>
#include <cstdlib>

namespace vyk_dxf_reader_entities_detail {

// A face index written in the file (1-based, its sign an edge flag) as a
// 0-based point index past offset; -1 when it cannot be one.
int32_t DxfFaceIndex(int32_t written, int64_t offset)
{
    // Widened to 64 bits first, so that neither the absolute value of INT32_MIN nor the added
    // offset overflows. With 8 points already in the list, a written -3 gives 3 - 1 + 8 = 10.
    // ReadVertex passes no zeros, since a zero stands for a corner not given.
    const int64_t index = std::llabs(static_cast<int64_t>(written)) - 1 + offset;
    return index >= 0 && index <= INT32_MAX ? static_cast<int32_t>(index) : -1;
}

// Sizes the mesh's polygon arrays once for the face records (each at most
// one polygon of at least three corners) rather than letting them grow.
void ReservePolygons(const std::vector<int32_t>& faces, VykMesh* mesh)
{
    int64_t polygons = 0;
    int64_t corners = 0;
    // The face list opens with two entries that are not a record (the first flags that a colour is
    // in use), so records start at 2: corner count, colour, then the indexes. A triangle at 2
    // takes 2 + 3 entries, and the next record starts at 7.
    for (size_t k = 2; k + 2 <= faces.size();) {
        const int32_t n = faces[k];
        // Stops counting at a malformed record, where BuildMesh gives up the mesh.
        if (n < 2 || n > 4)
            break;
        ++polygons;
        // BuildMesh fills a two-corner record up to three corners, hence the minimum.
        corners += std::max(n, 3);
        k += 2 + static_cast<size_t>(n);
    }
    mesh->ClearPolygons(static_cast<int>(std::min<int64_t>(polygons, INT32_MAX)),
                        static_cast<int>(std::min<int64_t>(corners, INT32_MAX)));
}

} // namespace vyk_dxf_reader_entities_detail

// The layer is assigned only when a code 8 pair appears, so the caller's earlier value survives
// otherwise; by-layer reading relies on that. On Read the first VERTEX pair is already consumed,
// and ReadVertices must follow directly to take its fields.
VykDxfReader::EntityResult VykDxfReader::ReadPolylineHeader(std::string& layer, int32_t& color)
{
    color = 0;
    for (;;) {
        if (!NextPair())
            return EntityResult::Failed;
        if (mPairs.Code() == 0)
            break;
        if (mPairs.Code() == 8)
            layer.assign(mPairs.Value());
        else if (mPairs.Code() == 62)
            mPairs.ScanInt(color);
    }
    return mPairs.Value() == "VERTEX" ? EntityResult::Read : EntityResult::Empty;
}

// The colour is a copy, so a vertex's own code 62 holds for that vertex alone. The offset is the
// number of points the lists held before this POLYLINE, because the file numbers the vertices from
// 1 within a POLYLINE.
int VykDxfReader::ReadVertex(VykDxfMeshLists& lists, int64_t offset, int32_t color)
{
    using namespace vyk_dxf_reader_entities_detail;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    int32_t flags = 0;
    int32_t index[4] = {0, 0, 0, 0};
    for (;;) {
        if (!NextPair())
            return -1;
        const int32_t code = mPairs.Code();
        if (code == 0)
            break;
        switch (code) {
        case 10:
            mPairs.ScanDouble(x);
            break;
        case 20:
            mPairs.ScanDouble(y);
            break;
        case 30:
            mPairs.ScanDouble(z);
            break;
        case 62:
            mPairs.ScanInt(color);
            break;
        case 70:
            mPairs.ScanInt(flags);
            break;
        case 71:
        case 72:
        case 73:
        case 74:
            mPairs.ScanInt(index[code - 71]);
            break;
        default:
            break;
        }
    }
    // Flags of 192 add a point and 128 a face. A vertex with other flags is read past and leaves
    // the lists unchanged.
    if (flags == 192) {
        lists.points.emplace_back(x, z, -y, 1.0);
    } else if (flags == 128) {
        // This first entry tells the mesh builders to set up material indices per polygon.
        if (color > 0)
            lists.faces[0] = 1;
        // A face needs its first three indexes; a zero in the fourth makes it a triangle.
        if (index[0] != 0 && index[1] != 0 && index[2] != 0) {
            const int n = index[3] != 0 ? 4 : 3;
            // A triangle with two equal indexes is a line.
            const bool line = n == 3 && (index[0] == index[1] || index[1] == index[2] || index[0] == index[2]);
            if (!line) {
                lists.faces.push_back(n);
                lists.faces.push_back(color);
                // Corners go in last first: with offset 0, a written 1 2 3 4 is stored as 3 2 1 0.
                // The mesh builders count on this when they restore the written turn.
                for (int k = n - 1; k >= 0; --k)
                    lists.faces.push_back(DxfFaceIndex(index[k], offset));
            }
        }
    }
    return mPairs.Value() == "VERTEX" ? 1 : 0;
}

void VykDxfReader::ReadVertices(VykDxfMeshLists& lists, int32_t offset, int32_t color)
{
    while (ReadVertex(lists, offset, color) == 1) {
    }
}

// Layer and colour are filled as their pairs come, but the corners and their count are written
// only for Read. The pair that ends the face is put back, so the caller's loop meets the next
// entity.
VykDxfReader::EntityResult VykDxfReader::Read3dFace(std::string& layer, VykVector4 corners[4], int& count,
                                                    int32_t& color)
{
    double x[4] = {0, 0, 0, 0};
    double y[4] = {0, 0, 0, 0};
    double z[4] = {0, 0, 0, 0};
    color = 0;
    int64_t position = 0;
    for (;;) {
        position = mPairs.Tell();
        if (!NextPair())
            return EntityResult::Failed;
        const int32_t code = mPairs.Code();
        if (code == 0)
            break;
        if (code == 8)
            layer.assign(mPairs.Value());
        else if (code == 62)
            mPairs.ScanInt(color);
        else if (code >= 10 && code <= 13)
            mPairs.ScanDouble(x[code - 10]);
        else if (code >= 20 && code <= 23)
            mPairs.ScanDouble(y[code - 20]);
        else if (code >= 30 && code <= 33)
            mPairs.ScanDouble(z[code - 30]);
    }
    mPairs.Seek(position);

    VykVector4 c[4];
    for (int k = 0; k < 4; ++k)
        c[k] = VykVector4(x[k], z[k], -y[k], 1.0);
    // Corners A B C C count as a triangle. A A B C passes as four here and comes down to three
    // distinct ones below, while A B B B ends with two and is given up as Empty.
    const int n = c[2] == c[3] ? 3 : 4;
    // A repeated corner leaves the face its distinct corners when three remain.
    VykVector4 distinct[4];
    int d = 0;
    for (int k = 0; k < n; ++k) {
        bool repeated = false;
        for (int j = 0; j < d && !repeated; ++j)
            repeated = distinct[j] == c[k];
        if (!repeated)
            distinct[d++] = c[k];
    }
    if (d < 3)
        return EntityResult::Empty;
    // Stored last corner first.
    for (int k = 0; k < d; ++k)
        corners[k] = distinct[d - 1 - k];
    count = d;
    return EntityResult::Read;
}

void VykDxfReader::Add3dFace(VykDxfMeshLists& lists, const VykVector4 corners[4], int count, int32_t color)
{
    if (color > 0)
        lists.faces[0] = 1;
    // The record has the layout that ReadVertex writes. FindOrAdd answers with a position in the
    // list itself, so no offset is added as for a POLYLINE.
    lists.faces.push_back(count);
    lists.faces.push_back(color);
    for (int k = 0; k < count; ++k)
        lists.faces.push_back(lists.FindOrAdd(corners[k], mWeldVertices));
}

// By-entity reading gives the POLYLINE lists of its own, hence the offset 0 below. The node must
// exist before the mesh does, because materials are added against it; when null comes back, the
// caller destroys the node.
VykMesh* VykDxfReader::ReadPolylineMesh(VykNode* node)
{
    std::string layer;
    int32_t color = 0;
    if (ReadPolylineHeader(layer, color) != EntityResult::Read)
        return nullptr;
    VykDxfMeshLists lists;
    ReadVertices(lists, 0, EntityColor(color, layer));

    VykMesh* mesh = VykMesh::Create(mScene, "");
    if (!mesh)
        return nullptr;
    const int32_t count = static_cast<int32_t>(lists.points.size());
    mesh->InitControlPoints(count);
    if (lists.faces[0] != 0)
        mesh->InitMaterialIndices(eVykByPolygon);
    if (VykVector4* points = mesh->GetControlPoints())
        std::copy(lists.points.begin(), lists.points.end(), points);

    int32_t materialIndex[256] = {};
    bool added[256] = {};
    const std::vector<int32_t>& faces = lists.faces;
    for (size_t k = 2; k + 2 <= faces.size();) {
        const int32_t n = faces[k];
        const int32_t c = faces[k + 1];
        k += 2;
        const int32_t* indexes = faces.data() + k;
        k += static_cast<size_t>(n);
        // The upper bound can be tested only now that the number of points is final. A face that
        // fails sets the status and is left out, while the others still go in.
        if (std::any_of(indexes, indexes + n, [count](int32_t i) { return i < 0 || i >= count; })) {
            if (mStatus)
                mStatus->SetCodeMessage(4, "Index out of range");
            continue;
        }
        // A colour is added to the mesh once, and later faces take the remembered index. Colour 0
        // adds no material here and keeps index 0.
        if (c >= 1 && c <= 255 && !added[c]) {
            added[c] = true;
            const int index = mesh->AddMaterial(MaterialOf(c), 0, node);
            if (index >= 0)
                materialIndex[c] = index;
        }
        // The record holds the corners last first: the face turns as written.
        mesh->BeginPolygon(c >= 0 && c <= 255 ? materialIndex[c] : -1, -1, -1, true);
        // A written 1 2 3 was stored as 2 1 0 and is added as 0 1 2.
        for (int32_t j = n - 1; j >= 0; --j)
            mesh->AddPolygon(indexes[j], -1);
        mesh->EndPolygon();
    }
    return mesh;
}

VykMesh* VykDxfReader::Read3dFaceMesh(VykNode* node)
{
    std::string layer;
    VykVector4 corners[4];
    int count = 0;
    int32_t color = 0;
    if (Read3dFace(layer, corners, count, color) != EntityResult::Read)
        return nullptr;
    // Resolved after the whole entity is read, because the colour and the layer may come in either
    // order.
    color = EntityColor(color, layer);
    VykMesh* mesh = VykMesh::Create(mScene, "");
    if (!mesh)
        return nullptr;
    mesh->InitControlPoints(count);
    int material = 0;
    if (color >= 1 && color <= 255) {
        mesh->InitMaterialIndices(eVykByPolygon);
        // A negative result of AddMaterial falls back to index 0.
        material = std::max(0, mesh->AddMaterial(MaterialOf(color), 0, node));
    }
    if (VykVector4* points = mesh->GetControlPoints())
        std::copy(corners, corners + count, points);
    // The points are stored last corner first; the face turns as written.
    mesh->BeginPolygon(material, -1, -1, true);
    for (int k = count - 1; k >= 0; --k)
        mesh->AddPolygon(k, -1);
    mesh->EndPolygon();
    return mesh;
}

// Turns lists gathered over a whole layer or block into one mesh. Null means that the mesh could
// not be made or that a record was malformed; a face with an index out of range is only skipped.
VykMesh* VykDxfReader::BuildMesh(const VykDxfMeshLists& lists, VykNode* node)
{
    using namespace vyk_dxf_reader_entities_detail;
    VykMesh* mesh = VykMesh::Create(mScene, "");
    if (!mesh)
        return nullptr;
    const int32_t count = static_cast<int32_t>(lists.points.size());
    // Every point is written right after.
    mesh->InitControlPointsForOverwrite(count);
    if (lists.faces[0] != 0)
        mesh->InitMaterialIndices(eVykByPolygon);
    const std::vector<VykVector4>& points = lists.points;
    if (VykVector4* target = mesh->GetControlPoints())
        std::copy(points.begin(), points.end(), target);

    const std::vector<int32_t>& faces = lists.faces;
    ReservePolygons(faces, mesh);
    int32_t materialIndex[256] = {};
    bool added[256] = {};
    int32_t corners[5];
    for (size_t k = 2; k + 2 <= faces.size();) {
        const int32_t n = faces[k];
        const int32_t c = faces[k + 1];
        k += 2;
        // A corner count outside 2 to 4, or a record running past the list, leaves no way to tell
        // where the next record starts, so the mesh is dropped as a whole.
        if (n < 2 || n > 4 || k + static_cast<size_t>(n) > faces.size()) {
            mesh->Destroy();
            return nullptr;
        }
        const int32_t* indexes = faces.data() + k;
        k += static_cast<size_t>(n);
        if (std::any_of(indexes, indexes + n, [count](int32_t i) { return i < 0 || i >= count; })) {
            if (mStatus)
                mStatus->SetCodeMessage(4, "Index out of range");
            continue;
        }
        int material = -1;
        // Colour 0 is let in here and asks for the material of number 0, unlike in
        // ReadPolylineMesh. A colour outside 0 to 255 leaves the polygon at -1.
        if (c >= 0 && c <= 255) {
            if (!added[c]) {
                added[c] = true;
                const int index = mesh->AddMaterial(MaterialOf(c), 0, node);
                if (index >= 0)
                    materialIndex[c] = index;
            }
            material = materialIndex[c];
        }
        // A closed ring drops its repeated last corner; two corners get a third.
        const bool closed = indexes[n - 1] == indexes[0];
        // Indexes 5 6 7 5 become 5 6 7. With 5 6 5 two corners remain, filled up to 5 6 6, while
        // an open pair 5 6 becomes 5 6 5. A pair 5 5 leaves one corner and is skipped below.
        int listed = closed ? n - 1 : n;
        std::copy(indexes, indexes + listed, corners);
        if (listed == 2)
            corners[listed++] = closed ? corners[1] : corners[0];
        if (listed < 3)
            continue;
        // The winding test of the first corner's two edges.
        const VykVector4& a = points[size_t(corners[0])];
        const VykVector4 e1 = points[size_t(corners[1])] - a;
        const VykVector4 e2 = a - points[size_t(corners[listed - 1])];
        // Multiplied out, d is the square of e1.e2 minus the product of the squared lengths, so
        // apart from rounding it is negative unless the edges are parallel or one is zero. Corners
        // (0,0,0), (1,0,0) and a last (0,1,0) give e1 = (1,0,0), e2 = (0,-1,0) and d = -1. Such a
        // face is added back to front, which undoes the stored order; at d = 0 the stored order
        // stays.
        const double d = e2.DotProduct(e1.CrossProduct(e1.CrossProduct(e2)));
        mesh->BeginPolygon(material, -1, -1, true);
        if (d >= 0.0) {
            for (int j = 0; j < listed; ++j)
                mesh->AddPolygon(corners[j], -1);
        } else {
            for (int j = listed - 1; j >= 0; --j)
                mesh->AddPolygon(corners[j], -1);
        }
        mesh->EndPolygon();
    }
    return mesh;
}

// A POLYLINE or 3DFACE gets a node of its own, but an INSERT still gives its block's node with one
// merged mesh. False means a failed pair, a cancelled run or a node that could not be made.
bool VykDxfReader::ReadEntitiesByEntity(VykNode* parent)
{
    for (;;) {
        if (!NextPair())
            return false;
        if (mPairs.Code() != 0)
            continue;
        if (!ReachEntity())
            return false;
        // This view must stay valid while the entity is read: it is compared again at the end of
        // the loop, when the cursor already stands on a later pair.
        const std::string_view value = mPairs.Value();
        const bool polyline = value == "POLYLINE";
        if (polyline || value == "3DFACE") {
            VykNode* node = VykNode::Create(mScene, UniqueName(polyline ? "POLYLINE" : "3DFACE").Buffer());
            if (!node)
                return false;
            VykMesh* mesh = polyline ? ReadPolylineMesh(node) : Read3dFaceMesh(node);
            if (mesh) {
                node->SetNodeAttribute(mesh);
                parent->AddChild(node);
            } else {
                // A POLYLINE without a VERTEX or a 3DFACE of too few distinct corners ends here.
                // The name it was given stays taken.
                node->Destroy();
            }
        } else if (value == "INSERT") {
            ReadInsert(parent);
        } else {
            // ENDSEC and ENDBLK come through here as well; Count leaves them out.
            mPassedOver.Count(value);
        }
        if (value == "ENDSEC" || value == "ENDBLK")
            return true;
    }
}

bool VykDxfReader::ReadEntitiesByLayer(VykNode* parent)
{
    // The lists of each layer, in the order layers are first met; a layer
    // keeps the spelling it is first met with.
    std::vector<LayerEntry> entries;
    // Most drawings draw on the layers of their table.
    entries.reserve(mLayers.size());
    // The layer's lists and the colour of an entity on it: one look-up.
    auto listsOf = [&](const std::string& layer, int32_t& color) -> VykDxfMeshLists& {
        // A layer that the table does not list is added on the spot with colour 0.
        LayerRecord& record = mLayers.try_emplace(layer).first->second;
        if (color == 0)
            color = VykDxfAbsColor(record.color);
        if (record.lists < 0) {
            // An index and not a pointer, because a new entry may move the vector when layers
            // outside the table turn up. For the same reason the returned reference holds only
            // until the next new layer.
            record.lists = static_cast<int32_t>(entries.size());
            LayerEntry& entry = entries.emplace_back();
            entry.name = layer;
            entry.tableColor = record.color;
        }
        return entries[static_cast<size_t>(record.lists)].lists;
    };
    for (;;) {
        if (!NextPair())
            return false;
        if (mPairs.Code() != 0)
            continue;
        if (!ReachEntity())
            return false;
        const std::string_view value = mPairs.Value();
        if (value == "POLYLINE") {
            int32_t color = 0;
            // A POLYLINE without code 8 falls to the layer named last, since mLayerName is not
            // cleared between entities.
            const EntityResult result = ReadPolylineHeader(mLayerName, color);
            if (result != EntityResult::Failed) {
                // The layer is entered even when no VERTEX follows. The offset is taken before the
                // first new point goes in: with 8 earlier points, a written index 1 becomes 8.
                VykDxfMeshLists& lists = listsOf(mLayerName, color);
                if (result == EntityResult::Read)
                    ReadVertices(lists, static_cast<int32_t>(lists.points.size()), color);
            }
        } else if (value == "3DFACE") {
            VykVector4 corners[4];
            int count = 0;
            int32_t color = 0;
            if (Read3dFace(mLayerName, corners, count, color) == EntityResult::Read) {
                VykDxfMeshLists& lists = listsOf(mLayerName, color);
                Add3dFace(lists, corners, count, color);
            }
        } else if (value == "INSERT") {
            ReadInsert(parent);
        } else {
            mPassedOver.Count(value);
        }
        if (value == "ENDSEC" || value == "ENDBLK")
            break;
    }
    // One node per layer, in the layers' order by name, case ignored.
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const LayerEntry& entry : entries)
        names.emplace_back(entry.name);
    // The order comes as indexes, so the entries stay in place while the views in names point into
    // them.
    for (const size_t at : VykDxfLayerNameOrder(names)) {
        if (mProgress.IsCancelled())
            return false;
        LayerEntry& entry = entries[at];
        VykDxfMeshLists& lists = entry.lists;
        VykNode* node = CreateLayerNode(entry.name);
        if (!node)
            continue;
        VykMesh* mesh = BuildMesh(lists, node);
        if (!mesh) {
            node->Destroy();
            continue;
        }
        node->SetNodeAttribute(mesh);
        // The geometry of a layer that is off is still built and attached, only hidden.
        if (entry.tableColor < 0) {
            node->SetVisibility(false);
            node->GetNodeProperties()[VykNodeProperty::Show].Set(false);
        }
        parent->AddChild(node);
        // The mesh holds its own points and polygons by now, so freeing the lists layer by layer
        // keeps the peak memory down.
        lists.Release();
    }
    return true;
}

VykNode* VykDxfReader::CreateLayerNode(const std::string& layer)
{
    // The layer nodes are the last ones named, each after a layer of its
    // own: a name is numbered only against the names given before (to the
    // blocks of INSERTs), and none needs remembering.
    if (!mNamed)
        return VykNode::Create(mScene, layer.c_str());
    VykNameRecord record(layer.c_str());
    mNames.ProcessUnrepeated(record);
    return VykNode::Create(mScene, record.GetCurrentName());
}

// Reads the INSERT, expands its block by jumping to it in the file, and jumps back. False comes
// only from a failed pair within the INSERT itself; a block that is not found, already open or
// past a limit is left out with true.
bool VykDxfReader::ReadInsert(VykNode* parent)
{
    std::string name;
    VykDxfInsertTransform transform;
    int64_t position = 0;
    for (;;) {
        position = mPairs.Tell();
        if (!NextPair())
            return false;
        const int32_t code = mPairs.Code();
        if (code == 0)
            break;
        switch (code) {
        case 2:
            name.assign(mPairs.Value());
            break;
        case 10:
        case 20:
        case 30:
            // The code picks the axis: 20 / 10 - 1 = 1 is y. Below, 42 - 41 and 220 / 10 - 21 give
            // 1 in the same way.
            mPairs.ScanDouble(transform.translation[code / 10 - 1]);
            break;
        case 41:
        case 42:
        case 43:
            mPairs.ScanDouble(transform.scale[code - 41]);
            break;
        case 50:
            mPairs.ScanDouble(transform.rotation);
            break;
        case 210:
        case 220:
        case 230:
            mPairs.ScanDouble(transform.extrusion[code / 10 - 21]);
            break;
        default:
            break;
        }
    }
    // A block is not expanded inside itself, nor past the depth and count limits.
    const bool open = std::find(mOpenBlocks.begin(), mOpenBlocks.end(), name) != mOpenBlocks.end();
    if (!name.empty() && !open && static_cast<int>(mOpenBlocks.size()) < kMaxBlockDepth
        && mExpansions < kMaxBlockExpansions) {
        double base[3] = {0.0, 0.0, 0.0};
        int32_t flags = 0;
        // The order matters: the first call puts the cursor after the block's name, the second
        // reads the header from there and stops before the first entity.
        if (FindBlock(name) && ReadBlockBasePoint(base, flags)) {
            ++mExpansions;
            // The block's bytes count from here; the enclosing block's
            // count goes on where it stood.
            const int64_t counted = mBlockCounted;
            mBlockCounted = mPairs.Tell();
            // The name stays open during the call below, which may come back to ReadInsert. That
            // call's result is not looked at, so the pop and the restored count follow on failure
            // too.
            mOpenBlocks.push_back(name);
            ReadBlockEntities(parent, UniqueName(name.c_str()), transform, base, false);
            mOpenBlocks.pop_back();
            mBlockCounted = counted;
        }
    }
    // Back to the code 0 pair after the INSERT, whether or not a block was read; otherwise the
    // caller's loop would go on from elsewhere in the file.
    mPairs.Seek(position);
    return true;
}

// Gathers the faces of one block body, whatever their layers, into one mesh on one node, and
// places that node. Nested blocks recurse through ReadInsert, with lists of their own.
// ReadEntities uses it for the whole ENTITIES section as well.
bool VykDxfReader::ReadBlockEntities(VykNode* parent, const VykString& name, const VykDxfInsertTransform& transform,
                                     const double base[3], bool topLevel)
{
    VykDxfMeshLists lists;
    VykNode* node = VykNode::Create(mScene, name.Buffer());
    if (!node)
        return false;
    // These two decide whether the node is kept: it needs geometry of its own or an INSERT below
    // it.
    bool hasGeometry = false;
    bool holdsInserts = false;
    for (;;) {
        if (!NextPair())
            return false;
        if (mPairs.Code() != 0)
            continue;
        if (!ReachEntity())
            return false;
        const std::string_view value = mPairs.Value();
        if (value == "POLYLINE") {
            std::string layer;
            int32_t color = 0;
            if (ReadPolylineHeader(layer, color) == EntityResult::Read)
                ReadVertices(lists, static_cast<int32_t>(lists.points.size()), EntityColor(color, layer));
            hasGeometry = true;
        } else if (value == "3DFACE") {
            std::string layer;
            VykVector4 corners[4];
            int count = 0;
            int32_t color = 0;
            if (Read3dFace(layer, corners, count, color) == EntityResult::Read)
                Add3dFace(lists, corners, count, EntityColor(color, layer));
            hasGeometry = true;
        } else if (value == "INSERT") {
            // A nested block hangs under this node and so follows its placement. At the top level
            // it goes beside the node, which is why such an INSERT does not count as held.
            ReadInsert(topLevel ? parent : node);
            holdsInserts = holdsInserts || !topLevel;
        } else {
            mPassedOver.Count(value);
        }
        if (value == "ENDSEC" || value == "ENDBLK")
            break;
    }
    if (hasGeometry) {
        if (VykMesh* mesh = BuildMesh(lists, node))
            node->SetNodeAttribute(mesh);
    } else if (!holdsInserts) {
        // A block with neither leaves no node behind and still counts as read.
        node->Destroy();
        return true;
    }

    // Each part only when it differs from the neutral value.
    const VykDxfNodePlacement placement = VykDxfPlaceInsert(transform, base);
    const VykDouble3& s = placement.scaling;
    const VykDouble3& r = placement.rotation;
    const VykDouble3& t = placement.translation;
    if (s[0] != 1.0 || s[1] != 1.0 || s[2] != 1.0)
        node->GetNodeProperties()[VykNodeProperty::LclScaling].Set(s);
    if (r[0] != 0.0 || r[1] != 0.0 || r[2] != 0.0)
        node->GetNodeProperties()[VykNodeProperty::LclRotation].Set(r);
    if (t[0] != 0.0 || t[1] != 0.0 || t[2] != 0.0)
        node->GetNodeProperties()[VykNodeProperty::LclTranslation].Set(t);
    parent->AddChild(node);
    return true;
}
