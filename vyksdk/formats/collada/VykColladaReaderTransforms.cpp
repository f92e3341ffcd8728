// A node's transform elements: mapped onto the node transform model when
// their kinds and sids fit it, else multiplied into one matrix and stored as
// its translation, rotation and scaling; the channels that animate them; the
// turn of a camera or light composed into the post-rotation.
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/formats/collada/VykColladaNodeChild.h"
#include "vyksdk/formats/collada/VykColladaSampler.h"
#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/formats/collada/VykColladaTextPrecision.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/scene/animation/VykTransformEvaluation.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace vyk_collada_transforms_detail {

constexpr double kDegreesToRadians = 0.017453292519943295;
const char* const kAxisChannels[3] = {"X", "Y", "Z"};

VykDouble3 GetDouble3(VykNode* node, VykNodeProperty which)
{
    return node->GetNodeProperties()[which].GetDouble3();
}

void SetDouble3(VykNode* node, VykNodeProperty which, const double (&v)[3])
{
    node->GetNodeProperties()[which].Set(VykDouble3(v[0], v[1], v[2]), false);
}

VykVector4 Vector(const double (&v)[3])
{
    return VykVector4(v[0], v[1], v[2], 0.0);
}

// The rotation about the axis as written (not normalized), angle in degrees.
VykAffineMatrix AxisRotation(const double (&r)[4])
{
    const double half = r[3] * kDegreesToRadians * 0.5;
    const double s = std::sin(half);
    VykAffineMatrix matrix;
    matrix.SetQ(VykQuaternion(r[0] * s, r[1] * s, r[2] * s, std::cos(half)));
    return matrix;
}

const char* const kIndexes[3] = {"0", "1", "2"};

// The axes of the plain rotations visited (last element first): the first
// three, and how many there were.
struct VisitedAxes
{
    int axes[3] = {0, 0, 0};
    int count = 0;

    void Add(int axis)
    {
        if (count < 3)
            axes[count] = axis;
        ++count;
    }
};

// The rotation order of the plain rotations visited: three axes name it; of
// two different axes the third is taken as the last.
int RotationOrder(VisitedAxes visited)
{
    static const int kOrders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    int* axes = visited.axes;
    if (visited.count == 2 && axes[0] != axes[1]) {
        axes[2] = 3 - axes[0] - axes[1];
        visited.count = 3;
    }
    if (visited.count != 3)
        return 0;
    for (int o = 0; o < 6; ++o) {
        if (axes[0] == kOrders[o][0] && axes[1] == kOrders[o][1] && axes[2] == kOrders[o][2])
            return o;
    }
    return 0;
}

// Whether the two texts are equal, the first bytes compared first.
bool SameText(const char* text, const char* name)
{
    return text[0] == name[0] && std::strcmp(text, name) == 0;
}

// The identity moved by v: its translation row written alone (SetT would
// take the identity's rotation and scaling apart and compose them again).
VykAffineMatrix Translation(const VykVector4& v, double sign = 1.0)
{
    VykAffineMatrix matrix;
    matrix.SetTranslationRow(VykVector4(sign * v[0], sign * v[1], sign * v[2], 0.0));
    return matrix;
}

VykVector4 Property(VykNode* node, VykNodeProperty which)
{
    const VykDouble3 v = node->GetNodeProperties()[which].GetDouble3();
    return VykVector4(v[0], v[1], v[2], 0.0);
}

VykAffineMatrix WithoutTranslation(VykAffineMatrix m)
{
    m.SetTranslationRow(VykVector4(0.0, 0.0, 0.0, 0.0));
    return m;
}

bool IsIdentity(const VykAffineMatrix& m)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (m[r][c] != (r == c ? 1.0 : 0.0))
                return false;
        }
    }
    return true;
}

bool AllFinite(const VykAffineMatrix& m)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            if (!std::isfinite(m[r][c]))
                return false;
        }
    }
    return true;
}

// How the node's transform model places its children, from the values of
// pivot set 0 with the rotation order given: the product of its factors left
// to right, without those that are the identity when skipIdentities.
VykAffineMatrix ModelProduct(VykNode* node, int order, bool skipIdentities)
{
    VykAffineMatrix product;
    bool first = true;
    const auto multiply = [&](const VykAffineMatrix& factor) {
        if (skipIdentities && IsIdentity(factor))
            return;
        product = first ? factor : product * factor;
        first = false;
    };
    const auto translate = [&](const VykVector4& v, double sign) {
        if (!skipIdentities || v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0)
            multiply(Translation(v, sign));
    };
    const VykVector4& rotationPivot = node->GetRotationPivot(0);
    const VykVector4& scalingPivot = node->GetScalingPivot(0);
    translate(Property(node, VykNodeProperty::LclTranslation), 1.0);
    translate(node->GetRotationOffset(0), 1.0);
    translate(rotationPivot, 1.0);
    VykAffineMatrix pre;
    pre.SetRotationEulerXYZ(node->GetPreRotation(0));
    multiply(pre);
    VykAffineMatrix rotation;
    VykRotationOrder::ToMatrix(order, rotation, Property(node, VykNodeProperty::LclRotation));
    multiply(rotation);
    VykAffineMatrix post;
    post.SetRotationEulerXYZ(node->GetPostRotation(0));
    // The inverse of the identity is the identity.
    if (!skipIdentities || !IsIdentity(post))
        multiply(post.Inverse());
    translate(rotationPivot, -1.0);
    translate(node->GetScalingOffset(0), 1.0);
    translate(scalingPivot, 1.0);
    multiply(VykScalingMatrix(Property(node, VykNodeProperty::LclScaling)));
    translate(scalingPivot, -1.0);
    return product;
}

// ModelProduct without the identities when that product is finite: it then
// equals the whole product but for the signs of zeros, which SamePlacement
// does not see.
VykAffineMatrix ModelMatrix(VykNode* node, int order)
{
    const VykAffineMatrix product = ModelProduct(node, order, true);
    return AllFinite(product) ? product : ModelProduct(node, order, false);
}

// Whether the two affine matrices agree up to rounding, or up to slack in
// any entry where that is larger.
bool SamePlacement(const VykAffineMatrix& a, const VykAffineMatrix& b, double slack = 0.0)
{
    double largest = 1.0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            largest = std::max({largest, std::fabs(a[r][c]), std::fabs(b[r][c])});
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (!(std::fabs(a[r][c] - b[r][c]) <= std::max(1e-9 * largest, slack)))
                return false;
        }
    }
    return true;
}

VykVector4 Normalized(const VykVector4& v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (!(length > 0.0) || !std::isfinite(length))
        return VykVector4(0.0, 0.0, 0.0, 0.0);
    return VykVector4(v[0] / length, v[1] / length, v[2] / length, 0.0);
}

VykVector4 Cross(const VykVector4& a, const VykVector4& b)
{
    return VykVector4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0);
}

// A <lookat>: at the eye, -Z toward the interest point, +Y toward up. An up
// along the view (or the eye on the point) leaves the rotation out, and
// turned, when given, says so.
VykAffineMatrix LookAtMatrix(xmlNodePtr element, bool* turned = nullptr)
{
    VykVector4 eye, interest, up;
    VykColladaReader::ReadLookAt(element, eye, interest, up);
    const VykVector4 back = Normalized(VykVector4(eye[0] - interest[0], eye[1] - interest[1], eye[2] - interest[2], 0));
    const VykVector4 right = Normalized(Cross(up, back));
    VykAffineMatrix matrix;
    const bool turns = right[0] != 0.0 || right[1] != 0.0 || right[2] != 0.0;
    if (turned)
        *turned = turns;
    if (turns) {
        matrix.SetRow(0, right);
        matrix.SetRow(1, Cross(back, right));
        matrix.SetRow(2, back);
    }
    matrix.SetRow(3, VykVector4(eye[0], eye[1], eye[2], 1.0));
    return matrix;
}

// One element of the stack as it enters the stack's product: a matrix or
// look-at by its element, the others by their values.
struct Factor
{
    enum Kind { Matrix, LookAt, Rotate, Scale, Translate };
    Kind kind;
    double values[4];
    xmlNodePtr element;
};

// The product of the factors, kept last element first.
VykAffineMatrix StackProduct(const std::vector<Factor>& factors)
{
    VykAffineMatrix M;
    for (const Factor& factor : factors) {
        const double(&v)[4] = factor.values;
        switch (factor.kind) {
        case Factor::Matrix: {
            VykColladaTextCursor text(factor.element);
            VykAffineMatrix m;
            VykColladaText::ParseMatrix(text.GetText(), m);
            M = m * M;
            break;
        }
        case Factor::LookAt:
            M = LookAtMatrix(factor.element) * M;
            break;
        case Factor::Rotate:
            if (v[3] != 0.0)
                M = AxisRotation(v) * M;
            break;
        case Factor::Scale:
            if (v[0] != 1.0 || v[1] != 1.0 || v[2] != 1.0) {
                VykAffineMatrix m;
                m.SetS(VykVector4(v[0], v[1], v[2], 0.0));
                M = m * M;
            }
            break;
        case Factor::Translate:
            if (v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0) {
                VykAffineMatrix m;
                m.SetT(VykVector4(v[0], v[1], v[2], 0.0));
                M = m * M;
            }
            break;
        }
    }
    return M;
}

bool AllFinite(const double* v, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(v[i]))
            return false;
    }
    return true;
}

// The three or four numbers of a transform element's text, 0 where none is read.
void ReadDouble3(xmlNodePtr element, double (&v)[3])
{
    VykColladaTextCursor text(element);
    VykColladaText::ParseDouble3(text.GetText(), v);
}

void ReadDouble4(xmlNodePtr element, double (&v)[4])
{
    VykColladaTextCursor text(element);
    VykColladaText::ParseDouble4(text.GetText(), v);
}

// The transform elements of the node element as factors of their product,
// last element first. Read only when that product is wanted: most stacks
// are placed by the node model without it.
std::vector<Factor> StackFactors(xmlNodePtr element)
{
    std::vector<Factor> factors;
    for (xmlNodePtr child = element->last; child; child = child->prev) {
        const VykColladaNodeChild kind = VykClassifyNodeChild(child);
        if (kind == VykColladaNodeChild::Matrix) {
            factors.push_back({Factor::Matrix, {}, child});
        } else if (kind == VykColladaNodeChild::Lookat) {
            factors.push_back({Factor::LookAt, {}, child});
        } else if (kind == VykColladaNodeChild::Rotate) {
            double r[4] = {0.0, 0.0, 0.0, 0.0};
            ReadDouble4(child, r);
            factors.push_back({Factor::Rotate, {r[0], r[1], r[2], r[3]}, child});
        } else if (kind == VykColladaNodeChild::Scale || kind == VykColladaNodeChild::Translate) {
            double v[3] = {0.0, 0.0, 0.0};
            ReadDouble3(child, v);
            factors.push_back({kind == VykColladaNodeChild::Scale ? Factor::Scale : Factor::Translate,
                               {v[0], v[1], v[2], 0.0},
                               child});
        }
    }
    return factors;
}

// What the rounding of the stack's matrix texts may take from an exact
// translation, rotation and scaling: a few half units in the last place of
// their rotation and scaling parts (a rotation written with seven digits is
// orthogonal to about that).
double MatrixTextSlack(const std::vector<Factor>& factors)
{
    // The rotation and scaling numbers of the row-major text.
    constexpr unsigned long long kLinearPart = 0x777;
    double slack = 0.0;
    for (const Factor& factor : factors) {
        if (factor.kind != Factor::Matrix)
            continue;
        VykColladaTextCursor text(factor.element);
        slack += 4.0 * VykColladaTextPrecision::LargestHalfUnit(text.GetText(), 16, kLinearPart);
    }
    return slack;
}

bool OnlyMatrices(const std::vector<Factor>& factors)
{
    return std::all_of(factors.begin(), factors.end(), [](const Factor& f) { return f.kind == Factor::Matrix; });
}

} // namespace vyk_collada_transforms_detail

void VykColladaReader::ReadLookAt(xmlNodePtr lookAt, VykVector4& eye, VykVector4& interest, VykVector4& up)
{
    VykColladaTextCursor text(lookAt);
    const char* cursor = text.GetText();
    VykColladaText::ParsePoint(cursor, eye, &cursor);
    VykColladaText::ParsePoint(cursor, interest, &cursor);
    VykColladaText::ParsePoint(cursor, up, &cursor);
}

int VykColladaReader::ReadRotation(const double (&r)[4], double (&v)[3])
{
    using namespace vyk_collada_transforms_detail;
    for (int axis = 0; axis < 3; ++axis) {
        if (r[axis] == 1.0 && r[(axis + 1) % 3] == 0.0 && r[(axis + 2) % 3] == 0.0) {
            v[axis] = r[3];
            return axis;
        }
    }
    const VykVector4 angles = AxisRotation(r).GetR();
    for (int i = 0; i < 3; ++i)
        v[i] = angles[i];
    return 0;
}

void VykColladaReader::AddPostRotationTurn(VykNode* node, const VykVector4& turn)
{
    // Rotations compose as matrices: adding angles holds only where they commute.
    VykAffineMatrix turned;
    turned.SetRotationEulerXYZ(turn);
    VykAffineMatrix post;
    post.SetRotationEulerXYZ(node->GetPostRotation(0));
    node->SetPostRotation(0, (turned * post).RotationToEulerXYZ());
    node->SetRotationActive(true);
}

bool VykColladaReader::ImportTransforms(xmlNodePtr element, VykNode* node)
{
    using namespace vyk_collada_transforms_detail;
    using Slot = VykColladaTransformSlot;
    node->SetInheritType(1);
    mKeyedMatrices.clear();
    // The node's id, looked up when a channel or a message needs it.
    const char* idText = nullptr;
    const auto nodeId = [&] {
        if (!idText) {
            idText = VykColladaDom::PeekAttribute(element, "id");
            if (!idText)
                idText = "";
        }
        return idText;
    };
    // The element children with their kinds and sids, classified once for
    // the test and the import below.
    std::vector<VykColladaClassifiedChild>& children = mClassifiedChildren;
    children.clear();
    bool hasLookat = false;
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const VykColladaNodeChild kind = VykClassifyNodeChildName(reinterpret_cast<const char*>(child->name));
        hasLookat = hasLookat || kind == VykColladaNodeChild::Lookat;
        // Only these kinds are read by their sids.
        const bool bySid = kind == VykColladaNodeChild::Matrix || kind == VykColladaNodeChild::Rotate ||
                           kind == VykColladaNodeChild::Scale || kind == VykColladaNodeChild::Translate;
        children.push_back({child, kind, bySid ? VykColladaDom::PeekAttribute(child, "sid") : nullptr});
    }
    // A mappable stack has the slot of each of its elements written.
    bool compatible = VykColladaDom::IsTransformStackMappable(children.data(), children.size()) && !hasLookat;
    VisitedAxes axes;
    // Whether the stack is translations, then rotations about distinct axes
    // of the frame, then a scale, all finite: the slots of the model in the
    // model's order, which place the node as the stack does without a test.
    // Visited last first: 0 the scale, 1 rotations, 2 translations.
    bool inModelOrder = true;
    int part = 0;
    unsigned axesSeen = 0;
    auto reach = [&](int next) {
        inModelOrder = inModelOrder && next >= part;
        part = next;
    };
    // Without channels no path is looked up (nor made), nor are the id and
    // sids copied for them.
    const bool animated = !mChannelIndex.empty();
    const VykString id = animated ? VykString(nodeId()) : VykString();
    // A rotation axis that changes over time fits no slot of the model, nor
    // does the animation of a stack the model cannot hold: the stack is kept
    // for the bake of its animation.
    const bool bakeAxis = animated && HasAnimatedRotateAxis(element, id);
    std::vector<StackElement> stack;
    auto keep = [&](StackElement::Kind kind, const double* values, int count, const char* sid) {
        if (!animated)
            return;
        StackElement kept;
        kept.kind = kind;
        std::copy(values, values + count, kept.values);
        kept.sid = sid;
        stack.push_back(kept);
    };
    auto keepFixed = [&](const VykAffineMatrix& matrix) {
        if (!animated)
            return;
        StackElement kept;
        kept.fixed = matrix;
        stack.push_back(kept);
    };
    if (bakeAxis)
        compatible = false;
    const VykString prefix = animated ? id + "/" : VykString();
    // The mapped elements' channels, bound once the mapping is known to
    // place the node as the stack does.
    std::vector<std::function<void()>> bindings;
    // Whether a rotation element was mapped: rotation is switched on once
    // for all of them.
    bool rotated = false;
    // Whether a pivot-set value was stored: the node's properties then take it.
    bool pivotsStored = false;

    auto animate = [&](const char* property, const VykString& path, const char* channel) {
        bindings.push_back([this, node, property, path, channel] {
            VykProperty target = node->FindProperty(property);
            ImportPropertyAnimation(target, path, channel);
        });
    };
    // The channels of a three-valued element: the whole and each component,
    // by member or by index.
    auto animateVector = [&](const char* property, const char* sid) {
        if (!animated)
            return;
        animate(property, prefix + sid, nullptr);
        for (int c = 0; c < 3; ++c) {
            animate(property, prefix + sid + "." + kAxisChannels[c], kAxisChannels[c]);
            animate(property, prefix + sid + "(" + kIndexes[c] + ")", kAxisChannels[c]);
        }
    };

    for (auto at = children.rbegin(); at != children.rend(); ++at) {
        const xmlNodePtr child = at->element;
        const char* name = reinterpret_cast<const char*>(child->name);
        const VykColladaNodeChild kind = at->kind;
        const char* s = at->sid ? at->sid : "";
        // Read only when compatible: only a mappable stack has its slots.
        const Slot slot = at->slot;
        if (kind == VykColladaNodeChild::Perspective || kind == VykColladaNodeChild::Skew) {
            inModelOrder = false;
            ReportWarning(VykString("<") + name + "> is not supported.");
        } else if (kind == VykColladaNodeChild::Matrix) {
            VykColladaTextCursor text(child);
            VykAffineMatrix m;
            VykColladaText::ParseMatrix(text.GetText(), m);
            keepFixed(m);
            if (bakeAxis) {
                for (const char* name : {"matrix", "transform", s}) {
                    if (*name && mChannelIndex.count(std::string(prefix.Buffer()) + name))
                        ReportWarning(VykString("The channel ") + prefix + name + " is not applied: node \"" + id +
                                      "\" has an animated rotation axis, which is baked with its other elements.");
                }
            } else if (animated && !ImportMatrixAnimations(node, id, s, m)) {
                Fail("Corrupted data structure");
            }
        } else if (kind == VykColladaNodeChild::Lookat) {
            bool turned = true;
            keepFixed(LookAtMatrix(child, &turned));
            if (!turned)
                ReportWarning(VykString("The <lookat> of node \"") + nodeId() +
                              "\" gives no direction (its up lies along its view, or its eye on the point it looks "
                              "at): the node is placed at the eye without a turn.");
        } else if (kind == VykColladaNodeChild::Rotate) {
            double r[4] = {0.0, 0.0, 0.0, 0.0};
            ReadDouble4(child, r);
            keep(StackElement::Rotate, r, 4, s);
            if (!compatible) {
            } else if (slot == Slot::JointOrient) {
                inModelOrder = false;
                const VykVector4& current = node->GetPreRotation(0);
                double v[3] = {current[0], current[1], current[2]};
                ReadRotation(r, v);
                node->SetPreRotation(0, Vector(v));
                rotated = true;
                pivotsStored = true;
            } else if (slot == Slot::PostRotation) {
                inModelOrder = false;
                const VykVector4& current = node->GetPostRotation(0);
                double v[3] = {current[0], current[1], current[2]};
                const int k = ReadRotation(r, v);
                if (std::strncmp(s, "rotateAxis", 10) == 0)
                    v[k] = -v[k];
                node->SetPostRotation(0, Vector(v));
                rotated = true;
                pivotsStored = true;
            } else {
                const VykDouble3 current = GetDouble3(node, VykNodeProperty::LclRotation);
                double v[3] = {current[0], current[1], current[2]};
                const int k = ReadRotation(r, v);
                // An axis of the frame, an angle whose sine both ways agree on.
                const bool frameAxis = r[k] == 1.0 && r[(k + 1) % 3] == 0.0 && r[(k + 2) % 3] == 0.0 &&
                                       std::fabs(r[3]) <= 1e6 && (axesSeen & (1u << k)) == 0;
                inModelOrder = inModelOrder && frameAxis;
                axesSeen |= 1u << k;
                reach(1);
                axes.Add(k);
                SetDouble3(node, VykNodeProperty::LclRotation, v);
                rotated = true;
                if (animated) {
                    animate("Lcl Rotation", prefix + s + ".ANGLE", kAxisChannels[k]);
                    animate("Lcl Rotation", prefix + s + "(3)", kAxisChannels[k]);
                }
            }
        } else if (kind == VykColladaNodeChild::Scale) {
            double v[3] = {0.0, 0.0, 0.0};
            ReadDouble3(child, v);
            keep(StackElement::Scale, v, 3, s);
            inModelOrder = inModelOrder && AllFinite(v, 3);
            reach(0);
            if (!compatible) {
            } else if (!*s || SameText(s, "scale")) {
                SetDouble3(node, VykNodeProperty::LclScaling, v);
                animateVector("Lcl Scaling", s);
            } else {
                inModelOrder = false;
                ReportWarning(VykString("Unknown <scale> element with SID \"") + s + "\"");
            }
        } else if (kind == VykColladaNodeChild::Translate) {
            double v[3] = {0.0, 0.0, 0.0};
            ReadDouble3(child, v);
            keep(StackElement::Translate, v, 3, s);
            // Pivots and offsets take slots the test places.
            inModelOrder = inModelOrder && AllFinite(v, 3) && slot == Slot::Translation;
            if (!compatible) {
            } else if (slot == Slot::RotationPivot) {
                node->SetRotationPivot(0, Vector(v));
                pivotsStored = true;
            } else if (slot == Slot::ScalingPivot) {
                node->SetScalingPivot(0, Vector(v));
                pivotsStored = true;
            } else if (slot == Slot::RotationOffset) {
                node->SetRotationOffset(0, Vector(v));
                pivotsStored = true;
            } else if (slot == Slot::ScalingOffset) {
                node->SetScalingOffset(0, Vector(v));
                pivotsStored = true;
            } else if (slot == Slot::RotationPivotInverse || slot == Slot::ScalingPivotInverse) {
                // Implied by the transform model.
            } else {
                reach(2);
                const VykDouble3 current = GetDouble3(node, VykNodeProperty::LclTranslation);
                const double sum[3] = {current[0] + v[0], current[1] + v[1], current[2] + v[2]};
                SetDouble3(node, VykNodeProperty::LclTranslation, sum);
                if (SameText(s, "origin")) {
                    const VykVector4 offset = Vector(v);
                    bindings.push_back([node, offset] {
                        const double o[3] = {offset[0], offset[1], offset[2]};
                        VykColladaSampler::OffsetTranslationCurves(node, o);
                    });
                } else {
                    animateVector("Lcl Translation", s);
                }
            }
        } else if (kind == VykColladaNodeChild::Other || kind == VykColladaNodeChild::InstanceOther) {
            ReportError(VykString("Structure ") + name + " unknown\n");
            // The rotations read so far stay switched on.
            if (rotated)
                node->SetRotationActive(true);
            return false;
        } else {
            // Read by the node import.
        }
    }
    if (rotated)
        node->SetRotationActive(true);
    const int order = RotationOrder(axes);
    if (compatible) {
        node->SetRotationOrder(0, order);
        pivotsStored = pivotsStored || order != 0;
        // The model composes its slots in a fixed order; a stack in another
        // order (or with a value the model drops) is baked instead.
        if (inModelOrder || SamePlacement(ModelMatrix(node, order), StackProduct(StackFactors(element)))) {
            for (const std::function<void()>& binding : bindings)
                binding();
        } else {
            compatible = false;
            const VykVector4 zero(0.0, 0.0, 0.0, 0.0);
            node->SetPreRotation(0, zero);
            node->SetPostRotation(0, zero);
            node->SetRotationPivot(0, zero);
            node->SetScalingPivot(0, zero);
            node->SetRotationOffset(0, zero);
            node->SetScalingOffset(0, zero);
            pivotsStored = true;
        }
    }
    bool deferred = false;
    if (!compatible) {
        const std::vector<Factor> factors = StackFactors(element);
        const VykAffineMatrix M = StackProduct(factors);
        const VykVector4 t = M.GetT();
        const VykVector4 r = M.GetR();
        const VykVector4 sc = M.GetS();
        SetDouble3(node, VykNodeProperty::LclTranslation, {t[0], t[1], t[2]});
        SetDouble3(node, VykNodeProperty::LclRotation, {r[0], r[1], r[2]});
        node->SetRotationActive(true);
        SetDouble3(node, VykNodeProperty::LclScaling, {sc[0], sc[1], sc[2]});
        node->SetRotationOrder(0, 0);
        // Within the precision its text is written with, a matrix that is a
        // translation, rotation and scaling is held whole: nothing to report.
        VykAffineMatrix baked;
        baked.SetTRS(t, r, sc);
        const double slack = MatrixTextSlack(factors);
        const bool held = SamePlacement(baked, M, slack);
        // A shear may be the parent's uneven scaling that another inheritance
        // takes up: decided once the node has its parent.
        deferred = !held && !bakeAxis;
        if (deferred)
            mShearedNodes.push_back({node, M, slack, VykString(nodeId()), OnlyMatrices(factors), {}, false});
        if (bakeAxis)
            ReportWarning(VykString("The rotation axis of node \"") + nodeId() +
                          "\" is animated, so its transform and animation are baked into TRS.");
        else if (!deferred && !OnlyMatrices(factors))
            ReportWarning(VykString("The transform of node \"") + nodeId() +
                          "\" is not compatible with VYK, so it is baked into TRS.");
        if (!held && !deferred)
            WarnShear(nodeId());
        // Keys may shear where the rest does not: they are placed with the
        // others, and keep their values without a message when none fits.
        if (held && !bakeAxis && animated)
            mShearedNodes.push_back({node, M, slack, VykString(nodeId()), OnlyMatrices(factors), {}, true});
        deferred = deferred || (held && !bakeAxis && animated);
    }
    if (animated && !compatible)
        BakeStackAnimation(node, id, stack);
    if (deferred)
        mShearedNodes.back().keyed = std::move(mKeyedMatrices);
    if (deferred && mShearedNodes.back().restHeld && mShearedNodes.back().keyed.empty())
        mShearedNodes.pop_back();
    mKeyedMatrices.clear();
    if (animated) {
        VykProperty visibility = node->FindProperty("Visibility");
        ImportPropertyAnimation(visibility, prefix + "visibility", nullptr);
    }
    // The node was just made: unless a pivot-set value was stored or
    // animation was imported, the update would write nothing when its class
    // holds the defaults and no one hears it.
    if (animated || pivotsStored || !node->IsNewNodeInSyncWithPivotsAndLimits())
        node->UpdatePropertiesFromPivotsAndLimits();
    return true;
}

void VykColladaReader::WarnShear(const VykString& id)
{
    ReportWarning(VykString("The transform of node \"") + id +
                  "\" holds a shear that translation, rotation and scaling cannot hold: the node and what it holds "
                  "are placed differently than the document places them.");
}

namespace vyk_collada_transforms_detail {

// The inheritances a sheared node may take, the default one first.
constexpr int32_t kShearInheritances[2] = {eVykInheritRrSs, eVykInheritRrs};
// What the single-precision keys of the parent's frame may take, relative.
constexpr double kKeyPrecision = 1e-6;

// The part of the world frame the node's own rotation and scaling give
// (product) and what comes between the parent's rotation and them
// (between): with the default inheritance the parent's scaling (and shear);
// with Rrs nothing, the parent's own scaling taken out of the product.
struct InheritanceSplit
{
    VykAffineMatrix product;
    VykAffineMatrix between;
};

InheritanceSplit SplitForInheritance(const VykAffineMatrix& parentWorld, const VykVector4& parentScaling,
                                     const VykAffineMatrix& local, int k)
{
    const VykAffineMatrix linear = WithoutTranslation(local);
    if (k != 0)
        return {VykScalingMatrix(parentScaling) * linear, VykAffineMatrix()};
    VykAffineMatrix parentRotation;
    parentRotation.SetRotationEulerXYZ(parentWorld.GetR());
    const VykAffineMatrix parentScaleShear = WithoutTranslation(parentRotation.Inverse() * parentWorld);
    return {WithoutTranslation(parentScaleShear * linear), parentScaleShear};
}

// product = rotation * between * scaling: each scaling factor is the length
// of product's axis over that of between's. False when an axis has none.
bool FitRotationAndScaling(VykNode* node, const InheritanceSplit& split, VykVector4& angles, VykVector4& scaling)
{
    scaling = VykVector4(1.0, 1.0, 1.0, 0.0);
    for (int axis = 0; axis < 3; ++axis) {
        const VykVector4 p = split.product.GetRow(axis);
        const VykVector4 b = split.between.GetRow(axis);
        const double lengthP = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const double lengthB = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        if (!(lengthP > 0.0 && lengthB > 0.0 && std::isfinite(lengthP / lengthB)))
            return false;
        scaling[axis] = lengthP / lengthB;
    }
    // A mirroring frame mirrors through the scaling.
    if (split.product.Determinant() * split.between.Determinant() < 0.0)
        scaling = VykVector4(-scaling[0], -scaling[1], -scaling[2], 0.0);
    const VykAffineMatrix rotation = split.product * (split.between * VykScalingMatrix(scaling)).Inverse();
    node->GetTransform().ComputeRotationEuler(angles, rotation, false);
    return true;
}

double LargestLinear(const VykAffineMatrix& m)
{
    double largest = 1.0;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::fabs(m[r][c]));
    }
    return largest;
}

} // namespace vyk_collada_transforms_detail

bool VykColladaReader::PlaceShearedNode(const ShearedNode& sheared)
{
    using namespace vyk_collada_transforms_detail;
    VykNode* node = sheared.node;
    VykNode* parent = node->GetParent();
    if (!parent)
        return false;
    // A keyed transform is placed key by key.
    VykNodeProperties& properties = node->GetNodeProperties();
    const VykCriteria curveNodes = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    for (VykNodeProperty which :
         {VykNodeProperty::LclTranslation, VykNodeProperty::LclRotation, VykNodeProperty::LclScaling}) {
        if (properties[which].GetSrcObjectCountByCriteria(curveNodes) > 0)
            return PlaceKeyedShearedNode(sheared);
    }
    const VykAffineMatrix parentWorld = parent->EvaluateGlobalTransform();
    // The local matrix with the node's translation (a node unit has scaled it).
    VykAffineMatrix local = sheared.local;
    local.SetTranslationRow(Property(node, VykNodeProperty::LclTranslation));
    const VykAffineMatrix world = parentWorld * local;
    const double largest = LargestLinear(parentWorld);
    const VykVector4 bakedRotation = Property(node, VykNodeProperty::LclRotation);
    const VykVector4 bakedScaling = Property(node, VykNodeProperty::LclScaling);
    int32_t bakedInherit = eVykInheritRSrs;
    node->GetInheritType(bakedInherit);
    for (int k = 0; k < 2; ++k) {
        VykVector4 angles;
        VykVector4 scaling;
        if (!FitRotationAndScaling(node, SplitForInheritance(parentWorld, parent->EvaluateLocalScaling(), local, k),
                                   angles, scaling))
            continue;
        SetDouble3(node, VykNodeProperty::LclRotation, {angles[0], angles[1], angles[2]});
        SetDouble3(node, VykNodeProperty::LclScaling, {scaling[0], scaling[1], scaling[2]});
        node->SetInheritType(kShearInheritances[k]);
        if (SamePlacement(node->EvaluateGlobalTransform(), world, sheared.slack * largest))
            return true;
    }
    SetDouble3(node, VykNodeProperty::LclRotation, {bakedRotation[0], bakedRotation[1], bakedRotation[2]});
    SetDouble3(node, VykNodeProperty::LclScaling, {bakedScaling[0], bakedScaling[1], bakedScaling[2]});
    node->SetInheritType(bakedInherit);
    return false;
}

bool VykColladaReader::PlaceKeyedShearedNode(const ShearedNode& sheared)
{
    using namespace vyk_collada_transforms_detail;
    VykNode* node = sheared.node;
    VykNode* parent = node->GetParent();
    if (!parent || sheared.keyed.empty())
        return false;
    // The rotation and scaling curves of each kept layer, holding one key per kept matrix.
    std::vector<std::array<VykAnimCurve*, 6>> curves;
    const VykProperty rotationProperty = node->GetNodeProperties()[VykNodeProperty::LclRotation];
    const VykProperty scalingProperty = node->GetNodeProperties()[VykNodeProperty::LclScaling];
    for (size_t l = 0; l < sheared.keyed.size(); ++l) {
        const KeyedMatrices& kept = sheared.keyed[l];
        for (size_t other = 0; other < l; ++other) {
            if (sheared.keyed[other].layer == kept.layer)
                return false;
        }
        std::array<VykAnimCurve*, 6> layerCurves = {};
        for (int c = 0; c < 6; ++c) {
            const VykProperty& property = c < 3 ? rotationProperty : scalingProperty;
            layerCurves[static_cast<size_t>(c)] =
                property.GetCurve(kept.layer, c < 3 ? "Lcl Rotation" : "Lcl Scaling", kAxisChannels[c % 3], false);
            if (!layerCurves[static_cast<size_t>(c)] ||
                layerCurves[static_cast<size_t>(c)]->GetKeyCount() != static_cast<int>(kept.times.size()))
                return false;
        }
        curves.push_back(layerCurves);
    }
    // The parent's keys may have been redone since its frames were cached.
    if (VykScene* scene = node->GetScene(); scene && scene->GetAnimationEvaluator())
        scene->GetAnimationEvaluator()->Reset();
    for (int k = 0; k < 2; ++k) {
        // Every key's values first: the curves change only when all fit.
        std::vector<std::vector<std::array<double, 6>>> values(sheared.keyed.size());
        bool fits = true;
        for (size_t l = 0; fits && l < sheared.keyed.size(); ++l) {
            const KeyedMatrices& kept = sheared.keyed[l];
            VykVector4 previous;
            for (size_t i = 0; fits && i < kept.times.size(); ++i) {
                VykTime time;
                time.SetSecondDouble(kept.times[i]);
                const VykAffineMatrix parentWorld = parent->EvaluateGlobalTransform(time);
                const InheritanceSplit split =
                    SplitForInheritance(parentWorld, parent->EvaluateLocalScaling(time), kept.matrices[i], k);
                VykVector4 angles;
                VykVector4 scaling;
                fits = FitRotationAndScaling(node, split, angles, scaling);
                if (!fits)
                    break;
                // Keys close together do not flip between equal rotations.
                for (int c = 0; i > 0 && c < 3; ++c)
                    angles[c] -= 360.0 * std::round((angles[c] - previous[c]) / 360.0);
                previous = angles;
                VykAffineMatrix rotation;
                node->GetTransform().ComputeRotationMatrix(rotation, angles, false);
                fits = SamePlacement(rotation * split.between * VykScalingMatrix(scaling), split.product,
                                     std::max(sheared.slack, kKeyPrecision) * LargestLinear(parentWorld));
                values[l].push_back({angles[0], angles[1], angles[2], scaling[0], scaling[1], scaling[2]});
            }
        }
        if (!fits)
            continue;
        for (size_t l = 0; l < curves.size(); ++l) {
            for (size_t i = 0; i < values[l].size(); ++i) {
                for (size_t c = 0; c < 6; ++c)
                    curves[l][c]->SetKeyValue(static_cast<int>(i), static_cast<float>(values[l][i][c]));
            }
        }
        // The values at rest, for the same inheritance.
        VykVector4 angles;
        VykVector4 scaling;
        VykAffineMatrix local = sheared.local;
        local.SetTranslationRow(Property(node, VykNodeProperty::LclTranslation));
        if (FitRotationAndScaling(
                node, SplitForInheritance(parent->EvaluateGlobalTransform(), parent->EvaluateLocalScaling(), local, k),
                angles, scaling)) {
            SetDouble3(node, VykNodeProperty::LclRotation, {angles[0], angles[1], angles[2]});
            SetDouble3(node, VykNodeProperty::LclScaling, {scaling[0], scaling[1], scaling[2]});
        }
        node->SetInheritType(kShearInheritances[k]);
        return true;
    }
    return false;
}

void VykColladaReader::PlaceShearedNodes()
{
    // Parents were read before their children: each parent is placed first.
    for (const ShearedNode& sheared : mShearedNodes) {
        if (sheared.restHeld) {
            PlaceKeyedShearedNode(sheared);
            continue;
        }
        if (PlaceShearedNode(sheared)) {
            if (!sheared.onlyMatrices)
                ReportWarning(VykString("The transform of node \"") + sheared.id +
                              "\" is not compatible with VYK, so it is baked into TRS.");
            continue;
        }
        ReportWarning(VykString("The transform of node \"") + sheared.id +
                      "\" is not compatible with VYK, so it is baked into TRS.");
        WarnShear(sheared.id);
    }
    mShearedNodes.clear();
}
