// A character's control rig: FK links that bind control nodes to the
// character's node ids, 44 effectors with up to 14 auxiliary effectors each,
// and four settings. Every store of a node tells that node (its
// character-link register) so that the node's destruction can clear it.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/nodes/VykCharacterLink.h"

#include <cstdint>

class VykCharacter;
class VykControlSetPlug;
class VykNode;

inline constexpr int32_t kVykEffectorCount = 44;
inline constexpr int32_t kVykEffectorAuxCount = 14;

// Kinds of the entries that characters and control sets add to nodes.
enum VykCharacterLinkKind : int32_t {
    eVykLinkCharacter = 0,
    eVykLinkControlSetFK = 1,
    eVykLinkEffector = 2,
    eVykLinkEffectorAux = 3,
};

// The FK link of one character node id; present with a node or a name.
struct VykControlSetLink {
    bool IsPresent() const { return node != nullptr || !templateName.IsEmpty(); }
    void Reset() { *this = VykControlSetLink(); }

    VykNode* node = nullptr;
    VykString templateName;
};

struct VykControlSetEffector {
    void Reset() { *this = VykControlSetEffector(); }

    VykNode* node = nullptr;
    bool show = true;
    bool translationActive = false;
    bool rotationActive = false;
    bool candidateTranslationActive = false;
    bool candidateRotationActive = false;
};

class VykControlSet
{
public:
    VykControlSet();
    ~VykControlSet();
    VykControlSet(const VykControlSet&) = delete;
    VykControlSet& operator=(const VykControlSet&) = delete;

    void SetOwner(VykCharacter* owner) { mOwner = owner; }
    VykCharacter* GetOwner() const { return mOwner; }

    // 0 "Node", 1 "FK IK", 2 "IK Only".
    int32_t GetType() const { return mType; }
    void SetType(int32_t type) { mType = type; }
    bool GetUseAxis() const { return mUseAxis; }
    void SetUseAxis(bool useAxis) { mUseAxis = useAxis; }
    bool GetLockXForm() const { return mLockXForm; }
    void SetLockXForm(bool lock) { mLockXForm = lock; }
    bool GetLockPick() const { return mLockPick; }
    void SetLockPick(bool lock) { mLockPick = lock; }

    // False for an id outside 0 to 240. A link with neither node nor name
    // empties the slot.
    bool SetControlSetLink(int32_t id, const VykControlSetLink& link);
    // False for an id outside 0 to 240 or a slot that is not present.
    bool GetControlSetLink(int32_t id, VykControlSetLink* link) const;
    // False for an index outside 0 to 43. A null node resets the effector to
    // its plain flags (shown, nothing active), whatever the record says.
    bool SetEffector(int32_t index, const VykControlSetEffector& effector);
    // False for an index outside 0 to 43 or an effector without a node.
    bool GetEffector(int32_t index, VykControlSetEffector* effector) const;
    // Auxiliary numbers run from 1 to 14; false outside, or for a bad index.
    bool SetEffectorAux(int32_t index, VykNode* node, int32_t aux);
    bool GetEffectorAux(int32_t index, VykNode** node, int32_t aux) const;

    // Null for an index outside 0 to 43.
    static const char* GetEffectorName(int32_t index);
    // -1 for a name that is no effector name, and for null.
    static int32_t GetEffectorIndex(const char* name);

    // Loads the plug's type, use axis, FK links and effectors.
    void FromPlug(const VykControlSetPlug* plug);
    // Writes type, use axis, FK links and effectors into the plug.
    void ToPlug(VykControlSetPlug* plug) const;

    // Type 0, locks off, effectors to their default flags, every node let
    // go; use axis and the names of links without a node are kept.
    void Reset();

    // Forgets a node that is being destroyed, without telling it: the node
    // frees its own register.
    void ReleaseNode(const VykNode* node, int32_t kind, int32_t index, int32_t aux);

private:
    void ApplyDefaultEffectorFlags();
    // The node register entries of the owner.
    void Unregister(VykNode* node, int32_t kind, int32_t index, int32_t aux) const;
    void Register(VykNode* node, int32_t kind, int32_t index, int32_t aux) const;

    VykCharacter* mOwner = nullptr;
    int32_t mType = 0;
    bool mUseAxis = true;
    bool mLockXForm = false;
    bool mLockPick = false;
    VykControlSetLink* mLinks = nullptr; // kVykCharacterNodeCount records
    VykControlSetEffector mEffectors[kVykEffectorCount];
    VykNode* mAux[kVykEffectorCount][kVykEffectorAuxCount] = {};
};
