/*
 * Binds a character's body slots to scene nodes and keeps three records of each binding in step:
 * the link record, the object connection on the slot's property, and a back link held by the node.
 * Connections made from outside arrive in ConnectNotify, which updates the link records or, on the
 * root property, takes another character or a control set plug as input. Construct builds the
 * control set and the slot properties that the other methods rely on, and Destruct undoes the
 * links before it frees the set. Copy carries over settings without nodes, and Clone then fills in
 * the control set's nodes. Roll values can also be inverted to suit the sense used by older
 * versions.
 */
#include "vyksdk/scene/nodes/VykCharacter.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/scene/nodes/VykControlSet.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykCloneManager.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstdio>
#include <cstring>

VYK_OBJECT_IMPLEMENT(VykCharacter)

namespace vyk_character_detail {

// Indices in the property set of the properties the character reads itself.
constexpr int32_t kSourceObject = 0;
constexpr int32_t kCharacter = 3;
constexpr int32_t kControlSet = 4;

// A slot's property carries 1000 + id as its user tag, so slot 5 has tag 1005. ConnectNotify
// subtracts the base to find the slot again; a tag of 0 gives -1000, which IsNodeId rejects.
constexpr int32_t kLinkTagBase = 1000;

// Stored in the opposite sense by versions below kVersion0RollsLimit.
const char* const kConvertedRolls[] = {"LeftLegRoll", "RightLegRoll", "LeftForeArmRoll", "RightForeArmRoll"};

bool IsNodeId(int32_t id) { return id >= 0 && id < kVykCharacterNodeCount; }

// Gives the owner only when the property is that owner's root. This separates a connection of the
// object itself from a connection of one of its other properties, which yields null.
VykObject* OwnerIfA(const VykProperty* property, const VykClassId& classId)
{
    if (!property || !property->IsValid())
        return nullptr;
    VykObject* owner = property->GetOwner();
    if (!owner || owner->GetRootProperty() != *property || !owner->IsRuntime(classId))
        return nullptr;
    return owner;
}

// Sources of the root property of this class, in order.
template <class Visit>
void ForEachRootSource(const VykObject* object, const VykClassId& classId, Visit visit)
{
    const VykProperty root = object->GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        VykObject* source = root.GetSrcObject(i);
        if (source && source->IsRuntime(classId))
            visit(source);
    }
}

// 100 - v for a number, the negation for a bool.
double Inverted(bool isBool, double value)
{
    // Applying this twice gives the first value back, 30 to 70 to 30, so one function serves both
    // directions of the version conversion. For a bool, a value other than 0 counts as true and
    // becomes 0.
    if (isBool)
        return value == 0.0 ? 1.0 : 0.0;
    return 100.0 - value;
}

// Finds the control-set and auxiliary nodes' clones for Clone.
class NodeCloner
{
public:
    NodeCloner(VykObject* container, VykCloneSet* cloneSet) : mContainer(container), mCloneSet(cloneSet) {}

    VykNode* operator()(VykNode* node) const
    {
        if (!node)
            return nullptr;
        VykObject* clone = nullptr;
        if (mCloneSet) {
            // The clone set decides which nodes take part: a node without an entry yields null,
            // and the slot in the cloned character stays without a node.
            VykCloneSetEntry* entry = mCloneSet->FindEntry(node);
            if (!entry)
                return nullptr;
            clone = entry->value.mClone;
            // A clone made earlier is reused, so a node that fills several slots is cloned once
            // for all of them.
            if (!clone || !clone->IsRuntime(VykNode::ClassId)) {
                clone = node->Clone(entry->value.mCloneType, mContainer, mCloneSet);
                // Looked up again because Clone was handed the same set and may have changed it,
                // which could leave the earlier entry pointer stale.
                entry = mCloneSet->FindEntry(node);
                if (entry)
                    entry->value.mClone = clone;
            }
        } else {
            clone = VykCloneManager::CloneObject(node, mContainer);
        }
        return clone && clone->IsRuntime(VykNode::ClassId) ? static_cast<VykNode*>(clone) : nullptr;
    }

private:
    VykObject* mContainer;
    VykCloneSet* mCloneSet;
};

} // namespace vyk_character_detail

VykCharacter::VykCharacter(VykManager* manager, const char* name)
    : VykConstraint(manager, name)
{
}

VykCharacter::~VykCharacter() = default;

void VykCharacter::Construct(const VykObject* source)
{
    VykConstraint::Construct(source);
    mVersion = kCurrentVersion;
    // The records are cleared before the loop below stores each slot's property in them.
    for (VykCharacterLink& link : mLinks)
        link.Reset();
    // Built in a VykMalloc block, which is why Destruct calls the destructor by hand and then
    // VykFree.
    mControlSet = new (VykMalloc(sizeof(VykControlSet))) VykControlSet();
    mControlSet->SetOwner(this);
    const VykDataType& objectType = VykGetStandardDataType(VykStandardDataType::Object);
    // The name index keeps each existence check from scanning every property.
    const VykPropertyHandle root = GetRootProperty().GetHandle();
    root.BeginNameIndex();
    for (int32_t id = 0; id < kVykCharacterNodeCount; ++id) {
        VykProperty property = VykProperty::CreateOnObject(this, objectType, GetLinkPropertyName(id), "");
        if (property.IsValid())
            property.SetUserTag(vyk_character_detail::kLinkTagBase + id);
        // Stored even when creation failed, so users of linkProperty test IsValid first.
        mLinks[id].linkProperty = property;
    }
    root.EndNameIndex();
}

int32_t VykCharacter::GetConstraintType() const { return static_cast<int32_t>(VykConstraintType::Character); }

VykStringList VykCharacter::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("Character");
    return flags;
}

// ---- Links

void VykCharacter::StoreLink(int32_t id, const VykCharacterLink& link)
{
    // The one place that pairs a link's node with the node's back link. The old node must be
    // released before the record is overwritten, since its pointer is lost afterwards. Storing the
    // same node again removes its back link and adds it anew, so none is left over.
    VykCharacterLink& stored = mLinks[id];
    if (stored.node)
        stored.node->RemoveCharacterLink(this, eVykLinkCharacter, id, 0);
    stored = link;
    if (stored.node)
        stored.node->AddCharacterLink(this, eVykLinkCharacter, id, 0);
}

bool VykCharacter::SetCharacterLink(int32_t id, const VykCharacterLink& link, bool updateLinkProperty)
{
    if (!vyk_character_detail::IsNodeId(id))
        return false;
    StoreLink(id, link);
    VykProperty property = mLinks[id].linkProperty;
    // Without updateLinkProperty only the record and the back links change, and the connection
    // stays as it was. With it, old sources go first so that the slot has one node at most. The
    // caller's link.node is what gets connected, because ConnectNotify clears the stored node on a
    // BeforeDisconnect event.
    if (updateLinkProperty && property.IsValid()) {
        property.DisconnectAllSrcObject();
        if (link.node)
            property.ConnectSrcObject(link.node);
    }
    return true;
}

bool VykCharacter::GetCharacterLink(int32_t id, VykCharacterLink* link) const
{
    // A slot that is out of range or not present gives false and leaves the output untouched. A
    // null output turns the call into a plain test for presence.
    if (!vyk_character_detail::IsNodeId(id) || !mLinks[id].IsPresent())
        return false;
    if (link)
        *link = mLinks[id];
    return true;
}

VykCharacterLink* VykCharacter::GetCharacterLinkRecord(int32_t id)
{
    // Hands out the live record, present or not. A node written through this pointer skips
    // StoreLink, so neither the old nor the new node's back link would follow.
    return vyk_character_detail::IsNodeId(id) ? &mLinks[id] : nullptr;
}

void VykCharacter::ReleaseNode(const VykNode* node, int32_t kind, int32_t index, int32_t aux)
{
    if (kind == eVykLinkCharacter) {
        // Clears the pointer only if the slot still holds this very node, so a slot bound to
        // another node in the meantime keeps it. The node's back link is not removed from here,
        // and the rest of the record stays.
        if (node && vyk_character_detail::IsNodeId(index) && mLinks[index].node == node)
            mLinks[index].node = nullptr;
    } else if (mControlSet) {
        mControlSet->ReleaseNode(node, kind, index, aux);
    }
}

bool VykCharacter::ConnectNotify(const VykConnectEvent& event)
{
    using namespace vyk_character_detail;
    const VykProperty root = GetRootProperty();
    // Only events in direction 0 with both ends known are handled here; the others go straight to
    // the base class.
    if (event.direction != 0 || !event.dst || !event.src)
        return VykConstraint::ConnectNotify(event);
    if (*event.dst != root) {
        // A link property: only node roots bind, only tagged slots count.
        VykObject* source = OwnerIfA(event.src, VykNode::ClassId);
        const int32_t id = event.dst->GetUserTag() - kLinkTagBase;
        if (source && event.dst->GetOwner() == this && IsNodeId(id)
            && (event.phase == VykConnectPhase::Connected || event.phase == VykConnectPhase::BeforeDisconnect)) {
            // Starts from the stored record and changes just the node, so the slot's other values
            // survive both connecting and disconnecting.
            VykCharacterLink link = mLinks[id];
            link.node = event.phase == VykConnectPhase::Connected ? static_cast<VykNode*>(source) : nullptr;
            StoreLink(id, link);
        }
        return VykConstraint::ConnectNotify(event);
    }
    // Refuses a source that already has this character as a destination, so the same object is not
    // connected twice.
    if (event.phase == VykConnectPhase::ConnectRequest && event.src->IsConnectedDstObject(this))
        return false;
    if (event.phase == VykConnectPhase::Connected) {
        if (VykObject* plug = OwnerIfA(event.src, VykControlSetPlug::ClassId)) {
            // A plug brings its own control set data, which is taken over before the plug is
            // recorded as the input.
            mControlSet->FromPlug(static_cast<VykControlSetPlug*>(plug));
            SetObjectReference(mSetProperties[kSourceObject], plug);
            SetObjectReference(mSetProperties[kControlSet], plug);
        } else if (VykObject* character = OwnerIfA(event.src, VykCharacter::ClassId)) {
            SetInput(VykCharacterInputType::Character, character);
        }
    }
    return VykConstraint::ConnectNotify(event);
}

// ---- Input

bool VykCharacter::SetObjectReference(VykProperty& property, VykObject* object)
{
    return property.IsValid() && SetObjectOf(property, object);
}

void VykCharacter::SetInput(VykCharacterInputType type, VykObject* object)
{
    using namespace vyk_character_detail;
    if (!object)
        return;
    // The requested type and the object's class must agree; a plug passed as Character, for
    // example, changes nothing.
    int32_t target = 0;
    if (type == VykCharacterInputType::Character && object->IsRuntime(VykCharacter::ClassId))
        target = kCharacter;
    else if (type == VykCharacterInputType::ControlSet && object->IsRuntime(VykControlSetPlug::ClassId))
        target = kControlSet;
    else
        return;
    // Index 0 names the current input, while 3 and 4 remember the last object of each kind. After
    // a character and then a plug, 0 and 4 hold the plug and 3 still holds the character, so the
    // input has to be read from 0.
    SetObjectReference(mSetProperties[kSourceObject], object);
    SetObjectReference(mSetProperties[target], object);
}

VykObject* VykCharacter::GetInputObject() const
{
    const VykProperty& property = mSetProperties[vyk_character_detail::kSourceObject];
    return property.IsValid() && property.GetSrcObjectCount() > 0 ? property.GetSrcObject(0) : nullptr;
}

VykCharacterInputType VykCharacter::GetInputType() const
{
    const VykProperty& property = mSetProperties[vyk_character_detail::kSourceObject];
    // The kind is worked out from the object's class and not stored, so an object that is neither
    // a character nor a plug reads as None.
    VykObject* input = property.IsValid() ? GetObjectOf(property) : nullptr;
    if (input && input->IsRuntime(VykCharacter::ClassId))
        return VykCharacterInputType::Character;
    if (input && input->IsRuntime(VykControlSetPlug::ClassId))
        return VykCharacterInputType::ControlSet;
    return VykCharacterInputType::None;
}

// ---- Copy and clone

VykObject& VykCharacter::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    const VykCharacter& source = static_cast<const VykCharacter&>(other);
    for (int32_t id = 0; id < kVykCharacterNodeCount; ++id) {
        // Slots that the source does not use are skipped, so this character keeps what it has
        // there.
        if (!source.mLinks[id].IsPresent())
            continue;
        VykCharacterLink link = source.mLinks[id];
        // Nodes are not shared between characters: the link's values come over, the node does not,
        // and the slot's property is disconnected to match.
        link.node = nullptr;
        StoreLink(id, link);
        VykProperty property = mLinks[id].linkProperty;
        if (property.IsValid())
            property.DisconnectAllSrcObject();
    }
    const VykControlSet& from = *source.mControlSet;
    mControlSet->SetType(from.GetType());
    mControlSet->SetUseAxis(from.GetUseAxis());
    mControlSet->SetLockXForm(from.GetLockXForm());
    mControlSet->SetLockPick(from.GetLockPick());
    for (int32_t id = 0; id < kVykCharacterNodeCount; ++id) {
        VykControlSetLink link;
        if (from.GetControlSetLink(id, &link)) {
            link.node = nullptr;
            mControlSet->SetControlSetLink(id, link);
        }
    }
    for (int32_t index = 0; index < kVykEffectorCount; ++index) {
        // A null output makes this a presence test. An effector that the source has is set to a
        // default one here, and Clone puts the real data in afterwards.
        if (from.GetEffector(index, nullptr))
            mControlSet->SetEffector(index, VykControlSetEffector());
    }
    return *this;
}

VykObject* VykCharacter::Clone(int cloneType, VykObject* container, VykCloneSet* cloneSet) const
{
    if (cloneType != 0)
        return VykObject::Clone(cloneType, container, cloneSet);
    // A character that was already cloned within this set is returned as it is, so repeated
    // requests lead to one clone.
    VykCloneSetEntry* entry = cloneSet ? cloneSet->FindEntry(this) : nullptr;
    if (entry && entry->value.mClone && entry->value.mClone->IsRuntime(VykCharacter::ClassId))
        return entry->value.mClone;
    VykObject* made = GetManager() ? GetManager()->CreateObject(GetRuntimeClassId(), GetName(), container, nullptr)
                                   : nullptr;
    if (!made || !made->IsRuntime(VykCharacter::ClassId))
        return nullptr;
    auto* clone = static_cast<VykCharacter*>(made);
    clone->Copy(*this);
    // Recorded before any node is cloned, so that a request for this character made while its
    // nodes are being cloned finds this clone and does not start another. The entry pointer is
    // also used here for the last time, before the set can change.
    if (entry)
        entry->value.mClone = clone;

    const vyk_character_detail::NodeCloner cloneOf(container, cloneSet);
    VykControlSet& to = *clone->mControlSet;
    for (int32_t id = 0; id < kVykCharacterNodeCount; ++id) {
        VykControlSetLink link;
        // Copy left the control set's links without nodes; this stores them again with the cloned
        // nodes. The character's own links are not filled in here.
        if (mControlSet->GetControlSetLink(id, &link)) {
            link.node = cloneOf(link.node);
            to.SetControlSetLink(id, link);
        }
    }
    for (int32_t index = 0; index < kVykEffectorCount; ++index) {
        VykControlSetEffector effector;
        if (mControlSet->GetEffector(index, &effector)) {
            effector.node = cloneOf(effector.node);
            to.SetEffector(index, effector);
        }
        // Auxiliary nodes are numbered from 1, so the count itself is a valid index.
        for (int32_t aux = 1; aux <= kVykEffectorAuxCount; ++aux) {
            VykNode* node = nullptr;
            if (mControlSet->GetEffectorAux(index, &node, aux))
                to.SetEffectorAux(index, cloneOf(node), aux);
        }
    }
    return clone;
}

// ---- Teardown

void VykCharacter::ResetCharacter()
{
    SetInitialName("");
    SetName("");
    for (int32_t id = 0; id < kVykCharacterNodeCount; ++id) {
        VykCharacterLink& link = mLinks[id];
        // The node drops its back link while the record still names it; after Reset the node could
        // no longer be found from here.
        if (link.node)
            link.node->RemoveCharacterLink(this, eVykLinkCharacter, id, 0);
        link.Reset();
    }
    if (mControlSet)
        mControlSet->Reset();
}

void VykCharacter::Destruct(bool recursive)
{
    // Links are undone while the control set still exists, since ResetCharacter also resets that
    // set. The pointer is then cleared because ReleaseNode and ResetCharacter test it, and the
    // base class is torn down last.
    ResetCharacter();
    if (mControlSet) {
        mControlSet->~VykControlSet();
        VykFree(mControlSet);
        mControlSet = nullptr;
    }
    VykConstraint::Destruct(recursive);
}

// ---- Version conversion

void VykCharacter::ConvertRolls()
{
    using namespace vyk_character_detail;
    VykScene* scene = GetScene();
    for (const char* name : kConvertedRolls) {
        VykProperty property = FindProperty(name);
        if (!property.IsValid())
            continue;
        const char* typeName = property.GetPropertyDataType().GetName();
        // The type is recognised by its name. A roll property of another type is left alone,
        // together with its animation.
        const bool isBool = typeName && std::strcmp(typeName, "Bool") == 0;
        const bool isNumber = typeName && std::strcmp(typeName, "Number") == 0;
        if (!isBool && !isNumber)
            continue;
        if (isBool)
            property.Set(!property.GetBool());
        else
            property.Set(100.0 - property.GetDouble());
        // Without a scene there are no stacks to search, so only the property's own value is
        // converted.
        if (!scene)
            continue;
        // The animation has to be inverted along with the property's value, or the two would
        // disagree. Each layer of each stack is visited, and a layer without a curve node for this
        // property is passed over.
        ForEachRootSource(scene, VykAnimStack::ClassId, [&](VykObject* stack) {
            ForEachRootSource(stack, VykAnimLayer::ClassId, [&](VykObject* layer) {
                VykAnimCurveNode* curveNode = property.GetCurveNodeOfLayer(static_cast<VykAnimLayer*>(layer));
                if (!curveNode)
                    return;
                if (curveNode->GetChannel(0).IsValid())
                    curveNode->SetChannelValue(0, Inverted(isBool, curveNode->GetChannelValue(0)));
                // Both the channel's own value and the keys of its curves are inverted: keys of 0,
                // 25 and 100 become 100, 75 and 0. Only channel 0 is touched, as a roll is a
                // single value.
                for (int c = 0; c < curveNode->GetCurveCount(0); ++c) {
                    VykAnimCurve* curve = curveNode->GetCurve(0, c);
                    for (int k = 0; curve && k < curve->GetKeyCount(); ++k)
                        curve->SetKeyValue(k, static_cast<float>(Inverted(isBool, curve->GetKeyValue(k))));
                }
            });
        });
    }
}

void VykCharacter::UpgradeToCurrentVersion()
{
    // The test must come first: rolls already in the current sense would be turned back by another
    // conversion.
    if (HasVersion0Rolls())
        ConvertRolls();
    mVersion = kCurrentVersion;
}

void VykCharacter::DowngradeToVersion(int32_t version)
{
    mVersion = version;
    // This inverts the rolls at each call, whatever the version passed. It therefore suits only a
    // target version that stores them in the opposite sense, and a second call would restore the
    // values from before the first.
    ConvertRolls();
}
