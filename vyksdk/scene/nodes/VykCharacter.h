// A character: binds scene nodes to the 241 character node slots, keeps the
// per-slot offsets and rotation spaces, carries the solver's property set and
// owns a control set. It holds data for readers, writers and conversions and
// evaluates nothing. The link record, the node's character-link register and
// the connection of the slot's link property are kept consistent both ways.
#pragma once

#include "vyksdk/scene/nodes/VykCharacterLink.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

class VykControlSet;

inline constexpr int32_t kVykCharacterPropertyCount = 320;
inline constexpr int32_t kVykCharacterParamCount = 243;

class VykCharacter : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykCharacter, VykConstraint)

    static constexpr int32_t kCurrentVersion = 201650;
    // Versions below this store four roll properties in the opposite sense.
    static constexpr int32_t kVersion0RollsLimit = 460;

    VykObject& Copy(const VykObject& other) override;
    VykObject* Clone(int cloneType, VykObject* container = nullptr, VykCloneSet* cloneSet = nullptr) const override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    void Destruct(bool recursive) override;
    VykStringList GetTypeFlags() const override;
    bool ConnectNotify(const VykConnectEvent& event) override;
    int32_t GetConstraintType() const override;

    // ---- Links
    // False for an id outside 0 to 240; else binds the link's node (the node
    // of the slot before is let go) and, with the update flag, makes that
    // node the only source of the slot's link property.
    bool SetCharacterLink(int32_t id, const VykCharacterLink& link, bool updateLinkProperty = true);
    // False for an id outside 0 to 240 or a slot that is not present.
    bool GetCharacterLink(int32_t id, VykCharacterLink* link) const;
    // The stored record, changed in place by readers without any node
    // bookkeeping; null for an id outside 0 to 240.
    VykCharacterLink* GetCharacterLinkRecord(int32_t id);

    // ---- Input: another character or a control-set plug
    void SetInput(VykCharacterInputType type, VykObject* object);
    VykCharacterInputType GetInputType() const;
    VykObject* GetInputObject() const;

    VykControlSet& GetControlSet() const { return *mControlSet; }

    // ---- Version
    int32_t GetVersion() const { return mVersion; }
    // Takes the version as read from a file, converting nothing.
    void SetVersion(int32_t version) { mVersion = version; }
    // Converts the rolls of a version below kVersion0RollsLimit, then takes the current one.
    void UpgradeToCurrentVersion();
    // Takes the version and converts the rolls whatever it is: the
    // conversion is its own inverse, so a later upgrade restores them.
    void DowngradeToVersion(int32_t version);
    bool HasVersion0Rolls() const { return mVersion < kVersion0RollsLimit; }

    // ---- Static group tables. By-index look-ups give -1 (ids, versions),
    // null (names) or 0 (counts) outside the tables; a null name matches
    // nothing.
    static int32_t GetCharacterGroupCount(int32_t group);
    static int32_t GetCharacterGroupElementByIndex(int32_t group, int32_t index);
    static const char* GetCharacterGroupNameByIndex(int32_t group, int32_t index);
    static int32_t GetCharacterGroupVersionByIndex(int32_t group, int32_t index);
    // Groups 0 to 12, or 0 up to and including *group when limited.
    static bool FindCharacterGroupIndexByName(const char* name, bool limitToGroup, int32_t* group,
                                              int32_t* index);
    static bool FindCharacterGroupIndexByElement(int32_t id, int32_t* group, int32_t* index);
    // These three know "Reference" (67) too.
    static bool GetCharacterGroupNameByElement(int32_t id, const char** name);
    static bool GetCharacterGroupVersionByElement(int32_t id, int32_t* version);
    static bool GetCharacterGroupElementByName(const char* name, int32_t* id);

    // "HipsLink" ... "LeafRightForeArmRoll5Link": the name of the slot's
    // link property; null for an id outside 0 to 240.
    static const char* GetLinkPropertyName(int32_t id);

    // ---- Static solver parameter table (243 rows)
    static int32_t GetCharacterParamCount();
    // False (outputs untouched) for an index outside 0 to 242.
    static bool GetCharacterParamByIndex(int32_t index, const char** valueProperty, const char** modeProperty,
                                         int32_t* kind, int32_t* component, const char** name,
                                         const char** modePropertyAgain);
    // The first row of that name; false (outputs untouched) when none or
    // for a null name.
    static bool GetCharacterParamByName(const char* name, const char** valueProperty, const char** modeProperty,
                                        int32_t* kind, int32_t* component);

    // The property set in definition order ("SourceObject" first).
    VykProperty GetSetProperty(int32_t index) const;

    // Called by a node being destroyed for each entry of its register: the
    // slot forgets the node, which is not told back.
    void ReleaseNode(const VykNode* node, int32_t kind, int32_t index, int32_t aux);

protected:
    VykCharacter(VykManager* manager, const char* name);
    ~VykCharacter() override;

private:
    // Stores the link (property handle kept), moving the kind-0 register
    // entry from the old node to the new one.
    void StoreLink(int32_t id, const VykCharacterLink& link);
    void ResetCharacter();
    void ConvertRolls();
    static bool SetObjectReference(VykProperty& property, VykObject* object);

    VykProperty mSetProperties[kVykCharacterPropertyCount];
    int32_t mVersion = kCurrentVersion;
    VykCharacterLink mLinks[kVykCharacterNodeCount];
    VykControlSet* mControlSet = nullptr;
};
