/*
 * Keeps a take's description and two time spans in properties of the stack object, and finds its
 * layers among the sources of its root property. Each span is split over a start and a stop
 * property, which DefineProperties binds before the span calls can use them. No layer list is
 * stored: both layer calls walk the root's sources afresh, so a newly connected layer shows in the
 * next call.
 */
#include "vyksdk/scene/animation/VykAnimStack.h"

#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimSources.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykTakeInfo.h"
#include "vyksdk/kernel/VykManager.h"

VYK_OBJECT_IMPLEMENT(VykAnimStack)

VykAnimStack::VykAnimStack(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykAnimStack::~VykAnimStack() = default;

void VykAnimStack::DefineProperties(bool forceSet)
{
    VykCollection::DefineProperties(forceSet);
    const VykDataType& text = VykGetStandardDataType(VykStandardDataType::KString);
    const VykDataType& time = VykGetStandardDataType(VykStandardDataType::Time);
    Description = VykProperty::DefineOnObject(this, text, "Description", "", forceSet);
    LocalStart = VykProperty::DefineOnObject(this, time, "LocalStart", VykTime(0), forceSet);
    LocalStop = VykProperty::DefineOnObject(this, time, "LocalStop", VykTime(0), forceSet);
    ReferenceStart = VykProperty::DefineOnObject(this, time, "ReferenceStart", VykTime(0), forceSet);
    ReferenceStop = VykProperty::DefineOnObject(this, time, "ReferenceStop", VykTime(0), forceSet);
}

void VykAnimStack::Destruct(bool recursive)
{
    // A scene may hold this stack as its active one while the stack is no
    // longer (or never was) its member, so every scene of the manager is told.
    // Fast destruction takes the scenes down with their stacks and skips this.
    VykManager* manager = GetManager();
    if (manager && !VykIsFastDestroy()) {
        for (int i = 0; i < manager->GetDocumentCount(); ++i) {
            VykDocument* document = manager->GetDocument(i);
            if (document && document->IsRuntime(VykScene::ClassId))
                static_cast<VykScene*>(document)->ReleaseActiveAnimStack(this);
        }
    }
    // Comes last, so that the scenes let go of the stack before the base class takes it down.
    VykCollection::Destruct(recursive);
}

void VykAnimStack::Reset(const VykTakeInfo* takeInfo)
{
    Description.Set(takeInfo ? takeInfo->description : VykString());
    // With a take, both spans are written twice: zero here, then the take's values below.
    SetLocalTimeSpan(VykTimeSpan());
    SetReferenceTimeSpan(VykTimeSpan());
    if (!takeInfo)
        return;
    SetLocalTimeSpan(takeInfo->localTimeSpan);
    SetReferenceTimeSpan(takeInfo->referenceTimeSpan);
}

VykTimeSpan VykAnimStack::GetLocalTimeSpan() const
{
    return VykTimeSpan(LocalStart.GetTime(), LocalStop.GetTime());
}

void VykAnimStack::SetLocalTimeSpan(const VykTimeSpan& span)
{
    // Two separate writes: moving 0..10 to 20..30 passes through 20..10 until the stop is set.
    LocalStart.Set(span.GetStart());
    LocalStop.Set(span.GetStop());
}

VykTimeSpan VykAnimStack::GetReferenceTimeSpan() const
{
    return VykTimeSpan(ReferenceStart.GetTime(), ReferenceStop.GetTime());
}

void VykAnimStack::SetReferenceTimeSpan(const VykTimeSpan& span)
{
    ReferenceStart.Set(span.GetStart());
    ReferenceStop.Set(span.GetStop());
}

int VykAnimStack::GetLayerCount() const
{
    // Classes derived from VykAnimLayer count too; sources of other classes are skipped.
    return vyk_anim_sources::CountSourcesOfClass(GetRootProperty(), VykAnimLayer::ClassId);
}

VykAnimLayer* VykAnimStack::GetLayer(int index) const
{
    // The index counts layers only: with sources layer A, another object, layer B, index 1 gives
    // B. The cast holds because the search returns only objects of the layer class or one derived
    // from it.
    return static_cast<VykAnimLayer*>(vyk_anim_sources::SourceOfClass(GetRootProperty(), VykAnimLayer::ClassId, index));
}
