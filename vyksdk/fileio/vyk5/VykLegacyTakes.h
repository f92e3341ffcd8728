// The takes of the older layouts: one "Take" per animation stack, with its
// take-file name, spans, comments and thumbnail, and per animated object its
// channels in the legacy curve-node form. The writer and the reader serve
// every layout that stores takes so; the format record carries what differs.
#pragma once

#include <cstdint>
#include <functional>

class VykAnimLayer;
class VykFieldIO;
class VykNativeReader7Impl;
class VykNativeWriter7Impl;
class VykObject;
class VykScene;
class VykTakeInfo;

struct VykLegacyTakeFormat
{
    // Key layout of the channel records.
    int32_t keyVersion = 4004;
};

// "Takes" into the open section: "Current", then every stack but "Default"
// whose take info is selected (a default take info is stored for a stack
// without one). Zero spans become the animated interval of the root node and
// the switcher (0 to 1 second when nothing is animated) and are kept in the
// take info. A stack without layers is written as a take without channels.
// Material "Shininess" keys are written times 100 from a copy.
bool VykWriteLegacyTakes(VykNativeWriter7Impl& records, VykScene* scene, const VykLegacyTakeFormat& format);

// The object's channel block: "Version" 1.1, then one "Channel" per property
// with a curve node in the layer (a node's attribute properties follow the
// node's own; "Lcl" properties named "T", "R", "S").
void VykWriteLegacyObjectChannels(VykFieldIO& io, VykObject* object, VykAnimLayer* layer,
                                  const VykLegacyTakeFormat& format, bool scaleShininess);

// The object a take record names: recordName is "Model", "GenericNode",
// "Texture", "Material" or "Constraint", name has no prefix. Null: skipped.
using VykLegacyTakeObjectFinder = std::function<VykObject*(const char* recordName, const char* name)>;

// The takes of the take list the read-options pass filled (impl.takeInfos),
// each into a stack of its name with a layer "Layer0"; the take infos of the
// takes read go to the scene. False when a take failed (the others are
// still read).
bool VykReadLegacyTakes(VykNativeReader7Impl& impl, VykScene* scene, const VykLegacyTakeObjectFinder& find);

// The "Channel" records of the current block onto the object's properties in
// layer (a node's attribute's when the node has none of that name).
void VykReadLegacyObjectChannels(VykFieldIO& io, VykObject* object, VykAnimLayer* layer);

// Moves the keys of every node of the scene in the take's stack, and the take
// info's local span, by the take's import offset (offset type 1), or by the
// offset less the start of the nodes' animated interval.
void VykApplyTakeImportOffset(VykScene* scene, VykTakeInfo& take);
