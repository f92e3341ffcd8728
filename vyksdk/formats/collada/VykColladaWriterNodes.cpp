// The node tree: one "node" element per scene node with its transform (a
// single matrix, or the translate/rotate/scale stack of its pivot set 0 where
// that stack places the node), a
// "-Pivot" child for a geometric transform or for the turn of a camera or
// light whose node has children, the instance of its attribute with the
// material binding, and its extra techniques after the children.
#include "vyksdk/formats/collada/VykColladaWriter.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/conversion/geometry/VykGeometryConverter.h"
#include "vyksdk/formats/collada/VykColladaAttributePivot.h"
#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/formats/collada/VykColladaWriterTextOutput.h"
#include "vyksdk/formats/collada/VykColladaWriterTreeOutput.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNodeProperties.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykDisplayLayer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace vyk_collada_writer_nodes_detail {

using W = VykColladaElementWriter;

constexpr double kZero = 1e-6;
constexpr int kSkinDeformer = 1;

bool IsZero(const VykVector4& v)
{
    return std::fabs(v[0]) < kZero && std::fabs(v[1]) < kZero && std::fabs(v[2]) < kZero;
}

bool IsNeutralScaling(const VykVector4& v)
{
    return std::fabs(v[0] - 1.0) < kZero && std::fabs(v[1] - 1.0) < kZero && std::fabs(v[2] - 1.0) < kZero;
}

bool IsEvenScaling(const VykVector4& v)
{
    return std::fabs(v[1] - v[0]) < kZero && std::fabs(v[2] - v[0]) < kZero;
}

std::string VectorText(const VykVector4& v, double sign = 1.0)
{
    std::string text;
    for (int i = 0; i < 3; ++i) {
        if (i)
            text += ' ';
        W::AppendDouble(text, sign * v[i]);
    }
    return text;
}

void AddTranslate(VykColladaWriterOutput& out, const char* sid, const VykVector4& v, double sign = 1.0)
{
    W::AddText(out, "translate", VectorText(v, sign), sid);
}

void AddRotate(VykColladaWriterOutput& out, const char* sid, int axis, double angle)
{
    static const char* const kAxes[] = {"1 0 0 ", "0 1 0 ", "0 0 1 "};
    std::string text = kAxes[axis];
    W::AppendDouble(text, angle);
    W::AddText(out, "rotate", text, sid);
}

// The rotation axes in document order for a rotation order (first applied last).
const int* RotationAxes(int order)
{
    static const int kOrders[6][3] = {{2, 1, 0}, {1, 2, 0}, {0, 2, 1}, {2, 0, 1}, {1, 0, 2}, {0, 1, 2}};
    return kOrders[order >= 1 && order <= 5 ? order : 0];
}

// The length of the frame's axes when they are orthogonal and of one length
// (the frame scales evenly), else 0.
double EvenScale(const VykAffineMatrix& frame)
{
    double dot[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            dot[i][j] = frame.Get(i, 0) * frame.Get(j, 0) + frame.Get(i, 1) * frame.Get(j, 1) +
                        frame.Get(i, 2) * frame.Get(j, 2);
    }
    const double tolerance = kZero * std::max(1.0, dot[0][0]);
    if (std::fabs(dot[0][1]) > tolerance || std::fabs(dot[0][2]) > tolerance || std::fabs(dot[1][2]) > tolerance ||
        std::fabs(dot[1][1] - dot[0][0]) > tolerance || std::fabs(dot[2][2] - dot[0][0]) > tolerance)
        return 0.0;
    return std::sqrt(dot[0][0]);
}

// Whether the affine matrix is a translation, rotation and scaling (no shear).
bool HoldsTRS(const VykAffineMatrix& m)
{
    const VykAffineMatrix trs(m.GetT(), m.GetR(), m.GetS());
    double largest = 1.0;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c)
            largest = std::max(largest, std::fabs(m.Get(r, c)));
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (!(std::fabs(trs.Get(r, c) - m.Get(r, c)) <= 1e-9 * largest))
                return false;
        }
    }
    return true;
}

int ClusterCount(VykGeometry* geometry)
{
    int count = 0;
    for (int i = 0; geometry && i < geometry->GetDeformerCount(kSkinDeformer); ++i) {
        if (VykSkin* skin = static_cast<VykSkin*>(geometry->GetDeformer(i, kSkinDeformer)))
            count += skin->GetClusterCount();
    }
    return count;
}

} // namespace vyk_collada_writer_nodes_detail

bool VykColladaWriter::ExportNode(VykColladaWriterOutput& out, VykNode* node)
{
    using namespace vyk_collada_writer_nodes_detail;
    // The subtree is walked on a list of open nodes rather than the call
    // stack, so that a chain of any depth is written. Each node's element
    // stays open in out while its child nodes are written.
    struct Open
    {
        VykNode* node;
        bool withExtra;
        int nextChild;
    };
    std::vector<Open> open;
    bool written = false;
    auto enter = [&](VykNode* child) {
        if (!child || mIncludes.LeavesOutNode(child))
            return;
        const std::string name = child->GetName();
        if (!AdvanceProgress(name))
            return;
        if (!ExportNodeElement(out, child)) {
            PostError("Could not export node " + name);
            SetSuccess(false);
            return;
        }
        written = true;
        open.push_back({child, mNodeExtra, 0});
    };
    enter(node);
    while (!open.empty()) {
        Open& current = open.back();
        if (current.nextChild < current.node->GetChildCount() && !mCancelled) {
            enter(current.node->GetChild(current.nextChild++));
            continue;
        }
        // The extra closes the node: the schema puts it after the child nodes.
        if (current.withExtra) {
            out.Open("extra");
            const VykProperty& visibility = current.node->GetNodeProperties()[VykNodeProperty::Visibility];
            // The sid lets a visibility curve target the value.
            W::OpenTechnique(out, "FCOLLADA");
            W::AddText(out, "visibility", W::FormatDouble(visibility.IsValid() ? visibility.GetDouble() : 1.0),
                    "visibility");
            out.Close();
            // The reader finds the target by its id, which differs from its
            // name for a node without one or with an id kept from a document.
            const auto target = mObjectIds.find(current.node->GetTarget());
            if (target != mObjectIds.end()) {
                W::OpenTechnique(out, "VYK");
                W::AddText(out, "target", "#" + target->second, nullptr, false);
                out.Close();
            }
            out.Close();
        }
        out.Close();
        open.pop_back();
        AfterNodeWritten();
    }
    return written;
}

bool VykColladaWriter::ExportNodeElement(VykColladaWriterOutput& out, VykNode* node)
{
    using namespace vyk_collada_writer_nodes_detail;
    mNodeExtra = false;
    out.Open("node");
    if (out.Failed()) {
        out.Close();
        return false;
    }
    const std::string name = node->GetName();
    auto known = mObjectIds.find(node);
    const std::string id = known != mObjectIds.end() ? known->second : AssignNodeId(node);
    // A name is optional and an empty one is no valid name: left out.
    if (!name.empty())
        out.Attribute("name", name.c_str());
    out.Attribute("id", id.c_str());
    const VykCriteria layers = VykCriteria::ObjectType(VykDisplayLayer::ClassId);
    if (VykObject* layer = node->GetRootProperty().GetDstObjectByCriteria(layers, 0))
        out.Attribute("layer", LegalId(layer->GetName()).c_str());
    out.Attribute("sid", LegalId(name).c_str());

    // A camera or light turns to look where COLLADA looks. A node with
    // children keeps its own frame and gives the turn to a child node of its
    // own, so that the children stay in place; so does a stack with pivots,
    // which the turn would move.
    const VykVector4 t = node->GetGeometricTranslation(0);
    const VykVector4 r = node->GetGeometricRotation(0);
    const VykVector4 s = node->GetGeometricScaling(0);
    const bool geometric = !IsZero(t) || !IsZero(r) || !IsNeutralScaling(s);
    // A skeleton's element (the node's, or the child node's that holds its
    // attribute) is a joint.
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    const bool joint = attribute && mIncludes.WritesAttributeOf(node) &&
                       attribute->GetAttributeType() == static_cast<int32_t>(VykAttributeType::Skeleton);
    if (joint && !geometric)
        out.Attribute("type", "JOINT");
    // A camera or light left out turns nothing.
    const VykVector4 turn = mIncludes.WritesAttributeOf(node) ? AttributeTurn(node) : VykVector4();
    const bool turned = !IsZero(turn);
    const bool pivots = !IsZero(node->GetRotationPivot(0)) || !IsZero(node->GetScalingOffset(0)) ||
                        !IsZero(node->GetScalingPivot(0));
    // A turn on a child node of its own comes after the node's scaling: an
    // uneven one would skew the view. Such a node takes the turn into its
    // matrix, as the single-matrix form does.
    const VykProperty& scaling = node->GetNodeProperties()[VykNodeProperty::LclScaling];
    const bool uneven = !IsEvenScaling(VykVector4(scaling.GetDouble3())) || IsAnimated(scaling, -1);
    if (!mSingleMatrix && (!StackPlaces(node) || (turned && pivots && uneven)))
        mMatrixNodes.insert(node);
    const bool pivoted = !WritesMatrix(node) && pivots;
    // A matrix that shears (the frame of a child of an unevenly scaled
    // parent) has no rotation the turn could join: the turn takes a node too.
    const bool shears = turned && WritesMatrix(node) && !HoldsTRS(node->EvaluateLocalTransform(PoseTime(), 0));
    const bool ownNode = geometric || (turned && (node->GetChildCount() > 0 || pivoted || shears));
    if (turned && !ownNode)
        mTurns[node] = turn;
    ExportTransform(out, node);
    if (ownNode) {
        out.Open("node");
        const std::string pivotName = name + "-Pivot";
        out.Attribute("id", UniqueId(pivotName).c_str());
        out.Attribute("name", LegalId(pivotName).c_str());
        if (joint)
            out.Attribute("type", "JOINT");
        if (geometric) {
            AddTranslate(out, nullptr, t);
            VykAffineMatrix rotation;
            rotation.SetR(r);
            const VykQuaternion q = rotation.GetQ();
            const double w = q[3] > 1.0 ? 1.0 : q[3] < -1.0 ? -1.0 : q[3];
            const double angle = 2.0 * std::acos(w) * 57.29577951308232;
            const double length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
            VykVector4 axis(0.0, 0.0, 0.0, 0.0);
            // The axis in full precision: the reader takes the rotation back from it.
            if (length > static_cast<double>(1e-6f)) {
                for (int i = 0; i < 3; ++i)
                    axis[i] = q[i] / length;
            }
            // An axis of no length is no rotation: written about X.
            if (IsZero(axis))
                axis = VykVector4(1.0, 0.0, 0.0, 0.0);
            std::string text = VectorText(axis) + ' ';
            W::AppendDouble(text, angle);
            W::AddText(out, "rotate", text);
            if (!IsNeutralScaling(s))
                W::AddText(out, "scale", VectorText(s));
        }
        if (turned)
            AddTurnElement(out, turn);
    }
    bool attributeDone = ExportNodeAttribute(out, node);
    // Lines beside the node's default attribute (a geometry read with both
    // polygons and lines) are written too.
    for (int i = 0; attributeDone && i < node->GetNodeAttributeCount(); ++i) {
        VykNodeAttribute* other = node->GetNodeAttributeByIndex(i);
        if (other && other != attribute && other->GetAttributeType() == static_cast<int32_t>(VykAttributeType::Line))
            attributeDone = ExportLineAttribute(node, static_cast<VykLine*>(other));
    }
    if (ownNode) {
        // Our mark on the child node: the reader gives what it holds back to
        // this node instead of keeping a node the scene did not have.
        if (attributeDone) {
            out.Open("extra");
            W::OpenTechnique(out, "VYK");
            out.Open(kVykColladaAttributePivotMark);
            out.Close();
            out.Close();
            out.Close();
        }
        out.Close();
    }
    SetSuccess(attributeDone);
    mNodeExtra = attributeDone;
    return true;
}

std::string VykColladaWriter::AssignNodeId(VykNode* node)
{
    std::string wanted = node->GetName();
    const VykProperty idProperty = node->FindProperty("COLLADA_ID");
    if (idProperty.IsValid() && !idProperty.GetString().IsEmpty())
        wanted = idProperty.GetString().Buffer();
    const std::string id = UniqueId(wanted);
    mObjectIds[node] = id;
    return id;
}

bool VykColladaWriter::AssignNodeIds(VykNode* node)
{
    // Parents before children, in the order of the export, without recursion.
    bool lines = false;
    std::vector<VykNode*> pending;
    for (int i = node ? node->GetChildCount() - 1 : -1; i >= 0; --i)
        pending.push_back(node->GetChild(i));
    while (!pending.empty()) {
        VykNode* child = pending.back();
        pending.pop_back();
        // A node left out gets no id: nothing refers to it or animates it.
        if (mIncludes.LeavesOutNode(child))
            continue;
        AssignNodeId(child);
        for (int i = 0; !lines && i < child->GetNodeAttributeCount(); ++i) {
            const VykNodeAttribute* attribute = child->GetNodeAttributeByIndex(i);
            lines = attribute && attribute->GetAttributeType() == static_cast<int32_t>(VykAttributeType::Line);
        }
        for (int i = child->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(child->GetChild(i));
    }
    return lines;
}

void VykColladaWriter::AfterNodeWritten()
{
    constexpr size_t kBlockSize = size_t(1) << 20;
    if (mSceneText.size() < kBlockSize)
        return;
    mSceneBlocks.push_back(std::move(mSceneText));
    mSceneText.clear();
    mSceneText.reserve(kBlockSize + kBlockSize / 4);
}

bool VykColladaWriter::IsAnimated(const VykProperty& property, int channel) const
{
    // Keyed in any stack written: each stack's channels target the same elements.
    for (VykAnimLayer* layer : mExportLayers) {
        VykAnimCurveNode* curveNode = property.IsValid() ? property.GetCurveNodeOfLayer(layer, false) : nullptr;
        for (int i = 0; curveNode && i < curveNode->GetChannelCount(); ++i) {
            VykAnimCurve* curve = channel >= 0 && i != channel ? nullptr : curveNode->GetCurve(i);
            if (curve && curve->GetKeyCount() > 0)
                return true;
        }
    }
    return false;
}

bool VykColladaWriter::StackPlaces(VykNode* node)
{
    using namespace vyk_collada_writer_nodes_detail;
    // A document composes a node's frame with its parent's in full, as the
    // RSrs inheritance does. The default one keeps the parent's scaling
    // apart from the node's rotation, which agrees only while the parent's
    // frame scales evenly; Rrs also drops the parent's own scaling, which
    // agrees only while there is none. A keyed scaling above may make the
    // parent's frame uneven at some time.
    int32_t inherit = eVykInheritRrSs;
    node->GetInheritType(inherit);
    if (inherit == eVykInheritRSrs)
        return true;
    VykNode* parent = node->GetParent();
    for (VykNode* above = parent; above; above = above->GetParent()) {
        if (IsAnimated(above->GetNodeProperties()[VykNodeProperty::LclScaling], -1))
            return false;
    }
    if (!parent)
        return true;
    const double scale = EvenScale(parent->EvaluateGlobalTransform());
    if (scale == 0.0)
        return false;
    if (inherit == eVykInheritRrSs)
        return true;
    const VykVector4 own(parent->GetNodeProperties()[VykNodeProperty::LclScaling].GetDouble3());
    return std::fabs(scale - 1.0) < kZero && IsNeutralScaling(own);
}

void VykColladaWriter::ExportTransform(VykColladaWriterOutput& out, VykNode* node)
{
    using namespace vyk_collada_writer_nodes_detail;
    const auto turn = mTurns.find(node);
    if (WritesMatrix(node)) {
        VykAffineMatrix local = node->EvaluateLocalTransform(PoseTime(), 0);
        if (turn != mTurns.end())
            local = TurnedMatrix(local, turn->second);
        W::AddText(out, "matrix", W::FormatMatrixValue(local), "matrix");
        return;
    }

    VykNodeProperties& properties = node->GetNodeProperties();
    const VykProperty& translation = properties[VykNodeProperty::LclTranslation];
    const VykProperty& rotation = properties[VykNodeProperty::LclRotation];
    const VykProperty& scaling = properties[VykNodeProperty::LclScaling];
    const VykVector4 t(translation.GetDouble3());
    const VykVector4 r(rotation.GetDouble3());
    const VykVector4 s(scaling.GetDouble3());
    const VykVector4 ro = node->GetRotationOffset(0);
    const VykVector4 rp = node->GetRotationPivot(0);
    const VykVector4 so = node->GetScalingOffset(0);
    const VykVector4 sp = node->GetScalingPivot(0);
    // The order and the pre- and post-rotations turn the node only while its
    // rotation space is on, as the evaluation has it.
    const VykTransform& record = node->GetTransform();
    const bool space = record.GetRotationLimits().GetActive() && !node->GetRotationSpaceForLimitOnly(0);
    VykVector4 pre = space ? node->GetPreRotation(0) : VykVector4();
    VykVector4 post = space ? node->GetPostRotation(0) : VykVector4();
    if (turn != mTurns.end()) {
        // The turn acts after the post-rotation: the two compose into one.
        VykAffineMatrix turned;
        turned.SetRotationEulerXYZ(turn->second);
        VykAffineMatrix former;
        former.SetRotationEulerXYZ(post);
        post = (turned * former).RotationToEulerXYZ();
    }
    int32_t order = 0;
    if (space)
        node->GetRotationOrder(0, order);

    if (!IsZero(t) || IsAnimated(translation, -1))
        AddTranslate(out, "translate", t);
    if (!IsZero(ro))
        AddTranslate(out, "rotatePivotTranslation", ro);
    if (!IsZero(rp))
        AddTranslate(out, "rotatePivot", rp);
    static const char* const kJointOrient[] = {"jointOrientX", "jointOrientY", "jointOrientZ"};
    for (int axis = 2; axis >= 0; --axis) {
        if (std::fabs(pre[axis]) >= kZero)
            AddRotate(out, kJointOrient[axis], axis, pre[axis]);
    }
    static const char* const kRotate[] = {"rotateX", "rotateY", "rotateZ"};
    const int* axes = RotationAxes(order);
    const bool allAxes = order != 0;
    for (int k = 0; k < 3; ++k) {
        const int axis = axes[k];
        if (allAxes || std::fabs(r[axis]) >= kZero || IsAnimated(rotation, axis))
            AddRotate(out, kRotate[axis], axis, r[axis]);
    }
    // The post-rotation enters inverted: its negated angles, X outermost.
    static const char* const kRotateAxis[] = {"rotateAxisX", "rotateAxisY", "rotateAxisZ"};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(post[axis]) >= kZero)
            AddRotate(out, kRotateAxis[axis], axis, -post[axis]);
    }
    if (!IsZero(rp))
        AddTranslate(out, "rotatePivotInverse", rp, -1.0);
    if (!IsZero(so))
        AddTranslate(out, "scalePivotTranslation", so);
    if (!IsZero(sp))
        AddTranslate(out, "scalePivot", sp);
    if (!IsNeutralScaling(s) || IsAnimated(scaling, -1))
        W::AddText(out, "scale", VectorText(s), "scale");
    if (!IsZero(sp))
        AddTranslate(out, "scalePivotInverse", sp, -1.0);
}

bool VykColladaWriter::ExportNodeAttribute(VykColladaWriterOutput& out, VykNode* node)
{
    using namespace vyk_collada_writer_nodes_detail;
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    // A camera or light the include options leave out leaves a plain node.
    if (!attribute || !mIncludes.WritesAttributeOf(node))
        return true;
    const std::string tail =
        std::string("Only the transform data of node: '") + node->GetName() + "' will be saved.";
    // The instance of a camera or light, written in its library once.
    const auto instance = [&](const char* name, auto exportElement, const char* library, xmlNodePtr& slot) {
        auto known = mObjectIds.find(attribute);
        if (known == mObjectIds.end()) {
            xmlNodePtr element = (this->*exportElement)(node);
            if (!element)
                return false;
            xmlAddChild(Library(library, slot), element);
            known = mObjectIds.emplace(attribute, VykColladaDom::GetAttribute(element, "id").Buffer()).first;
        }
        out.Open(name);
        out.Attribute("url", ("#" + known->second).c_str());
        out.Close();
        return true;
    };
    switch (static_cast<VykAttributeType>(attribute->GetAttributeType())) {
    case VykAttributeType::Null:
        PostWarning("'Null' type not supported by COLLADA. " + tail);
        return true;
    case VykAttributeType::Marker:
        PostWarning("'Marker' type not supported by COLLADA. " + tail);
        return true;
    case VykAttributeType::Skeleton:
        // The element was opened as a joint.
        return true;
    case VykAttributeType::Mesh:
    case VykAttributeType::Nurbs:
    case VykAttributeType::Patch:
        return ExportGeometryAttribute(out, node);
    case VykAttributeType::Camera:
        return instance("instance_camera", &VykColladaWriter::ExportCamera, "library_cameras", mLibraryCameras);
    case VykAttributeType::Line:
        return ExportLineAttribute(node, static_cast<VykLine*>(attribute));
    case VykAttributeType::CameraSwitcher:
        PostWarning("'CameraSwitcher' type not supported by COLLADA. " + tail);
        return true;
    case VykAttributeType::Light:
        return instance("instance_light", &VykColladaWriter::ExportLight, "library_lights", mLibraryLights);
    default:
        PostWarning("Unknown type. " + tail);
        return true;
    }
}

bool VykColladaWriter::ExportGeometryAttribute(VykColladaWriterOutput& out, VykNode* node)
{
    using namespace vyk_collada_writer_nodes_detail;
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    // A geometry that several nodes hold is written once, with its
    // controllers, and each node instances it with its own materials.
    auto written = mWrittenMeshes.find(attribute);
    if (written == mWrittenMeshes.end()) {
        ReleasePassingMesh();
        WrittenMesh record;
        if (!ExportGeometry(node, record))
            return false;
        written = mWrittenMeshes.emplace(attribute, std::move(record)).first;
        if (written->second.passing)
            mPassingRecord = &written->second;
    } else if (!ExportNodeMaterials(node, written->second.mesh, written->second.slots)) {
        return false;
    }
    const WrittenMesh& record = written->second;
    if (!record.controllerId.empty()) {
        out.Open("instance_controller");
        out.Attribute("url", ("#" + record.controllerId).c_str());
        auto root = record.skeletonRoot ? mObjectIds.find(record.skeletonRoot) : mObjectIds.end();
        if (record.skeletonRoot)
            W::AddText(out, "skeleton",
                    "#" + (root != mObjectIds.end() ? root->second : LegalId(record.skeletonRoot->GetName())),
                    nullptr, false);
    } else {
        out.Open("instance_geometry");
        out.Attribute("url", ("#" + record.geometryId).c_str());
    }

    // The binding: each symbol of the primitives, in their order, to the
    // node's material in that symbol's slot (the material written for the
    // first node when this one has none there).
    if (!record.symbols.empty()) {
        const std::vector<VykSurfaceMaterial*> materials = MeshMaterials(node, record.mesh);
        out.Open("bind_material");
        out.Open("technique_common");
        for (size_t i = 0; i < record.symbols.size(); ++i) {
            const std::string& symbol = record.symbols[i];
            const size_t slot = record.slots[i];
            std::string materialId;
            if (slot < materials.size() && materials[slot]) {
                if (xmlNodePtr material = ExportMaterial(materials[slot]))
                    materialId = VykColladaDom::GetAttribute(material, "id").Buffer();
            }
            if (materialId.empty()) {
                auto known = mMaterialIds.find(symbol);
                materialId = known != mMaterialIds.end() ? known->second : symbol;
            }
            out.Open("instance_material");
            out.Attribute("symbol", symbol.c_str());
            out.Attribute("target", ("#" + materialId).c_str());
            out.Close();
        }
        out.Close();
        out.Close();
    }
    out.Close();
    return true;
}

void VykColladaWriter::ReleasePassingMesh()
{
    mPassingGeometry.Clear();
    if (mPassingRecord)
        mPassingRecord->mesh = nullptr;
    mPassingRecord = nullptr;
}

bool VykColladaWriter::ExportGeometry(VykNode* node, WrittenMesh& record)
{
    using namespace vyk_collada_writer_nodes_detail;
    const std::string name = node->GetName();
    VykNodeAttribute* attribute = node->GetNodeAttribute();
    const auto type = static_cast<VykAttributeType>(attribute->GetAttributeType());
    // The mesh written (triangulated, tessellated) is made on the side; the
    // deformers are read from the scene's own geometry where it is a mesh.
    VykMesh* geometry = nullptr;
    if (type != VykAttributeType::Mesh) {
        PostWarning("Nurbs and Patches not supported by COLLADA. Node '" + name + "' will be triangulated.");
        geometry = mWrittenGeometry.MeshFor(attribute, true, false);
        if (!geometry) {
            PostError("Could not triangulate node " + name);
            return false;
        }
    } else {
        VykMesh* own = node->GetMesh();
        record.passing = attribute->GetNodeCount() == 1 && node->GetNodeAttributeCount() == 1 && own &&
                         own->GetDeformerCount() == 0;
        // A mesh that cannot be triangulated keeps its polygons (written as a polylist).
        geometry = (record.passing ? mPassingGeometry : mWrittenGeometry).MeshFor(attribute, mTriangulate, false);
    }
    VykMesh* deformed = type == VykAttributeType::Mesh ? node->GetMesh() : geometry;
    if (!geometry || !deformed) {
        PostError("Could not get mesh for node " + name);
        return false;
    }
    const std::string geometryId = UniqueId(name + "-lib");
    if (record.passing) {
        // Nothing adds to the geometry of a mesh that one node holds alone:
        // it is written as its text at once.
        mGeometryText.assign("    ");
        VykColladaWriterTextOutput out(mGeometryText, 2);
        if (!WriteGeometryElement(out, node, geometry, geometryId, name))
            return false;
        mGeometryText += '\n';
        SaveGeometryText(mGeometryText);
    } else {
        VykColladaWriterTreeOutput out(nullptr);
        const bool written = WriteGeometryElement(out, node, geometry, geometryId, name);
        if (!written) {
            xmlFreeNode(out.First());
            return false;
        }
        xmlAddChild(Library("library_geometries", mLibraryGeometries), out.First());
    }
    record.mesh = geometry;
    record.geometryId = geometryId;
    record.symbols = mMeshSymbols;
    record.slots = mMeshSlots;

    // A morph on the geometry, then a skin on the morph (or the geometry).
    mControllerId.clear();
    mSkeletonRoot = nullptr;
    // Without deformations (or skins) the mesh is written as plain geometry.
    if (mIncludes.deformations && deformed->GetShapeCount() > 0)
        ExportMorphController(deformed, geometry, name, geometryId);
    if (mIncludes.skins && ClusterCount(deformed) > 0) {
        const std::string source = mControllerId.empty() ? geometryId : mControllerId;
        const VykAffineMatrix geometric(node->GetGeometricTranslation(0), node->GetGeometricRotation(0),
                                        node->GetGeometricScaling(0));
        // The instance sits in the "-Pivot" child when the node has a geometric transform.
        const VykAffineMatrix frame = node->EvaluateGlobalTransform(VykTime(0)) * geometric;
        if (!ExportSkinController(deformed, name, source, frame, geometric))
            mSkeletonRoot = nullptr;
    }
    record.controllerId = mControllerId;
    record.skeletonRoot = mSkeletonRoot;
    return true;
}

bool VykColladaWriter::WriteGeometryElement(VykColladaWriterOutput& out, VykNode* node, VykMesh* mesh,
                                            const std::string& id, const std::string& name)
{
    out.Open("geometry");
    out.Attribute("id", id.c_str());
    out.Attribute("name", LegalId(name + "Mesh").c_str());
    const bool written = ExportMesh(out, node, mesh, name);
    out.Close();
    return written;
}
