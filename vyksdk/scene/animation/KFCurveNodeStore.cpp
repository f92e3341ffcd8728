// Storage of KF curve-node trees in VYK fields: one field per node whose
// value is the channel name and whose block holds the user name, the time-warp
// id, the curve's own fields, the child channels ("Channel"), the layer id and
// type and the next layer node ("LayerChannel").
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveNodeDataType.h"
#include "vyksdk/scene/animation/KFCurveTimeWarps.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstring>

namespace kf_curve_node_store_detail {

constexpr const char* kIncomplete = "Incomplete Animation data.";

// The match is by address against what Find returns for the name, so it relies on one type object
// per name. A null type never matches, even if Find has nothing for the name.
bool IsNamedType(const KFCurveNodeDataType* type, const char* name)
{
    return type && type == KFCurveNodeDataType::Find(name);
}

// Records the error without stopping anything: each caller decides whether to read on. With no
// status attached to io the report is dropped.
void ReportIncomplete(VykFieldIO& io)
{
    if (VykStatus* status = io.GetStatus())
        status->SetCodeMessage(1, "%s", kIncomplete);
}

// "T", "R" or "S" for the "Lcl" channel types; null for any other.
const char* ShortName(const KFCurveNodeDataType* type)
{
    if (IsNamedType(type, "Lcl Translation"))
        return "T";
    if (IsNamedType(type, "Lcl Rotation"))
        return "R";
    if (IsNamedType(type, "Lcl Scaling"))
        return "S";
    return nullptr;
}

// The "Lcl" type a one-letter channel name "T", "R" or "S" stands for.
const KFCurveNodeDataType* LclType(const char* name)
{
    if (std::strcmp(name, "T") == 0)
        return KFCurveNodeDataType::Find("Lcl Translation");
    if (std::strcmp(name, "R") == 0)
        return KFCurveNodeDataType::Find("Lcl Rotation");
    if (std::strcmp(name, "S") == 0)
        return KFCurveNodeDataType::Find("Lcl Scaling");
    return nullptr;
}

// The child a stored channel name fills: by "Lcl" type for "T", "R", "S",
// by name ignoring case, then by the name without a parenthesised suffix
// (and up to two blanks before it).
KFCurveNode* FindChannelChild(const KFCurveNode* parent, const char* name)
{
    // A typed child wins over a name match. When the parent has no child of that type, "T", "R" or
    // "S" is still looked up below as a plain name.
    if (const KFCurveNodeDataType* type = LclType(name)) {
        if (KFCurveNode* child = parent->FindByDataType(type))
            return child;
    }
    if (KFCurveNode* child = parent->Get(parent->Find(name)))
        return child;
    const char* open = std::strchr(name, '(');
    if (!open)
        return nullptr;
    // For "Gain (2)" the parenthesis is at 5; one blank is dropped, leaving length 4 and the word
    // "Gain". A third blank would stay part of the word.
    size_t length = size_t(open - name);
    for (int blanks = 0; blanks < 2 && length > 0 && name[length - 1] == ' '; ++blanks)
        --length;
    const VykString word(name, length);
    return parent->Get(parent->Find(word.Buffer()));
}

} // namespace kf_curve_node_store_detail

// Writes this node and recurses into its children and its next layer, so the nesting of blocks
// mirrors the tree. RetrieveBodyAt reads the same fields back by name; a field added here needs a
// counterpart there.
bool KFCurveNode::Store(VykFieldIO& io, bool defaultOnly, bool shortNames, bool skipUserName, const char* fieldName,
                        bool withColor, int keyVersion)
{
    // Only the field's value is shortened. The user name test below still compares with the full
    // GetName().
    const char* shortName = shortNames ? kf_curve_node_store_detail::ShortName(GetDataType()) : nullptr;
    io.BeginWriteField(fieldName);
    io.WriteString(shortName ? shortName : GetName());
    io.BeginWriteBlock();
    if (!skipUserName && std::strcmp(GetUserName(), GetName()) != 0)
        io.WriteStringField("UserName", GetUserName());
    int32_t warpId = 0;
    // The id is written only when KFCurveGetTimeWarpId reports one for this warp; otherwise the
    // link is left out.
    if (mTimeWarp && KFCurveGetTimeWarpId(mTimeWarp, warpId))
        io.WriteIntField("TimeWarpID", warpId);
    // The curve's fields go straight into the node's block without a wrapper, which is why the
    // reader recognises a curve by a "Default" field in that block.
    if (mCurve)
        mCurve->Store(io, defaultOnly, withColor, keyVersion);
    for (int i = 0; i < mChildren.GetCount(); ++i)
        mChildren[i]->Store(io, defaultOnly, shortNames, skipUserName, "Channel", withColor, keyVersion);
    // Zero ids and types are left out because the reader takes a missing field as 0.
    if (mLayerId != 0)
        io.WriteIntField("LayerID", mLayerId);
    if (mLayerType != 0)
        io.WriteIntField("LayerType", mLayerType);
    // Each layer is written inside the block of the layer before it, so a node has at most one
    // "LayerChannel" of its own. Layers are written without colour, and RetrieveLayerChannelAt
    // reads them without it too.
    if (mNextLayer && !defaultOnly)
        mNextLayer->Store(io, false, shortNames, skipUserName, "LayerChannel", false, keyVersion);
    io.EndWriteBlock();
    io.EndWriteField();
    return true;
}

// Builds a parentless node from the next "Channel" field and hands it to the caller. Missing
// children are created, since a new node has none to match. The body's result is not checked: a
// channel without a block still gives a node carrying its name.
KFCurveNode* KFCurveNode::RetrieveNew(VykFieldIO& io, bool defaultOnly, bool withColor)
{
    if (!io.BeginReadField("Channel"))
        return nullptr;
    const VykString name(io.ReadString());
    KFCurveNode* node = new KFCurveNode(name.Buffer(), name.Buffer(), nullptr, 0, 0);
    // The body starts at depth 1 because this channel already counts as one level towards
    // kMaxRetrieveDepth.
    node->RetrieveBodyAt(io, defaultOnly, true, withColor, 1);
    io.EndReadField();
    return node;
}

bool KFCurveNode::Retrieve(VykFieldIO& io, bool defaultOnly, bool createMissing, bool withColor)
{
    if (!io.BeginReadField("Channel"))
        return false;
    const VykString name(io.ReadString());
    // Both names start as the channel name; the body then replaces the user name only if it holds
    // a non-empty "UserName". This undoes the writer's omission of a user name equal to the name.
    if (mHeader) {
        mHeader->name = name;
        mHeader->userName = name;
    }
    RetrieveBodyAt(io, defaultOnly, createMissing, withColor, 1);
    io.EndReadField();
    return true;
}

KFCurveNode* KFCurveNode::RetrieveChannel(VykFieldIO& io, KFCurveNode* parent, bool defaultOnly,
                                          bool createMissing, bool withColor)
{
    return RetrieveChannelAt(io, parent, defaultOnly, createMissing, withColor, 0);
}

// Reads the next channel that can be placed under parent and returns its node. Null means that the
// fields ran out or the depth limit was met, and either one ends the loop in RetrieveBodyAt.
KFCurveNode* KFCurveNode::RetrieveChannelAt(VykFieldIO& io, KFCurveNode* parent, bool defaultOnly,
                                            bool createMissing, bool withColor, int depth)
{
    using namespace kf_curve_node_store_detail;
    // Channels that fill nothing are skipped one after the other; the
    // channel read after a skip leaves its curve colour aside.
    for (;; withColor = false) {
        if (!io.BeginReadField("Channel"))
            return nullptr;
        const VykString name(io.ReadString());
        // An empty name is reported, but the channel is still processed like the others.
        if (name.IsEmpty())
            ReportIncomplete(io);
        // Tested after the field is opened, so a tree that ends exactly at the limit raises no
        // error. The field is closed again to keep begin and end calls paired.
        if (depth >= kMaxRetrieveDepth) {
            // Deeper than any stored tree: refused, never recursed into.
            ReportIncomplete(io);
            io.EndReadField();
            return nullptr;
        }
        KFCurveNode* child = parent ? FindChannelChild(parent, name.Buffer()) : nullptr;
        // A parent that has a curve may not gain children, so an unmatched channel is passed over
        // even when createMissing is set.
        if (!child && parent && parent->mCurve) {
            io.EndReadField();
            continue;
        }
        if (!child) {
            if (!createMissing) {
                io.EndReadField();
                continue;
            }
            // The child is added before its body is read, so that an X, Y or Z component has a
            // parent to give its time warp to.
            child = new KFCurveNode(name.Buffer(), name.Buffer(), nullptr, 0, 0);
            if (parent)
                parent->Add(child);
        }
        child->RetrieveBodyAt(io, defaultOnly, createMissing, withColor, depth + 1);
        io.EndReadField();
        // The layer id is known only once the body has been read. A component of an upper layer is
        // tied to the same-named child of the base layer and shares its header; the comparison
        // with child avoids linking a node to itself.
        if (child->mLayerId >= 1 && parent) {
            if (KFCurveNode* base = parent->mLayerRoot->Get(parent->mLayerRoot->Find(name.Buffer()))) {
                if (base != child) {
                    child->mLayerRoot = base;
                    child->ShareHeader(base->mHeader);
                }
            }
        }
        return child;
    }
}

KFCurveNode* KFCurveNode::RetrieveLayerChannel(VykFieldIO& io, KFCurveNode* node, bool defaultOnly)
{
    return RetrieveLayerChannelAt(io, node, defaultOnly, 0);
}

// Replaces the node's next layer by the one stored in its block. Further layers are read by the
// recursion through RetrieveBodyAt, one depth level each.
KFCurveNode* KFCurveNode::RetrieveLayerChannelAt(VykFieldIO& io, KFCurveNode* node, bool defaultOnly, int depth)
{
    if (!node || !io.BeginReadField("LayerChannel"))
        return nullptr;
    if (depth >= kMaxRetrieveDepth) {
        kf_curve_node_store_detail::ReportIncomplete(io);
        io.EndReadField();
        return nullptr;
    }
    KFCurveNode* layer = CreateHeaderCopy(node);
    // The new layer is put in place before the old one is deleted, so mNextLayer never points at a
    // deleted node.
    KFCurveNode* old = node->mNextLayer;
    node->mNextLayer = layer;
    delete old;
    node->mLayerRoot->CallbackNotify(kKFCurveNodeChangeLayers);
    // Must be set before the body is read: RetrieveChannelAt finds the base layer's children
    // through the parent's mLayerRoot.
    layer->mLayerRoot = node->mLayerRoot;
    layer->RetrieveBodyAt(io, defaultOnly, true, false, depth + 1);
    io.EndReadField();
    return layer;
}

bool KFCurveNode::RetrieveBody(VykFieldIO& io, bool defaultOnly, bool createMissing, bool withColor)
{
    return RetrieveBodyAt(io, defaultOnly, createMissing, withColor, 0);
}

// A missing or empty "UserName" leaves the present user name as it is.
void KFCurveNode::RetrieveUserName(VykFieldIO& io)
{
    const char* userName = io.ReadStringField("UserName", "");
    if (userName && userName[0])
        SetUserName(userName);
}

// Reads the block that Store wrote. The curve comes first, because its presence decides whether
// channels may add children; the type rules come last, because they count those children.
bool KFCurveNode::RetrieveBodyAt(VykFieldIO& io, bool defaultOnly, bool createMissing, bool withColor, int depth)
{
    if (!io.BeginReadBlock())
        return false;
    RetrieveUserName(io);
    if (mCurve) {
        // Without a "Default" field in the block the existing curve keeps its value and keys.
        if (io.GetFieldInstanceCount("Default") > 0) {
            mCurve->ClearKeys();
            mCurve->Retrieve(io, defaultOnly, withColor);
        }
    } else if (KFCurve* curve = KFCurve::CreateFromFields(io, defaultOnly, withColor)) {
        // A node holds a curve or children, not both.
        if (GetCount() > 0)
            KFCurve::Destroy(curve);
        else
            SetCurve(curve, true);
    }
    // Read before the time warp, since RetrieveTimeWarp tests mLayerId to recognise a base-layer
    // component.
    mLayerId = io.ReadIntField("LayerID", 0);
    SetLayerType(io.ReadIntField("LayerType", 0), nullptr);
    while (RetrieveChannelAt(io, this, defaultOnly, createMissing, withColor, depth)) {
    }
    RetrieveLayerChannelAt(io, this, defaultOnly, depth);
    // Read after the channels, so a node's own valid warp id overrides one that a component handed
    // up to it.
    RetrieveTimeWarp(io);
    io.EndReadBlock();
    ApplyLayerTypeRules(io);
    return true;
}

// Reads the closing part of a body from fields at the current position. It opens no block and
// reads no curve, user name or channels, so the caller must already be inside the node's block.
void KFCurveNode::RetrieveLayerSettings(VykFieldIO& io, bool defaultOnly)
{
    mLayerId = io.ReadIntField("LayerID", 0);
    SetLayerType(io.ReadIntField("LayerType", 0), nullptr);
    RetrieveLayerChannelAt(io, this, defaultOnly, 0);
    RetrieveTimeWarp(io);
    ApplyLayerTypeRules(io);
}

void KFCurveNode::RetrieveTimeWarp(VykFieldIO& io)
{
    const int32_t id = io.ReadIntField("TimeWarpID", 0);
    // An id of 0, or one that no warp is registered for, leaves the current warp unchanged.
    KFCurveNode* warp = id != 0 ? KFCurveGetTimeWarpById(id) : nullptr;
    if (!warp)
        return;
    // A base-layer component gives the warp to the node it belongs to.
    const char* name = GetName();
    const bool component = mLayerId == 0 && mParent &&
                           (std::strcmp(name, "X") == 0 || std::strcmp(name, "Y") == 0 || std::strcmp(name, "Z") == 0);
    KFCurveNode* target = component ? mParent : this;
    if (target != warp) // a node is never its own warp
        target->SetTimeWarp(warp);
}

// Corrects the layer type that was read, from the node's data type, name and child count. It must
// run after the channels are in, as rotation depends on having exactly three children.
void KFCurveNode::ApplyLayerTypeRules(VykFieldIO& io)
{
    using kf_curve_node_store_detail::IsNamedType;
    const char* name = GetName();
    const KFCurveNodeDataType* type = GetDataType();
    const bool rotation = IsNamedType(type, "Lcl Rotation");
    const bool translation = IsNamedType(type, "Lcl Translation");
    const bool scaling = IsNamedType(type, "Lcl Scaling");
    // The types are stored directly: no component is added or removed here.
    if (rotation || std::strcmp(name, "R") == 0) {
        // With three children the type becomes 2 whatever was stored. With another count a stored
        // 2 is turned into 0, while other values stay.
        if (GetCount() == 3)
            mLayerType = 2;
        else if (mLayerType == 2)
            mLayerType = 0;
    }
    // The substring test also catches nodes whose data type is a different one. Scaling is tested
    // afterwards, so it wins for a name that contains both words.
    if (translation || std::strcmp(name, "T") == 0 || std::strstr(name, "Translation"))
        mLayerType = 1;
    if (scaling || std::strcmp(name, "S") == 0 || std::strstr(name, "Scaling"))
        mLayerType = 3;
    // In section version 4000 a typed node keeps its layer type only if its name is the bare
    // letter or lacks that letter. A rotation node named "Lcl Rotation" contains 'R' but is not
    // "R", so its 2 becomes 0; one named "R" keeps it.
    if (io.GetCurrentSectionVersion() == 4000 && mLayerType != 0) {
        auto misnamed = [name](char letter, bool ofType) {
            const char single[2] = {letter, '\0'};
            return ofType && std::strchr(name, letter) && std::strcmp(name, single) != 0;
        };
        if (misnamed('R', rotation) || misnamed('T', translation) || misnamed('S', scaling))
            mLayerType = 0;
    }
}
