/*
 * Keeps a pose as a whole scene and answers queries by looking up a slot of that scene's first
 * character. Construction makes the scene and its character; clearing refills it, and setting a
 * pose swaps in a clone of another scene. Offsets come from the link record, while positions are
 * evaluated on the node the link binds. The scene pointer may be null at times, so the queries
 * test for it. Teardown has to allow for the manager having destroyed the scene earlier.
 */
#include "vyksdk/scene/nodes/VykCharacterPose.h"

#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCloneSet.h"
#include "vyksdk/kernel/VykManager.h"

VYK_OBJECT_IMPLEMENT(VykCharacterPose)

VykCharacterPose::VykCharacterPose(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykCharacterPose::~VykCharacterPose() = default;

void VykCharacterPose::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    mPoseScene = VykScene::Create(GetManager(), "");
    ClearPose();
}

VykNode* VykCharacterPose::GetRootNode() const { return mPoseScene ? mPoseScene->GetRootNode() : nullptr; }

// Takes the first character by position, not by name, so after SetPoseScene it is whichever
// character comes first in the cloned scene.
VykCharacter* VykCharacterPose::GetCharacter() const
{
    return mPoseScene ? mPoseScene->GetCharacter(0) : nullptr;
}

void VykCharacterPose::ClearPose()
{
    if (!mPoseScene)
        mPoseScene = VykScene::Create(GetManager(), "");
    // Reached with null only when the creation just above failed; the pose then stays without a
    // scene.
    if (!mPoseScene)
        return;
    // Clearing has to come first, or the new character would be removed with the old contents.
    mPoseScene->Clear();
    mPoseScene->CreateCharacter(kCharacterName);
}

void VykCharacterPose::DestroyPoseScene()
{
    if (!mPoseScene)
        return;
    // The member is set to null before the scene is destroyed, so a query made during the
    // destruction finds no scene.
    VykScene* scene = mPoseScene;
    mPoseScene = nullptr;
    scene->Destroy(false);
}

void VykCharacterPose::SetPoseScene(const VykScene* scene, int cloneType, VykObject* container,
                                    VykCloneSet* cloneSet)
{
    // The old scene goes first and is not kept as a fallback: a null source or a failed clone
    // leaves the pose without one.
    DestroyPoseScene();
    if (!scene)
        return;
    VykObject* clone = scene->Clone(cloneType, container, cloneSet);
    if (clone && clone->IsRuntime(VykScene::ClassId))
        mPoseScene = static_cast<VykScene*>(clone);
}

// A slot present only through its template name passes the link look-up but still gives null here,
// as its node is null.
VykNode* VykCharacterPose::SlotNode(int32_t id) const
{
    VykCharacter* character = GetCharacter();
    VykCharacterLink link;
    if (!character || !character->GetCharacterLink(id, &link))
        return nullptr;
    return link.node;
}

bool VykCharacterPose::GetOffset(int32_t id, VykAffineMatrix& offset) const
{
    VykCharacter* character = GetCharacter();
    VykCharacterLink link;
    if (!character || !character->GetCharacterLink(id, &link))
        return false;
    // Needs no node: a slot with only a template name answers too, from the offsets stored in its
    // link.
    offset.SetTRS(link.offsetT, link.offsetR, link.offsetS);
    return true;
}

bool VykCharacterPose::GetLocalPosition(int32_t id, VykVector4& translation, VykVector4& rotation,
                                        VykVector4& scaling) const
{
    // Outputs are written only once a node is found, so they keep their values on failure.
    VykNode* node = SlotNode(id);
    if (!node)
        return false;
    translation = node->EvaluateLocalTranslation();
    rotation = node->EvaluateLocalRotation();
    scaling = node->EvaluateLocalScaling();
    return true;
}

bool VykCharacterPose::GetGlobalPosition(int32_t id, VykAffineMatrix& global) const
{
    VykNode* node = SlotNode(id);
    if (!node)
        return false;
    global = node->EvaluateGlobalTransform();
    return true;
}

VykObject& VykCharacterPose::Copy(const VykObject& other)
{
    // Copying from itself or from another class returns early and keeps the current scene.
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    if (mPoseScene) {
        if (VykCharacter* character = mPoseScene->GetCharacter(0))
            character->Destroy(false);
        DestroyPoseScene();
    }
    return *this;
}

VykObject* VykCharacterPose::Clone(int cloneType, VykObject* container, VykCloneSet* cloneSet) const
{
    // Only clone type 0 gets its own copy of the scene here; other types are left to the base
    // class.
    if (cloneType != 0)
        return VykObject::Clone(cloneType, container, cloneSet);
    VykCloneSetEntry* entry = cloneSet ? cloneSet->FindEntry(this) : nullptr;
    // A clone already recorded in the set is returned again, so one source yields one clone per
    // set.
    if (entry && entry->value.mClone && entry->value.mClone->IsRuntime(VykCharacterPose::ClassId))
        return entry->value.mClone;
    VykObject* made = GetManager() ? GetManager()->CreateObject(GetRuntimeClassId(), GetName(), container, nullptr)
                                   : nullptr;
    if (!made || !made->IsRuntime(VykCharacterPose::ClassId))
        return nullptr;
    auto* clone = static_cast<VykCharacterPose*>(made);
    clone->Copy(*this);
    if (entry)
        entry->value.mClone = clone;
    // Drops any scene the clone still holds before the pointer is overwritten below.
    clone->DestroyPoseScene();
    if (mPoseScene) {
        VykObject* scene = mPoseScene->Clone(0, nullptr, nullptr);
        if (scene && scene->IsRuntime(VykScene::ClassId))
            clone->mPoseScene = static_cast<VykScene*>(scene);
        else if (scene)
            scene->Destroy(false);
    }
    return clone;
}

void VykCharacterPose::Destruct(bool recursive)
{
    VykScene* scene = mPoseScene;
    mPoseScene = nullptr;
    // The manager's teardown may have destroyed the scene already (it goes
    // through its documents first): only a scene it still lists is ours to
    // destroy.
    VykManager* manager = GetManager();
    bool listed = false;
    // Only compares pointers: the scene may be gone, so it must not be dereferenced until it is
    // found in the list.
    for (int i = 0; scene && manager && !listed && i < manager->GetDocumentCount(); ++i)
        listed = manager->GetDocument(i) == scene;
    if (listed && VykIsFastDestroy()) {
        // Nothing else reaches the scene: it goes the fast way too.
        VykSetFastDestroy(false);
        // The global flag is off during this call and set again afterwards, so the rest of the
        // teardown goes on in fast mode.
        scene->FastDestroy();
        VykSetFastDestroy(true);
    } else if (listed) {
        // Each member goes one at a time; one that survives its destruction
        // is let go, so that the loop always ends.
        VykProperty root = scene->GetRootProperty();
        while (root.GetSrcObjectCount() > 0) {
            VykObject* member = root.GetSrcObject(0);
            const int before = root.GetSrcObjectCount();
            member->Destroy(false);
            if (root.GetSrcObjectCount() >= before && root.GetSrcObject(0) == member)
                root.DisconnectSrcObject(member);
        }
        scene->Destroy(false);
    }
    VykObject::Destruct(recursive);
}
