// Opening a scene for reads from several threads: what read calls make on
// first use is made here, on one thread, before the readers start.
#include "vyksdk/scene/document/VykScene.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/kernel/VykConcurrentReads.h"
#include "vyksdk/kernel/VykManager.h"

void VykScene::BeginConcurrentReads()
{
    GetRootProperty();
    GetActiveAnimStack();
    if (mGlobalCameraSettings)
        mGlobalCameraSettings->MakeProducerCameras();
    if (VykManager* manager = GetManager())
        manager->GetDefaultEvaluator();
    const int count = GetMemberCount();
    for (int i = 0; i < count; ++i) {
        VykObject* member = GetMember(i);
        if (!member)
            continue;
        // An object whose page would only repeat its class page makes it
        // when first asked for.
        member->GetRootProperty();
        if (member->GetClassId().Is(VykAnimCurveNode::ClassId))
            static_cast<VykAnimCurveNode*>(member)->GetEvaluatedChannelCount();
    }
    ++mConcurrentReads;
    VykConcurrentReads::Begin();
}

void VykScene::EndConcurrentReads()
{
    if (mConcurrentReads == 0)
        return;
    --mConcurrentReads;
    VykConcurrentReads::End();
}
