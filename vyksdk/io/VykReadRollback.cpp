#include "vyksdk/io/VykReadRollback.h"

#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykObject.h"

namespace vyk_read_rollback_detail {

// The producer cameras, in a fixed order; null entries where a scene lacks one.
std::vector<VykCamera*> ProducerCameras(const VykScene& scene)
{
    const VykGlobalCameraSettings& cameras = scene.GetGlobalCameraSettings();
    return {cameras.GetCameraProducerPerspective(), cameras.GetCameraProducerFront(),
            cameras.GetCameraProducerBack(),        cameras.GetCameraProducerLeft(),
            cameras.GetCameraProducerRight(),       cameras.GetCameraProducerTop(),
            cameras.GetCameraProducerBottom()};
}

// The background a producer camera holds at its set-up: its class's default.
VykDouble3 SetUpBackground(const VykCamera& camera)
{
    VykDouble3 background;
    const VykProperty declared = camera.GetClassRootProperty().Find("BackgroundColor");
    if (!declared.IsValid() || !declared.Get(background))
        return camera.BackgroundColor.GetDouble3();
    return background;
}

} // namespace vyk_read_rollback_detail

VykReadRollback::VykReadRollback(VykScene* scene) : mScene(scene)
{
    if (!mScene)
        return;
    const VykProperty members = mScene->GetRootProperty();
    for (int i = 0; i < members.GetSrcObjectCount(); ++i)
        mMembers.insert(members.GetSrcObject(i));
    RecordSettings();
}

void VykReadRollback::Undo()
{
    if (!mScene)
        return;
    // Newest first: an object goes before those it was made from. A member
    // can take others with it when it goes (a deformer its clusters), so the
    // newest one the read made is looked up again after each destruction
    // rather than taken from a list made before.
    const VykProperty members = mScene->GetRootProperty();
    std::unordered_set<VykObject*> destroyed;
    for (;;) {
        VykObject* newest = nullptr;
        for (int i = members.GetSrcObjectCount() - 1; i >= 0 && !newest; --i) {
            VykObject* object = members.GetSrcObject(i);
            if (object && !mMembers.count(object) && !destroyed.count(object))
                newest = object;
        }
        if (!newest)
            break;
        // An object that stays a member while it is destroyed is not tried twice.
        destroyed.insert(newest);
        newest->Destroy();
    }
    RestoreSettings();
}

void VykReadRollback::RecordSettings()
{
    if (const VykGlobalSettings* settings = mScene->GetGlobalSettings()) {
        mHasGlobalSettings = true;
        mAmbient = settings->GetAmbientColor();
        mUnit = settings->GetSystemUnit();
        mAxes = settings->GetAxisSystem();
        // The stored mode, not the resolved one: a stored default stays one.
        mTimeMode = settings->FindProperty("TimeMode").GetInt();
        settings->GetTimelineDefaultTimeSpan(mTimeline);
    }
    mActiveStackName = mScene->ActiveAnimStackName.GetString();
    for (int i = 0; i < mScene->GetTakeInfoCount(); ++i)
        if (const VykTakeInfo* take = mScene->GetTakeInfo(i))
            mTakes.push_back(*take);
    // Producer cameras not made yet stand at their set-up: asking for them
    // here would make seven cameras and nodes the read may never need.
    mCamerasMade = mScene->GetGlobalCameraSettings().ProducerCamerasMade();
    if (!mCamerasMade)
        return;
    for (VykCamera* camera : vyk_read_rollback_detail::ProducerCameras(*mScene))
        mBackgrounds.push_back(camera ? camera->BackgroundColor.GetDouble3() : VykDouble3());
}

void VykReadRollback::RestoreSettings()
{
    // Only what differs is written back, so that a property the read left
    // alone keeps its flags.
    VykGlobalSettings* settings = mScene->GetGlobalSettings();
    if (settings && mHasGlobalSettings) {
        const VykColor ambient = settings->GetAmbientColor();
        if (ambient[0] != mAmbient[0] || ambient[1] != mAmbient[1] || ambient[2] != mAmbient[2])
            settings->SetAmbientColor(mAmbient);
        if (settings->GetSystemUnit().GetScaleFactor() != mUnit.GetScaleFactor())
            settings->SetSystemUnit(mUnit);
        if (!(settings->GetAxisSystem() == mAxes))
            settings->SetAxisSystem(mAxes);
        if (settings->FindProperty("TimeMode").GetInt() != mTimeMode)
            settings->SetTimeMode(mTimeMode);
        VykTimeSpan timeline;
        settings->GetTimelineDefaultTimeSpan(timeline);
        if (!(timeline == mTimeline))
            settings->SetTimelineDefaultTimeSpan(mTimeline);
    }
    if (!(mScene->ActiveAnimStackName.GetString() == mActiveStackName))
        mScene->ActiveAnimStackName.Set(mActiveStackName);
    for (const VykTakeInfo& take : mTakes)
        mScene->SetTakeInfo(take);
    // Cameras the read made where none stood held their set-up background,
    // their class's default.
    if (!mCamerasMade && !mScene->GetGlobalCameraSettings().ProducerCamerasMade())
        return;
    const std::vector<VykCamera*> cameras = vyk_read_rollback_detail::ProducerCameras(*mScene);
    for (size_t i = 0; i < cameras.size(); ++i) {
        if (!cameras[i] || (mCamerasMade && i >= mBackgrounds.size()))
            continue;
        const VykDouble3 now = cameras[i]->BackgroundColor.GetDouble3();
        const VykDouble3 was = mCamerasMade ? mBackgrounds[i] : vyk_read_rollback_detail::SetUpBackground(*cameras[i]);
        if (now[0] != was[0] || now[1] != was[1] || now[2] != was[2])
            cameras[i]->BackgroundColor.Set(was);
    }
}
