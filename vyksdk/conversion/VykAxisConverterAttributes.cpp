// The deep axis conversion of node attributes, geometry, constraints,
// characters and clusters: vectors by the signed permutation of C, boxes,
// pivot and cluster matrices by C^T . X . C, and, when the handedness
// changes, the polygon winding of meshes with their layer values and edges.
#include "vyksdk/conversion/VykAxisConversionValues.h"
#include "vyksdk/conversion/VykAxisConverter.h"
#include "vyksdk/conversion/geometry/VykLayerElementRemap.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykLayerElementUserData.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterLink.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykConstraintAim.h"
#include "vyksdk/scene/nodes/VykConstraintParent.h"
#include "vyksdk/scene/nodes/VykConstraintPosition.h"
#include "vyksdk/scene/nodes/VykConstraintRotation.h"
#include "vyksdk/scene/nodes/VykConstraintScale.h"
#include "vyksdk/scene/nodes/VykConstraintSingleChainIK.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"

#include <cstring>
#include <vector>

namespace vyk_axis_converter_attributes_detail {

using vyk_axis_conversion_values::AffineOf;
using vyk_axis_conversion_values::SetTripleOf;
using vyk_axis_conversion_values::TripleOf;

// One polygon's corners: start+1 .. start+count-1 are reversed.
struct CornerRange {
    int32_t start;
    // The count includes the first corner, which stays in place. The range {8, 4} covers entries 8
    // to 11, keeps 8 and turns 9, 10, 11 into 11, 10, 9.
    int32_t count;
};

// Reverses, in one locked array, the entries start+1 .. start+count-1 of each
// range; ranges reaching past the array are skipped.
void ReverseRanges(VykLayerElementArray* array, const std::vector<CornerRange>& ranges)
{
    if (!array || ranges.empty())
        return;
    const int count = array->GetCount();
    const size_t stride = array->GetStride();
    if (count <= 0 || stride == 0)
        return;
    // The checks that can give up come before the lock. From here the function has to reach the
    // Release at its end, so an early return added between the two would leave the array locked.
    void* data = array->GetLocked(eVykArrayAccessReadWrite, 0);
    if (!data)
        return;
    // The entry type is not known here, so entries move as blocks of stride bytes. That lets the
    // same code reverse index arrays, vector arrays and user data arrays.
    auto* bytes = static_cast<unsigned char*>(data);
    std::vector<unsigned char> swap(stride);
    for (const CornerRange& range : ranges) {
        // With fewer than three corners at most one entry follows the first, so there is nothing
        // to reverse. The bound is written as a subtraction because start + count could overflow
        // int32_t. For an array of 10 entries the range {8, 4} gives 8 > 6 and is skipped.
        if (range.count < 3 || range.start < 0 || range.start > count - range.count)
            continue;
        // The two indices walk towards each other until they meet. For {8, 4} entries 9 and 11 are
        // exchanged and 10 stays; for {8, 5} the pairs are 9 with 12 and 10 with 11.
        for (int32_t a = range.start + 1, b = range.start + range.count - 1; a < b; ++a, --b) {
            std::memcpy(swap.data(), bytes + a * stride, stride);
            std::memcpy(bytes + a * stride, bytes + b * stride, stride);
            std::memcpy(bytes + b * stride, swap.data(), stride);
        }
    }
    array->Release(&data, 0);
}

// Every by-polygon-vertex element of types 1 to 13 (only normals when
// normalsOnly), the array its reference mode addresses reversed per range.
void ReverseElements(VykGeometryBase* geometry, const std::vector<CornerRange>& ranges, bool normalsOnly)
{
    if (!geometry)
        return;
    const int lastType = normalsOnly ? eVykLayerElementNormal : eVykLayerElementVisibility;
    for (int l = 0; l < geometry->GetLayerCount(); ++l) {
        VykLayer* layer = geometry->GetLayer(l);
        // The element types are walked as consecutive enumerator values. A null layer ends this
        // inner loop at once, and the outer loop goes on with the next layer.
        for (int type = eVykLayerElementNormal; layer && type <= lastType; ++type) {
            if (type == eVykLayerElementMaterial)
                continue;
            VykLayerElement* element = layer->GetLayerElementOfType(type);
            // Other mapping modes do not hold one entry per polygon corner, so a new corner order
            // does not concern them. A normal stored per control point, for instance, still
            // belongs to its point.
            if (!element || element->GetMappingMode() != eVykByPolygonVertex)
                continue;
            auto* arrays = static_cast<VykLayerElementArraysBase*>(element);
            // With an index array the corner order lives in the indices. The direct array must
            // then keep its order, because the indices address its entries by position and several
            // corners may share one entry.
            if (element->GetReferenceMode() != eVykDirect) {
                ReverseRanges(&arrays->GetIndexArray(), ranges);
            } else if (type == eVykLayerElementUserData) {
                // One user data element holds several parallel arrays. They are reversed by the
                // same ranges, so entry i of one array still belongs with entry i of the others.
                auto* userData = static_cast<VykLayerElementUserData*>(element);
                for (int d = 0; d < userData->GetDataCount(); ++d)
                    ReverseRanges(userData->GetDataArray(d), ranges);
            } else {
                ReverseRanges(&arrays->GetDirectArrayBase(), ranges);
            }
        }
    }
}

// Polygons with one or two corners are left out, so a position in the result is not a polygon
// index. The ranges depend on polygon starts and sizes alone, which the reversal does not change,
// so a mesh gives the same ranges before and after its conversion.
std::vector<CornerRange> PolygonRanges(const VykMesh* mesh)
{
    std::vector<CornerRange> ranges;
    ranges.reserve(static_cast<size_t>(mesh->GetPolygonCount()));
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
        const int32_t n = mesh->GetPolygonSize(p);
        if (n > 2)
            ranges.push_back({mesh->GetPolygonVertexIndex(p), n});
    }
    return ranges;
}

VykProperty Named(VykObject* object, const char* name)
{
    return object->FindProperty(name);
}

} // namespace vyk_axis_converter_attributes_detail

// The parameters come as count, start while CornerRange is start, count. A call with (geometry, 4,
// 8) reverses entries 9 to 11.
void VykAxisConverter::ReversePolygonLayerElements(VykGeometryBase* geometry, int32_t count, int32_t start)
{
    vyk_axis_converter_attributes_detail::ReverseElements(geometry, {{start, count}}, false);
}

// The attribute type picks the conversion, and the casts to geometry classes are guarded by a
// runtime class test or by AsMesh. An attribute whose type and class disagree is therefore left as
// it is, like a type without a case.
void VykAxisConverter::ConvertNodeAttribute(VykNodeAttribute* attribute) const
{
    namespace detail = vyk_axis_converter_attributes_detail;
    if (!attribute)
        return;
    auto asGeometry = [](VykNodeAttribute* a) {
        return a->IsRuntime(VykGeometry::ClassId) ? static_cast<VykGeometry*>(a) : nullptr;
    };
    switch (attribute->GetAttributeType()) {
    case 0:
    case 5:
    case 6:
    case 16:
    case 21:
        if (VykGeometry* geometry = asGeometry(attribute))
            ConvertGeometry(geometry, false);
        break;
    case 2:
    case 12: {
        // The property needs a named local because ConvertVectorProperty takes a non-const
        // reference, which cannot bind to a temporary. An invalid property is ignored by the
        // converter.
        VykProperty pivot = detail::Named(attribute, "IKPivot");
        ConvertVectorProperty(pivot);
        break;
    }
    case 4:
        if (VykMesh* mesh = VykMesh::AsMesh(attribute))
            ConvertMesh(mesh);
        break;
    case 7:
    case 8: {
        VykProperty position = detail::Named(attribute, "Position");
        ConvertVectorProperty(position);
        break;
    }
    case 13:
        // A curve of another dimension is left alone as a whole, with its box and pivot, since the
        // exchange of axes works on three coordinates.
        if (attribute->IsRuntime(VykNurbsCurve::ClassId) && static_cast<VykNurbsCurve*>(attribute)->GetDimension() == 3)
            ConvertGeometry(static_cast<VykGeometry*>(attribute), false);
        break;
    case 14:
        // Here the control points stay as they are, while the bounding box, the layer vectors and
        // the pivot are still converted.
        if (VykGeometry* geometry = asGeometry(attribute))
            ConvertGeometry(geometry, true);
        break;
    case 17:
        if (attribute->IsRuntime(VykShape::ClassId)) {
            auto* shape = static_cast<VykShape*>(attribute);
            // A shape goes through the base conversion alone, so no pivot is rewritten for it.
            ConvertGeometryBase(shape, false);
            // The polygon layout for the shape's normals comes from its base mesh. It does not
            // matter whether that mesh has been converted already, because its ranges stay the
            // same. If the base is not a mesh, the normals are converted but not reordered.
            VykMesh* base = ChangesHandedness() ? VykMesh::AsMesh(shape->GetBaseGeometry()) : nullptr;
            if (base)
                detail::ReverseElements(shape, detail::PolygonRanges(base), true);
        }
        break;
    default:
        break;
    }
}

void VykAxisConverter::ConvertGeometryBase(VykGeometryBase* geometry, bool skipControlPoints) const
{
    namespace detail = vyk_axis_converter_attributes_detail;
    if (!geometry)
        return;
    if (!skipControlPoints) {
        VykVector4* points = geometry->GetControlPoints();
        for (int i = 0; points && i < geometry->GetControlPointsCount(); ++i) {
            // x, y, z follow the axes; w is the point's weight and stays.
            const VykVector4 converted = ConvertTranslation(points[i]);
            points[i] = VykVector4(converted[0], converted[1], converted[2], points[i][3]);
        }
    }
    const VykVector4 boxMin = detail::TripleOf(geometry->BBoxMin);
    const VykVector4 boxMax = detail::TripleOf(geometry->BBoxMax);
    double min[3] = {boxMin[0], boxMin[1], boxMin[2]};
    double max[3] = {boxMax[0], boxMax[1], boxMax[2]};
    // A negated axis exchanges the roles of the two corners: a range of 2 to 5 that turns around
    // becomes -5 to -2, and ConvertBox puts -5 into min.
    ConvertBox(min, max);
    detail::SetTripleOf(geometry->BBoxMin, VykVector4(min[0], min[1], min[2], 0.0));
    detail::SetTripleOf(geometry->BBoxMax, VykVector4(max[0], max[1], max[2], 0.0));
    for (int type : {eVykLayerElementNormal, eVykLayerElementTangent, eVykLayerElementBinormal}) {
        for (int l = 0; l < geometry->GetLayerCount(); ++l) {
            VykLayerElement* element = geometry->GetLayer(l)->GetLayerElementOfType(type);
            if (!element)
                continue;
            // The vectors live in the direct array for either reference mode, so an index array
            // needs no change. A vector that several corners share is converted once per pass over
            // the array.
            auto& direct = static_cast<VykLayerElementArraysBase*>(element)->GetDirectArrayBase();
            VykLockedArray<VykVector4> vectors(&direct, true);
            for (int i = 0; i < vectors.Count(); ++i) {
                const VykVector4 converted = ConvertTranslation(vectors.Data()[i]);
                // Unlike a control point, whose weight is kept, a layer vector gets w set to 1
                // whatever it held before.
                vectors.Data()[i] = VykVector4(converted[0], converted[1], converted[2], 1.0);
            }
        }
    }
}

void VykAxisConverter::ConvertGeometry(VykGeometry* geometry, bool skipControlPoints) const
{
    if (!geometry)
        return;
    ConvertGeometryBase(geometry, skipControlPoints);
    VykAffineMatrix pivot;
    geometry->GetPivot(pivot);
    // C is a signed permutation, so its transpose is its inverse and the change of basis needs no
    // matrix inversion. When C mirrors, it does so on both sides, and the determinant of the pivot
    // keeps its sign.
    const VykAffineMatrix c = vyk_axis_conversion_values::AffineOf(GetMatrix());
    geometry->SetPivot(c * pivot * c.Transpose());
}

void VykAxisConverter::ConvertMesh(VykMesh* mesh) const
{
    namespace detail = vyk_axis_converter_attributes_detail;
    if (!mesh)
        return;
    ConvertGeometry(mesh, false);
    // A mirrored polygon with an unchanged corner list would be wound the other way round, and a
    // normal computed from its corners would oppose the converted one. Without a mirror the corner
    // order already fits.
    if (!ChangesHandedness())
        return;
    const std::vector<detail::CornerRange> ranges = detail::PolygonRanges(mesh);
    int32_t* corners = mesh->GetPolygonVertices();
    const int cornerCount = mesh->GetPolygonVertexCount();
    // Corner j of a polygon of n goes to n - j (the first stays), so the side
    // starting at corner j (j to j + 1) now starts at corner n - 1 - j.
    std::vector<int32_t> owner;
    int32_t* edges = mesh->GetEdges();
    // The table leads from a corner to the position of its range in ranges. It stays -1 for
    // corners of polygons with fewer than three corners and of skipped ranges, and edges starting
    // there keep their index.
    if (edges)
        owner.assign(static_cast<size_t>(cornerCount), -1);
    for (size_t r = 0; r < ranges.size(); ++r) {
        const detail::CornerRange& range = ranges[r];
        if (!corners || range.start < 0 || range.start > cornerCount - range.count)
            continue;
        for (int32_t a = range.start + 1, b = range.start + range.count - 1; a < b; ++a, --b)
            std::swap(corners[a], corners[b]);
        for (int32_t j = 0; edges && j < range.count; ++j)
            owner[static_cast<size_t>(range.start + j)] = static_cast<int32_t>(r);
    }
    for (int e = 0; edges && e < mesh->GetMeshEdgeCount(); ++e) {
        const int32_t corner = edges[e];
        if (corner < 0 || corner >= cornerCount || owner[static_cast<size_t>(corner)] < 0)
            continue;
        const detail::CornerRange& range = ranges[static_cast<size_t>(owner[static_cast<size_t>(corner)])];
        // For a polygon of 4 starting at 8, the edge at corner 9 joined old corners 9 and 10 and
        // moves to 8 + (3 - 1) = 10. Positions 10 and 11 now hold old corners 10 and 9, the same
        // pair. The slot e does not change, so data addressed by edge number still fits.
        edges[e] = range.start + (range.count - 1 - (corner - range.start));
    }
    // The same ranges serve again, since swapping corners moved no polygon start. Leaving this
    // step out would give corner normals and similar values to the wrong vertices.
    detail::ReverseElements(mesh, ranges, false);
}

void VykAxisConverter::ConvertCluster(VykCluster* cluster) const
{
    if (!cluster)
        return;
    // The four matrices must change together. In a product of two of them the inner ct and c
    // cancel, so the product is converted in the same way; with one matrix left behind, two axis
    // systems would mix.
    const VykAffineMatrix c = vyk_axis_conversion_values::AffineOf(GetMatrix());
    const VykAffineMatrix ct = c.Transpose();
    cluster->SetTransformMatrix(c * cluster->GetTransformMatrix() * ct);
    cluster->SetTransformLinkMatrix(c * cluster->GetTransformLinkMatrix() * ct);
    cluster->SetTransformAssociateModelMatrix(c * cluster->GetTransformAssociateModelMatrix() * ct);
    cluster->SetTransformParentMatrix(c * cluster->GetTransformParentMatrix() * ct);
}

void VykAxisConverter::PermuteBoolProperties(VykProperty& p0, VykProperty& p1, VykProperty& p2) const
{
    VykProperty* p[3] = {&p0, &p1, &p2};
    // The old values are copied before the first write. With Y and Z exchanged, writing in place
    // would overwrite the first flag before the second could read it. An invalid property reads as
    // false and is not written.
    bool old[3];
    for (int i = 0; i < 3; ++i)
        old[i] = p[i]->IsValid() && p[i]->GetBool();
    for (int i = 0; i < 3; ++i) {
        if (p[i]->IsValid())
            p[i]->Set(old[GetColumn(i)]);
    }
}

void VykAxisConverter::ConvertConstraint(VykConstraint* constraint) const
{
    namespace detail = vyk_axis_converter_attributes_detail;
    if (!constraint)
        return;
    auto named = [constraint](const char* name) { return detail::Named(constraint, name); };
    auto permute = [&](const char* x, const char* y, const char* z) {
        VykProperty px = named(x);
        VykProperty py = named(y);
        VykProperty pz = named(z);
        PermuteBoolProperties(px, py, pz);
    };
    // Only sign changes keep the rotation curves; an exchange of axes re-keys them.
    const bool signsOnly = GetColumn(0) == 0 && GetColumn(1) == 1 && GetColumn(2) == 2;
    // A sign change maps one angle to itself or its negative, so the keys can be negated in place.
    // With exchanged axes and a fixed XYZ order a new angle can depend on all three old ones,
    // which calls for new keys.
    auto rotation = [&](VykProperty property) {
        if (signsOnly)
            ConvertRotationProperty(property);
        else
            ConvertRotationPropertyResampled(property);
    };
    switch (static_cast<VykConstraintType>(constraint->GetConstraintType())) {
    case VykConstraintType::Position:
        if (constraint->IsRuntime(VykConstraintPosition::ClassId)) {
            VykProperty translation = named("Translation");
            ConvertTranslationProperty(translation);
            permute("AffectX", "AffectY", "AffectZ");
        }
        break;
    case VykConstraintType::Rotation:
        if (constraint->IsRuntime(VykConstraintRotation::ClassId)) {
            rotation(named("Rotation"));
            permute("AffectX", "AffectY", "AffectZ");
        }
        break;
    case VykConstraintType::Scale:
        if (constraint->IsRuntime(VykConstraintScale::ClassId)) {
            VykProperty scaling = named("Scaling");
            ConvertScalingProperty(scaling);
            permute("AffectX", "AffectY", "AffectZ");
        }
        break;
    case VykConstraintType::Parent:
        if (constraint->IsRuntime(VykConstraintParent::ClassId)) {
            auto* parent = static_cast<VykConstraintParent*>(constraint);
            // Offsets are kept per source, so the translation and rotation offsets are converted
            // once for each source index; the affect flags below belong to the constraint as a
            // whole.
            for (int32_t s = 0; s < parent->GetSourceCount(); ++s) {
                const VykObject* source = parent->GetSource(s);
                VykProperty offsetT = parent->GetTranslationOffsetProperty(source);
                ConvertTranslationProperty(offsetT);
                rotation(parent->GetRotationOffsetProperty(source));
            }
            permute("AffectTranslationX", "AffectTranslationY", "AffectTranslationZ");
            permute("AffectRotationX", "AffectRotationY", "AffectRotationZ");
            permute("AffectScalingX", "AffectScalingY", "AffectScalingZ");
        }
        break;
    case VykConstraintType::SingleChainIK:
        if (constraint->IsRuntime(VykConstraintSingleChainIK::ClassId)) {
            VykProperty pole = named("PoleVector");
            ConvertVectorProperty(pole);
        }
        break;
    case VykConstraintType::Aim:
        if (constraint->IsRuntime(VykConstraintAim::ClassId)) {
            rotation(named("RotationOffset"));
            // These are converted with their signs, as directions. If row 1 of C has +1 in column
            // 2, an up vector of (0, 1, 0) becomes (0, 0, 1).
            for (const char* name : {"WorldUpVector", "UpVector", "AimVector"}) {
                VykProperty vector = named(name);
                ConvertVectorProperty(vector);
            }
            permute("AffectX", "AffectY", "AffectZ");
        }
        break;
    case VykConstraintType::Character:
        if (constraint->IsRuntime(VykCharacter::ClassId))
            ConvertCharacter(static_cast<VykCharacter*>(constraint));
        break;
    default:
        break;
    }
}

void VykAxisConverter::ConvertCharacter(VykCharacter* character) const
{
    namespace detail = vyk_axis_converter_attributes_detail;
    if (!character)
        return;
    for (const char* name : {"HipsTOffset", "ChestTOffset"}) {
        VykProperty offset = detail::Named(character, name);
        ConvertTranslationProperty(offset);
    }
    constexpr int32_t kLinkCount = 241;
    for (int32_t id = 0; id < kLinkCount; ++id) {
        // A new link for each id keeps values of the previous one from leaking in. Ids without a
        // present link are passed over and not written.
        VykCharacterLink link;
        if (!character->GetCharacterLink(id, &link) || !link.IsPresent())
            continue;
        link.offsetT = ConvertTranslation(link.offsetT);
        link.offsetR = ConvertRotation(link.offsetR);
        link.offsetS = ConvertScaling(link.offsetS);
        link.parentOffsetR = ConvertRotation(link.parentOffsetR);
        // The old order has to be saved before the field is overwritten, because the pre-rotation,
        // the post-rotation and the limit map below need both orders.
        const int32_t oldOrder = link.rotationOrder;
        const int32_t newOrder = MapRotationOrder(oldOrder);
        link.rotationOrder = newOrder;
        link.preRotation = ConvertEulerWithOrders(link.preRotation, oldOrder, newOrder);
        link.postRotation = ConvertEulerWithOrders(link.postRotation, oldOrder, newOrder);
        VykAxisMap map;
        BuildAxisMapFromEuler(oldOrder, newOrder, map);
        RemapLimits(link.rotationLimits, map);
        // The work is done on the local link, so without this call the changes would be lost.
        character->SetCharacterLink(id, link, true);
    }
}
