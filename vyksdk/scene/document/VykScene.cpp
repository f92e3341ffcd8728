#include "vyksdk/scene/document/VykScene.h"

#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/evaluation/VykAnimEvalClassic.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/scene/geometry/VykBoundary.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCachedEffect.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykGenericNode.h"
#include "vyksdk/scene/nodes/VykLODGroup.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykCloneManager.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalLightSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykTimeWarpSet.h"
#include "vyksdk/kernel/VykConcurrentReads.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykGraphStamp.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykTeardown.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <new>
#include <typeinfo>
#include <utility>

VYK_OBJECT_IMPLEMENT(VykScene)

namespace vyk_scene_detail {

const char* const kRootNodeName = "RootNode";
const char* const kGlobalSettingsName = "GlobalSettings";
const char* const kSceneEvaluatorName = "VykSdkSceneEvaluator";

// A part a scene makes for itself while it is constructed, as T::Create in
// the scene would make it. A scene of this very class takes it without the
// connection notices: the scene only refuses an object linked to it already,
// and the new object, linked to nothing else and reading no source, would
// only join the scene it is linked to (a root node would also tell the
// scene's evaluator, which does not exist before the node).
template <typename T>
T* CreateFixedPart(VykScene& scene, const char* name)
{
    if (typeid(scene) != typeid(VykScene) || !scene.GetManager())
        return T::Create(&scene, name);
    return static_cast<T*>(scene.GetManager()->CreateObject(T::ClassId, name, &scene, nullptr, true));
}

// The scene's light and camera settings are plain values allocated through
// the SDK's allocation hooks.
template <typename T, typename... Args>
T* NewValue(Args&&... args)
{
    void* block = VykMalloc(sizeof(T));
    try {
        return new (block) T(std::forward<Args>(args)...);
    } catch (...) {
        VykFree(block);
        throw;
    }
}

template <typename T>
void DeleteValue(T*& value)
{
    if (!value)
        return;
    value->~T();
    VykFree(value);
    value = nullptr;
}

// Destroys the member at index 0 until none is left. Stops when a destroy
// leaves the count unchanged, so that a member that cannot go away does not
// hold the loop forever.
void DestroyAllMembers(VykCollection& collection, bool recursive)
{
    int count = collection.GetMemberCount();
    while (count > 0) {
        collection.GetMember(0)->Destroy(recursive);
        const int remaining = collection.GetMemberCount();
        if (remaining >= count)
            return;
        count = remaining;
    }
}

// Destroys the thumbnail of the document information when nothing but the
// information holds on to it.
void DestroyLoneSceneThumbnail(VykDocument& document)
{
    VykDocumentInfo* info = document.GetDocumentInfo();
    VykThumbnail* thumbnail = info ? info->GetSceneThumbnail() : nullptr;
    if (!thumbnail)
        return;
    const VykProperty root = thumbnail->GetRootProperty();
    const int connections = root.GetSrcObjectCount() + root.GetDstObjectCount() + root.GetSrcPropertyCount() +
                            root.GetDstPropertyCount();
    if (connections <= 1)
        thumbnail->Destroy(false);
}

// Every property of the object: the root first, then each descendant.
template <typename Visit>
void ForEachProperty(const VykObject* object, Visit&& visit)
{
    const VykProperty root = object->GetRootProperty();
    if (!root.IsValid())
        return;
    visit(root);
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p))
        visit(p);
}

int CountDestinationConnections(const VykObject* object)
{
    int total = 0;
    ForEachProperty(object, [&](const VykProperty& property) { total += property.GetDstCount(); });
    return total;
}

// Disconnects, last first, every destination of the object's properties
// whose owner the predicate selects.
template <typename Select>
void CutDestinations(VykObject* object, Select&& select)
{
    ForEachProperty(object, [&](const VykProperty& property) {
        VykProperty source = property;
        for (int i = source.GetDstCount() - 1; i >= 0; --i) {
            VykProperty destination = source.GetDst(i);
            if (select(destination.GetOwner()))
                source.DisconnectDst(destination);
        }
    });
}

// A scene cloned inside another clone operation clones, with itself as the
// container, whatever of the shared set is not cloned yet, so clones can land
// in a document whose original never held theirs. Afterwards every document
// cloned in the operation (and the scene's own clone) holds, among the set's
// clones, exactly the clones of what its original holds.
void MirrorMemberships(const VykScene& original, VykScene& clone, const VykCloneSet& set)
{
    VykMap<const VykObject*, const VykObject*> originalOf;
    VykArray<const VykDocument*> documents;
    VykArray<VykDocument*> copies;
    documents.Add(&original);
    copies.Add(&clone);
    for (const VykCloneSetEntry* entry = set.First(); entry; entry = VykCloneSet::Next(entry)) {
        VykObject* copy = entry->value.mClone;
        if (!copy)
            continue;
        originalOf.Insert(copy, entry->key);
        if (entry->key->IsRuntime(VykDocument::ClassId) && copy->IsRuntime(VykDocument::ClassId)) {
            documents.Add(static_cast<const VykDocument*>(entry->key));
            copies.Add(static_cast<VykDocument*>(copy));
        }
    }
    for (int d = 0; d < documents.GetCount(); ++d) {
        const VykDocument* document = documents[d];
        VykProperty root = copies[d]->GetRootProperty();
        for (int i = root.GetSrcObjectCount() - 1; i >= 0; --i) {
            VykObject* member = root.GetSrcObject(i);
            const auto* found = originalOf.Find(member);
            if (found && !document->IsMember(found->GetValue()))
                root.DisconnectSrcObject(member);
        }
    }
    for (int d = 0; d < documents.GetCount(); ++d) {
        const VykDocument* document = documents[d];
        VykProperty root = copies[d]->GetRootProperty();
        for (int i = 0; i < document->GetMemberCount(); ++i) {
            VykObject* copy = set.GetClone(document->GetMember(i));
            if (copy && copy != copies[d] && !root.IsConnectedSrcObject(copy))
                root.ConnectSrcObject(copy);
        }
    }
}

// Clears every clone of the set that the manager no longer lists.
void ForgetDestroyedClones(const VykManager* manager, VykCloneSet& set)
{
    VykMap<const VykObject*, bool> live;
    for (int i = 0; manager && i < manager->GetObjectCount(); ++i)
        live.Insert(manager->GetObject(i), true);
    for (int i = 0; manager && i < manager->GetDocumentCount(); ++i)
        live.Insert(manager->GetDocument(i), true);
    for (VykCloneSetEntry* entry = set.First(); entry; entry = VykCloneSet::Next(entry)) {
        if (entry->value.mClone && !live.Find(entry->value.mClone))
            entry->value.mClone = nullptr;
    }
}

} // namespace vyk_scene_detail

VykScene::VykScene(VykManager* manager, const char* name)
    : VykDocument(manager, name)
{
}

VykScene::~VykScene()
{
    // Destruct has released the records; this only covers a scene that never
    // went through it.
    ReleaseTimeWarpSets();
    DeleteOwnedSettings();
}

// ---- Object slots

void VykScene::Construct(const VykObject* source)
{
    using namespace vyk_scene_detail;
    VykDocument::Construct(source);
    mRootNode = CreateFixedPart<VykNode>(*this, kRootNodeName);
    NoteFixedMember(mRootNode);
    mGlobalLightSettings = NewValue<VykGlobalLightSettings>();
    mGlobalCameraSettings = NewValue<VykGlobalCameraSettings>(GetManager(), this);
    CreateFixedPart<VykGlobalSettings>(*this, kGlobalSettingsName);
    mSceneEvaluator = CreateFixedPart<VykAnimEvalClassic>(*this, kSceneEvaluatorName);
    NoteFixedMember(mSceneEvaluator);
    mActiveAnimStack = nullptr;

    if (!source || !source->IsRuntime(VykScene::ClassId))
        return;
    const VykScene* other = static_cast<const VykScene*>(source);
    if (other->mGlobalLightSettings)
        *mGlobalLightSettings = *other->mGlobalLightSettings;
    if (other->mGlobalCameraSettings)
        *mGlobalCameraSettings = *other->mGlobalCameraSettings;
    VykGlobalSettings* settings = GetGlobalSettings();
    const VykGlobalSettings* otherSettings = other->GetGlobalSettings();
    if (settings && otherSettings)
        settings->Copy(*otherSettings);
}

void VykScene::Destruct(bool recursive)
{
    using namespace vyk_scene_detail;
    // A scene destroyed while open for concurrent reads closes them.
    while (mConcurrentReads > 0)
        EndConcurrentReads();
    LetGoFixedMember(mSceneEvaluator);
    mSceneEvaluator = nullptr;
    // The root node, destroyed with the members below or kept by a
    // non-recursive destruction, is no longer held here: its destruction
    // need not look for this scene, already out of the member lists.
    LetGoFixedMember(mRootNode);
    mRootNode = nullptr;
    mActiveAnimStack = nullptr;
    DeleteOwnedSettings();
    ReleaseTimeWarpSets();
    DestroyLoneSceneThumbnail(*this);
    if (recursive) {
        VykDestroySourcesTogether(this, false);
        DestroyAllMembers(*this, false);
    }
    VykDocument::Destruct(recursive);
}

VykObject& VykScene::Copy(const VykObject& other)
{
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    const VykScene& scene = static_cast<const VykScene&>(other);
    VykDocument::Copy(other);
    if (mGlobalLightSettings && scene.mGlobalLightSettings)
        *mGlobalLightSettings = *scene.mGlobalLightSettings;
    if (mGlobalCameraSettings && scene.mGlobalCameraSettings)
        *mGlobalCameraSettings = *scene.mGlobalCameraSettings;
    VykGlobalSettings* settings = GetGlobalSettings();
    const VykGlobalSettings* otherSettings = scene.GetGlobalSettings();
    if (settings && otherSettings)
        settings->Copy(*otherSettings);

    // Time-warp records are shared, never copied.
    ReleaseTimeWarpSets();
    VykCharPtrSet& otherSets = const_cast<VykCharPtrSet&>(scene.mTimeWarpSets);
    for (int i = 0; i < otherSets.GetCount(); ++i) {
        char* takeName = nullptr;
        VykTimeWarpSet* record = reinterpret_cast<VykTimeWarpSet*>(otherSets.GetAt(i, &takeName));
        if (!record)
            continue;
        record->AddReference();
        mTimeWarpSets.Add(takeName, reinterpret_cast<intptr_t>(record));
    }
    return *this;
}

VykObject* VykScene::Clone(int cloneType, VykObject* container, VykCloneSet* cloneSet) const
{
    (void)cloneType;
    VykScene* scene = VykScene::Create(GetManager(), GetName());
    if (!scene)
        return nullptr;
    scene->Copy(*this);
    if (scene->mRootNode) {
        scene->mRootNode->Destroy(false);
        scene->mRootNode = nullptr;
    }

    VykCloneSet localSet;
    VykCloneSet& set = cloneSet ? *cloneSet : localSet;
    VykCloneManager cloneManager;
    const VykCloneSetElement element(eVykCloneSourcesToClones, 0, 0);
    const VykCriteria everything = VykCriteria::ObjectType(VykObject::ClassId);

    // The new scene has its own global settings and evaluator, so this
    // scene's are not cloned a second time.
    const VykObject* settings = GetGlobalSettings();
    const VykObject* evaluator = mSceneEvaluator;
    VykArray<VykObject*> removals;
    VykArray<VykObject*> extras;
    const int count = GetMemberCount();
    for (int i = 0; i < count; ++i) {
        VykObject* member = GetMember(i);
        if (member == settings || member == evaluator)
            continue;
        if (cloneManager.IsBoundToGeometry(member))
            removals.Add(member);
        else
            cloneManager.CollectCharacterUsers(member, set, extras);
        if (set.Contains(member))
            continue;
        cloneManager.AddDependents(set, member, element, everything, 255);
        set.Add(member, element);
    }
    for (VykObject* object : removals)
        set.Remove(object);
    for (VykObject* object : extras) {
        if (set.Contains(object))
            continue;
        cloneManager.AddDependents(set, object, element, everything, 255);
        set.Add(object, element);
    }

    // The clone is recorded before the members are cloned: cloning the set
    // reaches this scene again when it is an entry (a scene cloned with its
    // container, or one that a scene it holds holds back), and must find it
    // done rather than clone it once more. The set holds this scene's global
    // settings and evaluator too when something in it depends on them: the
    // new scene's own stand for their clones.
    const std::pair<const VykObject*, VykObject*> standIns[] = {
        {this, scene}, {settings, scene->GetGlobalSettings()}, {evaluator, scene->mSceneEvaluator}};
    for (const auto& [original, standIn] : standIns) {
        VykCloneSetEntry* entry = original ? set.FindEntry(original) : nullptr;
        if (entry && !entry->value.mClone)
            entry->value.mClone = standIn;
    }
    if (!cloneManager.Clone(set, scene)) {
        scene->Destroy(false);
        // The half-built scene took its members along: the set must not keep
        // them, nor the stand-ins, as clones.
        vyk_scene_detail::ForgetDestroyedClones(GetManager(), set);
        return nullptr;
    }
    if (container)
        container->GetRootProperty().ConnectSrcObject(scene);
    vyk_scene_detail::MirrorMemberships(*this, *scene, set);
    VykObject* root = scene->GetRootProperty().FindSrcObject(vyk_scene_detail::kRootNodeName);
    scene->mRootNode = root && root->IsRuntime(VykNode::ClassId) ? static_cast<VykNode*>(root) : nullptr;
    NoteFixedMember(scene->mRootNode);
    return scene;
}

void VykScene::ReleaseFixedMember(const VykObject* member)
{
    if (member && member == mRootNode)
        mRootNode = nullptr;
    if (member && member == mSceneEvaluator)
        mSceneEvaluator = nullptr;
}

void VykScene::NoteFixedMember(VykObject* member)
{
    if (member && member->mFixedSceneCount < UINT8_MAX)
        ++member->mFixedSceneCount;
}

void VykScene::LetGoFixedMember(VykObject* member)
{
    // A count that reached 255 no longer tells how many scenes hold the member.
    if (member && member->mFixedSceneCount > 0 && member->mFixedSceneCount < UINT8_MAX)
        --member->mFixedSceneCount;
}

void VykScene::SetAnimationEvaluator(VykAnimEvaluator* evaluator)
{
    mSceneEvaluator = evaluator;
    NoteFixedMember(mSceneEvaluator);
}

void VykScene::ReleaseFixedMemberEverywhere(const VykObject* member)
{
    VykManager* manager = member ? member->GetManager() : nullptr;
    if (!manager || member->mFixedSceneCount == 0)
        return;
    // The count never falls short of the scenes holding the member (a scene
    // lowers it only when it lets the member go): once that many let it go,
    // no other scene can hold it.
    int holders = member->mFixedSceneCount == UINT8_MAX ? INT_MAX : member->mFixedSceneCount;
    // The member's own scene is the usual holder: it is asked first, so that
    // the search ends there without passing every document.
    VykDocument* own = member->GetDocument();
    if (own && own->IsRuntime(VykScene::ClassId)) {
        VykScene* scene = static_cast<VykScene*>(own);
        if (scene->mRootNode == member || scene->mSceneEvaluator == member) {
            scene->ReleaseFixedMember(member);
            --holders;
        }
    }
    for (int i = 0; i < manager->GetDocumentCount() && holders > 0; ++i) {
        VykDocument* document = manager->GetDocument(i);
        if (!document || document == own || !document->IsRuntime(VykScene::ClassId))
            continue;
        VykScene* scene = static_cast<VykScene*>(document);
        if (scene->mRootNode == member || scene->mSceneEvaluator == member) {
            scene->ReleaseFixedMember(member);
            --holders;
        }
    }
}

void VykScene::DetachFromOtherMembers(VykObject* fixed)
{
    VykProperty fixedRoot = fixed->GetRootProperty();
    for (int i = fixedRoot.GetDstObjectCount() - 1; i >= 0; --i) {
        VykObject* holder = fixedRoot.GetDstObject(i);
        if (holder && holder != this && IsMember(holder))
            holder->GetRootProperty().DisconnectSrcObject(fixed);
    }
}

void VykScene::DestroyMembersButFixedOnes()
{
    // The members that go die together, in member order, as the loop below
    // would destroy them.
    VykDestroySourcesTogether(this, true, mRootNode, mSceneEvaluator);
    const VykPropertyHandle root = GetRootProperty().GetHandle();
    // Members that joined meanwhile, or that an outer teardown holds, go one
    // by one. The members are read from the root's own source list, without
    // the object query each member lookup would make.
    for (;;) {
        const VykConnectionPoint* point = root.GetConnectionPoint();
        if (!point)
            return;
        VykObject* victim = nullptr;
        const int count = point->GetSrcCount();
        for (int i = 0; i < count && !victim; ++i) {
            VykObject* member = VykRegisteredOwnerOf(point->GetSrc(i));
            if (member && member != mRootNode && member != mSceneEvaluator)
                victim = member;
        }
        if (!victim)
            return;
        victim->Destroy(true);
        // A member that cannot go away must not hold the loop forever.
        if (root.GetSrcCount() >= count)
            return;
    }
}

void VykScene::Clear()
{
    using namespace vyk_scene_detail;
    mActiveAnimStack = nullptr;
    VykProperty root = GetRootProperty();
    // The root node and the evaluator survive. Members that hold them let go
    // first, since destroying a member recursively takes its sources along;
    // the two stay members meanwhile, so that one reached some other way still
    // tells the scene it is gone.
    for (VykObject* fixed : {static_cast<VykObject*>(mRootNode), static_cast<VykObject*>(mSceneEvaluator)}) {
        if (fixed)
            DetachFromOtherMembers(fixed);
    }
    if (mGlobalCameraSettings)
        mGlobalCameraSettings->RestoreDefaultSettings();
    DestroyMembersButFixedOnes();
    if (mRootNode)
        root.DisconnectSrcObject(mRootNode);
    if (mSceneEvaluator)
        root.DisconnectSrcObject(mSceneEvaluator);
    if (mGlobalLightSettings)
        mGlobalLightSettings->RestoreDefaultSettings();
    ActiveAnimStackName.Set("");
    DestroyTakeInfos();
    VykDocument::Clear();

    if (mRootNode)
        root.ConnectSrcObject(mRootNode);
    if (mSceneEvaluator)
        root.ConnectSrcObject(mSceneEvaluator);
    else {
        mSceneEvaluator = VykAnimEvalClassic::Create(this, kSceneEvaluatorName);
        NoteFixedMember(mSceneEvaluator);
    }
    VykGlobalSettings* settings = VykGlobalSettings::Create(GetManager(), kGlobalSettingsName);
    if (settings)
        root.ConnectSrcObject(settings);
    // Empties the evaluator's cache and that of the manager's default evaluator.
    if (mSceneEvaluator)
        mSceneEvaluator->Reset();
}

// ---- Fixed parts

VykGlobalSettings* VykScene::GetGlobalSettings() const
{
    return GetMember<VykGlobalSettings>(0);
}

VykAnimStack* VykScene::GetActiveAnimStack()
{
    if (mActiveAnimStack)
        return mActiveAnimStack;
    // Evaluation asks once per node: a scene without stacks answers from
    // the stamp while the graph stays as it is.
    const uint64_t stamp = VykGraphStamp::Get();
    if (mNoAnimStackStamp == stamp)
        return nullptr;
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    const int count = GetMemberCount(stacks);
    if (count > 1) {
        const VykString activeName = ActiveAnimStackName.GetString();
        for (int i = 0; i < count && !mActiveAnimStack; ++i) {
            VykObject* stack = GetMember(stacks, i);
            if (activeName == stack->GetName())
                mActiveAnimStack = static_cast<VykAnimStack*>(stack);
        }
    }
    if (!mActiveAnimStack)
        mActiveAnimStack = static_cast<VykAnimStack*>(GetMember(stacks, 0));
    // A scene without a stack notes so only outside concurrent reads: its
    // readers on several threads may ask at once, and a read writes nothing.
    if (!mActiveAnimStack && !VykConcurrentReads::Active())
        mNoAnimStackStamp = stamp;
    return mActiveAnimStack;
}

VykAnimStack* VykScene::FindAnimStack(const char* name) const
{
    if (!name)
        return nullptr;
    return static_cast<VykAnimStack*>(
        GetRootProperty().FindSrcObjectByCriteria(VykCriteria::ObjectType(VykAnimStack::ClassId), name));
}

void VykScene::SetActiveAnimStack(VykAnimStack* stack)
{
    if (stack == mActiveAnimStack)
        return;
    mActiveAnimStack = stack;
    if (mSceneEvaluator)
        mSceneEvaluator->Reset();
}

void VykScene::ReleaseActiveAnimStack(const VykAnimStack* stack)
{
    if (stack && stack == mActiveAnimStack)
        SetActiveAnimStack(nullptr);
}

// ---- Typed members

VykObject* VykScene::GetMemberOfClass(const VykClassId& classId, int index) const
{
    return GetMember(VykCriteria::ObjectType(classId), index);
}

int VykScene::GetMemberCountOfClass(const VykClassId& classId) const
{
    return GetMemberCount(VykCriteria::ObjectType(classId));
}

VykObject* VykScene::FindMemberOfClass(const VykClassId& classId, const char* name) const
{
    return GetRootProperty().FindSrcObjectByCriteria(VykCriteria::ObjectType(classId), name);
}

bool VykScene::ConnectMember(VykObject* object)
{
    return object && GetRootProperty().ConnectSrcObject(object);
}

bool VykScene::DisconnectMember(VykObject* object)
{
    return object && GetRootProperty().DisconnectSrcObject(object);
}

namespace vyk_scene_detail {

// Frees the array's block, then fills it with the scene's members of the
// class, in member order.
template <typename T>
void FillMemberArray(const VykScene& scene, VykArray<T*>& out)
{
    out.Clear();
    const VykCriteria criteria = VykCriteria::ObjectType(T::ClassId);
    const int count = scene.GetMemberCount(criteria);
    if (count <= 0 || !out.Resize(count))
        return;
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<T*>(scene.GetMember(criteria, i));
}

} // namespace vyk_scene_detail

int VykScene::GetGenericNodeCount() const { return GetMemberCountOfClass(VykGenericNode::ClassId); }
VykGenericNode* VykScene::GetGenericNode(int index) const
{
    return static_cast<VykGenericNode*>(GetMemberOfClass(VykGenericNode::ClassId, index));
}
VykGenericNode* VykScene::GetGenericNode(const char* name) const
{
    return static_cast<VykGenericNode*>(FindMemberOfClass(VykGenericNode::ClassId, name));
}
bool VykScene::AddGenericNode(VykGenericNode* node) { return ConnectMember(node); }
bool VykScene::RemoveGenericNode(VykGenericNode* node) { return DisconnectMember(node); }

int VykScene::GetCharacterCount() const { return GetMemberCountOfClass(VykCharacter::ClassId); }
VykCharacter* VykScene::GetCharacter(int index) const
{
    return static_cast<VykCharacter*>(GetMemberOfClass(VykCharacter::ClassId, index));
}
int VykScene::CreateCharacter(const char* name)
{
    VykCharacter* character = VykCharacter::Create(GetManager(), name);
    if (!character)
        return -1;
    ConnectMember(character);
    return GetCharacterCount() - 1;
}
void VykScene::DestroyCharacter(int index)
{
    if (VykObject* character = GetMemberOfClass(VykCharacter::ClassId, index))
        character->Destroy(false);
}

int VykScene::GetControlSetPlugCount() const { return GetMemberCountOfClass(VykControlSetPlug::ClassId); }
VykControlSetPlug* VykScene::GetControlSetPlug(int index) const
{
    return static_cast<VykControlSetPlug*>(GetMemberOfClass(VykControlSetPlug::ClassId, index));
}
int VykScene::CreateControlSetPlug(const char* name)
{
    VykControlSetPlug* plug = VykControlSetPlug::Create(GetManager(), name);
    if (!plug)
        return -1;
    ConnectMember(plug);
    return GetControlSetPlugCount() - 1;
}
void VykScene::DestroyControlSetPlug(int index)
{
    if (VykObject* plug = GetMemberOfClass(VykControlSetPlug::ClassId, index))
        plug->Destroy(false);
}

int VykScene::GetCharacterPoseCount() const { return GetMemberCountOfClass(VykCharacterPose::ClassId); }
VykCharacterPose* VykScene::GetCharacterPose(int index) const
{
    return static_cast<VykCharacterPose*>(GetMemberOfClass(VykCharacterPose::ClassId, index));
}
int VykScene::CreateCharacterPose(const char* name)
{
    // Created with the scene as container, so already a member.
    if (!VykCharacterPose::Create(this, name))
        return -1;
    return GetCharacterPoseCount() - 1;
}
void VykScene::DestroyCharacterPose(int index)
{
    if (VykObject* pose = GetMemberOfClass(VykCharacterPose::ClassId, index))
        pose->Destroy(false);
}

int VykScene::GetPoseCount() const { return GetMemberCountOfClass(VykPose::ClassId); }
VykPose* VykScene::GetPose(int index) const
{
    return static_cast<VykPose*>(GetMemberOfClass(VykPose::ClassId, index));
}
bool VykScene::AddPose(VykPose* pose) { return ConnectMember(pose); }
bool VykScene::RemovePose(VykPose* pose) { return DisconnectMember(pose); }
bool VykScene::RemovePose(int index)
{
    VykObject* pose = GetMemberOfClass(VykPose::ClassId, index);
    return pose && DisconnectMember(pose);
}
void VykScene::FillPoseArray(VykArray<VykPose*>& poses) const { vyk_scene_detail::FillMemberArray(*this, poses); }

int VykScene::GetMaterialCount() const { return GetMemberCountOfClass(VykSurfaceMaterial::ClassId); }
VykSurfaceMaterial* VykScene::GetMaterial(int index) const
{
    return static_cast<VykSurfaceMaterial*>(GetMemberOfClass(VykSurfaceMaterial::ClassId, index));
}
VykSurfaceMaterial* VykScene::GetMaterial(const char* name) const
{
    return static_cast<VykSurfaceMaterial*>(FindMemberOfClass(VykSurfaceMaterial::ClassId, name));
}
bool VykScene::AddMaterial(VykSurfaceMaterial* material) { return ConnectMember(material); }
bool VykScene::RemoveMaterial(VykSurfaceMaterial* material) { return DisconnectMember(material); }
void VykScene::FillMaterialArray(VykArray<VykSurfaceMaterial*>& materials) const
{
    vyk_scene_detail::FillMemberArray(*this, materials);
}

int VykScene::GetTextureCount() const { return GetMemberCountOfClass(VykTexture::ClassId); }
VykTexture* VykScene::GetTexture(int index) const
{
    return static_cast<VykTexture*>(GetMemberOfClass(VykTexture::ClassId, index));
}
VykTexture* VykScene::GetTexture(const char* name) const
{
    return static_cast<VykTexture*>(FindMemberOfClass(VykTexture::ClassId, name));
}
bool VykScene::AddTexture(VykTexture* texture) { return ConnectMember(texture); }
bool VykScene::RemoveTexture(VykTexture* texture) { return DisconnectMember(texture); }
void VykScene::FillTextureArray(VykArray<VykTexture*>& textures) const
{
    vyk_scene_detail::FillMemberArray(*this, textures);
}

int VykScene::GetNodeCount() const { return GetMemberCountOfClass(VykNode::ClassId); }
VykNode* VykScene::GetNode(int index) const
{
    return static_cast<VykNode*>(GetMemberOfClass(VykNode::ClassId, index));
}
bool VykScene::ComputeBoundingBox(VykVector4& min, VykVector4& max, VykVector4& centre, bool selectedOnly,
                                  const VykTime& time) const
{
    const int count = GetNodeCount();
    auto isCandidate = [selectedOnly](const VykNode* node) {
        return node && (!selectedOnly || node->IsSelected()) &&
               node->GetNodeProperties()[VykNodeProperty::Show].GetBool();
    };
    bool anyCandidate = false;
    for (int i = 0; i < count && !anyCandidate; ++i)
        anyCandidate = isCandidate(GetNode(i));
    if (!anyCandidate)
        return false;
    constexpr double kHuge = std::numeric_limits<double>::max();
    centre = VykVector4(0.0, 0.0, 0.0, 0.0);
    min = VykVector4(kHuge, kHuge, kHuge, 0.0);
    max = VykVector4(-kHuge, -kHuge, -kHuge, 0.0);
    bool anyBox = false;
    for (int i = 0; i < count; ++i) {
        VykNode* node = GetNode(i);
        if (!isCandidate(node))
            continue;
        VykVector4 nodeMin, nodeMax, nodeCentre;
        if (!node->EvaluateBoundingBox(nodeMin, nodeMax, nodeCentre, time))
            continue;
        anyBox = true;
        for (int c = 0; c < 3; ++c) {
            min[c] = std::min({min[c], nodeMin[c], nodeMax[c]});
            max[c] = std::max({max[c], nodeMin[c], nodeMax[c]});
        }
    }
    if (!anyBox)
        return false;
    centre = (min + max) / 2.0;
    return true;
}

VykNode* VykScene::FindNodeByName(const char* name) const
{
    if (!name)
        return nullptr;
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    const int count = GetMemberCount(nodes);
    for (int i = 0; i < count; ++i) {
        VykObject* node = GetMember(nodes, i);
        if (VykString(node->GetName()) == name)
            return static_cast<VykNode*>(node);
    }
    return nullptr;
}
bool VykScene::AddNode(VykNode* node) { return ConnectMember(node); }
bool VykScene::RemoveNode(VykNode* node) { return DisconnectMember(node); }

int VykScene::GetGeometryCount() const { return GetMemberCountOfClass(VykGeometry::ClassId); }
VykGeometry* VykScene::GetGeometry(int index) const
{
    return static_cast<VykGeometry*>(GetMemberOfClass(VykGeometry::ClassId, index));
}
bool VykScene::AddGeometry(VykGeometry* geometry) { return ConnectMember(geometry); }
bool VykScene::RemoveGeometry(VykGeometry* geometry) { return DisconnectMember(geometry); }

int VykScene::GetVideoCount() const { return GetMemberCountOfClass(VykVideo::ClassId); }
VykVideo* VykScene::GetVideo(int index) const
{
    return static_cast<VykVideo*>(GetMemberOfClass(VykVideo::ClassId, index));
}
bool VykScene::AddVideo(VykVideo* video) { return ConnectMember(video); }
bool VykScene::RemoveVideo(VykVideo* video) { return DisconnectMember(video); }

int VykScene::GetCurveOnSurfaceCount() const
{
    const VykCriteria surfaces = VykCriteria::ObjectType(VykNurbsSurface::ClassId);
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    const int count = GetMemberCount(surfaces);
    int total = 0;
    for (int i = 0; i < count; ++i)
        total += GetMember(surfaces, i)->GetRootProperty().GetSrcObjectCountByCriteria(nodes);
    return total;
}

// ---- Time warps

VykTimeWarpSet* VykScene::CreateTimeWarpSet(const char* takeName)
{
    if (!takeName)
        return nullptr;
    int index = -1;
    if (VykTimeWarpSet* old = reinterpret_cast<VykTimeWarpSet*>(mTimeWarpSets.Find(takeName, &index))) {
        mTimeWarpSets.RemoveAt(index);
        old->Release();
    }
    VykTimeWarpSet* record = VykTimeWarpSet::Create();
    if (!mTimeWarpSets.Add(takeName, reinterpret_cast<intptr_t>(record))) {
        record->Release();
        return nullptr;
    }
    return record;
}

VykTimeWarpSet* VykScene::FindTimeWarpSet(const char* takeName)
{
    if (!takeName)
        return nullptr;
    return reinterpret_cast<VykTimeWarpSet*>(mTimeWarpSets.Find(takeName));
}

void VykScene::ReleaseTimeWarpSets()
{
    for (int i = 0; i < mTimeWarpSets.GetCount(); ++i) {
        if (VykTimeWarpSet* record = reinterpret_cast<VykTimeWarpSet*>(mTimeWarpSets.GetAt(i)))
            record->Release();
    }
    mTimeWarpSets.Clear();
}

// ---- Other operations

VykClassId VykScene::GetNodeAttributeClassId(int attributeType)
{
    switch (attributeType) {
    case 0: return VykNodeAttribute::ClassId;
    case 1: return VykNull::ClassId;
    case 2: return VykMarker::ClassId;
    case 3: return VykSkeleton::ClassId;
    case 4: return VykMesh::ClassId;
    case 5: return VykNurbs::ClassId;
    case 6: return VykPatch::ClassId;
    case 7: return VykCamera::ClassId;
    case 8: return VykCameraStereo::ClassId;
    case 9: return VykCameraSwitcher::ClassId;
    case 10: return VykLight::ClassId;
    case 11: return VykOpticalReference::ClassId;
    case 12: return VykMarker::ClassId;
    case 13: return VykNurbsCurve::ClassId;
    case 14: return VykTrimNurbsSurface::ClassId;
    case 15: return VykBoundary::ClassId;
    case 16: return VykNurbsSurface::ClassId;
    case 17: return VykShape::ClassId;
    case 18: return VykLODGroup::ClassId;
    case 19: return VykSubDiv::ClassId;
    case 20: return VykCachedEffect::ClassId;
    case 21: return VykLine::ClassId;
    default: return VykNodeAttribute::ClassId;
    }
}

void VykScene::DeleteOwnedSettings()
{
    vyk_scene_detail::DeleteValue(mGlobalLightSettings);
    vyk_scene_detail::DeleteValue(mGlobalCameraSettings);
}

void VykScene::CollectDestroyOrder(VykScene* scene, VykArray<VykObject*>& order)
{
    using namespace vyk_scene_detail;
    if (!scene)
        return;
    VykArray<VykObject*> start;
    start.Add(scene);
    const int memberCount = scene->GetMemberCount();
    for (int i = 0; i < memberCount; ++i)
        start.Add(scene->GetMember(i));

    // Objects met but not yet visited, with the number of their destination
    // connections not yet walked.
    VykMap<VykObject*, int> pending;
    VykMap<VykObject*, bool> visited;
    VykArray<VykObject*> stack;
    auto visit = [&](VykObject* first) {
        stack.Add(first);
        while (stack.GetCount() > 0) {
            VykObject* object = stack[stack.GetCount() - 1];
            stack.RemoveLast();
            pending.Remove(object);
            if (!visited.Insert(object, true).second)
                continue;
            order.Add(object);
            ForEachProperty(object, [&](const VykProperty& property) {
                const int sources = property.GetSrcCount();
                for (int i = 0; i < sources; ++i) {
                    VykObject* owner = property.GetSrc(i).GetOwner();
                    if (!owner || visited.Find(owner))
                        continue;
                    auto* entry = pending.Find(owner);
                    if (!entry)
                        entry = pending.Insert(owner, CountDestinationConnections(owner)).first;
                    if (--entry->GetValue() <= 0)
                        stack.Add(owner);
                }
            });
        }
    };
    for (VykObject* object : start)
        visit(object);

    // Cut what ties the order to objects outside it.
    auto isVisited = [&](const VykObject* owner) { return owner && visited.Find(const_cast<VykObject*>(owner)); };
    for (VykObject* object : start)
        CutDestinations(object, [&](const VykObject* owner) { return !isVisited(owner); });
    VykArray<VykObject*> leftOver;
    for (auto* entry = pending.First(); entry; entry = pending.Next(entry))
        leftOver.Add(entry->GetKey());
    for (VykObject* object : leftOver)
        CutDestinations(object, [&](const VykObject* owner) { return isVisited(owner); });
}

void VykScene::FastDestroy()
{
    using namespace vyk_scene_detail;
    VykManager* manager = GetManager();
    if (manager) {
        manager->BeginDeferredRemovals();
        manager->UnregisterObject(this);
        // Fast destruction tells no evaluator; the default one may cache curve
        // nodes of this scene for properties outside it.
        if (VykObject* fallback = manager->FindDefaultEvaluator())
            static_cast<VykAnimEvaluator*>(fallback)->ClearStateCache();
    }
    // The evaluator and the stacks are destroyed below without telling the
    // scene, so it lets go of them first.
    mSceneEvaluator = nullptr;
    mActiveAnimStack = nullptr;
    DeleteOwnedSettings();
    ReleaseTimeWarpSets();
    DestroyLoneSceneThumbnail(*this);

    VykSetFastDestroy(true);
    VykArray<VykObject*> order;
    CollectDestroyOrder(this, order);
    for (VykObject* object : order)
        object->WipeRootConnections();
    VykArray<VykDocument*> documents;
    for (int i = 1; i < order.GetCount(); ++i) {
        VykObject* object = order[i];
        if (object->IsRuntime(VykDocument::ClassId))
            documents.Add(static_cast<VykDocument*>(object));
        else
            object->Destroy(false);
    }
    for (VykDocument* document : documents) {
        if (document->IsRuntime(VykScene::ClassId)) {
            VykSetFastDestroy(false);
            static_cast<VykScene*>(document)->FastDestroy();
            VykSetFastDestroy(true);
        } else {
            document->Destroy(false);
        }
    }

    mRootNode = nullptr;
    VykDocument::Destruct(true);
    VykSetFastDestroy(false);
    if (manager)
        manager->EndDeferredRemovals();
    this->~VykScene();
    VykFree(this);
}
