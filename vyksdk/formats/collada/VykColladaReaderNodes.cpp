// The visual scene: nodes with their instances, technique extras, display
// layers, look-at targets and the visual scene's own unit.
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/formats/collada/VykColladaAttributePivot.h"
#include "vyksdk/formats/collada/VykColladaNodeChild.h"
#include "vyksdk/formats/collada/VykColladaSampler.h"
#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/formats/collada/VykColladaWriter.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykDisplayLayer.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace vyk_collada_nodes_detail {

// The number in the element's text, 0 when there is none.
double ElementNumber(xmlNodePtr element)
{
    VykColladaTextCursor text(element);
    double value = 0.0;
    VykColladaText::ParseDouble(text.GetText(), value);
    return value;
}

VykString Quoted(const VykString& text)
{
    return VykString("\"") + text + "\"";
}

const char* NameOf(xmlNodePtr element)
{
    return reinterpret_cast<const char*>(element->name);
}

// Names a node after the object it holds; the node of the element itself
// takes its own name once its children are read, which would replace this one.
void NameAfterAttribute(VykNode* holder, VykNode* node, VykObject* object)
{
    if (holder != node)
        holder->SetName(object->GetName());
}

// Whether the node element makes child nodes: <node> or <instance_node>
// children (nodesBefore: one came before the instance given), or instances
// after that one (each on a node of its own).
bool MakesChildNodes(xmlNodePtr instance, bool nodesBefore)
{
    if (nodesBefore)
        return true;
    for (xmlNodePtr child = instance->next; child; child = child->next) {
        const VykColladaNodeChild kind = VykClassifyNodeChild(child);
        if (VykIsNodeInstance(kind) || kind == VykColladaNodeChild::Node)
            return true;
    }
    return false;
}

// The attributes of a <node> element the import reads, the empty text for
// one that is absent (type null then), taken in one pass over them.
struct NodeAttributes
{
    const char* name = "";
    const char* id = "";
    const char* sid = "";
    const char* layer = "";
    const char* type = nullptr;

    explicit NodeAttributes(xmlNodePtr element)
    {
        // Marks the slots already filled, because the texts alone cannot tell: an attribute that
        // is present but empty leaves the same "" as one that is absent. libxml2 keeps a prefix
        // out of attribute->name, so a prefixed attribute can share a name with a plain one; the
        // first in document order wins.
        bool seen[5] = {false, false, false, false, false};
        const char** slots[5] = {&name, &id, &sid, &layer, &type};
        static const char* const kNames[5] = {"name", "id", "sid", "layer", "type"};
        for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
            const char* attributeName = reinterpret_cast<const char*>(attribute->name);
            for (int i = 0; i < 5; ++i) {
                if (seen[i] || kNames[i][0] != attributeName[0] || std::strcmp(kNames[i], attributeName) != 0)
                    continue;
                // As PeekAttribute reads it: the first of the name, empty when not one text.
                const char* value = VykColladaXmlTree::AttributeValue(attribute);
                *slots[i] = value ? value : "";
                seen[i] = true;
                break;
            }
        }
    }
};

// Compares exactly, with no tolerance, and leaves the fourth component out, since it carries no
// part of a pivot or offset.
bool IsZero(const VykVector4& v)
{
    return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0;
}

// Tells ImportNode whether an extra post-rotation on the node would swing its attribute about a
// point other than the node's origin. One non-zero pivot or offset of set 0 is enough.
bool HasPivots(VykNode* node)
{
    return !IsZero(node->GetRotationPivot(0)) || !IsZero(node->GetScalingPivot(0)) ||
           !IsZero(node->GetRotationOffset(0)) || !IsZero(node->GetScalingOffset(0));
}

} // namespace vyk_collada_nodes_detail

// Makes an unnamed node owned by the scene and charges it to the node budget. Gives null once
// mNodeCount has reached kMaxNodes, so callers must be ready to go without a node. A caller that
// destroys a node made here has to lower mNodeCount itself, as the end of ImportNode does.
VykNode* VykColladaReader::NewNode()
{
    if (mNodeCount >= kMaxNodes)
        return nullptr;
    ++mNodeCount;
    return VykNode::Create(static_cast<VykObject*>(mScene), "");
}

// Reads the scene in two stages. The loop builds the node tree and notes what refers to nodes by
// id; the steps after it tie up those references, which may point forward in the document, and
// then convert units over the finished tree. Gives false when cancelled, in which case none of the
// later steps run.
bool VykColladaReader::ImportVisualScene(xmlNodePtr visualScene)
{
    using namespace vyk_collada_nodes_detail;
    const VykString id = VykColladaDom::GetAttribute(visualScene, "id");
    VykColladaDom::SetObjectNameAndId(mScene, VykColladaDom::GetAttribute(visualScene, "name").Buffer(), id.Buffer());
    // Without a document asset the scene counts as having unit 1.0 with multiplier 1.0. mSceneUnit
    // has to be set before a node is read, because ApplyNodeUnit turns node values into it; a
    // valid unit in the scene's own <asset> replaces both values when it is reached.
    VykSystemUnit unit = mHasAsset ? mUnit : VykSystemUnit(1.0, 1.0);
    mSceneUnit = unit;
    VykGlobalSettings* settings = mScene->GetGlobalSettings();
    // No node encloses the visual scene's own.
    const std::optional<VykSystemUnit> noEnclosingUnit;
    for (xmlNodePtr child = visualScene->children, next; child && !IsCancelled(); child = next) {
        // Taken before the child is handled, since releasing a node element below takes it out of
        // the tree and its next pointer with it.
        next = child->next;
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const char* name = NameOf(child);
        if (std::strcmp(name, "node") == 0) {
            if (VykNode* node = ImportNode(child, 0, &noEnclosingUnit))
                mScene->GetRootNode()->AddChild(node);
            // Done whether or not a node came out of the element: a rejected one is not needed
            // again either.
            if (mReleaseSceneNodes)
                mTree.Release(child);
        } else if (std::strcmp(name, "extra") == 0) {
            for (xmlNodePtr technique = VykColladaDom::FindChild(child, "technique"); technique;
                 technique = VykColladaDom::FindChild(child, "technique", technique)) {
                const VykString profile = VykColladaDom::GetAttribute(technique, "profile");
                if (profile == "KETRA3D") {
                    for (xmlNodePtr item = technique->children; item; item = item->next) {
                        if (item->type != XML_ELEMENT_NODE)
                            continue;
                        if (!VykColladaDom::IsNamed(item, "frame_rate")) {
                            ReportWarning(VykString("The unsupported element in visual_scene KETRA3D extension: ") +
                                          Quoted(NameOf(item)));
                            continue;
                        }
                        const double rate = ElementNumber(item);
                        // An element without a number reads as 0 and so ends here too, leaving the
                        // scene's time mode as it was.
                        if (!std::isfinite(rate) || rate <= 0.0) {
                            ReportWarning("The frame rate of the visual_scene KETRA3D extension is not a positive "
                                          "finite number; it is ignored.");
                            continue;
                        }
                        VykTimeMode mode = VykGetTimeModeFromFrameRate(rate, 1e-8);
                        // When the lookup gives Default or Custom, the mode alone does not say
                        // what the rate is. The number is then stored as the custom rate, and the
                        // mode is forced to Custom so that the settings use it.
                        if (mode == VykTimeMode::Default || mode == VykTimeMode::Custom) {
                            settings->SetCustomFrameRate(rate);
                            mode = VykTimeMode::Custom;
                        }
                        settings->SetTimeMode(static_cast<int>(mode));
                    }
                } else if (profile == "FCOLLADA") {
                    ImportSceneTimeRangeExtra(technique);
                } else if (profile == "ORUN") {
                    ImportSceneLayersExtra(technique);
                } else {
                    ReportWarning(VykString("The unsupported technique element with profile ") + Quoted(profile) +
                                  " in visual_scene element " + Quoted(id));
                }
            }
        } else if (std::strcmp(name, "asset") == 0) {
            if (xmlNodePtr unitElement = VykColladaDom::FindChild(child, "unit")) {
                const VykSystemUnit read = VykColladaDom::ReadUnit(unitElement);
                // A unit that fails this test changes neither unit nor mSceneUnit, so nodes go on
                // being converted to the unit that held before.
                if (std::isfinite(read.GetScaleFactor()) && read.GetScaleFactor() > 0.0)
                    unit = mSceneUnit = read;
                else
                    ReportWarning("The unit of the visual scene is not a positive finite number of metres; it is "
                                  "ignored.");
            }
        } else {
            // An unknown child is reported but does not end the import; the loop goes on with its
            // next sibling.
            ReportError(VykString("Structure ") + name + " unknown");
        }
    }
    // The node loop also ends on a cancel, with the tree possibly half built. The sheared nodes
    // noted so far are dropped instead of placed.
    if (IsCancelled()) {
        mShearedNodes.clear();
        return false;
    }
    // Skins find their joints among the nodes just read.
    for (const auto& [controllerId, skin] : mPendingSkins)
        ImportSkin(skin);
    mPendingSkins.clear();
    // Look-at targets were noted by id in ImportNodeTargetExtra, since the target may stand later
    // in the document than the node that looks at it. An id that matches no node leaves the node
    // without a target, with no message.
    for (const auto& [node, targetId] : mPendingTargets) {
        VykNode* target = mNodesById.Find(targetId.Buffer());
        if (node && target)
            node->SetTarget(target);
    }
    PlaceShearedNodes();
    // ApplyNodeUnit has already brought nodes with units of their own to the scene's unit, so one
    // conversion over the whole tree is enough. It runs when the scale factor or the multiplier
    // differs by more than 1e-6: a scene unit of 0.01 under a document unit of 1.0 differs by 0.99
    // and is converted, while equal units skip the pass.
    if (mHasAsset && (std::fabs(unit.GetScaleFactor() - mUnit.GetScaleFactor()) > 1e-6 ||
                      std::fabs(unit.GetMultiplier() - mUnit.GetMultiplier()) > 1e-6)) {
        const VykUnitConversionOptions options{true, true, true, true, true, true};
        mUnit.ConvertChildren(mScene->GetRootNode(), unit, &options);
    }
    return true;
}

// Sets the scene's default time span from the start_time and end_time elements, given in seconds.
// A value that is not finite is reported and leaves its end of the span unchanged.
void VykColladaReader::ImportSceneTimeRangeExtra(xmlNodePtr technique)
{
    using namespace vyk_collada_nodes_detail;
    VykGlobalSettings* settings = mScene->GetGlobalSettings();
    for (xmlNodePtr item = technique->children; item; item = item->next) {
        if (item->type != XML_ELEMENT_NODE)
            continue;
        // One flag is enough for both names: whatever passes the next check and is not a
        // start_time is an end_time.
        const bool start = VykColladaDom::IsNamed(item, "start_time");
        if (!start && !VykColladaDom::IsNamed(item, "end_time")) {
            ReportWarning(VykString("The unsupported element in visual_scene FCOLLADA extension: ") +
                          Quoted(NameOf(item)));
            continue;
        }
        const double seconds = ElementNumber(item);
        if (!std::isfinite(seconds)) {
            ReportWarning(VykString("The ") + NameOf(item) + " of the visual_scene FCOLLADA extension is not finite; "
                                                               "it is ignored.");
            continue;
        }
        VykTime time;
        time.SetSecondDouble(seconds);
        // The span is read back, changed at one end and stored again for each element, so the two
        // may come in either order and one may be missing. With start_time 1 and end_time 5, the
        // first round stores 1 with the old stop, and the second keeps that 1 and sets the stop to
        // 5.
        VykTimeSpan span;
        settings->GetTimelineDefaultTimeSpan(span);
        if (start)
            span.SetStart(time);
        else
            span.SetStop(time);
        settings->SetTimelineDefaultTimeSpan(span);
    }
}

// Makes a display layer for each named <layer> and fills it from the list of node ids in its text.
// Members are looked up among the nodes read so far, so the nodes have to come before this extra
// in the scene. Ids that are not found are passed over, and the layer stays even if it gets no
// member.
void VykColladaReader::ImportSceneLayersExtra(xmlNodePtr technique)
{
    using namespace vyk_collada_nodes_detail;
    for (xmlNodePtr item = technique->children; item; item = item->next) {
        if (item->type != XML_ELEMENT_NODE)
            continue;
        if (!VykColladaDom::IsNamed(item, "layer")) {
            ReportWarning(VykString("The unsupported element in visual_scene ORUN extension: ") + Quoted(NameOf(item)));
            continue;
        }
        const VykString layerName = VykColladaDom::GetAttribute(item, "name");
        if (layerName.IsEmpty())
            continue;
        VykDisplayLayer* layer = VykDisplayLayer::Create(static_cast<VykObject*>(mScene), layerName.Buffer());
        VykColladaTextCursor text(item);
        VykString word;
        const char* p = text.GetText();
        // ParseToken moves p past the word it read, which is what takes the loop through the list
        // and ends it when no word is left.
        while (VykColladaText::ParseToken(p, word, &p)) {
            if (VykNode* member = mNodesById.Find(word.Buffer()))
                layer->AddMember(member);
        }
    }
}

void VykColladaReader::ImportNodeVisibilityFlagExtra(xmlNodePtr technique, VykNode* node)
{
    using namespace vyk_collada_nodes_detail;
    for (xmlNodePtr item = technique->children; item; item = item->next) {
        if (item->type != XML_ELEMENT_NODE)
            continue;
        if (!VykColladaDom::IsNamed(item, "ZU_Visibility")) {
            ReportWarning(VykString("The unsupported element in node ZUL extension: ") + Quoted(NameOf(item)));
            continue;
        }
        xmlNodePtr flag = VykColladaDom::FindChildByAttribute(item, "sid", "visibility", "");
        VykColladaTextCursor text(flag);
        VykString word;
        if (!flag || !VykColladaText::ParseToken(text.GetText(), word))
            continue;
        if (word == "TRUE")
            node->FindProperty("Visibility").Set(1.0, false);
        else if (word == "FALSE")
            node->FindProperty("Visibility").Set(0.0, false);
    }
}

// Notes the node's look-at target by id without looking it up; ImportVisualScene does that once
// the nodes of the scene have been read.
void VykColladaReader::ImportNodeTargetExtra(xmlNodePtr technique, VykNode* node)
{
    using namespace vyk_collada_nodes_detail;
    for (xmlNodePtr item = technique->children; item; item = item->next) {
        if (item->type != XML_ELEMENT_NODE)
            continue;
        if (!VykColladaDom::IsNamed(item, "target")) {
            ReportWarning(VykString("The unsupported element in node VYK extension: ") + Quoted(NameOf(item)));
            continue;
        }
        VykColladaTextCursor text(item);
        VykString word;
        if (!VykColladaText::ParseToken(text.GetText(), word) || word.IsEmpty())
            continue;
        // Drops the leading character of the reference, so "#Cube1" is kept as "Cube1". The check
        // for an empty word above keeps the + 1 inside the text. A second <target> for the same
        // node replaces the first.
        mPendingTargets[node] = VykString(word.Buffer() + 1);
    }
}

// Reports on a node's <asset> and changes nothing. The unit itself is picked up by NodeUnit before
// the node's children are walked, and ApplyNodeUnit leaves the values alone when the conversion
// factor is not positive and finite.
void VykColladaReader::ImportNodeAsset(xmlNodePtr asset, const VykString& id)
{
    using namespace vyk_collada_nodes_detail;
    if (xmlNodePtr unit = VykColladaDom::FindChild(asset, "unit")) {
        const double meters = VykColladaDom::ReadUnit(unit).GetScaleFactor();
        if (!std::isfinite(meters) || meters <= 0.0)
            ReportWarning(VykString("The unit that node ") + Quoted(id) +
                          " declares is not a positive finite number of metres; it is ignored.");
    }
    // Node values stay in the document's axes: a node that declares others
    // is read as if it did not.
    if (xmlNodePtr axis = VykColladaDom::FindChild(asset, "up_axis")) {
        VykColladaTextCursor text(axis);
        VykString word;
        VykColladaText::ParseToken(text.GetText(), word);
        // Text other than X_UP and Z_UP, an empty element included, falls to the last case, which
        // is the one for Y_UP, the default of COLLADA.
        const VykAxisSystem declared = word == "X_UP"   ? VykAxisSystem(1, 2, 0)
                                       : word == "Z_UP" ? VykAxisSystem(3, -2, 0)
                                                        : VykAxisSystem(2, 2, 0);
        if (!(declared == mAxisSystem))
            ReportWarning(VykString("The up axis that node ") + Quoted(id) +
                          " declares is not applied: its values are read in the document's axes.");
    }
}

// Finds the unit a node's values are given in: its own if it declares one, otherwise that of the
// nearest enclosing node. The enclosing pointer has three states: null means the caller does not
// know and the enclosing elements must be searched; a pointer to an empty optional means it is
// known that no enclosing node declares one; a filled one is inherited. The pointer spares a climb
// through the ancestors for each nested node.
std::optional<VykSystemUnit> VykColladaReader::NodeUnit(xmlNodePtr element,
                                                       const std::optional<VykSystemUnit>* enclosing)
{
    if (!enclosing) {
        // The nearest enclosing node (or the node itself) that declares a unit.
        VykColladaElement scope(element);
        const VykSystemUnit* unit = scope.GetUnit();
        return unit ? std::optional<VykSystemUnit>(*unit) : std::nullopt;
    }
    if (xmlNodePtr unit = VykColladaDom::FindChild(VykColladaDom::FindChild(element, "asset"), "unit"))
        return VykColladaDom::ReadUnit(unit);
    return *enclosing;
}

// Brings the lengths of a node from its own unit to the scene's: translation, pivots, offsets and
// the translation keys. Rotation and scaling carry no length and stay. With a factor of 0.01, a
// translation of (250, 0, 0) becomes (2.5, 0, 0). It multiplies what is there, so it must run
// exactly once per node, after ImportTransforms has set the values.
void VykColladaReader::ApplyNodeUnit(const std::optional<VykSystemUnit>& unit, VykNode* node)
{
    if (!unit)
        return;
    const double factor = unit->GetConversionFactorTo(mSceneUnit);
    // Covers a unit that cannot be used, whose values then stay as written, and the common case of
    // equal units, where scaling would change nothing.
    if (!std::isfinite(factor) || factor <= 0.0 || factor == 1.0)
        return;
    const VykDouble3 t = node->FindProperty("Lcl Translation").GetDouble3();
    node->FindProperty("Lcl Translation").Set(VykDouble3(t[0] * factor, t[1] * factor, t[2] * factor), false);
    auto scaled = [factor](const VykVector4& v) { return VykVector4(v[0] * factor, v[1] * factor, v[2] * factor, 0); };
    node->SetRotationPivot(0, scaled(node->GetRotationPivot(0)));
    node->SetScalingPivot(0, scaled(node->GetScalingPivot(0)));
    node->SetRotationOffset(0, scaled(node->GetRotationOffset(0)));
    node->SetScalingOffset(0, scaled(node->GetScalingOffset(0)));
    // The keys need the same factor as the static translation above, or the node would jump to
    // another scale as soon as it is animated.
    VykColladaSampler::ScaleTranslationCurves(node, factor);
    // The pivots and offsets were set directly on the node; this carries them over to its
    // properties and has to follow the last of those calls.
    node->UpdatePropertiesFromPivotsAndLimits();
}

// Works out how many nodes an instance of the element may make, without making one, so that
// ImportNode can refuse it beforehand. Gives -1 when the element leads back to itself or nests too
// deeply. Results are kept per element, which matters for nested instancing: if each of 19 levels
// instances the one below twice, the sizes run 1, 3, 7 up to 1048575, yet each element is walked
// once.
int64_t VykColladaReader::CountInstanceNodes(xmlNodePtr element, int depth)
{
    const auto known = mInstanceSizes.find(element);
    if (known != mInstanceSizes.end())
        return known->second;
    // mInstancing holds the elements being counted and the copies being made. Meeting one of them
    // again means that the element contains an instance of itself.
    if (depth > kMaxDepth || std::find(mInstancing.begin(), mInstancing.end(), element) != mInstancing.end())
        return -1;
    mInstancing.push_back(element);
    int64_t total = 1;
    for (xmlNodePtr child = element->children; child && total >= 0 && total <= kMaxNodes; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        int64_t part = 0;
        if (VykColladaDom::IsNamed(child, "node")) {
            part = CountInstanceNodes(child, depth + 1);
        } else if (VykColladaDom::IsNamed(child, "instance_node")) {
            VykString document;
            const VykString id = VykColladaDom::GetUrlId(child, document);
            IdEntry* entry = document.IsEmpty() ? FindEntry(VykColladaLibrary::Nodes, id) : nullptr;
            // An external reference or an unknown id counts as 0, since ImportNode adds no node
            // for it.
            part = entry ? CountInstanceNodes(entry->element, depth + 1) : 0;
        } else if (std::strncmp(reinterpret_cast<const char*>(child->name), "instance_", 9) == 0) {
            // Counts one node per instance, though the first may land on the element's own node.
            // The result is thus an upper bound: a node with a single geometry counts as 2 and
            // makes 1, while a turned light that needs a holder node makes the full 2.
            part = 1;
        }
        // A -1 from below replaces the sum and ends the loop, so a cycle deep inside marks the
        // elements that lead to it as well.
        total = part < 0 ? -1 : total + part;
    }
    mInstancing.pop_back();
    // Sums above the limit are cut to one value just over it. That still fails the caller's test
    // and keeps the sums of outer elements far from overflow.
    if (total > kMaxNodes)
        total = kMaxNodes + 1;
    mInstanceSizes[element] = total;
    return total;
}

// Reads a <node> element with its subtree and gives the new node, which the caller must attach.
// The first instance puts its attribute on the node itself, and later ones get child nodes of
// their own: a geometry followed by a second geometry yields the node holding the first and a
// child holding the second. Gives null for a tool camera's id, too deep nesting, a cancelled
// import or a spent node budget; the element's children are then not read.
VykNode* VykColladaReader::ImportNode(xmlNodePtr element, int depth, const std::optional<VykSystemUnit>* enclosing)
{
    using namespace vyk_collada_nodes_detail;
    static const char* const kToolCameras[] = {"persp", "top", "bottom", "left", "right", "side", "front", "back"};
    // The texts stay in the tree while the node is read: only child subtrees
    // leave it meanwhile.
    const NodeAttributes attributes(element);
    const char* const name = attributes.name;
    const char* const id = attributes.id;
    const char* const sid = attributes.sid;
    const char* const layerName = attributes.layer;
    // Matched on the exact id, not on the name. The comparison of first characters merely saves
    // most calls to strcmp.
    for (const char* camera : kToolCameras) {
        if (id[0] == camera[0] && std::strcmp(id, camera) == 0) {
            ReportWarning(VykString("Camera ") + id + " will not be imported.");
            return nullptr;
        }
    }
    // Limits the recursion through nested <node> children, which would otherwise go as deep as the
    // document does.
    if (depth > kMaxDepth) {
        ReportError(VykString("The <node> element with ID ") + Quoted(id) + " is nested too deeply.");
        return nullptr;
    }
    if (IsCancelled())
        return nullptr;
    VykNode* node = NewNode();
    if (!node) {
        ReportError(VykString("The document makes more than 1000000 nodes; the <node> element with ID ") + Quoted(id) +
                    " is not imported.");
        return nullptr;
    }
    AdvanceProgress(id);
    VykDisplayLayer* layer = nullptr;
    // The layer is kept for the whole walk, because the extra nodes made below for further
    // instances must join it too.
    if (*layerName) {
        layer = VykDisplayLayer::Create(static_cast<VykObject*>(mScene), layerName);
        layer->AddMember(node);
    }
    // The node the next instance goes to. It starts as node itself, turns null once an attribute
    // has landed, and is a fresh node after nextNodeWanted has been acted on. An instance that
    // yields no attribute leaves it in place, so the following one uses the same node.
    VykNode* current = node;
    // Child nodes take it from here instead of looking up their enclosing
    // nodes again.
    const std::optional<VykSystemUnit> unit = NodeUnit(element, enclosing);
    // The channels' keys are turned into the node's unit, which then turns
    // them, with the node's values, into the scene's.
    mNodeUnit = unit ? &*unit : nullptr;
    ImportTransforms(element, node);
    // Cleared before the children are read and before unit goes out of scope: the pointer refers
    // to a local of this call.
    mNodeUnit = nullptr;
    ApplyNodeUnit(unit, node);

    // The node for the next instance is made when a child that makes objects
    // comes, so that none is made (and destroyed) after the last instance.
    bool nextNodeWanted = false;
    // Whether the first instanced attribute landed on node itself.
    bool nodeHasAttribute = false;
    // Whether a <node> or <instance_node> child came before the child read.
    bool childNodesBefore = false;
    // Child nodes of the visual scene are released once read, outside the
    // copies an <instance_node> makes.
    const bool releases = mReleaseSceneNodes && mInstancing.empty();
    // The instances of the child node the writer gave this node's attribute
    // (read as this node's own, without the turn that child undoes), and
    // whether that child made the node a joint.
    std::vector<xmlNodePtr> pivotInstances;
    // Index of the next entry of pivotInstances to read. As long as it is below the size, the loop
    // takes its children from there instead of from the element.
    size_t pivotAt = 0;
    bool pivotRead = false;
    bool pivotJoint = false;
    for (xmlNodePtr walk = element->children; !IsCancelled();) {
        // After the writer's child node has been recognised, its instances are read before the
        // walk goes on. With children <node>, <extra> and two instances in that <node>, the rounds
        // see the <node>, its first instance, its second and then the <extra>.
        const bool fromPivot = pivotAt < pivotInstances.size();
        xmlNodePtr child = fromPivot ? pivotInstances[pivotAt++] : walk;
        if (!child)
            break;
        // Moved on before the child is handled, as a child node may be released from the tree
        // below.
        if (!fromPivot)
            walk = walk->next;
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const char* childName = NameOf(child);
        const VykColladaNodeChild kind = VykClassifyNodeChildName(childName);
        // Whether current got an attribute from the child, where the branch
        // knows it without asking the node (current has none before).
        std::optional<bool> attached;
        // Only the instances below give current an attribute.
        const bool instance = VykIsNodeInstance(kind);
        // A <node> child triggers this as well, although it does not use the new node itself; the
        // node then waits for a later instance or is destroyed after the loop. If NewNode gives
        // null, current stays null and the remaining instances are skipped.
        if (nextNodeWanted && (instance || kind == VykColladaNodeChild::Node)) {
            nextNodeWanted = false;
            current = NewNode();
            if (current && layer)
                layer->AddMember(current);
        }
        if (kind == VykColladaNodeChild::InstanceGeometry) {
            if (!current)
                continue;
            std::vector<VykString> symbols;
            // The symbols list goes in empty here and is then handed to ImportGeometry, so the
            // binding has to come first.
            BindInstanceMaterials(current, child, fromPivot, symbols);
            const char* const geometryId = VykColladaDom::PeekUrlId(child);
            IdEntry* entry = FindEntry(VykColladaLibrary::Geometries, std::string_view(geometryId));
            // The id names the geometry in the messages of its first reading
            // only: one read before (the entry's object) needs no copy of it.
            VykGeometry* geometry =
                entry ? ImportGeometry(entry, entry->object ? VykString() : VykString(geometryId), symbols) : nullptr;
            if (geometry) {
                NameAfterAttribute(current, node, geometry);
                if (!entry->objects.empty()) {
                    bool added = false;
                    // An entry may have given several objects, and one that is not a geometry is
                    // passed as null. The call stands to the left of || on purpose: with added
                    // first, the short circuit would skip the remaining objects after the first
                    // success.
                    for (VykObject* object : entry->objects)
                        added = current->AddNodeAttribute(object && object->GetClassId().Is(VykGeometry::ClassId)
                                                              ? static_cast<VykGeometry*>(object)
                                                              : nullptr) ||
                                added;
                    // The first one added became the default attribute.
                    attached = added;
                } else if (current->GetNodeAttribute()) {
                    // Lines beside the mesh of our child node.
                    attached = current->AddNodeAttribute(geometry);
                } else {
                    current->SetNodeAttribute(geometry);
                }
            }
        } else if (kind == VykColladaNodeChild::InstanceController) {
            if (!current)
                continue;
            std::vector<VykString> symbols;
            BindInstanceMaterials(current, child, fromPivot, symbols);
            if (VykGeometry* geometry = ImportController(VykColladaDom::GetUrlId(child), symbols)) {
                NameAfterAttribute(current, node, geometry);
                current->SetNodeAttribute(geometry);
            }
        } else if (kind == VykColladaNodeChild::InstanceLight || kind == VykColladaNodeChild::InstanceCamera) {
            if (!current)
                continue;
            const bool isLight = kind == VykColladaNodeChild::InstanceLight;
            VykObject* object = GetLibraryObject(isLight ? VykColladaLibrary::Lights : VykColladaLibrary::Cameras,
                                                 VykColladaDom::GetUrlId(child));
            // The class is checked before the casts below. An unresolved reference or an object of
            // the wrong kind leaves current free for the next instance.
            if (!object || !object->GetClassId().Is(isLight ? VykLight::ClassId : VykCamera::ClassId))
                continue;
            // The attribute's own orientation adds to the node's post-rotation,
            // unless the writer's child node undid it.
            const VykVector4 turn = fromPivot ? VykVector4() : AttributeTurn(object);
            if (!isLight)
                ApplyCameraLookAt(element, static_cast<VykCamera*>(object));
            // AttributeTurn gives turns about X or Y alone, so the third angle needs no test.
            const bool turned = turn[0] != 0.0 || turn[1] != 0.0;
            // The turn would move the node's children (and, about a pivot, the
            // attribute itself): such a node gives the attribute a child node.
            VykNode* holder = current;
            // Concerns node itself alone: the extra nodes in current were made for one instance
            // and have no children that a turn could move.
            if (turned && current == node && (MakesChildNodes(child, childNodesBefore) || HasPivots(node))) {
                holder = NewNode();
                if (!holder)
                    continue;
                if (layer)
                    layer->AddMember(holder);
                // The attribute sits on the holder and node still has none, so the check after the
                // branches keeps current on node, and a following instance can land there.
                node->AddChild(holder);
            }
            NameAfterAttribute(holder, node, object);
            if (turned)
                AddPostRotationTurn(holder, turn);
            holder->SetNodeAttribute(static_cast<VykNodeAttribute*>(object));
        } else if (kind == VykColladaNodeChild::Node && !childNodesBefore && current == node && !nodeHasAttribute &&
                   !pivotRead && ReadAttributePivot(child, name, node, pivotInstances, pivotJoint)) {
            // The node's attribute comes from this child (left in the tree
            // while its instances are read).
            pivotRead = true;
        } else if (kind == VykColladaNodeChild::Node) {
            // Set even if the child yields no node. From here on a turned light or camera landing
            // on node gets a holder, and a later <node> is no longer tried as the writer's
            // attribute node.
            childNodesBefore = true;
            if (VykNode* childNode = ImportNode(child, depth + 1, &unit))
                node->AddChild(childNode);
            if (releases)
                mTree.Release(child);
        } else if (kind == VykColladaNodeChild::InstanceNode) {
            childNodesBefore = true;
            VykString document;
            const VykString fragment = VykColladaDom::GetUrlId(child, document);
            if (!document.IsEmpty()) {
                ReportWarning(VykString("External file reference is not supported: ") +
                              Quoted(document + "#" + fragment));
                continue;
            }
            IdEntry* entry = FindEntry(VykColladaLibrary::Nodes, fragment);
            if (entry) {
                // Sized before a single node is made, so an instance is taken whole or refused
                // whole. With 999990 nodes made, a copy of size 20 would reach 1000010 and is
                // refused.
                const int64_t size = CountInstanceNodes(entry->element, 0);
                if (size < 0) {
                    ReportError(VykString("The <node> element with ID ") + Quoted(fragment) +
                                " instances itself; the instance is not imported.");
                    continue;
                }
                if (mNodeCount + size > kMaxNodes) {
                    ReportError(VykString("Instancing the <node> element with ID ") + Quoted(fragment) +
                                " would make more than 1000000 nodes; the instance is not imported.");
                    continue;
                }
                // Needed besides the count above, which may come from the kept sizes and then does
                // not look at the copies now being made.
                if (std::find(mInstancing.begin(), mInstancing.end(), entry->element) != mInstancing.end()) {
                    ReportError(VykString("The <node> element with ID ") + Quoted(fragment) +
                                " instances itself; the instance is not imported.");
                    continue;
                }
            }
            // A non-empty mInstancing marks the nodes read meanwhile as copies: their elements are
            // not released and they do not claim ids and sids. An unknown id pushes null, so the
            // pop below stays paired.
            mInstancing.push_back(entry ? entry->element : nullptr);
            VykObject* instance = GetLibraryObject(VykColladaLibrary::Nodes, fragment);
            mInstancing.pop_back();
            if (instance && instance->GetClassId().Is(VykNode::ClassId))
                node->AddChild(static_cast<VykNode*>(instance));
        } else if (kind == VykColladaNodeChild::Extra) {
            for (xmlNodePtr technique = VykColladaDom::FindChild(child, "technique"); technique;
                 technique = VykColladaDom::FindChild(child, "technique", technique)) {
                const VykString profile = VykColladaDom::GetAttribute(technique, "profile");
                if (profile == "FCOLLADA") {
                    for (xmlNodePtr item = technique->children; item; item = item->next) {
                        if (item->type != XML_ELEMENT_NODE)
                            continue;
                        if (VykColladaDom::IsNamed(item, "visibility"))
                            node->FindProperty("Visibility").Set(ElementNumber(item), false);
                        else
                            ReportWarning(VykString("The unsupported element in node FCOLLADA extension: ") +
                                          Quoted(NameOf(item)));
                    }
                } else if (profile == "ZUL") {
                    ImportNodeVisibilityFlagExtra(technique, node);
                } else if (profile == "VYK") {
                    ImportNodeTargetExtra(technique, node);
                } else {
                    ReportWarning(VykString("The unsupported technique element with profile ") + Quoted(profile) +
                                  " in node element " + Quoted(id));
                }
            }
        } else if (kind == VykColladaNodeChild::Asset) {
            ImportNodeAsset(child, id);
        } else if (kind == VykColladaNodeChild::Lookat || kind == VykColladaNodeChild::Matrix ||
                   kind == VykColladaNodeChild::Rotate || kind == VykColladaNodeChild::Scale ||
                   kind == VykColladaNodeChild::Skew || kind == VykColladaNodeChild::Translate) {
            // Read by the transform import.
        } else {
            ReportError(VykString("Structure ") + childName + " unknown");
        }
        // Uses what the branch found out, or asks the node where it left attached empty. An extra
        // node joins the tree at this point and not when it is made, so one without an attribute
        // can still be destroyed after the loop.
        if (instance && current && (attached ? *attached : current->GetNodeAttribute() != nullptr)) {
            if (current != node)
                node->AddChild(current);
            else
                nodeHasAttribute = true;
            // Every instance of our child node is this node's own.
            if (current != node || pivotAt >= pivotInstances.size()) {
                // Reached at once for an ordinary instance, where both sides of the test are 0.
                // With two instances from the writer's child node, the first leaves the index at 1
                // of 2 and current stays; the second brings it to 2 and closes the node.
                current = nullptr;
                nextNodeWanted = true;
            }
        }
    }
    // An extra node that got no attribute was not added to the tree. It is removed and its place
    // in the node budget given back.
    if (current && current != node && !current->GetNodeAttribute()) {
        current->Destroy();
        --mNodeCount;
    }
    const VykSharedPropertyDefinition* idDefinition = mIdDefinition ? &*mIdDefinition : nullptr;
    VykColladaDom::SetObjectNameAndId(node, name, id, true, idDefinition);
    // A node without an attribute of its own becomes a limb joint if its type is JOINT or the
    // writer's child node says so. Otherwise a leaf gets a null attribute, and a node with
    // children is left without one.
    if (!nodeHasAttribute) {
        if (pivotJoint || (attributes.type && std::strcmp(attributes.type, "JOINT") == 0)) {
            VykSkeleton* skeleton = VykSkeleton::Create(static_cast<VykObject*>(mScene), "");
            VykColladaDom::SetObjectNameAndId(skeleton, name, id, true, idDefinition);
            skeleton->SetSkeletonType(VykSkeleton::eLimbNode);
            node->SetNodeAttribute(skeleton);
        } else if (node->GetChildCount() == 0) {
            node->SetNodeAttribute(VykNull::Create(static_cast<VykObject*>(mScene), ""));
        }
    }
    // A copy made for an <instance_node> leaves the id and sid to the scene's
    // own node of that name, which skins, targets and layers refer to.
    const bool copy = !mInstancing.empty();
    if (*id)
        mNodesById.Add(id, node, copy);
    if (*sid)
        mNodesBySid.Add(sid, node, copy);
    return node;
}

// The fixed turn that goes with an attribute's kind: -90 about Y for a camera, -90 about X for
// light types 1 and 2, none for other objects or null. ImportNode adds it to the node, and
// ReadAttributePivot compares a child node's turn against it, so a change here affects both.
VykVector4 VykColladaReader::AttributeTurn(VykObject* object)
{
    if (!object)
        return VykVector4();
    if (object->GetClassId().Is(VykCamera::ClassId))
        return VykVector4(0.0, -90.0, 0.0, 0.0);
    if (!object->GetClassId().Is(VykLight::ClassId))
        return VykVector4();
    const int type = static_cast<VykLight*>(object)->LightType.GetInt();
    return VykVector4(type == 1 || type == 2 ? -90.0 : 0.0, 0.0, 0.0, 0.0);
}

// Checks whether a child <node> is the one the writer adds to carry its parent's attribute and, if
// so, hands over its instances and joint flag. The checks come before the first write to node,
// instances or joint, so after false ImportNode can read the same element as an ordinary child
// node.
bool VykColladaReader::ReadAttributePivot(xmlNodePtr element, const char* ownerName, VykNode* node,
                                          std::vector<xmlNodePtr>& instances, bool& joint)
{
    const std::string owner = ownerName;
    VykColladaAttributePivot pivot;
    // For an owner named "Lamp", the third argument is the legal id form of "Lamp-Pivot".
    if (!pivot.Read(element, owner, VykColladaWriter::LegalId(owner + "-Pivot")))
        return false;
    // The turn must be the one the attribute's reading composes: the child
    // node then undoes it exactly.
    VykObject* attribute = nullptr;
    // The first instance alone decides which turn is expected. With a geometry, a morph or no
    // instance at all, attribute stays null and the expected turn is zero.
    if (!pivot.instances.empty()) {
        const VykColladaNodeChild kind = VykClassifyNodeChild(pivot.instances[0]);
        // A skin's bind shape is given in the child node's frame: a skinned
        // mesh stays on that node. A morph places its mesh as a geometry does.
        if (kind == VykColladaNodeChild::InstanceController) {
            const IdEntry* entry =
                FindEntry(VykColladaLibrary::Controllers, VykColladaDom::GetUrlId(pivot.instances[0]));
            if (!entry || !VykColladaDom::FindChild(entry->element, "morph"))
                return false;
        }
        if (kind == VykColladaNodeChild::InstanceCamera || kind == VykColladaNodeChild::InstanceLight)
            attribute = GetLibraryObject(kind == VykColladaNodeChild::InstanceLight ? VykColladaLibrary::Lights
                                                                                    : VykColladaLibrary::Cameras,
                                         VykColladaDom::GetUrlId(pivot.instances[0]));
    }
    const VykVector4 expected = AttributeTurn(attribute);
    for (int axis = 0; axis < 3; ++axis) {
        // Exact on purpose: for a camera, a turn of (0, -90, 0) passes, while -89.9 is refused and
        // the child is read as a node of its own, which keeps its transform.
        if (pivot.turn[axis] != expected[axis])
            return false;
    }
    // The child's placement goes into the node's geometric transform, so the local translation,
    // rotation and scaling that ImportTransforms set stay untouched. The update call has to follow
    // the three setters to bring the properties in line.
    if (pivot.geometric) {
        double angles[3] = {0.0, 0.0, 0.0};
        ReadRotation(pivot.rotation, angles);
        node->SetGeometricTranslation(0, pivot.translation);
        node->SetGeometricRotation(0, VykVector4(angles[0], angles[1], angles[2], 0.0));
        node->SetGeometricScaling(0, pivot.scaling);
        node->UpdatePropertiesFromPivotsAndLimits();
    }
    // Copies pointers, not elements: the child has to stay in the tree until ImportNode has read
    // them.
    instances = pivot.instances;
    joint = pivot.joint;
    return true;
}
