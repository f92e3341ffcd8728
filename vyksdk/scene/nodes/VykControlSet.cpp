/*
 * Keeps three tables of scene nodes for a character: FK links, effectors and auxiliary effectors.
 * Each setter follows the same path: it takes the slot's old entry out of the old node's register,
 * overwrites the slot, then enters the new node. Both register calls pass the current owner, so
 * the owner has to be in place before nodes are stored and stay the same while they are held.
 * ReleaseNode is the way back, from a node to its slot, and touches no register. FromPlug and
 * ToPlug exchange the tables with a plug, matching properties to slots by user tag.
 */
#include "vyksdk/scene/nodes/VykControlSet.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <cstring>

namespace vyk_control_set_detail {

// clang-format off
const char* const kEffectorNames[kVykEffectorCount] = {
    "HipsEffector", "LeftAnkleEffector", "RightAnkleEffector", "LeftWristEffector", "RightWristEffector",
    "LeftKneeEffector", "RightKneeEffector", "LeftElbowEffector", "RightElbowEffector", "ChestOriginEffector",
    "ChestEndEffector", "LeftFootEffector", "RightFootEffector", "LeftShoulderEffector", "RightShoulderEffector",
    "HeadEffector", "LeftHipEffector", "RightHipEffector", "LeftHandEffector", "RightHandEffector",
    "LeftHandThumbEffector", "LeftHandIndexEffector", "LeftHandMiddleEffector", "LeftHandRingEffector",
    "LeftHandPinkyEffector", "LeftHandExtraFingerEffector", "RightHandThumbEffector", "RightHandIndexEffector",
    "RightHandMiddleEffector", "RightHandRingEffector", "RightHandPinkyEffector", "RightHandExtraFingerEffector",
    "LeftFootThumbEffector", "LeftFootIndexEffector", "LeftFootMiddleEffector", "LeftFootRingEffector",
    "LeftFootPinkyEffector", "LeftFootExtraFingerEffector", "RightFootThumbEffector", "RightFootIndexEffector",
    "RightFootMiddleEffector", "RightFootRingEffector", "RightFootPinkyEffector", "RightFootExtraFingerEffector",
};
// clang-format on

bool IsNodeId(int32_t id) { return id >= 0 && id < kVykCharacterNodeCount; }
bool IsEffector(int32_t index) { return index >= 0 && index < kVykEffectorCount; }

// The index-th source of the property that is a node; null when fewer.
VykNode* NodeSource(const VykProperty& property, int index)
{
    // Counts only sources that are nodes, because the increment comes last in the condition. With
    // the sources (other object, node A, node B), index 1 gives B.
    int seen = 0;
    for (int i = 0; i < property.GetSrcObjectCount(); ++i) {
        VykObject* source = property.GetSrcObject(i);
        if (source && source->IsRuntime(VykNode::ClassId) && seen++ == index)
            return static_cast<VykNode*>(source);
    }
    return nullptr;
}

} // namespace vyk_control_set_detail

// The records start with nothing active, so the default flags have to be applied on top before the
// set is used.
VykControlSet::VykControlSet()
    : mLinks(VykNewArray<VykControlSetLink>(kVykCharacterNodeCount))
{
    ApplyDefaultEffectorFlags();
}

VykControlSet::~VykControlSet()
{
    // The nodes must lose their entries for this set while mLinks still exists; otherwise their
    // registers would go on naming its slots.
    Reset();
    VykDeleteArray(mLinks);
}

// Takes null, so callers can pass an empty slot without a test. It is const because the node
// changes, not the set.
void VykControlSet::Register(VykNode* node, int32_t kind, int32_t index, int32_t aux) const
{
    if (node)
        node->AddCharacterLink(mOwner, kind, index, aux);
}

void VykControlSet::Unregister(VykNode* node, int32_t kind, int32_t index, int32_t aux) const
{
    if (node)
        node->RemoveCharacterLink(mOwner, kind, index, aux);
}

// Sets flags only and leaves the nodes alone. The indices follow the order of kEffectorNames: 0
// hips, 1 and 2 ankles, 3 and 4 wrists.
void VykControlSet::ApplyDefaultEffectorFlags()
{
    for (VykControlSetEffector& effector : mEffectors) {
        effector.show = true;
        effector.translationActive = effector.rotationActive = false;
        effector.candidateTranslationActive = effector.candidateRotationActive = false;
    }
    // The hips are active in both ways but, unlike the ankles, have no candidate flags.
    mEffectors[0].translationActive = mEffectors[0].rotationActive = true;
    for (int ankle = 1; ankle <= 2; ++ankle) {
        VykControlSetEffector& effector = mEffectors[ankle];
        effector.translationActive = effector.rotationActive = true;
        effector.candidateTranslationActive = effector.candidateRotationActive = true;
    }
    // Wrists get translation and its candidate only; their rotation stays off.
    for (int wrist = 3; wrist <= 4; ++wrist)
        mEffectors[wrist].translationActive = mEffectors[wrist].candidateTranslationActive = true;
}

bool VykControlSet::SetControlSetLink(int32_t id, const VykControlSetLink& link)
{
    if (!vyk_control_set_detail::IsNodeId(id))
        return false;
    VykControlSetLink& stored = mLinks[id];
    // Has to come before the slot is overwritten, since the slot holds the only pointer to the old
    // node. Storing the same node again removes its entry and adds it anew.
    Unregister(stored.node, eVykLinkControlSetFK, id, 0);
    if (!link.IsPresent()) {
        stored.Reset();
        return true;
    }
    // A link with a name but no node is stored too; Register then does nothing.
    stored = link;
    Register(stored.node, eVykLinkControlSetFK, id, 0);
    return true;
}

bool VykControlSet::GetControlSetLink(int32_t id, VykControlSetLink* link) const
{
    // A link with only a name counts as present, so the node handed back can be null. With a null
    // link pointer the call is a plain presence test.
    if (!vyk_control_set_detail::IsNodeId(id) || !mLinks[id].IsPresent())
        return false;
    if (link)
        *link = mLinks[id];
    return true;
}

bool VykControlSet::SetEffector(int32_t index, const VykControlSetEffector& effector)
{
    if (!vyk_control_set_detail::IsEffector(index))
        return false;
    VykControlSetEffector& stored = mEffectors[index];
    Unregister(stored.node, eVykLinkEffector, index, 0);
    if (effector.node) {
        // The whole record is taken over, flags included, so the caller's flags replace the
        // defaults.
        stored = effector;
        Register(stored.node, eVykLinkEffector, index, 0);
    } else {
        // These are the plain flags, not those of ApplyDefaultEffectorFlags: clearing effector 0
        // this way leaves its translation and rotation inactive.
        stored.Reset();
    }
    return true;
}

bool VykControlSet::GetEffector(int32_t index, VykControlSetEffector* effector) const
{
    if (!vyk_control_set_detail::IsEffector(index) || !mEffectors[index].node)
        return false;
    if (effector)
        *effector = mEffectors[index];
    return true;
}

// The auxiliary number is 1-based for callers but 0-based in mAux and in the node's register:
// number 1 is stored in column 0 and number 14 in column 13. ReleaseNode expects the 0-based form.
bool VykControlSet::SetEffectorAux(int32_t index, VykNode* node, int32_t aux)
{
    if (!vyk_control_set_detail::IsEffector(index) || aux < 1 || aux > kVykEffectorAuxCount)
        return false;
    VykNode*& stored = mAux[index][aux - 1];
    Unregister(stored, eVykLinkEffectorAux, index, aux - 1);
    // A null node is allowed and empties the slot.
    stored = node;
    Register(stored, eVykLinkEffectorAux, index, aux - 1);
    return true;
}

bool VykControlSet::GetEffectorAux(int32_t index, VykNode** node, int32_t aux) const
{
    // The output is left untouched when the call returns false.
    if (!vyk_control_set_detail::IsEffector(index) || aux < 1 || aux > kVykEffectorAuxCount
        || !mAux[index][aux - 1])
        return false;
    if (node)
        *node = mAux[index][aux - 1];
    return true;
}

const char* VykControlSet::GetEffectorName(int32_t index)
{
    return vyk_control_set_detail::IsEffector(index) ? vyk_control_set_detail::kEffectorNames[index] : nullptr;
}

// Exact, case-sensitive search through the name table, and the inverse of GetEffectorName.
int32_t VykControlSet::GetEffectorIndex(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < kVykEffectorCount; ++i) {
        if (std::strcmp(vyk_control_set_detail::kEffectorNames[i], name) == 0)
            return i;
    }
    return -1;
}

// Unregisters every node held, then restores the defaults. mUseAxis is not touched here, which is
// why FromPlug sets it on its own.
void VykControlSet::Reset()
{
    mType = 0;
    mLockXForm = false;
    mLockPick = false;
    for (int32_t id = 0; id < kVykCharacterNodeCount; ++id) {
        VykControlSetLink& link = mLinks[id];
        // A link with a node loses its name as well; a link that has only a name is passed over
        // and so keeps it.
        if (link.node) {
            Unregister(link.node, eVykLinkControlSetFK, id, 0);
            link.Reset();
        }
    }
    for (int32_t index = 0; index < kVykEffectorCount; ++index) {
        Unregister(mEffectors[index].node, eVykLinkEffector, index, 0);
        mEffectors[index].Reset();
        for (int32_t position = 0; position < kVykEffectorAuxCount; ++position) {
            VykNode*& aux = mAux[index][position];
            Unregister(aux, eVykLinkEffectorAux, index, position);
            aux = nullptr;
        }
    }
    // Must follow the loop, because each effector's Reset has just switched its active flags off.
    ApplyDefaultEffectorFlags();
}

// The arguments are those given to Register, so aux is 0-based. Each case checks that the slot
// still holds this very node, so an entry that no longer matches cannot clear a slot filled with
// another one.
void VykControlSet::ReleaseNode(const VykNode* node, int32_t kind, int32_t index, int32_t aux)
{
    if (!node)
        return;
    switch (kind) {
    case eVykLinkControlSetFK:
        // Only the pointer goes. A template name stays, so the link can still be present
        // afterwards; effector flags likewise survive below.
        if (vyk_control_set_detail::IsNodeId(index) && mLinks[index].node == node)
            mLinks[index].node = nullptr;
        break;
    case eVykLinkEffector:
        if (vyk_control_set_detail::IsEffector(index) && mEffectors[index].node == node)
            mEffectors[index].node = nullptr;
        break;
    case eVykLinkEffectorAux:
        if (vyk_control_set_detail::IsEffector(index) && aux >= 0 && aux < kVykEffectorAuxCount
            && mAux[index][aux] == node)
            mAux[index][aux] = nullptr;
        break;
    default:
        break;
    }
}

void VykControlSet::FromPlug(const VykControlSetPlug* plug)
{
    using vyk_control_set_detail::NodeSource;
    if (!plug)
        return;
    const int32_t type = plug->ControlSetType.GetInt();
    const bool useAxis = plug->UseAxis.GetBool();
    Reset();
    // Stored after Reset, which would otherwise put the type back to 0.
    mType = type;
    mUseAxis = useAxis;
    for (int i = 0; i < plug->GetFKLinkPropertyCount(); ++i) {
        const VykProperty property = plug->GetFKLinkProperty(i);
        // Tags are 1000 plus the id: 1005 means id 5. A tag below 1000 gives a negative id and is
        // skipped.
        const int32_t id = property.GetUserTag() - 1000;
        if (!vyk_control_set_detail::IsNodeId(id))
            continue;
        VykNode* node = property.GetSrcObjectCount() > 0 ? NodeSource(property, 0) : nullptr;
        VykControlSetLink& link = mLinks[id];
        Unregister(link.node, eVykLinkControlSetFK, id, 0);
        // Drops the template name that the earlier Reset kept, even when the property has no node
        // connected.
        link.Reset();
        link.node = node;
        Register(node, eVykLinkControlSetFK, id, 0);
    }
    for (int i = 0; i < plug->GetEffectorPropertyCount(); ++i) {
        const VykProperty property = plug->GetEffectorProperty(i);
        const int32_t index = property.GetUserTag() - 1000;
        if (!vyk_control_set_detail::IsEffector(index))
            continue;
        const int count = property.GetSrcObjectCount();
        // Position 0 is the effector itself and 1 to 14 its auxiliaries, hence the <=; further
        // sources are ignored. The count includes sources that are not nodes, so with one such
        // source among three, position 2 finds null and empties column 1.
        for (int position = 0; position < count && position <= kVykEffectorAuxCount; ++position) {
            VykNode* node = NodeSource(property, position);
            if (position == 0) {
                VykControlSetEffector& effector = mEffectors[index];
                Unregister(effector.node, eVykLinkEffector, index, 0);
                // Puts the plain flags in place of the defaults, so an effector with sources
                // starts with nothing active, while one without sources keeps its defaults.
                effector.Reset();
                effector.node = node;
                Register(node, eVykLinkEffector, index, 0);
            } else {
                VykNode*& aux = mAux[index][position - 1];
                Unregister(aux, eVykLinkEffectorAux, index, position - 1);
                aux = node;
                Register(node, eVykLinkEffectorAux, index, position - 1);
            }
        }
    }
}

// The lock settings, effector flags and template names are not written, so a trip through a plug
// does not carry them.
void VykControlSet::ToPlug(VykControlSetPlug* plug) const
{
    if (!plug)
        return;
    plug->ControlSetType.Set(mType);
    plug->UseAxis.Set(mUseAxis);
    for (int i = 0; i < plug->GetFKLinkPropertyCount(); ++i) {
        VykProperty property = plug->GetFKLinkProperty(i);
        // Old sources go first, so a slot without a node leaves its property empty instead of
        // keeping an earlier connection.
        property.DisconnectAllSrcObject();
        const int32_t id = property.GetUserTag() - 1000;
        if (vyk_control_set_detail::IsNodeId(id) && mLinks[id].node)
            property.ConnectSrcObject(mLinks[id].node);
    }
    for (int i = 0; i < plug->GetEffectorPropertyCount(); ++i) {
        VykProperty property = plug->GetEffectorProperty(i);
        property.DisconnectAllSrcObject();
        const int32_t index = property.GetUserTag() - 1000;
        if (!vyk_control_set_detail::IsEffector(index))
            continue;
        if (mEffectors[index].node)
            property.ConnectSrcObject(mEffectors[index].node);
        // Connection order is what FromPlug reads as the position. Empty slots are skipped, so
        // with an effector node set, auxiliaries 1 and 3 come back as 1 and 2.
        for (VykNode* aux : mAux[index]) {
            if (aux)
                property.ConnectSrcObject(aux);
        }
    }
}
