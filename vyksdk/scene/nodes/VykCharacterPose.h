// A character pose, held in a private scene of its own: the posed nodes and
// one character named "PoseCharacter" whose links bind them and carry the
// per-slot offsets. The pose answers offsets and static transforms by
// character node id.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

class VykCharacter;
class VykNode;
class VykScene;

class VykCharacterPose : public VykObject
{
    VYK_OBJECT_DECLARE(VykCharacterPose, VykObject)

    static constexpr const char* kCharacterName = "PoseCharacter";

    // Leaves this pose without a scene: the other's scene is not copied.
    VykObject& Copy(const VykObject& other) override;
    VykObject* Clone(int cloneType, VykObject* container = nullptr, VykCloneSet* cloneSet = nullptr) const override;
    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;

    // Null after Copy or SetPoseScene with nothing to clone.
    VykScene* GetPoseScene() const { return mPoseScene; }
    // Null without a pose scene.
    VykNode* GetRootNode() const;
    VykCharacter* GetCharacter() const;
    // Clears the pose scene (making one when there is none) and puts a new
    // "PoseCharacter" in it.
    void ClearPose();
    // Replaces the pose scene by a clone of the scene; none for null.
    void SetPoseScene(const VykScene* scene, int cloneType = 0, VykObject* container = nullptr,
                      VykCloneSet* cloneSet = nullptr);

    // False without a pose scene or character, for an id outside 0 to 240 or
    // a slot that is not present; the two position queries also for a slot
    // without a node. Static values, pivot set 0.
    bool GetOffset(int32_t id, VykAffineMatrix& offset) const;
    bool GetLocalPosition(int32_t id, VykVector4& translation, VykVector4& rotation, VykVector4& scaling) const;
    bool GetGlobalPosition(int32_t id, VykAffineMatrix& global) const;

protected:
    VykCharacterPose(VykManager* manager, const char* name);
    ~VykCharacterPose() override;

private:
    // The node bound to the slot; null when the query cannot be answered.
    VykNode* SlotNode(int32_t id) const;
    void DestroyPoseScene();

    VykScene* mPoseScene = nullptr;
};
