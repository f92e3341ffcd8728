/*
 * Turns scene transforms into keyframer placements measured from what was written for the parent.
 * Vyk3dsFileWorld gives a node's matrix below the reference node, ParentFrame finds the placement
 * of its written parent, and Vyk3dsLocalAt takes the one relative to the other and splits it into
 * translation, rotation and scaling. Vyk3dsPlaceNode stores the recomposed matrix as the frame the
 * node's children start from. A parent must therefore be in context.keyframerNodes before its
 * children are placed, since a parent not found there counts as none.
 */
#include "vyksdk/formats/3ds/Vyk3dsWriterPlacement.h"

#include "vyksdk/formats/3ds/Vyk3dsWriterContext.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <string_view>

namespace vyk_3ds_writer_placement_detail {

VykAffineMatrix Translation(const VykVector4& t)
{
    VykAffineMatrix matrix;
    matrix.SetT(t);
    return matrix;
}

VykAffineMatrix GlobalOf(const Vyk3dsExportContext& context, VykNode* node, const VykTime& time)
{
    // Matrices gathered in the context are preferred; the evaluator is asked only for a node and
    // time that are not among them.
    if (const VykAffineMatrix* gathered = context.globals.Find(node, time))
        return *gathered;
    // A copy: the evaluator's answer is a reference into its cache.
    return node->EvaluateGlobalTransform(time);
}

// The reference node above the node, null when none.
VykNode* ReferenceOf(const Vyk3dsExportContext& context, VykNode* node)
{
    // A null stored in the map is an answer too: it means no reference node, and the walk up the
    // parents is skipped.
    const auto known = context.referenceOf.find(node);
    if (known != context.referenceOf.end())
        return known->second;
    for (VykNode* parent = node->GetParent(); parent; parent = parent->GetParent())
        if (Vyk3dsIsReferenceNode(parent))
            return parent;
    return nullptr;
}

// The placement a written node gives its children at the time: at the
// reference time the one its written tracks compose, else the one they stand for.
VykAffineMatrix ChildFrame(const Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry, const VykTime& time)
{
    // At the reference time the stored frame is used because it lacks what translation, rotation
    // and scaling cannot hold, such as shear. Children measured from it land where the scene has
    // them. An Identity entry keeps its default frame at every time.
    if (entry.kind == Vyk3dsFrameKind::Identity || time == context.referenceTime)
        return entry.frame;
    const VykAffineMatrix world = Vyk3dsFileWorld(context, entry.node, time);
    if (entry.kind == Vyk3dsFrameKind::TranslationOnly)
        return Translation(world.GetT());
    // The mirroring must match the one Vyk3dsLocalAt applies to the node itself, or its children
    // would be measured from a placement its tracks do not give.
    return entry.mirrored ? Vyk3dsMirroredOnX(world) : world;
}

VykAffineMatrix ParentFrame(const Vyk3dsExportContext& context, const VykNode* node, const VykTime& time)
{
    const Vyk3dsKeyframerNode* parent = Vyk3dsWrittenParent(context, node);
    return parent ? ChildFrame(context, *parent, time) : VykAffineMatrix();
}

// Whether the curve node gives the same values at every time: no curve of
// it holds more than one key, it has no sub curve nodes, and no layer it is
// in has an animated weight.
bool GivesOneValue(const VykAnimCurveNode* curveNode)
{
    // A null curve node counts as changing, so a doubtful case is sampled rather than taken as
    // still.
    if (!curveNode || curveNode->GetSubCurveNodeCount() > 0)
        return false;
    for (int channel = 0; channel < curveNode->GetChannelCount(); ++channel)
        for (int i = 0; i < curveNode->GetCurveCount(channel); ++i)
            if (const VykAnimCurve* curve = curveNode->GetCurve(channel, i); curve && curve->GetKeyCount() > 1)
                return false;
    const VykCriteria layers = VykCriteria::ObjectType(VykAnimLayer::ClassId);
    const VykCriteria curveNodes = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    const VykProperty self = curveNode->GetRootProperty();
    for (int i = 0; i < self.GetDstObjectCountByCriteria(layers); ++i) {
        const auto* layer = static_cast<const VykAnimLayer*>(self.GetDstObjectByCriteria(layers, i));
        // Any curve node on the weight counts as animation here, even one whose curves hold a
        // single key.
        if (!layer || layer->Weight.GetSrcObjectCountByCriteria(curveNodes) > 0)
            return false;
    }
    return true;
}

} // namespace vyk_3ds_writer_placement_detail

bool Vyk3dsIsReferenceNode(const VykNode* node)
{
    const char* name = node ? node->GetName() : nullptr;
    return name && std::string_view(name).starts_with("Vyk_Roo");
}

// Walks from the node to the top of the scene and stops at the first thing that could move it.
// Ancestors count because their motion carries the node along. A null node gives true.
bool Vyk3dsHoldsStill(const VykNode* node)
{
    using namespace vyk_3ds_writer_placement_detail;
    const VykCriteria curveNodes = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    for (const VykNode* at = node; at; at = at->GetParent()) {
        // A look-at target or up node can turn this node without any curve of its own.
        if (at->GetTarget() || at->GetTargetUp())
            return false;
        const VykNodeProperties& properties = at->GetNodeProperties();
        for (const VykNodeProperty which :
             {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation, VykNodeProperty::LclScaling}) {
            const VykProperty& property = properties[which];
            for (int i = 0; i < property.GetSrcObjectCountByCriteria(curveNodes); ++i)
                if (!GivesOneValue(static_cast<const VykAnimCurveNode*>(
                        property.GetSrcObjectByCriteria(curveNodes, i))))
                    return false;
        }
    }
    return true;
}

VykAffineMatrix Vyk3dsFileWorld(const Vyk3dsExportContext& context, VykNode* node, const VykTime& time)
{
    using namespace vyk_3ds_writer_placement_detail;
    const VykAffineMatrix world = GlobalOf(context, node, time);
    VykNode* reference = ReferenceOf(context, node);
    // The reference node itself keeps its global matrix; dividing it by itself would lose its
    // placement.
    if (!reference || reference == node)
        return world;
    const VykAffineMatrix* inverse = context.globals.FindInverse(reference, time);
    // The inverse stands on the left, so the reference's placement is taken off the outside. With
    // the reference at (10, 0, 0) and the node at (12, 0, 0), both unrotated and unscaled, the
    // result is at (2, 0, 0).
    return (inverse ? *inverse : GlobalOf(context, reference, time).Inverse()) * world;
}

const Vyk3dsKeyframerNode* Vyk3dsWrittenParent(const Vyk3dsExportContext& context, const VykNode* node)
{
    const VykNode* parent = node ? node->GetParent() : nullptr;
    const auto found = parent ? context.keyframerNodes.find(parent) : context.keyframerNodes.end();
    return found == context.keyframerNodes.end() ? nullptr : &found->second;
}

Vyk3dsKeyframerNode Vyk3dsPlaceNode(const Vyk3dsExportContext& context, VykNode* node, Vyk3dsFrameKind kind)
{
    Vyk3dsKeyframerNode entry;
    entry.node = node;
    entry.kind = kind;
    const Vyk3dsKeyframerNode* parent = Vyk3dsWrittenParent(context, node);
    // An Identity entry leaves before frame is set, so its children are measured from the default
    // matrix. A top-level one has an empty name.
    if (kind == Vyk3dsFrameKind::Identity) {
        // Its children name its parent and are held in its space.
        entry.name = parent ? parent->name : std::string();
        return entry;
    }
    // A negative determinant means an odd number of axes is flipped. It is tested only at the
    // reference time, so the entry has one handedness for all its keys.
    entry.mirrored =
        kind == Vyk3dsFrameKind::Full && Vyk3dsFileWorld(context, node, context.referenceTime).Determinant() < 0.0;
    const VykAffineMatrix parentFrame = parent ? parent->frame : VykAffineMatrix();
    // Vyk3dsLocalAt reads the entry's node, kind and mirrored flag, so these are set first; frame
    // is not read, as the node is measured from its parent's entry.
    entry.frame = parentFrame * Vyk3dsLocalAt(context, entry, context.referenceTime).matrix;
    return entry;
}

Vyk3dsLocalPlacement Vyk3dsLocalAt(const Vyk3dsExportContext& context, const Vyk3dsKeyframerNode& entry,
                                   const VykTime& time)
{
    using namespace vyk_3ds_writer_placement_detail;
    Vyk3dsLocalPlacement local;
    if (entry.kind == Vyk3dsFrameKind::Identity)
        return local;
    VykAffineMatrix world = Vyk3dsFileWorld(context, entry.node, time);
    if (entry.mirrored)
        world = Vyk3dsMirroredOnX(world);
    // A parent scaled by (-1, 1, 1) has a mirrored frame equal to the identity. A child at (2, 0,
    // 0) under it is at (-2, 0, 0) in the file, and that is the translation it gets here.
    const VykAffineMatrix relative = ParentFrame(context, entry.node, time).Inverse() * world;
    local.translation = relative.GetT();
    local.rotation = relative.GetQ();
    local.rotation.Normalize();
    if (entry.kind == Vyk3dsFrameKind::TranslationOnly) {
        local.matrix = Translation(local.translation);
        return local;
    }
    local.scaling = relative.GetS();
    // Rebuilt from the three parts instead of copying relative, so the matrix holds exactly what
    // the tracks can express.
    local.matrix = VykAffineMatrix(local.translation, local.rotation, local.scaling);
    return local;
}

VykVector4 Vyk3dsLocalPosition(const Vyk3dsExportContext& context, VykNode* node, const VykTime& time)
{
    using namespace vyk_3ds_writer_placement_detail;
    const VykVector4 world = Vyk3dsFileWorld(context, node, time).GetT();
    // The point is rebuilt with a W of 1, which makes it a position and not a direction.
    return ParentFrame(context, node, time).Inverse().MultT(VykVector4(world[0], world[1], world[2], 1.0));
}

VykAffineMatrix Vyk3dsMirroredOnX(const VykAffineMatrix& matrix)
{
    // Multiplying on the right flips X in the matrix's own space and leaves its origin in place.
    // Doing it twice gives the first matrix back.
    return matrix * VykAffineMatrix(VykVector4(), VykVector4(), VykVector4(-1.0, 1.0, 1.0, 0.0));
}

void Vyk3dsFileMatrix(const VykAffineMatrix& matrix, float out[12])
{
    // Y-up to Z-up: (x, y, z) becomes (x, -z, y).
    VykAffineMatrix toFile;
    toFile.SetRow(1, VykVector4(0.0, 0.0, 1.0, 0.0));
    toFile.SetRow(2, VykVector4(0.0, -1.0, 0.0, 0.0));
    // The change of axes is applied on both sides, so the input space and the output space are
    // both Z-up. A pure translation of (1, 2, 3) comes out as (1, -3, 2) in out[9] to out[11].
    const VykAffineMatrix file = toFile * matrix * toFile.Inverse();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            out[row * 3 + column] = static_cast<float>(file.Get(row, column));
}
