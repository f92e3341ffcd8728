// The takes of the older layouts as the writers put them: per stack a "Take"
// with its file name, spans, comments, thumbnail and time warps, then the
// channels of the switcher, of every node, texture and material.
#include "vyksdk/formats/vyk/common/VykPre7Takes.h"
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/scene/animation/KFCurveTimeWarps.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/bridge/KFCurveNodeHandle.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykGenericNode.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>
#include <vector>

namespace vyk_native_writer5_takes_detail {

// The comment lines ahead of a part of the section in ASCII files; the VYK 6
// form leads an object group's lines with an empty one instead of closing
// them with it (the materials' lines close with one too).
void WriteBanner(VykFieldIO& io, const char* title, bool leadingBlank = false, bool closingBlank = true)
{
    // Binary files get no banner at all.
    if (io.IsBinary())
        return;
    if (leadingBlank)
        io.WriteComment("");
    io.WriteComment(title);
    io.WriteComment("----------------------------------------------------");
    if (closingBlank)
        io.WriteComment("");
}

// Both ends at time zero is how an unset span is recognized; VykPre7TakeToWrite then puts the
// animated interval in its place.
bool IsZero(const VykTimeSpan& span)
{
    return span.GetStart() == VykTime(0) && span.GetStop() == VykTime(0);
}

// The root node's animated interval united with the switcher's; 0 to 1
// second when nothing is animated.
VykTimeSpan AnimatedSpan(VykScene* scene, VykAnimStack* stack)
{
    // Starts inverted, with its start after its stop. If no interval is united with it, it stays
    // that way, and the test further down can tell that nothing was animated.
    VykTimeSpan span(VykTime(INT64_MAX), VykTime(-INT64_MAX));
    const auto unite = [&span, stack](VykNode* node) {
        VykTimeSpan part;
        // An interval that is itself inverted is passed over, so it cannot distort the union.
        if (node && stack && node->GetAnimationInterval(part, stack, 0) && part.GetStart() <= part.GetStop())
            span.Combine(part, 1);
    };
    unite(scene->GetRootNode());
    if (VykCameraSwitcher* switcher = scene->GetGlobalCameraSettings().GetCameraSwitcher())
        unite(switcher->GetNode(0));
    // Still inverted means neither node gave an interval, so the one-second span stands in.
    if (span.GetStart() > span.GetStop()) {
        VykTime second;
        second.SetTime(0, 0, 1, 0, 0);
        span.Set(VykTime(0), second);
    }
    return span;
}

// The tree stored with its curve's keys and default times 100, from a copy.
void StoreScaled(VykFieldIO& io, KFCurveNode* tree, int32_t keyVersion)
{
    // The scaling is done on a copy, so the scene's own curve keeps its values.
    KFCurve* copy = tree->GetCurve()->Copy();
    // A default of 0.2 is stored as 20, and the keys below follow the same rule.
    copy->SetDefaultValue(copy->GetDefaultValue() * 100.0f);
    for (int k = 0; k < copy->GetKeyCount(); ++k) {
        copy->SetKeyValueRaw(k, copy->GetKeyValue(k) * 100.0f);
        // The tangents have to grow with the values, or the curve between the keys would change
        // its shape.
        copy->ScaleKeyTangents(k, 100.0f);
    }
    // A temporary node of the same name and data type carries the scaled curve. It takes over the
    // time warp too, so that the record refers to the same warp as the original would.
    KFCurveNode* scaled = KFCurveNode::Create(tree->GetName(), tree->GetDataType(), 0, 0);
    scaled->SetCurve(copy, true);
    scaled->SetTimeWarp(tree->GetTimeWarp());
    scaled->Store(io, false, true, true, "Channel", false, keyVersion);
    // The node exists only for this one record.
    KFCurveNode::Destroy(scaled);
}

// The property's curve nodes in the stack's later layers go into the
// tree's legacy layers of their number; the numbers added are returned.
std::vector<int32_t> AddLaterLayers(KFCurveNode& tree, const VykProperty& property, VykAnimLayer* layer)
{
    std::vector<int32_t> added;
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    // The stack is found through the layer's own connections. A null layer, or one that belongs to
    // no stack, gives an empty list.
    auto* stack = layer ? static_cast<VykAnimStack*>(layer->GetRootProperty().GetDstObjectByCriteria(stacks, 0)) : nullptr;
    // Starts at 1 because layer 0 is the tree itself. A stack of three layers is searched for
    // layers 1 and 2.
    for (int k = 1; stack && k < stack->GetLayerCount(); ++k) {
        VykAnimCurveNode* other = property.GetCurveNodeOfLayer(stack->GetLayer(k), false);
        if (!other || other->GetChannelCount() == 0)
            continue;
        if (KFCurveNode* source = other->GetKFCurveNode(false)) {
            // Only layers that were really copied are noted, since the caller detaches exactly the
            // numbers in this list.
            if (tree.CopyIntoLayer(k, source))
                added.push_back(k);
            // Pairs with the GetKFCurveNode call above once the copy is done.
            other->ReleaseKFCurveNode();
        }
    }
    return added;
}

// Stores one property's curves as a "Channel" record. It borrows the legacy tree of the curve
// node, prepares it for the format, stores it, undoes the added layers and releases it. A curve
// node that is null, has no channels or yields no tree writes nothing.
void StoreCurveNode(VykFieldIO& io, const VykProperty& property, VykAnimCurveNode* curveNode, VykTimeWarpSet* warps,
                    const VykPre7TakeFormat& format, bool scaleShininess, VykAnimLayer* layer = nullptr)
{
    if (!curveNode || curveNode->GetChannelCount() == 0)
        return;
    KFCurveNode* tree = curveNode->GetKFCurveNode(false);
    if (!tree)
        return;
    // Has to come before the store, which writes the reference to the warp along with the channel.
    KFCurveNodeHandle::AssignTimeWarp(curveNode, KFCurveNodeHandle(tree), warps);
    // Later layers are merged in the VYK 6 form only; the older form stores the tree as it is.
    const std::vector<int32_t> added = format.layout6 ? AddLaterLayers(*tree, property, layer) : std::vector<int32_t>();
    // The scaling applies only to a tree without children that has a curve of its own. Everything
    // else takes the plain path below.
    if (scaleShininess && std::strcmp(property.GetName(), "Shininess") == 0 && tree->GetCount() == 0 &&
        tree->GetCurve())
        StoreScaled(io, tree, format.keyVersion);
    else
        tree->Store(io, false, true, true, "Channel", false, format.keyVersion);
    // The merged layers were there for the record only. They are taken out again before the
    // release, so that the curve node's tree is not left with copies of other layers.
    for (int32_t k : added)
        tree->DetachLayer(k, true);
    curveNode->ReleaseKFCurveNode();
}

// The property's curve node in the layer. Curve nodes are sources of the
// properties they animate: a property without sources has none, and the
// look-up is skipped for it.
VykAnimCurveNode* CurveNodeInLayer(const VykProperty& property, VykAnimLayer* layer)
{
    return property.GetSrcObjectCount() > 0 ? property.GetCurveNodeOfLayer(layer, false) : nullptr;
}

void StoreProperty(VykFieldIO& io, const VykProperty& property, VykAnimLayer* layer, VykTimeWarpSet* warps,
                   const VykPre7TakeFormat& format, bool scaleShininess)
{
    // The layer is handed on along with its curve node, because the search for later layers starts
    // from it.
    StoreCurveNode(io, property, CurveNodeInLayer(property, layer), warps, format, scaleShininess, layer);
}

constexpr const char* kTransformProperties[] = {"Lcl Translation", "Lcl Rotation", "Lcl Scaling"};

// The channel records of one object without the version: with the VYK 6
// form the node's "Lcl" curve nodes inside "Channel" "Transform" first.
void WriteChannelRecords(VykFieldIO& io, VykObject* object, VykAnimLayer* layer, const VykPre7TakeFormat& format,
                         bool scaleShininess)
{
    // The warps the channel records name are the current ones.
    VykTimeWarpSet* warps = KFCurveGetTimeWarpSet();
    // Stores the curves of one object's properties. It runs once for the object and, for a node,
    // once more for its attribute, so both end up in the same record.
    const auto walk = [&](VykObject* owner, bool groupTransform) {
        const VykProperty root = owner->GetRootProperty();
        VykProperty transformProperties[3];
        VykAnimCurveNode* transform[3] = {};
        if (groupTransform) {
            bool any = false;
            for (int i = 0; i < 3; ++i) {
                transformProperties[i] = owner->FindProperty(kTransformProperties[i]);
                // A missing property or one without a curve node in this layer leaves a null
                // entry, which StoreCurveNode ignores.
                transform[i] = transformProperties[i].IsValid() ? CurveNodeInLayer(transformProperties[i], layer)
                                                                : nullptr;
                any = any || transform[i];
            }
            // The group is opened only if at least one of the three has a curve node, so that no
            // empty "Transform" is written.
            if (any) {
                io.BeginWriteField("Channel");
                io.WriteString("Transform");
                io.BeginWriteBlock();
                for (int i = 0; i < 3; ++i)
                    StoreCurveNode(io, transformProperties[i], transform[i], warps, format, false, layer);
                io.EndWriteBlockAndField();
            }
        }
        for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
            // These three were dealt with in the group above and would otherwise be stored a
            // second time.
            if (groupTransform && (p == transformProperties[0] || p == transformProperties[1] ||
                                   p == transformProperties[2]))
                continue;
            StoreProperty(io, p, layer, warps, format, scaleShininess);
        }
    };
    const bool node = object->GetClassId().Is(VykNode::ClassId);
    // Only nodes have the transform grouped, and only in the VYK 6 form. Elsewhere the three are
    // stored in the loop like any other property.
    walk(object, format.layout6 && node);
    if (node) {
        VykNodeAttribute* attribute = static_cast<VykNode*>(object)->GetNodeAttribute();
        // An attribute that is the object itself would be walked twice, and one the format leaves
        // out must not appear through its node.
        if (attribute && attribute != object && !format.LeavesOut(attribute))
            walk(attribute, false);
    }
}

// Writes one named record with the object's channels inside. Whether there is anything to write is
// settled before the field is opened, so a skipped object leaves no trace.
void WriteObject(VykFieldIO& io, const char* record, VykObject* object, VykAnimLayer* layer,
                 const VykPre7TakeFormat& format, bool scaleShininess)
{
    if (format.LeavesOut(object))
        return;
    // The VYK 6 form drops objects without keys, but a node stays if its attribute has some, as
    // with a still camera whose lens is animated. The older form writes the record even when it
    // holds no curves.
    if (format.layout6 && !VykHasAnimatedProperty(object, layer)) {
        VykNodeAttribute* attribute =
            object->GetClassId().Is(VykNode::ClassId) ? static_cast<VykNode*>(object)->GetNodeAttribute() : nullptr;
        if (!attribute || attribute == object || !VykHasAnimatedProperty(attribute, layer))
            return;
    }
    io.BeginWriteField(record);
    io.WriteString(object->GetNameWithPrefix().Buffer());
    io.BeginWriteBlock();
    VykWritePre7ObjectChannels(io, object, layer, format, scaleShininess);
    io.EndWriteBlockAndField();
}

// "TimeWarps" with the scene's warps of the take, which become the warps the
// channel records name by id.
// "LayerNames": one "LN" {index, name} per layer of the stack, so that the
// reader gives the layers their names back.
void WriteLayerNames(VykFieldIO& io, const VykAnimStack* stack)
{
    // Without layers there is no block at all.
    if (!stack || stack->GetLayerCount() == 0)
        return;
    io.BeginWriteField("LayerNames");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    // The index written is the layer's place in the stack. A null entry keeps its place with an
    // empty name, so the numbers after it do not shift.
    for (int i = 0; i < stack->GetLayerCount(); ++i) {
        const VykAnimLayer* layer = stack->GetLayer(i);
        io.BeginWriteField("LN");
        io.WriteInt(i);
        io.WriteString(layer ? layer->GetName() : "");
        io.EndWriteField();
    }
    io.WriteIntField("CurrentLayer", 0);
    io.EndWriteBlockAndField();
}

// Selects the take's warps and writes them. It must run before the take's channels, because
// WriteChannelRecords asks for the current set.
void WriteTimeWarps(VykFieldIO& io, VykScene* scene, const char* take, const VykPre7TakeFormat& format)
{
    VykTimeWarpSet* warps = scene->FindTimeWarpSet(take);
    // Set before the early return on purpose: a take without warps must replace the current set as
    // well, or its channels would be matched with another one.
    KFCurveSetTimeWarpSet(warps);
    if (!warps || warps->GetWarpCount() == 0)
        return;
    io.BeginWriteField("TimeWarps");
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    for (int i = 0; i < warps->GetWarpCount(); ++i) {
        int32_t id = 0;
        // The id comes from the set and can differ from the loop index, so it is the id that goes
        // into the record.
        KFCurveNode* warp = warps->GetWarpAt(i, &id);
        if (!warp)
            continue;
        io.BeginWriteField("TW");
        io.WriteInt(id);
        io.BeginWriteBlock();
        warp->Store(io, false, true, true, "Channel", false, format.keyVersion);
        io.EndWriteBlockAndField();
    }
    io.EndWriteBlockAndField();
}

} // namespace vyk_native_writer5_takes_detail

// Tells whether the object has at least one key in the layer. Curve nodes whose curves hold no
// keys do not count, and a null object or layer gives false. WriteObject uses this to drop records
// in the VYK 6 form.
bool VykHasAnimatedProperty(VykObject* object, VykAnimLayer* layer)
{
    if (!object || !layer)
        return false;
    const VykProperty root = object->GetRootProperty();
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
        VykAnimCurveNode* curveNode = vyk_native_writer5_takes_detail::CurveNodeInLayer(p, layer);
        if (!curveNode)
            continue;
        // A channel can have several curves, so each is looked at until one with a key turns up.
        for (int c = 0; c < curveNode->GetChannelCount(); ++c) {
            for (int k = 0; k < curveNode->GetCurveCount(c); ++k) {
                VykAnimCurve* curve = curveNode->GetCurve(c, k);
                if (curve && curve->GetKeyCount() > 0)
                    return true;
            }
        }
    }
    return false;
}

// The inside of an object's record, for a caller that has already opened the block and will close
// it.
void VykWritePre7ObjectChannels(VykFieldIO& io, VykObject* object, VykAnimLayer* layer,
                                  const VykPre7TakeFormat& format, bool scaleShininess)
{
    io.WriteDoubleField("Version", 1.1);
    vyk_native_writer5_takes_detail::WriteChannelRecords(io, object, layer, format, scaleShininess);
}

// Puts together the take to be written from the stored record, the stack and, where a span is
// still unset, the animated interval. False means the record is deselected; the output is then
// left untouched.
bool VykPre7TakeToWrite(VykScene* scene, const char* name, VykTakeInfo& take)
{
    using namespace vyk_native_writer5_takes_detail;
    // The scene's record is read only: storing one would reset the stack's
    // time spans to the record's.
    VykAnimStack* stack = scene->FindAnimStack(name);
    const VykTakeInfo* stored = scene->FindTakeInfo(name);
    // A stack without any record is still written; only a record can deselect it.
    if (stored && !stored->select)
        return false;
    // Works on a copy, so the changes below never reach the scene's record.
    take = stored ? *stored : VykTakeInfo();
    take.name = name;
    // The stack's description is used only when there is no record. A record with an empty
    // description stays empty.
    if (!stored && stack)
        take.description = stack->Description.GetString();
    // Spans the caller set on the stack win over the record's.
    if (stack && !(stack->LocalStart.HasDefaultValue() && stack->LocalStop.HasDefaultValue()))
        take.localTimeSpan = stack->GetLocalTimeSpan();
    if (stack && !(stack->ReferenceStart.HasDefaultValue() && stack->ReferenceStop.HasDefaultValue()))
        take.referenceTimeSpan = stack->GetReferenceTimeSpan();
    // Tested after the stack's spans were applied, so the interval fills only what both sources
    // left unset. With a local span of 0 to 0 and a reference span of 0 to 5 seconds, just the
    // local one is replaced.
    const bool localZero = IsZero(take.localTimeSpan);
    const bool referenceZero = IsZero(take.referenceTimeSpan);
    if (localZero || referenceZero) {
        // The interval is worked out once, and only when a span needs it.
        const VykTimeSpan span = AnimatedSpan(scene, stack);
        if (localZero)
            take.localTimeSpan = span;
        if (referenceZero)
            take.referenceTimeSpan = span;
    }
    return true;
}

// Writes the "Takes" section for both older forms; the layout6 flag decides the order and
// selection of the parts. The result is false only for a null scene, and then nothing is written.
// A scene without stacks still gets the section with its "Current" field.
bool VykWritePre7Takes(VykNativeWriter7Impl& records, VykScene* scene, const VykPre7TakeFormat& given)
{
    using namespace vyk_native_writer5_takes_detail;
    if (!scene)
        return false;
    // A copy, since the caller's format is const and the list of left-out objects has to be filled
    // in from the records.
    VykPre7TakeFormat format = given;
    format.leftOut = &records.leftOut;
    VykFieldIO& io = *records.fieldIO;
    VykArray<VykString*> names;
    scene->FillAnimStackNameArray(names);
    WriteBanner(io, "Takes and animation section");
    io.BeginWriteField("Takes");
    io.BeginWriteBlock();
    io.WriteStringField("Current", scene->ActiveAnimStackName.GetString().Buffer());
    VykDocumentInfo* info = scene->GetDocumentInfo();
    VykThumbnail* thumbnail = info ? info->GetSceneThumbnail() : nullptr;
    VykCameraSwitcher* switcher = scene->GetGlobalCameraSettings().GetCameraSwitcher();
    for (VykString* entry : names) {
        const VykString& name = *entry;
        // The stack of this name gets no take.
        if (name == "Default")
            continue;
        VykTakeInfo take;
        // Asked before "Take" is opened, so a deselected take leaves nothing to close.
        if (!VykPre7TakeToWrite(scene, name.Buffer(), take))
            continue;
        io.BeginWriteField("Take");
        io.WriteString(name.Buffer());
        io.BeginWriteBlock();
        VykString fileName = name;
        fileName += ".tak";
        // Spaces and tabs become underscores, so "Walk Cycle" gives "Walk_Cycle.tak". Other
        // characters stay as they are, and the take's own name is not changed.
        for (char* c = fileName.Buffer(); c && *c; ++c) {
            if (*c == ' ' || *c == '\t')
                *c = '_';
        }
        io.WriteStringField("FileName", fileName.Buffer());
        VykAnimStack* stack = scene->FindAnimStack(name.Buffer());
        // The channels are written from the first layer. The VYK 6 form adds the later ones
        // property by property while storing.
        VykAnimLayer* layer = stack ? stack->GetLayer(0) : nullptr;
        io.WriteTimeSpanField("LocalTime", take.localTimeSpan);
        io.WriteTimeSpanField("ReferenceTime", take.referenceTimeSpan);
        if (!take.description.IsEmpty())
            io.WriteStringField("Comments", take.description.Buffer());
        // In this form the layer names and warps come before the thumbnail, and they are written
        // even if the stack has no layer.
        if (format.layout6) {
            WriteLayerNames(io, stack);
            WriteTimeWarps(io, scene, name.Buffer(), format);
        }
        // The scene has one thumbnail, and each take written repeats it.
        if (thumbnail)
            records.sceneInfoRecords.WriteThumbnail(thumbnail);
        // A stack without layers has no channels: its take closes here.
        if (layer) {
            const bool six = format.layout6;
            // The older form puts the warps after the thumbnail, but still ahead of the first
            // channel that may name one.
            if (!six)
                WriteTimeWarps(io, scene, name.Buffer(), format);
            WriteBanner(io, "Models animation", six, !six);
            // Both the switcher and its node can be left out, and either one is enough to drop its
            // channels.
            VykNode* switcherNode = switcher && !format.LeavesOut(switcher) ? switcher->GetNode(0) : nullptr;
            if (switcherNode && !format.LeavesOut(switcherNode)) {
                // The VYK 6 form has the switcher's channels in the take's block.
                if (six)
                    WriteChannelRecords(io, switcherNode, layer, format, false);
                else
                    WriteObject(io, "Model", switcherNode, layer, format, false);
            }
            if (six) {
                // The VYK 6 form goes through the scene's flat node list, while the older form
                // below walks the tree from the root's children.
                for (int i = 0; i < scene->GetNodeCount(); ++i) {
                    if (VykNode* node = scene->GetNode(i))
                        WriteObject(io, "Model", node, layer, format, false);
                }
                WriteBanner(io, "Generic nodes animation", true, false);
                for (int i = 0; i < scene->GetGenericNodeCount(); ++i) {
                    if (VykGenericNode* generic = scene->GetGenericNode(i))
                        WriteObject(io, "GenericNode", generic, layer, format, false);
                }
            } else {
                // An explicit stack in place of recursion. Children are pushed last to first so
                // that they come off in their own order: with A holding A1 and A2, followed by B,
                // the records run A, A1, A2, B. The root itself gets no record.
                std::vector<VykNode*> pending;
                VykNode* root = scene->GetRootNode();
                // Without a root the count starts at -1 and the loop does not run.
                for (int i = root ? root->GetChildCount() - 1 : -1; i >= 0; --i)
                    pending.push_back(root->GetChild(i));
                while (!pending.empty()) {
                    VykNode* node = pending.back();
                    pending.pop_back();
                    if (!node)
                        continue;
                    WriteObject(io, "Model", node, layer, format, false);
                    for (int i = node->GetChildCount() - 1; i >= 0; --i)
                        pending.push_back(node->GetChild(i));
                }
            }
            WriteBanner(io, "Textures animation", six, !six);
            for (int i = 0; i < scene->GetTextureCount(); ++i) {
                if (VykTexture* texture = scene->GetTexture(i))
                    WriteObject(io, "Texture", texture, layer, format, false);
            }
            WriteBanner(io, "Materials animation", six, true);
            for (int i = 0; i < scene->GetMaterialCount(); ++i) {
                // The last argument turns on the times-100 shininess, which only the materials of
                // the older form need.
                if (VykSurfaceMaterial* material = scene->GetMaterial(i))
                    WriteObject(io, "Material", material, layer, format, !six);
            }
            if (six) {
                WriteBanner(io, "Constraints animation", true, false);
                const VykCriteria constraints = VykCriteria::ObjectType(VykConstraint::ClassId);
                const VykProperty sceneRoot = scene->GetRootProperty();
                // Constraints are reached as sources of the scene's root property.
                for (int i = 0; i < sceneRoot.GetSrcObjectCountByCriteria(constraints); ++i) {
                    if (VykObject* constraint = sceneRoot.GetSrcObjectByCriteria(constraints, i))
                        WriteObject(io, "Constraint", constraint, layer, format, false);
                }
            }
        }
        // The set belongs to this take, so it is cleared before the next one. This stands outside
        // the layer test because the VYK 6 form selects a set even for a stack without layers.
        KFCurveSetTimeWarpSet(nullptr);
        io.EndWriteBlockAndField();
    }
    io.EndWriteBlockAndField();
    // The name strings were allocated for this call. They may be freed only here, after the loop,
    // which refers to them directly.
    VykDeleteStringArray(names);
    return true;
}

bool VykNativeWriter5::WriteTakes(VykScene* scene)
{
    // Uses the format's default settings; the list of left-out objects is added by the called
    // function.
    return VykWritePre7Takes(*mRecords, scene, VykPre7TakeFormat());
}
