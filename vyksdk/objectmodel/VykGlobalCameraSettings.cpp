#include "vyksdk/objectmodel/VykGlobalCameraSettings.h"

#include "vyksdk/nodes/VykCamera.h"
#include "vyksdk/nodes/VykCameraSwitcher.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykCriteria.h"
#include "vyksdk/objectmodel/VykPropertyInfo.h"
#include "vyksdk/objectmodel/VykPropertyPage.h"
#include "vyksdk/objectmodel/VykScene.h"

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

// Whether the set-up below gives a camera with a quiet reset what a reset
// followed by the set-up gives it: a page reading everything else from the
// class page stores nothing in a reset, and the set-up's values land the same
// (kept, or dropped where they equal the class default) either way: a camera
// just made, or one set up before and changed in nothing else.
bool ResetLeavesCameraAsItIs(VykCamera* camera)
{
    const int32_t setUpIds[] = {
        camera->FieldOfView.GetHandle().GetId(),          camera->FocalLength.GetHandle().GetId(),
        camera->NearPlane.GetHandle().GetId(),            camera->FarPlane.GetHandle().GetId(),
        camera->CameraProjectionType.GetHandle().GetId(), camera->UpVector.GetHandle().GetId(),
        camera->Position.GetHandle().GetId()};
    return VykReadsOnlyFromClassPage(camera->GetRootProperty(), camera->GetClassRootProperty(), setUpIds,
                                     static_cast<int>(std::size(setUpIds)));
}

// What a quiet reset does to a camera whose page reads the very ids of its
// root class page: each property the reset walks in the class page's tree
// order (all but references and what lies below them) drops its own value;
// the others are only told set requests, which reach no one. False, with
// nothing done, when the pages are not so.
bool DropValuesAQuietResetDrops(VykCamera* camera)
{
    const VykPropertyHandle to = camera->GetRootProperty().GetHandle();
    const VykPropertyHandle from = camera->GetClassRootProperty().GetHandle();
    if (!to.IsValid() || !from.IsValid() || to.GetId() != 0 || from.GetId() != 0)
        return false;
    VykPropertyPage* page = to.GetPage();
    const VykPropertyPage* classPage = from.GetPage();
    if (page->GetInstancedFrom() != classPage || classPage->GetOwner() || !page->FindsSourceIdsByName())
        return false;
    int count = 0;
    const VykPropertyPage::TreeStep* steps = classPage->GetTreeOrder(&count);
    if (!steps)
        return false;
    const auto typeAt = [&](int step) {
        const VykPageEntry* entry = classPage->FindLocal(steps[step].id);
        return entry && entry->definition ? entry->definition->GetType() : 0;
    };
    for (int i = 0; i < count && page->GetEntryCount() != 0; ++i) {
        const VykPageEntry* local = page->FindLocal(steps[i].id);
        if (!local || !local->value)
            continue;
        // The walk copies every type with a value but references, and skips
        // what lies below a reference.
        const int type = typeAt(i);
        bool walked = type != eVykReference && VykTypeHasValue(type);
        for (int up = steps[i].parentStep; walked && up >= 0; up = steps[up].parentStep)
            walked = typeAt(up) != eVykReference;
        if (walked)
            page->InheritValue(steps[i].id);
    }
    return true;
}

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
    VykNode* node = camera->GetNode(0);
    if (!node)
        return;
    node->SetVisibility(false);
    VykProperty show = node->FindProperty("Show");
    if (show.IsValid())
        show.Set(false);
    VykProperty translation = node->FindProperty("Lcl Translation");
    if (translation.IsValid())
        translation.Set(position);
}

// Destroys the node that holds the attribute, when there is one; the node's
// destruction takes the attribute with it. Fast destruction leaves sources
// and connections alone, so there the attribute is destroyed too, rather
// than survive with a connection to the freed node.
void DestroyNodeOf(VykNodeAttribute* attribute)
{
    if (!attribute)
        return;
    VykNode* node = attribute->GetNode(0);
    if (!node)
        return;
    const bool destroyAttribute = VykIsFastDestroy() && attribute->GetNodeCount() == 1;
    node->Destroy(false);
    if (destroyAttribute)
        attribute->Destroy(false);
}

} // namespace vyk_global_camera_settings_detail

VykGlobalCameraSettings::VykGlobalCameraSettings(VykManager* manager, VykScene* scene)
    : mScene(scene), mManager(manager)
{
    CreateProducerCameras();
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
    for (int row : vyk_global_camera_settings_detail::kCopyOrder) {
        VykCamera* target = ProducerCamera(row);
        const VykCamera* source = other.ProducerCamera(row);
        if (target && source)
            target->Copy(*source);
    }
    return *this;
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
    mDefaultCamera = kProducers[kPerspectiveRow].nodeName;
    mDefaultViewingMode = 0;
    int classPlain = -1;
    for (int row = 0; row < kProducerCount; ++row) {
        const ProducerRow& producer = kProducers[row];
        SetUpProducerCamera(ProducerCamera(row), producer.projection, producer.position, producer.upVector,
                            &classPlain);
    }
}

VykManager* VykGlobalCameraSettings::GetCameraManager() const
{
    if (mScene && mScene->GetManager())
        return mScene->GetManager();
    return mManager;
}

void VykGlobalCameraSettings::CreateProducerCameras()
{
    using namespace vyk_global_camera_settings_detail;
    VykManager* manager = GetCameraManager();
    for (int row = 0; row < kProducerCount; ++row) {
        VykCamera* camera = VykCamera::Create(manager, "");
        VykNode* node = VykNode::Create(manager, kProducers[row].nodeName);
        if (node && camera)
            node->SetNodeAttribute(camera);
        // The previous set stays with the manager, no longer held here.
        LetGo(ProducerCamera(row));
        ProducerCamera(row) = camera;
        Hold(camera);
    }
    RestoreDefaultSettings();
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

bool VykGlobalCameraSettings::CopyProducerCamera(const char* name, const VykCamera* camera, bool copyConnections)
{
    using namespace vyk_global_camera_settings_detail;
    if (!name || !*name || !camera)
        return false;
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
