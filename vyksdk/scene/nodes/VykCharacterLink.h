// The character's node slots and the record that binds one of them: the
// node, its template name, the offsets and the rotation space.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cstdint>

class VykNode;

// Character node ids run from 0 to 240; 67 ("Reference") is in no group.
inline constexpr int32_t kVykCharacterNodeCount = 241;
inline constexpr int32_t kVykCharacterReferenceId = 67;
inline constexpr const char* kVykCharacterReferenceName = "Reference";

// The static groups that hold the node ids.
enum VykCharacterGroupType : int32_t {
    eVykCharacterGroupBase = 0,
    eVykCharacterGroupAuxiliary = 1,
    eVykCharacterGroupSpine = 2,
    eVykCharacterGroupRoll = 3,
    eVykCharacterGroupSpecial = 4,
    eVykCharacterGroupLeftHand = 5,
    eVykCharacterGroupRightHand = 6,
    eVykCharacterGroupProps = 7,
    eVykCharacterGroupGameModeParent = 8,
    eVykCharacterGroupNeck = 9,
    eVykCharacterGroupLeftFoot = 10,
    eVykCharacterGroupRightFoot = 11,
    eVykCharacterGroupFloorContact = 12,
    eVykCharacterGroupCount = 13,
};

// Where a character takes its input from.
enum class VykCharacterInputType : int32_t {
    Character = 1,
    ControlSet = 2,
    None = 4,
};

// One slot of a character. Present when it has a node or a template name.
// Copies carry every field but the link property, which belongs to the slot:
// a copy-constructed record has none, an assigned one keeps its own.
struct VykCharacterLink {
    VykCharacterLink() = default;
    VykCharacterLink(const VykCharacterLink& other) { CopyFields(other); }
    VykCharacterLink& operator=(const VykCharacterLink& other)
    {
        if (this != &other)
            CopyFields(other);
        return *this;
    }

    bool IsPresent() const { return node != nullptr || !templateName.IsEmpty(); }
    // Every field, the link property included, to its reset value.
    void Reset() { *this = VykCharacterLink(); linkProperty = VykProperty(); }

    VykNode* node = nullptr;
    VykString templateName;
    VykVector4 offsetT{0.0, 0.0, 0.0, 1.0};
    VykVector4 offsetR{0.0, 0.0, 0.0, 1.0};
    VykVector4 offsetS{1.0, 1.0, 1.0, 1.0};
    VykVector4 parentOffsetR{0.0, 0.0, 0.0, 1.0};
    bool hasRotationSpace = false;
    VykLimits rotationLimits;
    VykVector4 preRotation{0.0, 0.0, 0.0, 1.0};
    VykVector4 postRotation{0.0, 0.0, 0.0, 1.0};
    int32_t rotationOrder = 0;
    double axisLength = 1.0;
    VykProperty linkProperty;

private:
    void CopyFields(const VykCharacterLink& other)
    {
        node = other.node;
        templateName = other.templateName;
        offsetT = other.offsetT;
        offsetR = other.offsetR;
        offsetS = other.offsetS;
        parentOffsetR = other.parentOffsetR;
        hasRotationSpace = other.hasRotationSpace;
        rotationLimits = other.rotationLimits;
        preRotation = other.preRotation;
        postRotation = other.postRotation;
        rotationOrder = other.rotationOrder;
        axisLength = other.axisLength;
    }
};
