// Merging the meshes of several nodes into one new node and mesh in world
// space: points, polygons, edges, the first skin, materials and layer elements.
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/conversion/geometry/VykLayerElementAppend.h"
#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Joins the meshes of several nodes into one new mesh on one new node, with points and normals
// brought to world space. MergeMeshes first records every source with its matrices and the number
// its control points start at, then appends points, polygons, edges and skins, and last materials,
// layer elements and user data. The helpers walk that one list in the same order, which the
// appended values rely on. A kind of layer element is merged only if the sources that have it
// agree on its mapping; otherwise the new mesh goes without it.
VykAffineMatrix VykEvaluateGeometryGlobalMatrix(VykNode* node)
{
    if (!node)
        return VykAffineMatrix();
    VykAffineMatrix geometric;
    geometric.SetTRS(node->GetGeometricTranslation(0), node->GetGeometricRotation(0), node->GetGeometricScaling(0));
    // The geometric transform stands on the right so that it acts on a point before the global
    // transform does. The two do not commute in general, so swapping them would misplace the mesh.
    return node->EvaluateGlobalTransform(VykTime(VykTime::kInfinite), 0, false, false) * geometric;
}

namespace vyk_mesh_merge_detail {

// One mesh to be merged. The pointers are borrowed from the scene, and MergeUserData keeps
// pointers to these records, so the list must not grow once the helpers run.
struct Source {
    VykNode* node;
    VykMesh* mesh;
    int offset;
    VykAffineMatrix placement;
    // With a scaling of (2, 1, 1), the normal (1, 1, 0) of a surface running along (1, -1, 0) must
    // become (0.5, 1, 0) to stay at right angles to the new direction (2, -1, 0); the placement
    // itself would give (2, 1, 0).
    VykAffineMatrix vectors; // transpose of the inverse
};

// How many values an element of this mapping holds for the mesh. Mappings not listed, all-same
// among them, give 0, so AppendValues adds nothing for them.
int ItemCount(VykMesh* mesh, VykMappingMode mapping)
{
    switch (mapping) {
    case eVykByControlPoint: return mesh->GetControlPointsCount();
    case eVykByPolygonVertex: return mesh->GetPolygonVertexCount();
    case eVykByPolygon: return mesh->GetPolygonCount();
    case eVykByEdge: return mesh->GetMeshEdgeCount();
    default: return 0;
    }
}

// A source value at item j: through the index array unless Direct; neutral outside.
template <typename T>
T ValueAt(VykLayerElementTemplate<T>* element, int j)
{
    // The merged elements are direct, so an indexed source is resolved here: with indexes 2, 0 and
    // values a, b, c, item 0 yields c.
    const int at = element->GetReferenceMode() == eVykDirect ? j : element->GetIndexArray().GetAt(j);
    return element->GetDirectArray().GetAt(at);
}

// Strict drops a kind when a mesh lacks it or its mapping is not on the accepted list. Lenient
// lets meshes lack it, to be filled in by AppendValues, and takes whatever mapping is shared, so
// the caller must test the mapping before appending.
enum class Rule { Strict, Lenient };

// The merged mapping of a kind: the one all present elements share (strict:
// every mesh must have one); eVykNoMappingInformation when the kind does not merge.
VykMappingMode CommonMapping(const std::vector<Source>& sources, int type, Rule rule,
                             std::initializer_list<VykMappingMode> accepted)
{
    VykMappingMode common = eVykNoMappingInformation;
    bool any = false;
    for (const Source& s : sources) {
        const VykLayerElement* element = s.mesh->GetElementOfType(type, 0);
        if (!element) {
            if (rule == Rule::Strict)
                return eVykNoMappingInformation;
            continue;
        }
        // The flag keeps the first element found from being compared with the initial no-mapping
        // value, which would reject it.
        if (any && element->GetMappingMode() != common)
            return eVykNoMappingInformation;
        common = element->GetMappingMode();
        any = true;
    }
    if (!any)
        return eVykNoMappingInformation;
    if (rule == Rule::Strict && std::find(accepted.begin(), accepted.end(), common) == accepted.end())
        return eVykNoMappingInformation;
    return common;
}

// Appends every item of each source's element (or the filler for a mesh
// without one), each value passed through place.
template <typename T, typename Place>
void AppendValues(VykLayerElementTemplate<T>* merged, const std::vector<Source>& sources, int type,
                  VykMappingMode mapping, const T& filler, Place&& place)
{
    VykLayerElementArrayTemplate<T>& out = merged->GetDirectArray();
    for (const Source& s : sources) {
        auto* element = static_cast<VykLayerElementTemplate<T>*>(s.mesh->GetElementOfType(type, 0));
        // Counted from the mesh, not the element, so a mesh without the element still takes its
        // full share: with 6 and 4 polygons and holes on the second only, 6 fillers come before
        // its 4 values.
        const int items = ItemCount(s.mesh, mapping);
        for (int j = 0; j < items; ++j)
            out.Add(element ? place(s, ValueAt(element, j)) : filler);
    }
}

// The vector goes in with a fourth component of 0, as a direction rather than a point, and gets
// its own fourth component back afterwards, so a value stored there survives the transform.
VykVector4 PlaceVector(const Source& s, const VykVector4& v)
{
    VykVector4 result = s.vectors.MultT(VykVector4(v[0], v[1], v[2], 0.0));
    result[3] = v[3];
    return result;
}

template <typename T>
T Keep(const Source&, const T& v)
{
    return v;
}

// The cast is unchecked, so type must be the one that belongs to Kind.
template <typename Kind>
Kind* CreateIn(VykMesh* mesh, int type, VykMappingMode mapping, VykReferenceMode reference)
{
    auto* element = static_cast<Kind*>(mesh->CreateElementOfType(type));
    if (element) {
        element->SetMappingMode(mapping);
        element->SetReferenceMode(reference);
    }
    return element;
}

// Carries the first skin of one source over to the merged mesh's first skin, which is made by the
// first source that has one and reused by the rest. Clusters are matched by link, so a bone that
// moves two of the meshes ends up with one cluster holding the points of both.
void MergeSkin(VykScene* scene, VykMesh* merged, const Source& s)
{
    auto* from = static_cast<VykSkin*>(s.mesh->GetDeformer(0, 1));
    if (!from || !from->IsRuntime(VykSkin::ClassId))
        return;
    auto* skin = static_cast<VykSkin*>(merged->GetDeformer(0, 1));
    if (!skin || !skin->IsRuntime(VykSkin::ClassId)) {
        skin = VykSkin::Create(static_cast<VykObject*>(scene), "");
        merged->AddDeformer(skin);
    }
    // Starts with the clusters earlier sources left in the skin and grows below with each copy, so
    // a second cluster of this source with the same link joins the first.
    std::vector<VykCluster*> lookup;
    for (int k = 0; k < skin->GetClusterCount(); ++k)
        lookup.push_back(skin->GetCluster(k));
    for (int k = 0; k < from->GetClusterCount(); ++k) {
        VykCluster* cluster = from->GetCluster(k);
        if (!cluster)
            continue;
        VykCluster* found = nullptr;
        for (VykCluster* candidate : lookup) {
            if (candidate->GetLink() == cluster->GetLink()) {
                found = candidate;
                break;
            }
        }
        const int* indices = cluster->GetControlPointIndices();
        const double* weights = cluster->GetControlPointWeights();
        // Only indexes and weights are added to an existing cluster; everything else stays as the
        // first cluster for that link brought it. With an offset of 8, point 3 is added as point
        // 11.
        if (found) {
            for (int i = 0; indices && weights && i < cluster->GetControlPointIndicesCount(); ++i)
                found->AddControlPointIndex(s.offset + indices[i], weights[i]);
            continue;
        }
        VykCluster* copy = VykCluster::Create(static_cast<VykObject*>(scene), "");
        copy->Copy(*cluster);
        // The merged points are already in world space, so the mesh transform the copy brought
        // along no longer applies and is replaced.
        copy->SetTransformMatrix(VykAffineMatrix());
        int* shifted = copy->GetControlPointIndices();
        for (int i = 0; shifted && i < copy->GetControlPointIndicesCount(); ++i)
            shifted[i] += s.offset;
        skin->AddCluster(copy);
        lookup.push_back(copy);
    }
}

// Gives the new node each material once and writes one index per polygon into that list. With
// nodes holding A, B and B, C the list is A, B, C, and position 1 of the second node becomes 2. If
// a single source node has no material, nothing is merged.
void MergeMaterials(VykNode* node, VykMesh* merged, const std::vector<Source>& sources)
{
    std::vector<VykSurfaceMaterial*> distinct;
    for (const Source& s : sources) {
        if (s.node->GetMaterialCount() == 0)
            return;
        for (int m = 0; m < s.node->GetMaterialCount(); ++m) {
            VykSurfaceMaterial* material = s.node->GetMaterial(m);
            if (std::find(distinct.begin(), distinct.end(), material) == distinct.end())
                distinct.push_back(material);
        }
    }
    auto* element = CreateIn<VykLayerElementMaterial>(merged, eVykLayerElementMaterial, eVykByPolygon, eVykIndexToDirect);
    if (!element)
        return;
    VykLayerElementArrayTemplate<int>& out = element->GetIndexArray();
    for (const Source& s : sources) {
        // The search cannot miss: every material of every source node was collected above. A
        // position the node does not have gives -1.
        auto translate = [&](int position) {
            if (position < 0 || position >= s.node->GetMaterialCount())
                return -1;
            const auto at = std::find(distinct.begin(), distinct.end(), s.node->GetMaterial(position));
            return static_cast<int>(at - distinct.begin());
        };
        const VykLayerElementMaterial* own = s.mesh->GetElementMaterial(0);
        const VykMappingMode mapping = own ? own->GetMappingMode() : eVykNoMappingInformation;
        VykLockedArray<int> indices(own ? &own->GetIndexArray() : nullptr, false);
        // One index per polygon, -1 where none translates.
        for (int p = 0; p < s.mesh->GetPolygonCount(); ++p) {
            int value = -1;
            if (mapping == eVykByPolygon && p < indices.Count())
                value = translate(indices.Get(p));
            else if (mapping == eVykAllSame && indices.Count() > 0)
                value = translate(indices.Get(0));
            out.Add(value);
        }
    }
    for (VykSurfaceMaterial* material : distinct)
        node->AddMaterial(material);
}

// Merges the first user-data element of the meshes that have one, provided all of them share the
// mapping and the number, types and names of their data arrays. One difference, and no user data
// is merged.
void MergeUserData(VykMesh* merged, const std::vector<Source>& sources)
{
    std::vector<std::pair<const Source*, VykLayerElementUserData*>> listed;
    for (const Source& s : sources) {
        if (VykLayerElementUserData* element = s.mesh->GetElementUserData(0))
            listed.emplace_back(&s, element);
    }
    if (listed.empty())
        return;
    const VykMappingMode mapping = listed[0].second->GetMappingMode();
    for (size_t i = 1; i < listed.size(); ++i) {
        VykLayerElementUserData* a = listed[i - 1].second;
        VykLayerElementUserData* b = listed[i].second;
        if (b->GetMappingMode() != mapping || a->GetDataCount() != b->GetDataCount())
            return;
        for (int s = 0; s < a->GetDataCount(); ++s) {
            const char* an = a->GetDataName(s);
            const char* bn = b->GetDataName(s);
            if (a->GetDataType(s) != b->GetDataType(s) || std::strcmp(an ? an : "", bn ? bn : "") != 0)
                return;
        }
    }
    // Cloning is what brings the names and types of the data arrays; the values that come with it
    // are cleared below, or the first source's would appear twice.
    VykLayerElementUserData* element = VykLayerElementUserData::Clone(merged, *listed[0].second);
    if (!element)
        return;
    element->SetMappingMode(mapping);
    element->SetReferenceMode(eVykDirect);
    element->GetIndexArray().Clear();
    int layer = 0;
    while (merged->GetLayer(layer) && merged->GetLayer(layer)->GetUserData())
        ++layer;
    if (!merged->GetLayer(layer))
        layer = merged->CreateLayer();
    merged->GetLayer(layer)->SetUserData(element);
    for (int s = 0; s < element->GetDataCount(); ++s) {
        if (VykLayerElementArray* data = element->GetDataArray(s))
            data->Clear();
    }
    for (const auto& [source, from] : listed) {
        const bool perItem = mapping == eVykByPolygonVertex || mapping == eVykByPolygon || mapping == eVykByEdge;
        for (int s = 0; s < from->GetDataCount(); ++s) {
            VykLayerElementArray* data = from->GetDataArray(s);
            const int items = perItem ? ItemCount(source->mesh, mapping) : (data ? data->GetCount() : 0);
            for (int j = 0; j < items; ++j) {
                const int at = perItem && from->GetReferenceMode() != eVykDirect ? from->GetIndexArray().GetAt(j) : j;
                VykAppendUserDataValue(from, element, s, at);
            }
        }
    }
}

} // namespace vyk_mesh_merge_detail

// Returns the new node, or null without a list, a scene or a mesh under each listed node. The node
// gets no transform here, as the points already carry the world placement.
VykNode* VykGeometryConverter::MergeMeshes(const VykArray<VykNode*>* nodes, const char* name, VykScene* scene)
{
    using namespace vyk_mesh_merge_detail;
    if (!nodes || nodes->GetCount() == 0 || !scene)
        return nullptr;
    // Every listed node must have a mesh before anything is made.
    std::vector<Source> sources;
    int total = 0;
    for (VykNode* listed : *nodes) {
        VykMesh* mesh = listed ? listed->GetMesh() : nullptr;
        if (!mesh)
            return nullptr;
        const VykAffineMatrix placement = VykEvaluateGeometryGlobalMatrix(listed);
        // The offset is the total before this mesh's own points are added: meshes of 8, 4 and 6
        // points start at 0, 8 and 12, and the total ends at 18.
        sources.push_back({listed, mesh, total, placement, placement.Inverse().Transpose()});
        total += mesh->GetControlPointsCount();
    }
    VykNode* node = VykNode::Create(static_cast<VykObject*>(scene), name ? name : "");
    VykMesh* merged = VykMesh::Create(static_cast<VykObject*>(scene), "");
    if (!node || !merged)
        return nullptr;
    node->AddNodeAttribute(merged);
    merged->InitControlPoints(total);
    VykVector4* points = merged->GetControlPoints();
    for (const Source& s : sources) {
        const VykVector4* own = s.mesh->GetControlPoints();
        for (int k = 0; own && points && k < s.mesh->GetControlPointsCount(); ++k)
            points[s.offset + k] = s.placement.MultT(own[k]);
        for (int p = 0; p < s.mesh->GetPolygonCount(); ++p) {
            merged->BeginPolygon(-1, -1, -1, true);
            for (int c = 0; c < s.mesh->GetPolygonSize(p); ++c)
                merged->AddPolygon(s.offset + s.mesh->GetPolygonVertex(p, c));
            merged->EndPolygon();
        }
    }
    for (const Source& s : sources) {
        s.mesh->BeginEdgeVertexLookup();
        for (int e = 0; e < s.mesh->GetMeshEdgeCount(); ++e) {
            int start = -1, end = -1;
            s.mesh->GetEdgeVertices(e, start, end);
            if (start >= 0 && end >= 0)
                merged->AddEdge(s.offset + start, s.offset + end, false);
        }
        s.mesh->EndEdgeVertexLookup();
        if (s.mesh->GetDeformerCount(1) > 0)
            MergeSkin(scene, merged, s);
    }
    MergeMaterials(node, merged, sources);

    const VykVector4 noVector(0.0, 0.0, 0.0, 0.0);
    // Under the strict rule every mesh has the element, so the zero filler passed along is never
    // used.
    VykMappingMode mapping = CommonMapping(sources, eVykLayerElementNormal, Rule::Strict,
                                           {eVykByControlPoint, eVykByPolygonVertex, eVykByPolygon});
    if (mapping != eVykNoMappingInformation)
        AppendValues(CreateIn<VykLayerElementNormal>(merged, eVykLayerElementNormal, mapping, eVykDirect), sources,
                     eVykLayerElementNormal, mapping, noVector, PlaceVector);
    mapping = CommonMapping(sources, eVykLayerElementSmoothing, Rule::Strict, {eVykByPolygon, eVykByEdge});
    if (mapping != eVykNoMappingInformation)
        AppendValues(CreateIn<VykLayerElementSmoothing>(merged, eVykLayerElementSmoothing, mapping, eVykDirect),
                     sources, eVykLayerElementSmoothing, mapping, 0, Keep<int>);

    // UVs: every mesh's first diffuse UV set, IndexToDirect, one common mapping.
    bool uvIndexed = true;
    for (const Source& s : sources) {
        const VykLayerElementUV* uv = s.mesh->GetElementUV(0, eVykTextureDiffuse);
        uvIndexed = uvIndexed && uv && uv->GetReferenceMode() == eVykIndexToDirect;
    }
    mapping = eVykNoMappingInformation;
    // Runs only while uvIndexed holds, so the UV element is known to exist here. The first mesh
    // sets the mapping the others must match.
    for (size_t i = 0; uvIndexed && i < sources.size(); ++i) {
        const VykMappingMode own = sources[i].mesh->GetElementUV(0, eVykTextureDiffuse)->GetMappingMode();
        if ((i > 0 && own != mapping) || (own != eVykByControlPoint && own != eVykByPolygonVertex))
            uvIndexed = false;
        mapping = own;
    }
    if (uvIndexed) {
        VykLayerElementUV* uvs = merged->CreateElementUV("MergedUVSet0", eVykTextureDiffuse);
        if (uvs) {
            uvs->SetMappingMode(mapping);
            uvs->SetReferenceMode(eVykIndexToDirect);
            // Counts the UV values added so far. With 10 values from the first mesh, index 3 of
            // the second becomes 13, so corners that shared a UV value in a source still share it.
            int base = 0;
            for (const Source& s : sources) {
                VykLayerElementUV* from = s.mesh->GetElementUV(0, eVykTextureDiffuse);
                const int values = from->GetDirectArray().GetCount();
                for (int v = 0; v < values; ++v)
                    uvs->GetDirectArray().Add(from->GetDirectArray().GetAt(v));
                const int items = ItemCount(s.mesh, mapping);
                for (int j = 0; j < items; ++j)
                    uvs->GetIndexArray().Add(from->GetIndexArray().GetAt(j) + base);
                base += values;
            }
        }
    }

    mapping = CommonMapping(sources, eVykLayerElementVertexColor, Rule::Strict, {eVykByControlPoint, eVykByPolygonVertex});
    if (mapping != eVykNoMappingInformation)
        AppendValues(CreateIn<VykLayerElementVertexColor>(merged, eVykLayerElementVertexColor, mapping, eVykDirect),
                     sources, eVykLayerElementVertexColor, mapping, VykColor(), Keep<VykColor>);
    for (int type : {eVykLayerElementTangent, eVykLayerElementBinormal}) {
        mapping = CommonMapping(sources, type, Rule::Strict, {eVykByPolygonVertex, eVykByPolygon});
        if (mapping != eVykNoMappingInformation)
            AppendValues(CreateIn<VykLayerElementTemplate<VykVector4>>(merged, type, mapping, eVykDirect), sources,
                         type, mapping, noVector, PlaceVector);
    }
    mapping = CommonMapping(sources, eVykLayerElementPolygonGroup, Rule::Strict, {eVykByPolygonVertex, eVykByPolygon});
    if (mapping != eVykNoMappingInformation)
        AppendValues(CreateIn<VykLayerElementPolygonGroup>(merged, eVykLayerElementPolygonGroup, mapping, eVykDirect),
                     sources, eVykLayerElementPolygonGroup, mapping, 0, Keep<int>);

    // From here on a mesh may lack the element. Another shared mapping than the one tested below
    // still makes the element but leaves it without values.
    mapping = CommonMapping(sources, eVykLayerElementEdgeCrease, Rule::Lenient, {});
    if (mapping != eVykNoMappingInformation) {
        auto* crease = CreateIn<VykLayerElementCrease>(merged, eVykLayerElementEdgeCrease, mapping, eVykDirect);
        if (mapping == eVykByEdge)
            AppendValues(crease, sources, eVykLayerElementEdgeCrease, mapping, 0.0, Keep<double>);
    }
    mapping = CommonMapping(sources, eVykLayerElementHole, Rule::Lenient, {});
    if (mapping != eVykNoMappingInformation) {
        auto* hole = CreateIn<VykLayerElementHole>(merged, eVykLayerElementHole, mapping, eVykDirect);
        if (mapping == eVykByPolygon)
            AppendValues(hole, sources, eVykLayerElementHole, mapping, false, Keep<bool>);
    }
    // The filler is true, so the parts of a mesh without visibility stay visible.
    mapping = CommonMapping(sources, eVykLayerElementVisibility, Rule::Lenient, {});
    if (mapping != eVykNoMappingInformation) {
        auto* visibility = CreateIn<VykLayerElementVisibility>(merged, eVykLayerElementVisibility, mapping, eVykDirect);
        if (mapping == eVykByPolygonVertex || mapping == eVykByPolygon || mapping == eVykByEdge)
            AppendValues(visibility, sources, eVykLayerElementVisibility, mapping, true, Keep<bool>);
    }
    MergeUserData(merged, sources);
    return node;
}
