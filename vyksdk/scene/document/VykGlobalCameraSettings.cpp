#include "vyksdk/scene/document/VykGlobalCameraSettings.h"

#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykPropertyInfo.h"
#include "vyksdk/kernel/VykPropertyPage.h"
#include "vyksdk/kernel/VykPropertyPageCopy.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <typeinfo>

namespace vyk_global_camera_settings_detail {

constexpr const char* kCameraSwitcherName = "Camera Switcher";
constexpr double kFar = 10000.0;

// One producer camera: its node's name and its standard set-up.
struct ProducerRow {
    const char* nodeName;
    int projection;
    VykDouble3 position;
    VykDouble3 upVector;
};

// In creation order; the rows index VykGlobalCameraSettings::ProducerCamera.
constexpr ProducerRow kProducers[] = {
    {"Producer Perspective", 0, {0.0, 75.0, 300.0}, {0.0, 1.0, 0.0}},
    {"Producer Front", 1, {0.0, 0.0, kFar}, {0.0, 1.0, 0.0}},
    {"Producer Back", 1, {0.0, 0.0, -kFar}, {0.0, 1.0, 0.0}},
    {"Producer Left", 1, {-kFar, 0.0, 0.0}, {0.0, 1.0, 0.0}},
    {"Producer Right", 1, {kFar, 0.0, 0.0}, {0.0, 1.0, 0.0}},
    {"Producer Top", 1, {0.0, kFar, 0.0}, {0.0, 0.0, -1.0}},
    {"Producer Bottom", 1, {0.0, -kFar, 0.0}, {0.0, 0.0, -1.0}},
};
constexpr int kProducerCount = static_cast<int>(std::size(kProducers));
constexpr int kPerspectiveRow = 0;
constexpr const char* kDefaultCameraName = kProducers[kPerspectiveRow].nodeName;

// The rows in the order of copying and destruction: Perspective, Top, Bottom,
// Front, Back, Right, Left.
constexpr int kCopyOrder[] = {0, 5, 6, 1, 2, 4, 3};

constexpr double kFieldOfView = 40.0;
constexpr double kNearPlane = 0.1;

// Whether a reset of camera tells its notices to no one, and copies class
// defaults that read as themselves. A camera of this very class ignores
// set-request notices (VykObject::PropertyNotify) and, without handlers,
// tells its set notices to no one. *classPlain caches the class page's answer
// for one set-up of the cameras (-1: not yet worked out).
bool ResetIsQuiet(VykCamera* camera, int* classPlain)
{
    if (typeid(*camera) != typeid(VykCamera) || camera->GetListeners().GetHandlerCount() != 0)
        return false;
    if (*classPlain < 0)
        *classPlain = VykClassDefaultsReadAsThemselves(camera->GetClassRootProperty()) ? 1 : 0;
    return *classPlain == 1;
}

// The ids of the camera properties the set-up sets, in the order it sets them.
constexpr int kCameraSetUpCount = 7;
void GetCameraSetUpIds(VykCamera* camera, int32_t* ids)
{
    ids[0] = camera->FieldOfView.GetHandle().GetId();
    ids[1] = camera->FocalLength.GetHandle().GetId();
    ids[2] = camera->NearPlane.GetHandle().GetId();
    ids[3] = camera->FarPlane.GetHandle().GetId();
    ids[4] = camera->CameraProjectionType.GetHandle().GetId();
    ids[5] = camera->UpVector.GetHandle().GetId();
    ids[6] = camera->Position.GetHandle().GetId();
}

// Whether the set-up below gives a camera with a quiet reset what a reset
// followed by the set-up gives it: a page reading everything else from the
// class page stores nothing in a reset, and the set-up's values land the same
// (kept, or dropped where they equal the class default) either way: a camera
// just made, or one set up before and changed in nothing else.
bool ResetLeavesCameraAsItIs(VykCamera* camera)
{
    int32_t setUpIds[kCameraSetUpCount];
    GetCameraSetUpIds(camera, setUpIds);
    return VykReadsOnlyFromClassPage(camera->GetRootProperty(), camera->GetClassRootProperty(), setUpIds,
                                     kCameraSetUpCount);
}

VykPropertyPage* PlainObjectPage(VykObject* object, bool ownValuesAllowed, const VykPropertyPage** classPage);

// The page of a camera that reads the very ids of its root class page (see
// VykPropertyPage::FindsSourceIdsByName), with that class page; null otherwise.
VykPropertyPage* ResetPage(VykCamera* camera, const VykPropertyPage** classPage)
{
    VykPropertyPage* page = PlainObjectPage(camera, true, classPage);
    return page && page->FindsSourceIdsByName() ? page : nullptr;
}

// Whether a reset to the class defaults copies the property at id of a root
// class page: the reset walks every type with a value but references, and
// skips what lies below a reference.
bool ResetCopies(const VykPropertyPage* classPage, int32_t id)
{
    const auto typeAt = [classPage](int32_t at) {
        const VykPageEntry* entry = classPage->FindLocal(at);
        return entry && entry->definition ? entry->definition->GetType() : 0;
    };
    const int type = typeAt(id);
    if (type == eVykReference || !VykTypeHasValue(type))
        return false;
    for (int32_t up = classPage->GetParentId(id); up > 0; up = classPage->GetParentId(up)) {
        if (typeAt(up) == eVykReference)
            return false;
    }
    return true;
}

// What a quiet reset does to a camera whose page reads the very ids of its
// root class page: each property the reset copies drops its own value; the
// others are only told set requests, which reach no one. False, with
// nothing done, when the pages are not so.
bool DropValuesAQuietResetDrops(VykCamera* camera)
{
    const VykPropertyPage* classPage = nullptr;
    VykPropertyPage* page = ResetPage(camera, &classPage);
    int count = 0;
    const VykPropertyPage::TreeStep* steps = page ? classPage->GetTreeOrder(&count) : nullptr;
    if (!steps)
        return false;
    for (int i = 0; i < count && page->GetEntryCount() != 0; ++i) {
        const VykPageEntry* local = page->FindLocal(steps[i].id);
        if (local && local->value && ResetCopies(classPage, steps[i].id))
            page->InheritValue(steps[i].id);
    }
    return true;
}

// The connection point of an object's root, when its own page holds one.
VykConnectionPoint* RootPointOf(const VykObject* object)
{
    const VykPropertyHandle root = object->GetRootProperty().GetHandle();
    const VykPageEntry* own = root.IsValid() && root.GetId() == 0 ? root.GetPage()->FindLocal(0) : nullptr;
    return own && own->holder ? own->holder->GetPoint() : nullptr;
}

// The node whose root is the only destination of the attribute's root (the
// one place a producer camera is set on), read from the root's own point
// (given in *point when asked for); null when the root lists another
// destination, or none.
VykNode* SoleNodeOf(const VykNodeAttribute* attribute, VykConnectionPoint** point = nullptr)
{
    VykConnectionPoint* root = RootPointOf(attribute);
    if (point)
        *point = root;
    if (!root || root->GetParent() || root->GetDstCount() != 1)
        return nullptr;
    VykObject* owner = VykPropertyHandle::RootOwnerOf(root->GetConnections().mDestinations[0].mPoint);
    return owner && owner->GetRuntimeClassId().IsValid() && owner->IsRuntime(VykNode::ClassId)
               ? static_cast<VykNode*>(owner)
               : nullptr;
}

// The node a producer camera is set on: its sole node without a class query,
// else what GetNode(0) finds.
VykNode* NodeOf(const VykNodeAttribute* attribute)
{
    VykNode* node = SoleNodeOf(attribute);
    return node ? node : attribute->GetNode(0);
}

void SetUpProducerNode(VykNode* node, const VykDouble3& position);

// Sets the camera back to its class defaults, then places it as a producer
// camera; its node, when it has one, is hidden and moved to the position.
void SetUpProducerCamera(VykCamera* camera, int projection, const VykDouble3& position, const VykDouble3& upVector,
                         int* classPlain)
{
    if (!camera)
        return;
    if (ResetIsQuiet(camera, classPlain) && (ResetLeavesCameraAsItIs(camera) || DropValuesAQuietResetDrops(camera)))
        camera->lastUpDirection = VykVector4(0.0, 1.0, 0.0, 1.0);
    else
        camera->Reset();
    camera->FieldOfView.Set(kFieldOfView);
    camera->FocalLength.Set(camera->ComputeFocalLength(kFieldOfView));
    camera->NearPlane.Set(kNearPlane);
    camera->FarPlane.Set(kFar);
    camera->CameraProjectionType.Set(static_cast<int32_t>(projection));
    camera->UpVector.Set(upVector);
    camera->Position.Set(position);
    if (VykNode* node = NodeOf(camera))
        SetUpProducerNode(node, position);
}

// The set-up's part on the node of a producer camera: hidden and moved to the
// camera's position.
void SetUpProducerNode(VykNode* node, const VykDouble3& position)
{
    node->SetVisibility(false);
    VykProperty show = node->FindProperty("Show");
    if (show.IsValid())
        show.Set(false);
    VykProperty translation = node->FindProperty("Lcl Translation");
    if (translation.IsValid())
        translation.Set(position);
}

// ---- Set-ups given at once
//
// Setting up a producer camera just made, on a node just made, stores the
// same few values on the two pages each time, as long as their class pages
// are as they were: the first set-up of each row notes what it stored, and
// later new cameras of the row take copies of those values directly, without
// the resets, value comparisons and notices (which reach no one for such a
// camera and node) that the set-up goes through.

// The node properties the set-up sets, in its order: visibility, "Show",
// "Lcl Translation"; then the default attribute index, which taking the
// camera as attribute writes on a node just made.
constexpr int kNodeSetUpCount = 4;
constexpr int kNodeValuesSetUp = 3;
constexpr VykNodeProperty kNodeSetUpProperties[kNodeSetUpCount] = {
    VykNodeProperty::Visibility, VykNodeProperty::Show, VykNodeProperty::LclTranslation,
    VykNodeProperty::DefaultAttributeIndex};

// Stored values are plain numbers, vectors and enums of at most this size.
constexpr size_t kStoredBytes = 32;

struct StoredValue
{
    int32_t id;
    int32_t parentId;
    int32_t type;
    alignas(8) unsigned char bytes[kStoredBytes];
};

// What the set-up stored on one page (instanced from classPage, whose write
// stamp was classStamp) at the ids it sets, with the parent id of the root's
// entry (which the node's connection makes on the page) and the stored
// values' places in the order of their ids.
template <int kCount>
struct PageSetUp
{
    const VykPropertyPage* classPage;
    uint64_t classStamp;
    int32_t ids[kCount];
    int32_t storedCount;
    StoredValue stored[kCount];
    int32_t rootParentId;
    int32_t byId[kCount];
};

struct ProducerSetUp
{
    bool valid;
    PageSetUp<kCameraSetUpCount> camera;
    PageSetUp<kNodeSetUpCount> node;
};

// Per thread: a thread's scenes read the class pages it sees as they are.
thread_local ProducerSetUp tProducerSetUps[kProducerCount];

bool IsPlainStoredType(int type)
{
    return (VykTypeCopiesAsBytes(type) || type == eVykBool) && VykGetValueSize(type) <= kStoredBytes;
}

// The page of an object's root, when it is instanced straight from the
// object's class page, defines nothing itself and, with ownValuesAllowed
// false, holds no value of its own; null otherwise. *classPage gets the class page.
VykPropertyPage* PlainObjectPage(VykObject* object, bool ownValuesAllowed, const VykPropertyPage** classPage)
{
    const VykPropertyHandle root = object->GetRootProperty().GetHandle();
    const VykPropertyHandle* classRoot = object->GetClassId().GetRootProperty(object->GetManager());
    if (!root.IsValid() || root.GetId() != 0 || !classRoot || !classRoot->IsValid() || classRoot->GetId() != 0)
        return nullptr;
    VykPropertyPage* page = root.GetPage();
    const VykPropertyPage* from = classRoot->GetPage();
    if (page->GetInstancedFrom() != from || from->GetOwner() || page->HoldsOwnDefinitions() ||
        (!ownValuesAllowed && page->HoldsOwnValuesBesides(nullptr, 0)))
        return nullptr;
    *classPage = from;
    return page;
}

// A producer camera and its node just made, before the camera is set on the
// node: whether they are in the state a set-up can be given at once or noted
// in, with their pages, their class pages and those pages' write stamps when
// the pair was found so, and the ids the set-up writes.
struct NewPair
{
    bool plain = false;
    // The noted set-up was given at once (the class pages were as stamped).
    bool given = false;
    uint64_t cameraClassStamp = 0;
    uint64_t nodeClassStamp = 0;
    VykPropertyPage* cameraPage = nullptr;
    VykPropertyPage* nodePage = nullptr;
    const VykPropertyPage* cameraClass = nullptr;
    const VykPropertyPage* nodeClass = nullptr;
    int32_t cameraIds[kCameraSetUpCount];
    int32_t nodeIds[kNodeSetUpCount];
};

// Whether the object is of exactly that class and heard by no one.
template <typename T>
bool IsPlainInstance(T* object)
{
    return typeid(*object) == typeid(T) && object->GetListeners().GetHandlerCount() == 0;
}

// The node's page holds no entry at the set-up's ids, and the node's own
// properties of those rows are on that page at those ids.
bool NodeTakesIds(VykNode* node, const VykPropertyPage* nodePage, const int32_t* nodeIds)
{
    const VykNodeProperties& properties = node->GetNodeProperties();
    // A page without entries holds none at the ids.
    const bool empty = nodePage->GetEntryCount() == 0;
    for (int i = 0; i < kNodeSetUpCount; ++i) {
        // A copy: the property the row gives is a temporary.
        const VykPropertyHandle handle = properties[kNodeSetUpProperties[i]].GetHandle();
        if (handle.GetPage() != nodePage || handle.GetId() != nodeIds[i] || (!empty && nodePage->FindLocal(nodeIds[i])))
            return false;
    }
    return true;
}

// Whether a camera and node of these very classes, told nothing by anyone,
// are in the state a set-up can be given at once or noted in: the camera's
// page holds no value of its own, and neither page holds an entry at an id
// the set-up sets. Fills the pair. shape is the first pair of the set found
// so (null while there is none): every later pair made from the same class
// pages reads the same ids, so it is only checked to be as plain.
bool TakesSetUpAtOnce(VykCamera* camera, VykNode* node, NewPair& pair, const NewPair* shape)
{
    if (!camera || !node || !IsPlainInstance(camera) || !IsPlainInstance(node))
        return false;
    if (shape) {
        // A camera just made of the same class page holds nothing of its own.
        const VykPropertyHandle cameraRoot = camera->GetRootProperty().GetHandle();
        const VykPropertyHandle nodeRoot = node->GetRootProperty().GetHandle();
        if (!cameraRoot.IsValid() || cameraRoot.GetId() != 0 || !nodeRoot.IsValid() || nodeRoot.GetId() != 0)
            return false;
        VykPropertyPage* cameraPage = cameraRoot.GetPage();
        VykPropertyPage* nodePage = nodeRoot.GetPage();
        if (cameraPage->GetInstancedFrom() != shape->cameraClass || cameraPage->GetEntryCount() != 0 ||
            nodePage->GetInstancedFrom() != shape->nodeClass || nodePage->HoldsOwnDefinitions() ||
            shape->cameraClass->GetWriteStamp() != shape->cameraClassStamp ||
            shape->nodeClass->GetWriteStamp() != shape->nodeClassStamp)
            return false;
        GetCameraSetUpIds(camera, pair.cameraIds);
        if (!std::equal(pair.cameraIds, pair.cameraIds + kCameraSetUpCount, shape->cameraIds) ||
            !NodeTakesIds(node, nodePage, shape->nodeIds))
            return false;
        std::copy(shape->nodeIds, shape->nodeIds + kNodeSetUpCount, pair.nodeIds);
        pair.cameraPage = cameraPage;
        pair.nodePage = nodePage;
        pair.cameraClass = shape->cameraClass;
        pair.nodeClass = shape->nodeClass;
        pair.cameraClassStamp = shape->cameraClassStamp;
        pair.nodeClassStamp = shape->nodeClassStamp;
        return true;
    }
    pair.cameraPage = PlainObjectPage(camera, false, &pair.cameraClass);
    pair.nodePage = PlainObjectPage(node, true, &pair.nodeClass);
    if (!pair.cameraPage || !pair.nodePage)
        return false;
    GetCameraSetUpIds(camera, pair.cameraIds);
    for (int i = 0; i < kCameraSetUpCount; ++i) {
        if (pair.cameraIds[i] <= 0 || pair.cameraPage->FindLocal(pair.cameraIds[i]))
            return false;
    }
    const VykNodeProperties& properties = node->GetNodeProperties();
    for (int i = 0; i < kNodeSetUpCount; ++i) {
        pair.nodeIds[i] = properties[kNodeSetUpProperties[i]].GetHandle().GetId();
        if (pair.nodeIds[i] <= 0)
            return false;
    }
    if (!NodeTakesIds(node, pair.nodePage, pair.nodeIds))
        return false;
    pair.cameraClassStamp = pair.cameraClass->GetWriteStamp();
    pair.nodeClassStamp = pair.nodeClass->GetWriteStamp();
    return true;
}

// Notes the values page holds of its own at the ids; false when one of those
// entries holds anything else, or a value that is not stored plainly.
template <int kCount>
bool NoteStored(const VykPropertyPage* page, const VykPropertyPage* classPage, const int32_t* ids,
                PageSetUp<kCount>& setUp)
{
    const VykPageEntry* root = classPage->FindEntry(0);
    if (!root)
        return false;
    setUp.rootParentId = root->parentId;
    setUp.classPage = classPage;
    setUp.classStamp = classPage->GetWriteStamp();
    setUp.storedCount = 0;
    for (int i = 0; i < kCount; ++i) {
        setUp.ids[i] = ids[i];
        const VykPageEntry* entry = page->FindLocal(ids[i]);
        if (!entry)
            continue;
        const VykPropertyValue* value = entry->value;
        if (!value || entry->definition || entry->holder || !entry->flags.IsEmpty() ||
            !IsPlainStoredType(value->GetType()) || !value->GetValue())
            return false;
        StoredValue& stored = setUp.stored[setUp.storedCount++];
        stored.id = ids[i];
        stored.parentId = entry->parentId;
        stored.type = value->GetType();
        std::memset(stored.bytes, 0, kStoredBytes);
        std::memcpy(stored.bytes, value->GetValue(), value->GetSize());
    }
    for (int i = 0; i < setUp.storedCount; ++i)
        setUp.byId[i] = i;
    std::sort(setUp.byId, setUp.byId + setUp.storedCount,
              [&setUp](int32_t a, int32_t b) { return setUp.stored[a].id < setUp.stored[b].id; });
    return true;
}

// Whether the noted set-up applies to a page over classPage with these ids.
template <int kCount>
bool StillApplies(const PageSetUp<kCount>& setUp, const VykPropertyPage* classPage, const int32_t* ids)
{
    return setUp.classPage == classPage && setUp.classStamp == classPage->GetWriteStamp() &&
           std::memcmp(setUp.ids, ids, sizeof(setUp.ids)) == 0;
}

// Whether the entry holds a value of the stored type with the stored bytes.
bool HoldsStoredBytes(const VykPageEntry* entry, const StoredValue& stored)
{
    const VykPropertyValue* value = entry && entry->value ? entry->value : nullptr;
    if (!value || value->GetType() != stored.type)
        return false;
    const void* bytes = value->GetValue();
    return bytes && std::memcmp(bytes, stored.bytes, VykGetValueSize(stored.type)) == 0;
}

// Gives page the noted value at its id: a new own entry where the page holds
// none (entry null), else the noted bytes written over what entry holds.
void StoreNoted(VykPropertyPage* page, const StoredValue& stored, VykPageEntry* entry)
{
    if (!entry) {
        VykPropertyValue* value = VykPropertyValue::Create(stored.bytes, stored.type);
        value->AddRef();
        page->AddLocalEntry(stored.id, stored.parentId)->value = value;
    } else if (!HoldsStoredBytes(entry, stored)) {
        page->NoteWrite();
        entry->value->Set(stored.bytes, stored.type);
    }
}

// Gives a page just made, holding none of the ids, own copies of the noted
// values and, when it holds none, the root's entry that the connection laid
// next takes: all in one step.
template <int kCount>
void GiveStored(VykPropertyPage* page, const PageSetUp<kCount>& setUp)
{
    VykPropertyPageCopy::Entry entries[kCount + 1];
    int count = 0;
    if (page->GetEntryCount() == 0 || !page->FindLocal(0))
        entries[count++] = {0, setUp.rootParentId, nullptr};
    try {
        for (int i = 0; i < setUp.storedCount; ++i) {
            const StoredValue& stored = setUp.stored[setUp.byId[i]];
            VykPropertyValue* value = VykPropertyValue::Create(stored.bytes, stored.type);
            value->AddRef();
            entries[count++] = {stored.id, stored.parentId, value};
        }
    } catch (...) {
        for (int i = 0; i < count; ++i) {
            if (entries[i].value)
                entries[i].value->Release();
        }
        throw;
    }
    VykPropertyPageCopy::GiveEntries(page, entries, count);
}

// Whether an object's root, on its page, lists no destination: a page
// without entries holds no connection point.
bool RootListsNoDestination(const VykObject* object, const VykPropertyPage* rootPage)
{
    return rootPage->GetEntryCount() == 0 || object->GetRootProperty().GetHandle().GetDstCount() == 0;
}

// Whether the camera and node just made (their roots on the pair's pages)
// list no destination on their roots: the connection can then be laid as
// LayConnection does.
bool CanLayConnection(VykCamera* camera, VykNode* node, const NewPair& pair)
{
    return RootListsNoDestination(node, pair.nodePage) && RootListsNoDestination(camera, pair.cameraPage);
}

// Lays the connection of a camera just made to its node just made as the
// node's root property connecting the camera would, in one step: for a camera
// and node of exactly these classes, the node in no document, the notices of
// the connection change nothing and reach no one.
bool LayConnection(VykCamera* camera, VykNode* node)
{
    return node->GetRootProperty().GetHandle().ConnectSrc(camera->GetRootProperty().GetHandle(),
                                                          VykNormaliseConnectionType(0));
}

// Sets the camera on its node, as VykNode::SetNodeAttribute does on a node
// just made, and, when the row's noted set-up applies to the pair, gives it
// that set-up at once: the connection is laid directly (a node just made
// holds no attribute to look through or let go), and the default attribute
// index it writes comes with the noted values. shape: see TakesSetUpAtOnce.
void AttachNewProducerCamera(VykCamera* camera, VykNode* node, int row, NewPair& pair, const NewPair* shape)
{
    const ProducerSetUp& noted = tProducerSetUps[row];
    pair.plain = TakesSetUpAtOnce(camera, node, pair, shape);
    if (!pair.plain || !noted.valid || !StillApplies(noted.camera, pair.cameraClass, pair.cameraIds) ||
        !StillApplies(noted.node, pair.nodeClass, pair.nodeIds) || !CanLayConnection(camera, node, pair)) {
        node->SetNodeAttribute(camera);
        return;
    }
    camera->lastUpDirection = VykVector4(0.0, 1.0, 0.0, 1.0);
    GiveStored(pair.cameraPage, noted.camera);
    GiveStored(pair.nodePage, noted.node);
    // Should the connection not be laid, the camera is set on its node the
    // ordinary way, and the set-up that follows stores its values over these.
    if (!LayConnection(camera, node)) {
        node->SetNodeAttribute(camera);
        return;
    }
    pair.given = true;
}

// Whether a pair given its set-up at once is done: its class pages stayed
// as they were meanwhile.
bool GivenSetUpHolds(const NewPair& pair)
{
    return pair.given && pair.cameraClassStamp == pair.cameraClass->GetWriteStamp() &&
           pair.nodeClassStamp == pair.nodeClass->GetWriteStamp();
}

// Sets up a producer camera just made on its node just made, once every pair
// of the set is made and attached, when the set-up given at once does not
// hold (GivenSetUpHolds): through SetUpProducerCamera, which notes what it
// stored when it went the quiet way.
void SetUpNewProducerCamera(VykCamera* camera, VykNode* node, int row, const NewPair& pair, int* classPlain)
{
    const ProducerRow& producer = kProducers[row];
    ProducerSetUp& noted = tProducerSetUps[row];
    const bool plain = pair.plain && !pair.given && SoleNodeOf(camera) == node;
    // Whether the set-up goes the quiet way, as SetUpProducerCamera works it out.
    const bool quiet = plain && ResetIsQuiet(camera, classPlain) && ResetLeavesCameraAsItIs(camera);
    const uint64_t cameraStamp = plain ? pair.cameraClass->GetWriteStamp() : 0;
    const uint64_t nodeStamp = plain ? pair.nodeClass->GetWriteStamp() : 0;
    SetUpProducerCamera(camera, producer.projection, producer.position, producer.upVector, classPlain);
    noted.valid = false;
    // Noted only when the set-up read the class pages as they still are.
    if (quiet && cameraStamp == pair.cameraClass->GetWriteStamp() && nodeStamp == pair.nodeClass->GetWriteStamp() &&
        camera->GetNode(0) == node) {
        noted.valid = NoteStored(pair.cameraPage, pair.cameraClass, pair.cameraIds, noted.camera) &&
                      NoteStored(pair.nodePage, pair.nodeClass, pair.nodeIds, noted.node);
    }
}

// ---- Restores from the noted set-up
//
// Restoring a producer camera that a reader changed a few values of (a
// background colour, say) would reset every property of the camera and set
// the set-up's values again. When the camera, its node and their class pages
// are as plain as a noted set-up needs, the outcome is known entry by entry:
// the camera page's own values the reset drops go, the set-up's noted values
// are stored, and a node that reads the set-up's values already is left as
// it is (setting them again would store the same bytes and tell no one).

// At most this many own values besides the set-up's are dropped at once.
constexpr int kMaxDroppedValues = 16;

// Whether an own entry holds nothing but a plain value.
bool IsPlainValueEntry(const VykPageEntry* entry)
{
    return entry->value && !entry->definition && !entry->holder && entry->flags.IsEmpty() &&
           IsPlainStoredType(entry->value->GetType());
}

template <int kCount>
const StoredValue* FindStored(const PageSetUp<kCount>& setUp, int32_t id)
{
    for (int i = 0; i < setUp.storedCount; ++i) {
        if (setUp.stored[i].id == id)
            return &setUp.stored[i];
    }
    return nullptr;
}

// Whether the set-up would leave the node as it is: a node of this very
// class, heard by no one and in no scene, whose values at the set-up's ids
// are those the noted set-up holds (or, where it holds none, the class's).
bool NodeHoldsSetUp(VykNode* node, const ProducerSetUp& noted)
{
    const VykPropertyPage* nodeClass = nullptr;
    const VykPropertyPage* page = typeid(*node) == typeid(VykNode) && node->GetListeners().GetHandlerCount() == 0
                                      ? PlainObjectPage(node, true, &nodeClass)
                                      : nullptr;
    if (!page || node->GetRootProperty().GetHandle().GetDstCount() != 0 ||
        noted.node.classPage != nodeClass || noted.node.classStamp != nodeClass->GetWriteStamp())
        return false;
    const VykNodeProperties& properties = node->GetNodeProperties();
    for (int i = 0; i < kNodeValuesSetUp; ++i) {
        // A copy: the property the row gives is a temporary.
        const VykPropertyHandle handle = properties[kNodeSetUpProperties[i]].GetHandle();
        if (handle.GetPage() != page || handle.GetId() != noted.node.ids[i])
            return false;
        const VykPageEntry* entry = page->FindLocal(handle.GetId());
        const StoredValue* stored = FindStored(noted.node, handle.GetId());
        if (stored ? !HoldsStoredBytes(entry, *stored) : entry && entry->value)
            return false;
    }
    return true;
}

// Restores the camera of the row as SetUpProducerCamera does, from the noted
// set-up. False, with nothing changed, when the camera, its page or the class
// pages are not as plain as that needs.
bool RestoreFromNotedSetUp(VykCamera* camera, int row, int* classPlain)
{
    const ProducerSetUp& noted = tProducerSetUps[row];
    if (!noted.valid || !ResetIsQuiet(camera, classPlain))
        return false;
    const VykPropertyPage* cameraClass = nullptr;
    VykPropertyPage* page = ResetPage(camera, &cameraClass);
    int32_t ids[kCameraSetUpCount];
    if (!page)
        return false;
    GetCameraSetUpIds(camera, ids);
    if (!StillApplies(noted.camera, cameraClass, ids))
        return false;
    // Every own entry but the root's is accounted for: at the set-up's ids,
    // or among the values the reset drops.
    int unaccounted = page->GetEntryCount() - (page->FindLocal(0) ? 1 : 0);
    VykPageEntry* entries[kCameraSetUpCount];
    const StoredValue* stored[kCameraSetUpCount];
    // The noted values follow the set-up's ids in order.
    int next = 0;
    for (int i = 0; i < kCameraSetUpCount; ++i) {
        const bool held = next < noted.camera.storedCount && noted.camera.stored[next].id == ids[i];
        stored[i] = held ? &noted.camera.stored[next++] : nullptr;
        entries[i] = page->FindLocal(ids[i]);
        if (!entries[i])
            continue;
        if (!IsPlainValueEntry(entries[i]) || (stored[i] && entries[i]->value->GetType() != stored[i]->type))
            return false;
        --unaccounted;
    }
    int32_t dropped[kMaxDroppedValues];
    int droppedCount = 0;
    const int idCount = unaccounted > 0 ? page->GetIdCount() : 0;
    for (int32_t id = 1; unaccounted > 0 && id < idCount; ++id) {
        const VykPageEntry* entry = page->FindLocal(id);
        if (!entry || std::find(ids, ids + kCameraSetUpCount, id) != ids + kCameraSetUpCount)
            continue;
        // A value right below the root, of a type the reset copies.
        if (!IsPlainValueEntry(entry) || entry->parentId != 0 || !ResetCopies(cameraClass, id) ||
            droppedCount == kMaxDroppedValues)
            return false;
        dropped[droppedCount++] = id;
        --unaccounted;
    }
    if (unaccounted != 0)
        return false;

    // The set-up's values first (the entries found stay where they are),
    // then the others the reset drops.
    camera->lastUpDirection = VykVector4(0.0, 1.0, 0.0, 1.0);
    for (int i = 0; i < kCameraSetUpCount; ++i) {
        if (stored[i])
            StoreNoted(page, *stored[i], entries[i]);
        else if (entries[i])
            page->InheritValue(ids[i]);
    }
    for (int i = 0; i < droppedCount; ++i)
        page->InheritValue(dropped[i]);
    return true;
}

// The write stamps of an object's page and of the page it is instanced from;
// false when it has no such pages.
bool GetPageStamps(const VykObject* object, uint64_t* page, uint64_t* classPage)
{
    const VykPropertyHandle root = object->GetRootProperty().GetHandle();
    const VykPropertyPage* own = root.IsValid() && root.GetId() == 0 ? root.GetPage() : nullptr;
    const VykPropertyPage* from = own ? own->GetInstancedFrom() : nullptr;
    if (!from)
        return false;
    *page = own->GetWriteStamp();
    *classPage = from->GetWriteStamp();
    return true;
}

// Whether the object, of exactly that class and heard by no one, kept its
// page and class page as the stamps noted them: setting it up again would
// store what it holds and tell no one.
template <typename T>
bool KeptSinceSetUp(T* object, uint64_t pageStamp, uint64_t classStamp)
{
    uint64_t page = 0;
    uint64_t classPage = 0;
    return pageStamp != 0 && typeid(*object) == typeid(T) && object->GetListeners().GetHandlerCount() == 0 &&
           GetPageStamps(object, &page, &classPage) && page == pageStamp && classPage == classStamp;
}

// Whether a camera of that very class and its sole node, of that very class
// too, are connected to each other only: the node's root point lists the
// camera as its one source and nothing else, the camera's lists no source.
bool DiesWithItsNodeAlone(const VykNodeAttribute* attribute, const VykConnectionPoint* from, const VykNode* soleNode,
                          const VykConnectionPoint* to)
{
    return typeid(*attribute) == typeid(VykCamera) && typeid(*soleNode) == typeid(VykNode) && to &&
           !to->GetParent() && from->GetSrcCount() == 0 && to->GetSrcCount() == 1 && to->GetDstCount() == 0;
}

// Destroys the node that holds the attribute, when there is one; the node's
// destruction takes the attribute with it. Fast destruction leaves sources
// and connections alone, so there the attribute is destroyed too, rather
// than survive with a connection to the freed node.
void DestroyNodeOf(VykNodeAttribute* attribute)
{
    if (!attribute)
        return;
    VykConnectionPoint* from = nullptr;
    VykNode* sole = SoleNodeOf(attribute, &from);
    VykNode* node = sole ? sole : attribute->GetNode(0);
    if (!node)
        return;
    // The sole node's root point is the one the camera's root lists.
    VykConnectionPoint* to = sole && !VykIsFastDestroy() ? from->GetConnections().mDestinations[0].mPoint : nullptr;
    if (to && DiesWithItsNodeAlone(attribute, from, sole, to)) {
        // The node would destroy the camera it alone holds, and the two
        // connection lists hold nothing but each other: they go without the
        // ownership query and the disconnection, in the same order.
        from->WipeConnections();
        to->WipeConnections();
        node->Destroy(false);
        attribute->Destroy(false);
        return;
    }
    const bool destroyAttribute = VykIsFastDestroy() && attribute->GetNodeCount() == 1;
    node->Destroy(false);
    if (destroyAttribute)
        attribute->Destroy(false);
}

} // namespace vyk_global_camera_settings_detail

VykGlobalCameraSettings::VykGlobalCameraSettings(VykManager* manager, VykScene* scene)
    : mScene(scene), mDefaultCamera(vyk_global_camera_settings_detail::kDefaultCameraName), mManager(manager)
{
}

VykGlobalCameraSettings::~VykGlobalCameraSettings()
{
    DestroyProducerCameras();
}

VykCamera*& VykGlobalCameraSettings::ProducerCamera(int row)
{
    switch (row) {
    case 1:
        return mCameraProducerFront;
    case 2:
        return mCameraProducerBack;
    case 3:
        return mCameraProducerLeft;
    case 4:
        return mCameraProducerRight;
    case 5:
        return mCameraProducerTop;
    case 6:
        return mCameraProducerBottom;
    default:
        return mCameraProducerPerspective;
    }
}

VykCamera* VykGlobalCameraSettings::ProducerCamera(int row) const
{
    return const_cast<VykGlobalCameraSettings*>(this)->ProducerCamera(row);
}

VykGlobalCameraSettings& VykGlobalCameraSettings::operator=(const VykGlobalCameraSettings& other)
{
    if (&other == this)
        return *this;
    mDefaultCamera = other.mDefaultCamera;
    mDefaultViewingMode = other.mDefaultViewingMode;
    // Cameras not made on either side both stand at their set-up.
    if (!mProducersMade && !other.mProducersMade)
        return *this;
    MakeProducerCameras();
    other.MakeProducerCameras();
    for (int row : vyk_global_camera_settings_detail::kCopyOrder) {
        VykCamera* target = ProducerCamera(row);
        const VykCamera* source = other.ProducerCamera(row);
        if (target && source && !HoldsSameSetUpAs(other, row))
            target->Copy(*source);
    }
    return *this;
}

bool VykGlobalCameraSettings::HoldsSameSetUpAs(const VykGlobalCameraSettings& other, int row) const
{
    using namespace vyk_global_camera_settings_detail;
    VykCamera* mine = ProducerCamera(row);
    VykCamera* theirs = other.ProducerCamera(row);
    const SetUpStamps& myStamps = mSetUpStamps[row];
    const SetUpStamps& theirStamps = other.mSetUpStamps[row];
    const auto same = [](const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; };
    return mine && theirs && KeptSinceSetUp(mine, myStamps.camera, myStamps.cameraClass) &&
           KeptSinceSetUp(theirs, theirStamps.camera, theirStamps.cameraClass) &&
           same(mine->GetName(), theirs->GetName()) &&
           same(mine->GetBackgroundMediaName(), theirs->GetBackgroundMediaName()) &&
           same(mine->GetBackgroundFileName(), theirs->GetBackgroundFileName()) &&
           same(mine->GetForegroundMediaName(), theirs->GetForegroundMediaName()) &&
           same(mine->GetForegroundFileName(), theirs->GetForegroundFileName());
}

bool VykGlobalCameraSettings::ProducerNodesHoldSameSetUp(const VykGlobalCameraSettings& other,
                                                         const VykCamera* producer) const
{
    using namespace vyk_global_camera_settings_detail;
    for (int row = 0; row < kProducerCount; ++row) {
        if (ProducerCamera(row) != producer)
            continue;
        VykNode* mine = producer ? NodeOf(producer) : nullptr;
        VykCamera* theirCamera = other.ProducerCamera(row);
        VykNode* theirs = theirCamera ? NodeOf(theirCamera) : nullptr;
        const SetUpStamps& myStamps = mSetUpStamps[row];
        const SetUpStamps& theirStamps = other.mSetUpStamps[row];
        return mine && theirs && KeptSinceSetUp(mine, myStamps.node, myStamps.nodeClass) &&
               KeptSinceSetUp(theirs, theirStamps.node, theirStamps.nodeClass);
    }
    return false;
}

bool VykGlobalCameraSettings::SetDefaultCamera(const char* name, VykStatus* status)
{
    using namespace vyk_global_camera_settings_detail;
    if (status)
        status->Clear();
    if (!name || !*name) {
        if (status)
            status->SetCode(VykStatus::InvalidParameter);
        return false;
    }
    bool accepted = std::strcmp(name, kCameraSwitcherName) == 0;
    for (const ProducerRow& producer : kProducers)
        accepted = accepted || std::strcmp(name, producer.nodeName) == 0;
    if (!accepted && mScene) {
        const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
        accepted = mScene->GetRootProperty().FindSrcObjectByCriteria(nodes, name) != nullptr;
    }
    if (!accepted) {
        if (status)
            status->SetCodeMessage(VykStatus::UnknownError, "Unable to find specified camera");
        return false;
    }
    mDefaultCamera = name;
    return true;
}

const char* VykGlobalCameraSettings::GetDefaultCamera() const { return mDefaultCamera.Buffer(); }
void VykGlobalCameraSettings::SetDefaultViewingMode(int mode) { mDefaultViewingMode = mode; }
int VykGlobalCameraSettings::GetDefaultViewingMode() const { return mDefaultViewingMode; }

void VykGlobalCameraSettings::RestoreDefaultSettings()
{
    using namespace vyk_global_camera_settings_detail;
    mDefaultCamera = kDefaultCameraName;
    mDefaultViewingMode = 0;
    // Cameras not yet made stand at their set-up when they are.
    if (!mProducersMade)
        return;
    int classPlain = -1;
    for (int row = 0; row < kProducerCount; ++row) {
        const ProducerRow& producer = kProducers[row];
        VykCamera* camera = ProducerCamera(row);
        if (!camera)
            continue;
        const SetUpStamps& stamps = mSetUpStamps[row];
        if (KeptSinceSetUp(camera, stamps.camera, stamps.cameraClass) ||
            RestoreFromNotedSetUp(camera, row, &classPlain)) {
            camera->lastUpDirection = VykVector4(0.0, 1.0, 0.0, 1.0);
            VykNode* node = NodeOf(camera);
            // A node in a scene hears its set-up through the scene's evaluator.
            const bool kept = node && node->GetRootProperty().GetHandle().GetDstCount() == 0 &&
                              (KeptSinceSetUp(node, stamps.node, stamps.nodeClass) ||
                               NodeHoldsSetUp(node, tProducerSetUps[row]));
            if (node && !kept)
                SetUpProducerNode(node, producer.position);
            NoteSetUpStamps(row, node);
            continue;
        }
        SetUpProducerCamera(camera, producer.projection, producer.position, producer.upVector, &classPlain);
        NoteSetUpStamps(row, NodeOf(camera));
    }
}

void VykGlobalCameraSettings::NoteSetUpStamps(int row, const VykNode* node)
{
    static_assert(kProducerCount == vyk_global_camera_settings_detail::kProducerCount);
    SetUpStamps& stamps = mSetUpStamps[row];
    stamps = SetUpStamps();
    const VykCamera* camera = ProducerCamera(row);
    if (camera && !vyk_global_camera_settings_detail::GetPageStamps(camera, &stamps.camera, &stamps.cameraClass))
        stamps.camera = 0;
    if (node && !vyk_global_camera_settings_detail::GetPageStamps(node, &stamps.node, &stamps.nodeClass))
        stamps.node = 0;
}

VykManager* VykGlobalCameraSettings::GetCameraManager() const
{
    if (mScene && mScene->GetManager())
        return mScene->GetManager();
    return mManager;
}

void VykGlobalCameraSettings::MakeProducerCameras() const
{
    if (!mProducersMade)
        const_cast<VykGlobalCameraSettings*>(this)->MakeProducerSet();
}

void VykGlobalCameraSettings::CreateProducerCameras()
{
    mDefaultCamera = vyk_global_camera_settings_detail::kDefaultCameraName;
    mDefaultViewingMode = 0;
    MakeProducerSet();
}

void VykGlobalCameraSettings::MakeProducerSet()
{
    using namespace vyk_global_camera_settings_detail;
    mProducersMade = true;
    VykManager* manager = GetCameraManager();
    VykNode* nodes[kProducerCount] = {};
    NewPair pairs[kProducerCount];
    const NewPair* shape = nullptr;
    for (int row = 0; row < kProducerCount; ++row) {
        VykCamera* camera = VykCamera::Create(manager, "");
        VykNode* node = VykNode::Create(manager, kProducers[row].nodeName);
        if (node && camera) {
            AttachNewProducerCamera(camera, node, row, pairs[row], shape);
            if (!shape && pairs[row].plain)
                shape = &pairs[row];
        }
        nodes[row] = node;
        // The previous set stays with the manager, no longer held here.
        LetGo(ProducerCamera(row));
        ProducerCamera(row) = camera;
        Hold(camera);
    }
    // Each new camera set up on its new node.
    int classPlain = -1;
    for (int row = 0; row < kProducerCount; ++row) {
        VykCamera* camera = ProducerCamera(row);
        const NewPair& pair = pairs[row];
        if (camera && nodes[row] && GivenSetUpHolds(pair)) {
            // The stamps NoteSetUpStamps reads, from the pages the pair holds:
            // the roots' pages and the class pages they are instanced from.
            mSetUpStamps[row] = {pair.cameraPage->GetWriteStamp(), pair.cameraClass->GetWriteStamp(),
                                 pair.nodePage->GetWriteStamp(), pair.nodeClass->GetWriteStamp()};
        } else if (camera && nodes[row]) {
            SetUpNewProducerCamera(camera, nodes[row], row, pair, &classPlain);
            NoteSetUpStamps(row, pair.given ? nodes[row] : NodeOf(camera));
        } else {
            SetUpProducerCamera(camera, kProducers[row].projection, kProducers[row].position,
                                kProducers[row].upVector, &classPlain);
            NoteSetUpStamps(row, camera ? NodeOf(camera) : nullptr);
        }
    }
}

void VykGlobalCameraSettings::ForgetAttribute(void* holder, const VykNodeAttribute* attribute)
{
    VykGlobalCameraSettings* settings = static_cast<VykGlobalCameraSettings*>(holder);
    for (int row = 0; row < vyk_global_camera_settings_detail::kProducerCount; ++row) {
        if (settings->ProducerCamera(row) == attribute)
            settings->ProducerCamera(row) = nullptr;
    }
    if (settings->mCameraSwitcher == attribute)
        settings->mCameraSwitcher = nullptr;
}

void VykGlobalCameraSettings::Hold(VykNodeAttribute* attribute)
{
    if (attribute)
        attribute->SetReleaseHandler(ForgetAttribute, this);
}

void VykGlobalCameraSettings::LetGo(VykNodeAttribute* attribute)
{
    if (attribute)
        attribute->SetReleaseHandler(nullptr, nullptr);
}

void VykGlobalCameraSettings::DestroyProducerCameras()
{
    using namespace vyk_global_camera_settings_detail;
    mProducersMade = true;
    for (int row : kCopyOrder) {
        VykCamera* camera = ProducerCamera(row);
        ProducerCamera(row) = nullptr;
        LetGo(camera);
        DestroyNodeOf(camera);
    }
    VykCameraSwitcher* cameraSwitcher = mCameraSwitcher;
    mCameraSwitcher = nullptr;
    LetGo(cameraSwitcher);
    DestroyNodeOf(cameraSwitcher);
}

bool VykGlobalCameraSettings::IsProducerCamera(const VykCamera* camera) const
{
    if (!camera)
        return false;
    for (int row = 0; row < vyk_global_camera_settings_detail::kProducerCount; ++row) {
        if (ProducerCamera(row) == camera)
            return true;
    }
    return false;
}

void VykGlobalCameraSettings::SetCameraSwitcher(VykCameraSwitcher* cameraSwitcher)
{
    // Setting the held switcher again must not destroy it through its node.
    if (cameraSwitcher == mCameraSwitcher)
        return;
    VykCameraSwitcher* previous = mCameraSwitcher;
    mCameraSwitcher = cameraSwitcher;
    LetGo(previous);
    vyk_global_camera_settings_detail::DestroyNodeOf(previous);
    Hold(cameraSwitcher);
}

VykCameraSwitcher* VykGlobalCameraSettings::ReleaseCameraSwitcher()
{
    VykCameraSwitcher* cameraSwitcher = mCameraSwitcher;
    mCameraSwitcher = nullptr;
    LetGo(cameraSwitcher);
    return cameraSwitcher;
}

bool VykGlobalCameraSettings::CopyProducerCamera(const char* name, const VykCamera* camera, bool copyConnections)
{
    using namespace vyk_global_camera_settings_detail;
    if (!name || !*name || !camera)
        return false;
    MakeProducerCameras();
    VykCamera* producer = nullptr;
    for (int row = 0; row < kProducerCount; ++row) {
        if (std::strcmp(name, kProducers[row].nodeName) == 0) {
            producer = ProducerCamera(row);
            break;
        }
    }
    if (!producer)
        return false;
    producer->Copy(*camera);
    if (!copyConnections)
        return true;
    VykNode* sourceNode = camera->GetNode(0);
    VykNode* producerNode = producer->GetNode(0);
    if (!sourceNode || !producerNode || sourceNode == producerNode)
        return true;
    const VykProperty sourceRoot = sourceNode->GetRootProperty();
    VykProperty producerRoot = producerNode->GetRootProperty();
    for (int i = 0; i < sourceRoot.GetSrcObjectCount(); ++i) {
        VykObject* source = sourceRoot.GetSrcObject(i);
        if (source && source != camera)
            producerRoot.ConnectSrcObject(source);
    }
    return true;
}
