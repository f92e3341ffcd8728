// What the VYK 7 writer changes in a scene for the time of a write: objects
// the options (its own and the general include switches) leave out lose
// their savable flag, every animation stack that
// is written gets a savable first layer, and the camera switcher's index
// takes the file's form; afterwards all of it is undone.
#include "vyksdk/formats/vyk/v7/VykNativeWriter7.h"
#include "vyksdk/formats/vyk/v7/VykNativeExportIncludes.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/formats/vyk/v7/VykSourcesOfClass.h"

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionPaths.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include <algorithm>

bool VykNativeWriter7::PreprocessScene(VykScene& scene)
{
    const bool audio = mRecords->GetBoolOption(kVykExportVykAudio, true);
    const bool animation = mRecords->GetBoolOption(kVykExportVykAnimation, true);
    mRecords->leftOut = VykLeaveOutExcludedContent(scene, VykExportIncludes::Read(GetSettings()), mDowngrade);
    RunVersionSteps(scene, VykFieldIO::GetVersionNumber(GetFileExportVersion().Buffer()));
    if (!audio) {
        for (const VykClassId* classId : {&VykAudioLayer::ClassId, &VykAudio::ClassId}) {
            for (VykObject* object : VykSourcesOfClass(scene, *classId))
                mDowngrade.ExcludeObject(object);
        }
    }
    if (!animation) {
        for (const VykClassId* classId :
             {&VykAnimStack::ClassId, &VykAnimLayer::ClassId, &VykAnimCurveNode::ClassId, &VykAnimCurve::ClassId}) {
            for (VykObject* object : VykSourcesOfClass(scene, *classId))
                mDowngrade.ExcludeObject(object);
        }
    }
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    const VykCriteria layers = VykCriteria::ObjectType(VykAnimLayer::ClassId);
    const VykCriteria audioLayers = VykCriteria::ObjectType(VykAudioLayer::ClassId);
    const VykProperty root = scene.GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCountByCriteria(stacks); ++i) {
        auto* stack = static_cast<VykAnimStack*>(root.GetSrcObjectByCriteria(stacks, i));
        if (!stack)
            continue;
        const VykProperty stackRoot = stack->GetRootProperty();
        // A stack that carries audio is written for its audio.
        if (audio && stackRoot.GetSrcObjectCountByCriteria(audioLayers) > 0)
            mDowngrade.Readmit(stack);
        if (!stack->GetObjectFlags(eVykObjectSavable))
            continue;
        VykObject* first = stackRoot.GetSrcObjectByCriteria(layers, 0);
        if (mDowngrade.Readmit(first))
            continue;
        if (first && first->GetObjectFlags(eVykObjectSavable))
            continue;
        // A written stack needs a savable first layer: a "Base Layer" goes
        // ahead of its layers for the write.
        VykAnimLayer* base = VykAnimLayer::Create(static_cast<VykObject*>(&scene), "Base Layer");
        if (!base)
            continue;
        mAddedLayers.push_back(base);
        std::vector<VykObject*> former;
        for (int l = 0; l < stackRoot.GetSrcObjectCountByCriteria(layers); ++l)
            former.push_back(stackRoot.GetSrcObjectByCriteria(layers, l));
        for (VykObject* layer : former)
            stack->RemoveMember(layer);
        stack->AddMember(base);
        for (VykObject* layer : former)
            stack->AddMember(layer);
    }
    mSwitcherIndices.Convert(scene, false);
    return false;
}

bool VykNativeWriter7::PostprocessScene(VykScene&)
{
    mSwitcherIndices.Undo();
    for (VykObject* layer : mAddedLayers)
        layer->Destroy(false);
    mAddedLayers.clear();
    mDowngrade.Undo();
    mRecords->leftOut.clear();
    return false;
}
