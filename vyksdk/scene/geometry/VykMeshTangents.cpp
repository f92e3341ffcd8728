// Tangent frames per corner from positions, normals and one UV set: one
// frame per triangle (polygons cut into fans), then corners sharing a control
// point, normal, UV index and handedness averaged into one frame.
#include "vyksdk/scene/geometry/VykMesh.h"

#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One corner's frame while the frames are gathered.
struct CornerFrame
{
    // True from the moment the frame is recorded until it has been averaged into an output frame,
    // so that a corner merged into an earlier one does not start a second average.
    bool pending = false;
    // Number of the averaging group, counted separately for each control point; -1 until the
    // grouping pass assigns one.
    int32_t group = -1;
    // Position of the corner in the running order over all polygons, which is also its slot in the
    // output arrays.
    int32_t corner = -1;
    int32_t uvIndex = -1;
    VykVector4 normal;
    VykVector4 tangent;
    VykVector4 binormal;
};

// Compares all four components with a tolerance of 1e-6 each.
bool SameNormal(const VykVector4& a, const VykVector4& b)
{
    for (int e = 0; e < 4; ++e) {
        // Written as a negated "within tolerance" test so that a NaN component makes the normals
        // differ.
        if (!(std::fabs(a[e] - b[e]) <= 1e-6))
            return false;
    }
    return true;
}

} // namespace

// Derives the position change per unit of U and V from the triangle's edges, then makes the
// tangent perpendicular to each corner's normal. The three corners may get different tangents and
// binormals but share one handedness, stored in the tangent's w. The normals are expected to have
// unit length.
void VykComputeTriangleTangents(VykVector4 tangents[3], VykVector4 binormals[3], const VykVector4 positions[3],
                                const VykVector4 normals[3], const VykVector2 uvs[3])
{
    VykVector4 rawTangent(0.0, 0.0, 0.0, 0.0);
    VykVector4 rawBinormal(0.0, 0.0, 0.0, 0.0);
    // For each axis, the three (coordinate, u, v) points span a plane with normal C, so the
    // coordinate changes by -C[1] / C[0] per unit of u and -C[2] / C[0] per unit of v. With x
    // edges 2 and 0 and UV edges (1, 0) and (0, 1), C is proportional to (1, -2, 0) and the
    // tangent's x is 2.
    for (int a = 0; a < 3; ++a) {
        const VykVector4 A(positions[1][a] - positions[0][a], uvs[1][0] - uvs[0][0], uvs[1][1] - uvs[0][1], 0.0);
        const VykVector4 B(positions[2][a] - positions[0][a], uvs[2][0] - uvs[0][0], uvs[2][1] - uvs[0][1], 0.0);
        VykVector4 C = A.CrossProduct(B);
        C.Normalize();
        // C[0] is close to zero when the triangle has almost no area in UV space; 1 then stands in
        // as the divisor to avoid dividing by zero.
        const double cx = std::fabs(C[0]) <= 1e-6 ? 1.0 : C[0];
        rawTangent[a] = -C[1] / cx;
        rawBinormal[a] = -C[2] / cx;
    }
    VykVector4 frame[3];
    double handedness = 0.0;
    for (int n = 0; n < 3; ++n) {
        const VykVector4& normal = normals[n];
        // Subtracts the part of the tangent that runs along the normal: a raw tangent (1, 0, 1)
        // with normal (0, 0, 1) becomes (1, 0, 0).
        frame[n] = rawTangent - normal * rawTangent.DotProduct(normal);
        frame[n].Normalize();
        // Summed over the corners so that differing normals still lead to a single sign. Mirrored
        // UVs make the sum negative.
        handedness += frame[n].CrossProduct(rawBinormal).DotProduct(normal);
    }
    const double h = handedness >= 0.0 ? 1.0 : -1.0;
    for (int n = 0; n < 3; ++n) {
        tangents[n] = frame[n];
        tangents[n][3] = h;
        // The raw binormal only decides the sign. The stored one is rebuilt from normal and
        // tangent, which makes it perpendicular to both even where the UVs are skewed.
        VykVector4 binormal = normals[n].CrossProduct(frame[n]);
        binormal.Normalize();
        if (h < 0.0) {
            for (int e = 0; e < 3; ++e)
                binormal[e] = -binormal[e];
        }
        binormals[n] = binormal;
    }
}

// Gathers one frame per corner, groups matching frames at each control point, then writes each
// group's average to all its corners. Layer 0 must have normals, while the result goes to the
// given layer.
bool VykMesh::GenerateTangents(VykLayerElementUV* uvs, int layer, bool overwrite, bool ignoreHandedness)
{
    const VykLayer* first = GetLayer(0);
    if (!uvs || !first || !first->GetNormals())
        return false;
    // Counts as success: existing tangents are kept when overwriting is off.
    if (!overwrite && first->GetTangents())
        return true;
    // Every corner's control point must be readable before anything is made.
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        for (int k = 0; k < mPolygons[p].size; ++k) {
            if (GetPolygonVertex(p, k) < 0)
                return false;
        }
    }
    const int points = GetControlPointsCount();
    const int corners = mPolygonVertices.GetCount();
    const char* uvName = uvs->GetName();
    // One list per control point, so the pairwise comparisons below stay among the few corners
    // that could merge at all.
    std::vector<std::vector<CornerFrame>> lists(size_t(points > 0 ? points : 0));

    // The frames of one triangle's corners, read with zero vectors for a
    // corner without a normal or a resolvable UV.
    int running = 0;
    VykVector4 positions[3], normals[3], tangents[3], binormals[3];
    VykVector2 uvValues[3];
    int uvIndexes[3];
    int cornerPoints[3];
    auto read = [&](int slot, int p, int k) {
        cornerPoints[slot] = GetPolygonVertex(p, k);
        positions[slot] = GetControlPointAt(cornerPoints[slot]);
        normals[slot] = VykVector4(0.0, 0.0, 0.0, 0.0);
        GetCornerNormal(p, k, normals[slot]);
        VykVector2 uv(0.0, 0.0);
        bool unmapped = false;
        // The value is reset here as well because the call may have written to uv before reporting
        // failure or an unmapped corner.
        if (!GetCornerUV(p, k, uvName, uv, unmapped) || unmapped)
            uv = VykVector2(0.0, 0.0);
        uvValues[slot] = uv;
        GetCornerElementIndex(uvs, p, k, uvIndexes[slot]);
    };
    auto record = [&](int slot, int outputCorner) {
        const int point = cornerPoints[slot];
        // These bounds make the list index valid here and guarantee a non-negative corner when the
        // averages are written.
        if (point < 0 || point >= points || outputCorner < 0 || outputCorner >= corners)
            return;
        CornerFrame frame;
        frame.pending = true;
        frame.corner = outputCorner;
        frame.uvIndex = uvIndexes[slot];
        frame.normal = normals[slot];
        frame.tangent = tangents[slot];
        frame.binormal = binormals[slot];
        lists[size_t(point)].push_back(frame);
    };
    for (int p = 0; p < mPolygons.GetCount(); ++p) {
        const int size = mPolygons[p].size;
        // A polygon of five corners gives the triangles (0, 1, 2), (0, 2, 3) and (0, 3, 4). One
        // with fewer than three corners gives none, so nothing is recorded for it.
        for (int d = 0; d + 2 < size; ++d) {
            read(0, p, 0);
            read(1, p, d + 1);
            read(2, p, d + 2);
            for (int n = 0; n < 3; ++n) {
                tangents[n] = VykVector4(0.0, 0.0, 0.0, 0.0);
                binormals[n] = VykVector4(0.0, 0.0, 0.0, 0.0);
            }
            VykComputeTriangleTangents(tangents, binormals, positions, normals, uvValues);
            // Each corner is recorded once. The first triangle supplies corners 0, 1 and 2, and
            // later ones add only their last corner, so in a quad corner 2 keeps the frame of the
            // first triangle.
            if (d == 0) {
                record(0, running);
                record(1, running + 1);
            }
            record(2, running + d + 2);
        }
        // Advances past polygons too small for a triangle too, otherwise all later frames would
        // land on the wrong corners.
        running += size > 0 ? size : 0;
    }

    for (std::vector<CornerFrame>& list : lists) {
        int32_t next = 0;
        // When i reaches an entry its group is final, since only earlier entries can change it. If
        // several earlier ones match, the last of them decides.
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].group < 0)
                list[i].group = next++;
            for (size_t j = i + 1; j < list.size(); ++j) {
                // Handedness is exactly 1 or -1, so plain equality is enough. Keeping the two
                // signs apart stops mirrored frames from cancelling each other in the average.
                if (SameNormal(list[i].normal, list[j].normal) && list[i].uvIndex == list[j].uvIndex &&
                    (ignoreHandedness || list[i].tangent[3] == list[j].tangent[3]))
                    list[j].group = list[i].group;
            }
        }
    }

    InitTangents(corners, layer, uvName);
    InitBinormals(corners, layer, uvName);
    VykLayer* target = GetLayer(layer);
    if (!target || !target->GetTangents() || !target->GetBinormals())
        return true;
    VykLayerElementArrayTemplate<VykVector4>& tangentArray = target->GetTangents()->GetDirectArray();
    VykLayerElementArrayTemplate<VykVector4>& binormalArray = target->GetBinormals()->GetDirectArray();
    const int tangentCount = tangentArray.GetCount(); // read before the lock: a locked array reports none
    const int binormalCount = binormalArray.GetCount();
    VykVector4* tangentValues = tangentArray.GetLocked(eVykArrayAccessReadWrite);
    VykVector4* binormalValues = binormalArray.GetLocked(eVykArrayAccessReadWrite);
    if (tangentValues && binormalValues) {
        std::vector<size_t> members;
        for (std::vector<CornerFrame>& list : lists) {
            for (size_t i = 0; i < list.size(); ++i) {
                if (!list[i].pending)
                    continue;
                VykVector4 tangent = list[i].tangent;
                VykVector4 binormal = list[i].binormal;
                members.assign(1, i);
                for (size_t j = i + 1; j < list.size(); ++j) {
                    if (list[j].pending && list[j].group == list[i].group) {
                        // The sum covers w too, so with handedness ignored the group's more
                        // frequent sign should win.
                        tangent += list[j].tangent;
                        binormal += list[j].binormal;
                        list[j].pending = false;
                        members.push_back(j);
                    }
                }
                list[i].pending = false;
                tangent.Normalize();
                binormal.Normalize();
                // Brings w back to exactly 1 or -1 after summing; a tie at 0 becomes 1.
                tangent[3] = tangent[3] >= 0.0 ? 1.0 : -1.0;
                binormal[3] = binormal[3] >= 0.0 ? 1.0 : -1.0;
                for (size_t m : members) {
                    const int corner = list[m].corner;
                    // The arrays are checked separately because their lengths were read separately
                    // and either could be shorter than the corner count.
                    if (corner < tangentCount)
                        tangentValues[corner] = tangent;
                    if (corner < binormalCount)
                        binormalValues[corner] = binormal;
                }
            }
        }
    }
    // Each lock is released on its own, which also covers the case where only one of the two was
    // obtained.
    if (tangentValues)
        tangentArray.Release(&tangentValues);
    if (binormalValues)
        binormalArray.Release(&binormalValues);
    return true;
}

// Searches layer by layer and channel by channel; the first UV set with this name is used, and its
// layer receives the tangents. No match gives false.
bool VykMesh::GenerateTangentsForUVSet(const char* name, bool overwrite, bool ignoreHandedness)
{
    if (!name)
        return false;
    for (int l = 0; l < GetLayerCount(); ++l) {
        VykLayer* layer = GetLayer(l);
        for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel) {
            VykLayerElementUV* uvs = layer->GetUVs(channel);
            if (uvs && std::strcmp(uvs->GetName(), name) == 0)
                return GenerateTangents(uvs, l, overwrite, ignoreHandedness);
        }
    }
    return false;
}

// Uses the layer's diffuse UV set. If there is none, GenerateTangents gets a null pointer and
// returns false.
bool VykMesh::GenerateTangentsForLayer(int layer, bool overwrite, bool ignoreHandedness)
{
    VykLayer* found = layer >= 0 && layer < GetLayerCount() ? GetLayer(layer) : nullptr;
    if (!found)
        return false;
    return GenerateTangents(found->GetUVs(eVykTextureDiffuse), layer, overwrite, ignoreHandedness);
}

bool VykMesh::GenerateAllTangents(bool overwrite, bool ignoreHandedness)
{
    const int layers = GetLayerCount();
    if (layers == 0)
        return false;
    // Stays true when there are layers but none of them has a UV set.
    bool result = true;
    for (int l = 0; l < layers; ++l) {
        for (int channel = VykLayer::kFirstTextureChannel; channel <= VykLayer::kLastTextureChannel; ++channel) {
            VykLayerElementUV* uvs = GetLayer(l)->GetUVs(channel);
            // An empty channel is skipped because GenerateTangents would report it as a failure.
            if (!uvs)
                continue;
            result = GenerateTangents(uvs, l, overwrite, ignoreHandedness);
            if (!result)
                break;
        }
    }
    return result;
}
