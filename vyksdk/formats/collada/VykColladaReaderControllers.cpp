// <controller> elements: a morph becomes a blend shape on its base geometry
// (on a copy of it when something else uses that geometry) at once; a skin
// is kept until the node tree exists, then becomes a skin deformer with one
// cluster per joint and a bind pose per node holding the geometry. Every <v>
// index is checked before anything is made of it.
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/formats/collada/VykColladaMorphLayout.h"
#include "vyksdk/formats/collada/VykColladaSource.h"
#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vyk_collada_controllers_detail {

// The most control points the shapes of one morph may copy in all.
constexpr int64_t kMaxMorphPoints = int64_t{1} << 24;
// The widest <v> tuple an offset may ask for.
constexpr int kMaxWeightOffset = 4095;

// The white-space-separated words of the source's Name_array, else of its
// IDREF_array.
std::vector<VykString> ReadNameSource(xmlNodePtr source)
{
    std::vector<VykString> names;
    xmlNodePtr array = VykColladaDom::FindChild(source, "Name_array");
    if (!array)
        array = VykColladaDom::FindChild(source, "IDREF_array");
    VykColladaTextCursor text(array);
    const char* p = text.GetText();
    VykString word;
    while (p && VykColladaText::ParseToken(p, word, &p))
        names.push_back(word);
    return names;
}

// The numbers of the source's float_array in order, at most the source's
// count; sized by what the text holds, never by the count.
std::vector<double> ReadFloatSource(xmlNodePtr source)
{
    std::vector<double> values;
    // Each element's first value, at the accessor's offset and stride in the
    // array it names.
    if (VykColladaSource(source).ReadRows(1, 0.0, values))
        return values;
    // A source short of its values gives those that stand there.
    values.clear();
    VykColladaSource reader(source);
    const char* p = reader.GetText();
    double value = 0.0;
    while (p && static_cast<int64_t>(values.size()) < reader.count && VykColladaText::ParseDouble(p, value, &p))
        values.push_back(value);
    return values;
}

// The object flag under which a geometry's Copy leaves its deformers out.
constexpr uint32_t kNoDeformerCopy = 0x10000;

// Counts, per id, the instance_geometry and instance_controller elements
// naming it and the skins deforming it; uses holds one entry at least after
// the count (an empty id), so that it is counted once.
void CountMorphSourceUses(xmlNodePtr root, std::unordered_map<std::string, int>& uses)
{
    uses[""];
    std::vector<xmlNodePtr> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        xmlNodePtr element = pending.back();
        pending.pop_back();
        if (VykColladaDom::IsNamed(element, "instance_geometry") ||
            VykColladaDom::IsNamed(element, "instance_controller"))
            ++uses[VykColladaDom::GetUrlId(element).Buffer()];
        else if (VykColladaDom::IsNamed(element, "skin"))
            ++uses[VykColladaDom::GetSourceId(element).Buffer()];
        for (xmlNodePtr child = element->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                pending.push_back(child);
        }
    }
}

// One joint/weight pair of a skin's <v>, for the vertex it belongs to.
struct SkinWeight
{
    int vertex;
    int joint;
    int weight;
};

} // namespace vyk_collada_controllers_detail

VykGeometry* VykColladaReader::ImportBaseGeometry(const VykString& id, const std::vector<VykString>& symbols)
{
    if (VykGeometry* geometry = ImportController(id, symbols))
        return geometry;
    return ImportGeometry(id, symbols);
}

VykGeometry* VykColladaReader::ImportController(const VykString& id, const std::vector<VykString>& symbols)
{
    IdEntry* entry = FindEntry(VykColladaLibrary::Controllers, id);
    if (!entry || !VykColladaDom::IsNamed(entry->element, "controller"))
        return nullptr;
    if (entry->imported)
        return entry->object && entry->object->GetClassId().Is(VykGeometry::ClassId)
                   ? static_cast<VykGeometry*>(entry->object)
                   : nullptr;
    if (std::find(mControllers.begin(), mControllers.end(), entry->element) != mControllers.end()) {
        ReportError(VykString("The <controller> element with ID \"") + id +
                    "\" deforms itself; it is not imported.");
        return nullptr;
    }
    if (mControllers.size() >= static_cast<size_t>(kMaxDepth)) {
        ReportError(VykString("The <controller> element with ID \"") + id + "\" is nested too deeply.");
        return nullptr;
    }
    mControllers.push_back(entry->element);
    VykGeometry* result = nullptr;
    if (xmlNodePtr morph = VykColladaDom::FindChild(entry->element, "morph")) {
        result = ImportMorph(morph, symbols);
    } else if (xmlNodePtr skin = VykColladaDom::FindChild(entry->element, "skin")) {
        result = ImportBaseGeometry(VykColladaDom::GetSourceId(skin), symbols);
        if (result)
            mPendingSkins[id.Buffer()] = skin;
    }
    mControllers.pop_back();
    AdvanceProgress(id.Buffer());
    entry->object = result;
    entry->imported = true;
    return result;
}

VykGeometry* VykColladaReader::ImportMorph(xmlNodePtr morph, const std::vector<VykString>& symbols)
{
    using namespace vyk_collada_controllers_detail;
    if (!morph || !VykColladaDom::IsNamed(morph, "morph"))
        return nullptr;
    const VykString sourceId = VykColladaDom::GetSourceId(morph);
    VykGeometry* base = ImportBaseGeometry(sourceId, symbols);
    if (!base)
        return nullptr;
    // A blend shape deforms every node holding its geometry, while a morph
    // deforms only the nodes instancing it. The morph takes its source's
    // geometry when nothing else instances or skins that source and no other
    // morph took it; else a copy of it without deformers.
    if (mMorphSourceUses.empty())
        CountMorphSourceUses(mRoot, mMorphSourceUses);
    const auto uses = mMorphSourceUses.find(sourceId.Buffer());
    if ((uses != mMorphSourceUses.end() && uses->second > 0) || !mMorphedGeometries.insert(base).second) {
        mMorphCopiedPoints += base->GetControlPointsCount();
        if (mMorphCopiedPoints > kMaxMorphPoints) {
            ReportError(VykString("The morphs of \"") + sourceId +
                        "\" copy more than 16777216 control points; the rest are not imported.");
            return nullptr;
        }
        VykObject* made = mManager->CreateObject(base->GetClassId(), base->GetName(), static_cast<VykObject*>(mScene));
        if (!made || !made->GetClassId().Is(VykGeometry::ClassId))
            return nullptr;
        VykGeometry* copy = static_cast<VykGeometry*>(made);
        copy->SetObjectFlags(kNoDeformerCopy, true);
        copy->Copy(*base);
        copy->SetObjectFlags(kNoDeformerCopy, false);
        base = copy;
    }
    xmlNodePtr targets = VykColladaDom::FindChild(morph, "targets");
    const std::vector<VykString> names =
        ReadNameSource(VykColladaDom::FindInputSource(targets, "MORPH_TARGET", mSourceIndex));
    const std::vector<double> weights =
        ReadFloatSource(VykColladaDom::FindInputSource(targets, "MORPH_WEIGHT", mSourceIndex));
    // The shapes of the targets with a weight, in order; null for a target skipped.
    std::vector<VykShape*> shapes;
    int64_t copied = 0;
    for (size_t t = 0; t < names.size() && t < weights.size(); ++t) {
        VykGeometry* target = ImportGeometry(names[t], symbols);
        if (!target) {
            ReportWarning(VykString("The morph target \"") + names[t] + "\" names no geometry; it is skipped.");
            shapes.push_back(nullptr);
            continue;
        }
        const int points = target->GetControlPointsCount();
        copied += points;
        if (copied > kMaxMorphPoints) {
            ReportError(VykString("The morph targets of \"") + sourceId +
                        "\" copy more than 16777216 control points; the rest are not imported.");
            break;
        }
        VykShape* shape = VykShape::Create(static_cast<VykObject*>(mScene), target->GetName());
        shape->InitControlPoints(points);
        const VykVector4* from = target->GetControlPoints();
        VykVector4* to = shape->GetControlPoints();
        for (int i = 0; from && to && i < points; ++i)
            to[i] = from[i];
        shapes.push_back(shape);
    }

    // The blend shapes and in-between channels the morph's extra describes,
    // when it places every target; else one channel per target at its weight.
    const size_t targetCount = std::min(names.size(), weights.size());
    VykColladaMorphLayout layout;
    VykColladaMorphLayoutText::Result laid = VykColladaMorphLayoutText::Read(morph, targetCount, layout);
    if (laid == VykColladaMorphLayoutText::Result::Read &&
        (shapes.size() != targetCount || std::find(shapes.begin(), shapes.end(), nullptr) != shapes.end()))
        laid = VykColladaMorphLayoutText::Result::Damaged;
    if (laid == VykColladaMorphLayoutText::Result::Damaged)
        ReportWarning(VykString("The blend shape description of the morph of \"") + sourceId +
                      "\" does not match its targets; each target is read as a channel of its own.");
    if (laid != VykColladaMorphLayoutText::Result::Read) {
        VykBlendShape* blendShape = VykBlendShape::Create(static_cast<VykObject*>(mScene), "");
        base->AddDeformer(blendShape);
        for (size_t t = 0; t < shapes.size(); ++t) {
            if (!shapes[t])
                continue;
            VykBlendShapeChannel* channel = VykBlendShapeChannel::Create(static_cast<VykObject*>(mScene), "");
            blendShape->AddBlendShapeChannel(channel);
            channel->AddTargetShape(shapes[t], 100.0);
            channel->DeformPercent.Set(weights[t] * 100.0);
        }
        return base;
    }
    size_t next = 0;
    for (const VykColladaMorphBlendShape& group : layout) {
        VykBlendShape* blendShape = VykBlendShape::Create(static_cast<VykObject*>(mScene), group.name.c_str());
        base->AddDeformer(blendShape);
        for (const VykColladaMorphChannel& described : group.channels) {
            VykBlendShapeChannel* channel =
                VykBlendShapeChannel::Create(static_cast<VykObject*>(mScene), described.name.c_str());
            blendShape->AddBlendShapeChannel(channel);
            for (double fullWeight : described.fullWeights)
                channel->AddTargetShape(shapes[next++], fullWeight);
            channel->DeformPercent.Set(described.percent);
        }
    }
    return base;
}

bool VykColladaReader::ImportSkin(xmlNodePtr skinElement)
{
    using namespace vyk_collada_controllers_detail;
    xmlNodePtr controller = skinElement->parent;
    const VykString controllerId = VykColladaDom::GetAttribute(controller, "id");
    VykSkin* skin = VykSkin::Create(static_cast<VykObject*>(mScene), "");
    VykColladaDom::SetObjectNameAndId(skin, VykColladaDom::GetAttribute(controller, "name").Buffer(),
                                      controllerId.Buffer());

    // The deformed geometry: the base of a controller, or a geometry.
    const VykString sourceId = VykColladaDom::GetSourceId(skinElement);
    IdEntry* entry = FindEntry(VykColladaLibrary::Controllers, sourceId);
    if (!entry || !entry->object)
        entry = FindEntry(VykColladaLibrary::Geometries, sourceId);
    if (!entry || !entry->object || !entry->object->GetClassId().Is(VykGeometry::ClassId))
        return false;
    VykGeometry* geometry = static_cast<VykGeometry*>(entry->object);

    xmlNodePtr joints = VykColladaDom::FindChild(skinElement, "joints");
    xmlNodePtr jointSource = VykColladaDom::FindInputSource(joints, "JOINT", mSourceIndex);
    const bool byId = VykColladaDom::FindChild(jointSource, "IDREF_array") != nullptr;
    const bool bySid = VykColladaDom::FindChild(jointSource, "Name_array") != nullptr;
    const std::vector<VykString> jointNames =
        byId || bySid ? ReadNameSource(jointSource) : std::vector<VykString>();
    const int64_t jointCount = static_cast<int64_t>(jointNames.size());

    // The weights, every pair checked before anything is made of them.
    xmlNodePtr vertexWeights = VykColladaDom::FindChild(skinElement, "vertex_weights");
    int32_t count = 0;
    VykColladaText::ParseInt(VykColladaDom::PeekAttribute(vertexWeights, "count"), count);
    const std::vector<double> weights =
        ReadFloatSource(VykColladaDom::FindInputSource(vertexWeights, "WEIGHT", mSourceIndex));
    int jointOffset = 0;
    int weightOffset = 1;
    int width = 2;
    for (xmlNodePtr input = VykColladaDom::FindChild(vertexWeights, "input"); input;
         input = VykColladaDom::FindChild(vertexWeights, "input", input)) {
        int32_t offset = 0;
        VykColladaText::ParseInt(VykColladaDom::PeekAttribute(input, "offset"), offset);
        if (offset < 0 || offset > kMaxWeightOffset) {
            RefuseEntry(controllerId, "controller");
            return false;
        }
        if (VykColladaDom::AttributeEquals(input, "semantic", "JOINT"))
            jointOffset = offset;
        else if (VykColladaDom::AttributeEquals(input, "semantic", "WEIGHT"))
            weightOffset = offset;
        width = std::max(width, offset + 1);
    }
    if (count < 0 || count > geometry->GetControlPointsCount()) {
        RefuseEntry(controllerId, "controller");
        return false;
    }
    std::vector<SkinWeight> pairs;
    {
        VykColladaTextCursor counts(VykColladaDom::FindChild(vertexWeights, "vcount"));
        VykColladaTextCursor values(VykColladaDom::FindChild(vertexWeights, "v"));
        const char* countCursor = counts.GetText();
        const char* valueCursor = values.GetText();
        std::vector<int32_t> tuple(static_cast<size_t>(width));
        for (int vertex = 0; vertex < count; ++vertex) {
            int32_t n = 0;
            if (countCursor)
                VykColladaText::ParseInt(countCursor, n, &countCursor);
            if (n < 0) {
                RefuseEntry(controllerId, "controller");
                return false;
            }
            for (int32_t k = 0; k < n; ++k) {
                for (int32_t& value : tuple) {
                    if (!valueCursor || !VykColladaText::ParseInt(valueCursor, value, &valueCursor)) {
                        RefuseEntry(controllerId, "controller");
                        return false;
                    }
                }
                const int32_t joint = tuple[static_cast<size_t>(jointOffset)];
                const int32_t weight = tuple[static_cast<size_t>(weightOffset)];
                if (joint < -1 || joint >= jointCount || weight < 0 || weight >= static_cast<int64_t>(weights.size())) {
                    RefuseEntry(controllerId, "controller");
                    return false;
                }
                if (joint >= 0)
                    pairs.push_back({vertex, joint, weight});
            }
        }
    }

    // A skeleton's sids are its own: joints are looked for first below the
    // nodes the instances name in <skeleton>, in the scene and in every copy
    // an <instance_node> made.
    std::unordered_set<const VykNode*> roots;
    if (const auto skeletons = mSkeletonIds.find(controllerId.Buffer()); skeletons != mSkeletonIds.end()) {
        for (const std::string& id : skeletons->second) {
            for (VykNode* root : mNodesById.FindAll(id.c_str(), static_cast<size_t>(kMaxNodes)))
                roots.insert(root);
        }
    }
    std::vector<VykCluster*> clusters;
    clusters.reserve(jointNames.size());
    for (const VykString& name : jointNames) {
        // With both arrays, the sid decides.
        VykNode* link = FindJoint(name.Buffer(), bySid, roots);
        if (!link)
            ReportError(VykString("There is no joint element with ") + (bySid ? "SID" : "ID") + " \"" + name + "\"");
        VykCluster* cluster = VykCluster::Create(static_cast<VykObject*>(mScene), name.Buffer());
        cluster->SetLinkMode(0);
        cluster->SetLink(link);
        skin->AddCluster(cluster);
        clusters.push_back(cluster);
    }
    for (const SkinWeight& pair : pairs)
        clusters[static_cast<size_t>(pair.joint)]->AddControlPointIndex(pair.vertex,
                                                                         weights[static_cast<size_t>(pair.weight)]);
    geometry->AddDeformer(skin);

    // One bind pose per node holding the geometry.
    VykAffineMatrix bindShape;
    if (xmlNodePtr element = VykColladaDom::FindChild(skinElement, "bind_shape_matrix")) {
        VykColladaTextCursor text(element);
        if (!VykColladaText::ParseMatrix(text.GetText(), bindShape))
            bindShape.SetIdentity();
    }
    xmlNodePtr inverses = VykColladaDom::FindInputSource(joints, "INV_BIND_MATRIX", mSourceIndex);
    if (clusters.empty() || !inverses)
        return true;
    // Every node holding the geometry gets an entry per joint: bounded, as instancing is.
    const int64_t entries = int64_t{geometry->GetNodeCount()} * static_cast<int64_t>(clusters.size() + 1);
    if (entries > kMaxNodes - mPoseEntries) {
        ReportError(VykString("The bind poses of the <controller> element with ID \"") + controllerId +
                    "\" would hold more than 1000000 entries; they are not made.");
        return true;
    }
    mPoseEntries += entries;
    // The document places a point p at joint * inverseBind * bindShape * p,
    // the bind shape given in the frame of the node holding the instance. A
    // cluster keeps the mesh's and the link's places in the world at bind
    // time: that frame times the bind shape and times each bind matrix (the
    // first node's frame; each pose holds its own node's). The placement is
    // the document's either way, and the node's transform stays its own.
    VykColladaTextCursor matrices(VykColladaDom::FindChild(inverses, "float_array"));
    bool clustersSet = false;
    for (int n = 0; n < geometry->GetNodeCount(); ++n) {
        VykNode* node = geometry->GetNode(n);
        if (!node)
            continue;
        const VykAffineMatrix frame = node->EvaluateGlobalTransform();
        const VykAffineMatrix meshBind = frame * bindShape;
        VykPose* pose = VykPose::Create(static_cast<VykObject*>(mScene), "");
        pose->SetIsBindPose(true);
        pose->SetName(node->GetName());
        pose->Add(node, VykMatrix(meshBind), false, true);
        const char* cursor = matrices.GetText();
        for (size_t j = 0; cursor && j < clusters.size(); ++j) {
            VykAffineMatrix inverseBind;
            if (!VykColladaText::ParseMatrix(cursor, inverseBind, &cursor))
                break;
            const VykAffineMatrix linkMatrix = frame * inverseBind.Inverse();
            if (VykNode* link = clusters[j]->GetLink())
                pose->Add(link, VykMatrix(linkMatrix), false, true);
            if (!clustersSet) {
                clusters[j]->SetTransformMatrix(meshBind);
                clusters[j]->SetTransformLinkMatrix(linkMatrix);
            }
        }
        clustersSet = true;
        mScene->AddPose(pose);
    }
    return true;
}

void VykColladaReader::IndexSkeletons(xmlNodePtr root)
{
    mSkeletonIds.clear();
    bool skins = false;
    for (const auto& [id, entry] : mIdIndex[static_cast<int>(VykColladaLibrary::Controllers)])
        skins = skins || VykColladaDom::FindChild(entry.element, "skin") != nullptr;
    if (!skins || !root)
        return;
    // The nodes of the visual scenes and of the node libraries, depth first.
    std::vector<xmlNodePtr> pending;
    for (xmlNodePtr library = root->children; library; library = library->next) {
        if (VykColladaDom::IsNamed(library, "library_visual_scenes") ||
            VykColladaDom::IsNamed(library, "library_nodes"))
            pending.push_back(library);
    }
    while (!pending.empty()) {
        xmlNodePtr element = pending.back();
        pending.pop_back();
        if (VykColladaDom::IsNamed(element, "instance_controller")) {
            std::vector<std::string>& ids = mSkeletonIds[VykColladaDom::GetUrlId(element).Buffer()];
            for (xmlNodePtr skeleton = VykColladaDom::FindChild(element, "skeleton"); skeleton;
                 skeleton = VykColladaDom::FindChild(element, "skeleton", skeleton)) {
                VykColladaTextCursor text(skeleton);
                VykString url;
                if (!VykColladaText::ParseToken(text.GetText(), url) || url.Buffer()[0] != '#')
                    continue;
                const std::string id = url.Buffer() + 1;
                if (std::find(ids.begin(), ids.end(), id) == ids.end())
                    ids.push_back(id);
            }
            continue;
        }
        for (xmlNodePtr child = element->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE)
                pending.push_back(child);
        }
    }
}

VykNode* VykColladaReader::FindJoint(const char* name, bool bySid, const std::unordered_set<const VykNode*>& roots)
{
    VykColladaNodeNames& names = bySid ? mNodesBySid : mNodesById;
    if (!roots.empty() && mJointSearchSteps < kMaxNodes) {
        // Each candidate and each step up from it counts against the import's search budget.
        for (VykNode* candidate : names.FindAll(name, static_cast<size_t>(kMaxNodes - mJointSearchSteps))) {
            for (VykNode* up = candidate; up && mJointSearchSteps < kMaxNodes; up = up->GetParent()) {
                ++mJointSearchSteps;
                if (roots.count(up))
                    return candidate;
            }
        }
    }
    return names.Find(name);
}
