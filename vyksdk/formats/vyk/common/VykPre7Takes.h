// The takes of the older layouts: one "Take" per animation stack, with its
// take-file name, spans, comments and thumbnail, and per animated object its
// channels in the KF curve-node form. The writer and the reader serve
// every layout that stores takes so; the format record carries what differs.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_set>

class VykAnimLayer;
class VykFieldIO;
class VykNativeReader7Impl;
class VykNativeWriter7Impl;
class VykObject;
class VykScene;
class VykTakeInfo;

struct VykPre7TakeFormat
{
    // Key layout of the channel records.
    int32_t keyVersion = 4004;
    // The VYK 6 form. Writing: a take needs its stack's first layer (else the
    // section closes and fails), "LayerNames" names the stack's layers, only
    // objects animated in the first layer are written (generic nodes and
    // constraints too, no "Shininess" scaling), each channel record carries
    // the property's curve node of layer k as its KF layer k, a node's "Lcl"
    // channels go inside "Channel" "Transform", the switcher's channels
    // stand in the take's block. Reading: "LayerNames" (the stack's layers
    // take their names, the next missing one is made), the KF layers k of a
    // channel into the stack's layer k (made as "Layer" k), the object
    // fields of every record name the objects section knows, the merge
    // option for every object, and the status from before a take kept when
    // the take leaves it clear.
    bool layout6 = false;
    // Writing: objects whose channels are not written (left out of the
    // file by the include switches); none when null.
    const std::unordered_set<const VykObject*>* leftOut = nullptr;

    bool LeavesOut(const VykObject* object) const { return leftOut && leftOut->count(object) > 0; }
};

// "Takes" into the open section: "Current", then every stack but "Default"
// whose take info is selected (a default take info is stored for a stack
// without one). Zero spans become the animated interval of the root node and
// the switcher (0 to 1 second when nothing is animated) and are kept in the
// take info. A stack without layers is written as a take without channels.
// Material "Shininess" keys are written times 100 from a copy.
bool VykWritePre7Takes(VykNativeWriter7Impl& records, VykScene* scene, const VykPre7TakeFormat& format);

// The take record a write carries for the stack named: the scene's record,
// or one made from the stack, with the time spans the caller set on the
// stack, and the animated span for a span left at zero. Nothing is stored in
// the scene. False for a take that is not written (its record unselected).
bool VykPre7TakeToWrite(VykScene* scene, const char* name, VykTakeInfo& take);

// The object's channel block: "Version" 1.1, then one "Channel" per property
// with a curve node in the layer (a node's attribute properties follow the
// node's own; "Lcl" properties named "T", "R", "S").
void VykWritePre7ObjectChannels(VykFieldIO& io, VykObject* object, VykAnimLayer* layer,
                                  const VykPre7TakeFormat& format, bool scaleShininess);

// Whether some property of the object (nested ones included) has a curve node
// in layer with a keyed curve on any channel; false for a null object.
bool VykHasAnimatedProperty(VykObject* object, VykAnimLayer* layer);

// The object a take record names: recordName is "Model", "GenericNode",
// "Texture", "Material" or "Constraint", name has no prefix (the VYK 6 form:
// any record name of the objects section, the name as stored). Null: skipped.
using VykPre7TakeObjectFinder = std::function<VykObject*(const char* recordName, const char* name)>;

// The takes of the take list the read-options pass filled (impl.takeInfos),
// each into a stack of its name with a layer "Layer0" (renamed after the
// take's "LayerNames" in the VYK 6 form); the take infos of the
// takes read go to the scene. False when a take failed (the others are
// still read).
bool VykReadPre7Takes(VykNativeReader7Impl& impl, VykScene* scene, const VykPre7TakeObjectFinder& find,
                        const VykPre7TakeFormat& format = VykPre7TakeFormat());

// The "Channel" records of the current block onto the object's properties in
// layer (a node's attribute's when the node has none of that name). With
// the VYK 6 form the KF layers k of each channel go into the layer's
// stack's layer k.
void VykReadPre7ObjectChannels(VykFieldIO& io, VykObject* object, VykAnimLayer* layer,
                                 const VykPre7TakeFormat& format = VykPre7TakeFormat());

// Moves the keys of every node of the scene in the take's stack, and the take
// info's local span, by the take's import offset (offset type 1), or by the
// offset less the start of the nodes' animated interval.
void VykApplyTakeImportOffset(VykScene* scene, VykTakeInfo& take);
