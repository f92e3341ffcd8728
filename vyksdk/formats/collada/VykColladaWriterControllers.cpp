// Controllers: the skin of a mesh (joints by their node sids, inverse bind
// matrices, single-precision weights per control point) and its morph
// (one target geometry per blend-shape channel, weights as fractions).
#include "vyksdk/formats/collada/VykColladaWriter.h"

#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaMorphLayout.h"
#include "vyksdk/formats/collada/VykColladaWriterTreeOutput.h"

#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <algorithm>
#include <cmath>

namespace vyk_collada_writer_controllers_detail {

constexpr int kSkinDeformer = 1;
constexpr int kBlendShapeDeformer = 2;
// Below this determinant a frame is taken as not invertible.
constexpr double kSingular = 1e-12;

// Whether a curve of the property has two keys or more in some layer of some
// stack of the scene.
bool HasKeyedCurve(VykScene* scene, const VykProperty& property)
{
    if (!scene)
        return false;
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    for (int s = 0; s < scene->GetMemberCount(stacks); ++s) {
        const VykAnimStack* stack = static_cast<VykAnimStack*>(scene->GetMember(stacks, s));
        for (int l = 0; stack && l < stack->GetLayerCount(); ++l) {
            const VykAnimCurveNode* node = property.GetCurveNodeOfLayer(stack->GetLayer(l), false);
            const VykAnimCurve* curve = node ? node->GetCurve(0) : nullptr;
            if (curve && curve->GetKeyCount() >= 2)
                return true;
        }
    }
    return false;
}

// True when the two targets write the same geometry: shapes of the same
// points on bases of the same points and polygons (as two morphs of one
// source towards the same targets have them).
bool SameTarget(const VykMesh& baseA, const VykShape& a, const VykMesh& baseB, const VykShape& b)
{
    if (a.GetControlPointIndicesCount() > 0 || b.GetControlPointIndicesCount() > 0 ||
        a.GetControlPointsCount() != b.GetControlPointsCount() ||
        baseA.GetControlPointsCount() != baseB.GetControlPointsCount() ||
        baseA.GetPolygonCount() != baseB.GetPolygonCount() ||
        baseA.GetPolygonVertexCount() != baseB.GetPolygonVertexCount())
        return false;
    for (int i = 0; i < a.GetControlPointsCount(); ++i) {
        const VykVector4 p = a.GetControlPointAt(i);
        const VykVector4 q = b.GetControlPointAt(i);
        if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2])
            return false;
    }
    for (int i = a.GetControlPointsCount(); i < baseA.GetControlPointsCount(); ++i) {
        const VykVector4 p = baseA.GetControlPointAt(i);
        const VykVector4 q = baseB.GetControlPointAt(i);
        if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2])
            return false;
    }
    for (int p = 0; p < baseA.GetPolygonCount(); ++p) {
        if (baseA.GetPolygonSize(p) != baseB.GetPolygonSize(p))
            return false;
        for (int c = 0; c < baseA.GetPolygonSize(p); ++c) {
            if (baseA.GetPolygonVertex(p, c) != baseB.GetPolygonVertex(p, c))
                return false;
        }
    }
    return true;
}

} // namespace vyk_collada_writer_controllers_detail

bool VykColladaWriter::ExportSkinController(VykMesh* mesh, const std::string& name, const std::string& source,
                                            const VykAffineMatrix& frame, const VykAffineMatrix& geometric)
{
    using namespace vyk_collada_writer_controllers_detail;
    // The linked clusters in deformer and cluster order.
    std::vector<VykCluster*> clusters;
    VykCluster* first = nullptr;
    bool warned = false;
    for (int d = 0; d < mesh->GetDeformerCount(kSkinDeformer); ++d) {
        VykSkin* skin = static_cast<VykSkin*>(mesh->GetDeformer(d, kSkinDeformer));
        for (int c = 0; skin && c < skin->GetClusterCount(); ++c) {
            VykCluster* cluster = skin->GetCluster(c);
            if (cluster && !first)
                first = cluster;
            if (!cluster || !cluster->GetLink()) {
                if (!warned)
                    PostWarning("Not able to export all links for mesh " + name);
                warned = true;
                continue;
            }
            if (cluster->GetLinkMode() != 0 && cluster->GetLinkMode() != 2) {
                PostWarning(std::string("link ") + cluster->GetLink()->GetName() +
                            "'s mode is not supported. It will be treated as mode eTotalOne.");
                warned = true;
            }
            clusters.push_back(cluster);
        }
    }
    // Without a joint the mesh is written as plain geometry.
    if (clusters.empty())
        return false;

    const std::string id = UniqueId(name + "Controller");
    xmlNodePtr controller = W::AddChild(Library("library_controllers", mLibraryControllers), "controller");
    W::SetAttribute(controller, "id", id);
    xmlNodePtr skin = W::AddChild(controller, "skin");
    W::SetAttribute(skin, "source", "#" + source);
    // A cluster moves a point p of the mesh to link * inverse(linkBind) *
    // meshBind * geometric * p, wherever the node stands. The document
    // composes joint * inverseBind * bindShape * p, and a reader that shows
    // the bind shape alone places it in the frame of the node holding the
    // instance. The bind shape is therefore given in that frame and each
    // inverse bind matrix takes the frame back out: both readings place the
    // mesh where the scene has it, and the node keeps its own transform.
    const VykAffineMatrix meshBind = first->GetTransformMatrix();
    const bool invertible = std::fabs(frame.Determinant()) > kSingular && std::fabs(meshBind.Determinant()) > kSingular;
    const VykAffineMatrix place = invertible ? frame : VykAffineMatrix();
    W::AddChild(skin, "bind_shape_matrix", W::FormatMatrixValue(place.Inverse() * meshBind * geometric));

    std::vector<std::string> joints;
    std::vector<VykAffineMatrix> inverseBinds;
    for (VykCluster* cluster : clusters) {
        joints.push_back(LegalId(cluster->GetLink()->GetName()));
        const VykAffineMatrix inverseLink = cluster->GetTransformLinkMatrix().Inverse();
        inverseBinds.push_back(invertible ? inverseLink * cluster->GetTransformMatrix() * meshBind.Inverse() * place
                                          : inverseLink);
    }
    const std::string jointsId = UniqueId(id + "-Joints");
    const std::string matricesId = UniqueId(id + "-Matrices");
    const std::string weightsId = UniqueId(id + "-Weights");
    W::WriteNameSource(skin, jointsId, joints, "name", true);
    W::WriteAffineMatrixSource(skin, matricesId, inverseBinds);

    // Influences per control point: one per cluster at most (its first entry).
    const int points = mesh->GetControlPointsCount();
    std::vector<std::vector<std::pair<int, double>>> influences(static_cast<size_t>(points > 0 ? points : 0));
    for (size_t j = 0; j < clusters.size(); ++j) {
        const int count = clusters[j]->GetControlPointIndicesCount();
        const int* indices = clusters[j]->GetControlPointIndices();
        const double* weights = clusters[j]->GetControlPointWeights();
        if (!indices || !weights)
            continue;
        for (int k = 0; k < count; ++k) {
            const int point = indices[k];
            if (point < 0 || point >= points)
                continue;
            auto& list = influences[static_cast<size_t>(point)];
            if (list.empty() || list.back().first != static_cast<int>(j))
                list.emplace_back(static_cast<int>(j), weights[k]);
        }
    }
    std::vector<double> weightList{1.0};
    std::string counts;
    std::string pairs;
    for (const auto& list : influences) {
        if (!counts.empty())
            counts += ' ';
        W::AppendInt(counts, static_cast<int64_t>(list.size()));
        for (const auto& [joint, weight] : list) {
            if (!pairs.empty())
                pairs += ' ';
            W::AppendInt(pairs, joint);
            pairs += ' ';
            W::AppendInt(pairs, static_cast<int64_t>(weightList.size()));
            weightList.push_back(weight);
        }
    }
    W::WriteSource(skin, weightsId, {"WEIGHT"}, weightList, true);
    xmlNodePtr jointsElement = W::AddChild(skin, "joints");
    W::WriteInput(jointsElement, "JOINT", jointsId, -1, -1);
    W::WriteInput(jointsElement, "INV_BIND_MATRIX", matricesId, -1, -1);
    xmlNodePtr vertexWeights = W::AddChild(skin, "vertex_weights");
    W::SetIntAttribute(vertexWeights, "count", points);
    W::WriteInput(vertexWeights, "JOINT", jointsId, 0, -1);
    W::WriteInput(vertexWeights, "WEIGHT", weightsId, 1, -1);
    W::AddChild(vertexWeights, "vcount", counts);
    W::AddChild(vertexWeights, "v", pairs);
    mControllerId = id;
    // The joints are found below the top-most ancestor of the first link.
    VykNode* top = clusters.front()->GetLink();
    while (top->GetParent() && top->GetParent()->GetParent())
        top = top->GetParent();
    mSkeletonRoot = top;
    return true;
}

bool VykColladaWriter::ExportMorphController(VykMesh* mesh, VykMesh* written, const std::string& name,
                                             const std::string& source)
{
    using namespace vyk_collada_writer_controllers_detail;
    // Every in-between target of every channel of every blend shape, weighted
    // so that the relative morph shows each channel at its percent; the
    // layout in the morph's extra gives the channels back as they were.
    struct Target
    {
        VykShape* shape;
        double weight;
    };
    std::vector<Target> targets;
    VykColladaMorphLayout layout;
    // The channels whose animation one weight curve carries, by target index.
    std::vector<std::pair<const VykBlendShapeChannel*, int>> animated;
    for (int d = 0; d < mesh->GetDeformerCount(kBlendShapeDeformer); ++d) {
        VykBlendShape* blend = static_cast<VykBlendShape*>(mesh->GetDeformer(d, kBlendShapeDeformer));
        if (!blend)
            continue;
        VykColladaMorphBlendShape group{blend->GetName(), {}};
        for (int c = 0; c < blend->GetBlendShapeChannelCount(); ++c) {
            VykBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            if (!channel || channel->GetTargetShapeCount() == 0)
                continue;
            const double* full = channel->GetTargetShapeFullWeights();
            const int count = full ? std::min(channel->GetTargetShapeCount(), channel->GetFullWeightCount()) : 0;
            if (count < channel->GetTargetShapeCount())
                PostWarning(std::string("Blend shape channel ") + channel->GetName() + " of mesh " + name +
                            " has target shapes without a full weight; they are not exported.");
            if (count == 0)
                continue;
            const double percent = channel->DeformPercent.GetDouble();
            const std::vector<double> weights = VykColladaMorphLayoutText::TargetWeights(full, count, percent);
            if (count == 1 && full[0] == 100.0)
                animated.emplace_back(channel, static_cast<int>(targets.size()));
            else if (mIncludes.animation && HasKeyedCurve(mScene, channel->DeformPercent))
                PostWarning(std::string("The animation of blend shape channel ") + channel->GetName() +
                            " of mesh " + name + " is not exported: the weights of its targets do not follow its "
                            "percent alone. The document holds its shape at " + W::FormatDouble(percent) + " percent.");
            for (int t = 0; t < count; ++t)
                targets.push_back({channel->GetTargetShape(t), weights[static_cast<size_t>(t)]});
            group.channels.push_back({channel->GetName(), percent, std::vector<double>(full, full + count)});
        }
        if (!group.channels.empty())
            layout.push_back(std::move(group));
    }
    if (targets.empty())
        return false;
    const std::string id = UniqueId(name + "-lib-morph");
    xmlNodePtr controller = W::AddChild(Library("library_controllers", mLibraryControllers), "controller");
    W::SetAttribute(controller, "id", id);
    xmlNodePtr morph = W::AddChild(controller, "morph");
    W::SetAttribute(morph, "source", "#" + source);
    W::SetAttribute(morph, "method", "RELATIVE");
    std::vector<std::string> ids;
    std::vector<double> weights;
    for (const Target& target : targets) {
        // A target already written (the same shape, or one of its name and
        // points on a base of the same polygons) is named again, not copied.
        std::string geometryId;
        for (const auto& [knownId, knownBase, knownShape] : mMorphTargets) {
            if (knownShape == target.shape || SameTarget(*knownBase, *knownShape, *written, *target.shape)) {
                geometryId = knownId;
                break;
            }
        }
        if (geometryId.empty()) {
            geometryId = UniqueId(std::string(target.shape->GetName()) + "-lib");
            mMorphTargets.emplace_back(geometryId, written, target.shape);
        }
        ids.push_back(geometryId);
        weights.push_back(target.weight);
    }
    const std::string targetsId = UniqueId(id + "-targets");
    const std::string weightsId = UniqueId(id + "-weights");
    W::WriteNameSource(morph, targetsId, ids, "IDREF", true);
    // The target list names geometries: an IDREF array.
    if (xmlNodePtr array = VykColladaDom::FindChild(VykColladaDom::FindChild(morph, "source"), "Name_array"))
        xmlNodeSetName(array, reinterpret_cast<const xmlChar*>("IDREF_array"));
    W::WriteSource(morph, weightsId, {"WEIGHT"}, weights, true);
    // Weight curves target their channel's entry of this source.
    for (const auto& [channel, index] : animated)
        mMorphWeights[channel] = {weightsId, index};
    xmlNodePtr targetsElement = W::AddChild(morph, "targets");
    W::WriteInput(targetsElement, "MORPH_TARGET", targetsId, -1, -1);
    W::WriteInput(targetsElement, "MORPH_WEIGHT", weightsId, -1, -1);
    VykColladaMorphLayoutText::Write(morph, layout);
    mControllerId = id;
    return true;
}

bool VykColladaWriter::ExportMorphTargetGeometries()
{
    if (mMorphTargets.empty())
        return true;
    for (const auto& [id, base, shape] : mMorphTargets) {
        // The base mesh with the shape's points; points the shape lacks keep
        // the base's, and a partial shape's point k moves the base point its
        // index k names.
        VykMesh* copy = VykMesh::Create(mManager, "");
        const int points = base->GetControlPointsCount();
        copy->InitControlPoints(points);
        for (int i = 0; i < points; ++i)
            copy->SetControlPointAt(base->GetControlPointAt(i), i);
        const int* indices = shape->GetControlPointIndices();
        const int shapePoints = indices ? std::min(shape->GetControlPointsCount(), shape->GetControlPointIndicesCount())
                                        : std::min(shape->GetControlPointsCount(), points);
        for (int k = 0; k < shapePoints; ++k) {
            const int i = indices ? indices[k] : k;
            if (i >= 0 && i < points)
                copy->SetControlPointAt(shape->GetControlPointAt(k), i);
        }
        for (int p = 0; p < base->GetPolygonCount(); ++p) {
            copy->BeginPolygon(-1, -1, -1, false);
            for (int c = 0; c < base->GetPolygonSize(p); ++c)
                copy->AddPolygon(base->GetPolygonVertex(p, c));
            copy->EndPolygon();
        }
        for (int j = 0; j < base->GetLayerCount(); ++j) {
            while (copy->GetLayerCount() <= j)
                copy->CreateLayer();
            copy->GetLayer(j)->CopyFrom(*base->GetLayer(j));
        }
        xmlNodePtr geometry = W::NewElement("geometry");
        const std::string baseName = id.substr(0, id.find("-lib"));
        W::SetAttribute(geometry, "id", id);
        W::SetAttribute(geometry, "name", LegalId(baseName + "Mesh"));
        xmlNodePtr meshElement = W::AddChild(geometry, "mesh");
        const std::vector<std::string> symbols;
        mMeshSymbols.clear();
        bool written = meshElement != nullptr;
        if (written) {
            VykColladaWriterTreeOutput out(meshElement);
            written = ExportGeometryBody(out, copy, nullptr, baseName);
        }
        copy->Destroy();
        if (!written) {
            xmlFreeNode(geometry);
            return false;
        }
        xmlAddChild(Library("library_geometries", mLibraryGeometries), geometry);
    }
    mMorphTargets.clear();
    return true;
}
