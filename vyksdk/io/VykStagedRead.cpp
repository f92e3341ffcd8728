#include "vyksdk/io/VykStagedRead.h"

#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalCameraSettings.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykConnectionMove.h"
#include "vyksdk/kernel/VykConnectionPoint.h"
#include "vyksdk/kernel/VykEvent.h"
#include "vyksdk/kernel/VykListenerList.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <cstdint>
#include <initializer_list>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vyk_staged_read_detail {

VykScene* AsScene(VykDocument* document)
{
    return document && document->GetClassId() == VykScene::ClassId ? static_cast<VykScene*>(document) : nullptr;
}

uint64_t IdOf(const VykObject* object)
{
    return object ? object->GetUniqueID() : 0;
}

bool IsOneOf(const VykObject* object, std::initializer_list<const VykObject*> kept)
{
    for (const VykObject* k : kept) {
        if (k && k == object)
            return true;
    }
    return false;
}

struct Link {
    VykProperty other;
    int32_t type;
};

// The connections of property, on the source side (sources) or the other,
// whose other end belongs to none of the kept objects.
std::vector<Link> MovableLinks(const VykProperty& property, bool sources,
                               std::initializer_list<const VykObject*> kept)
{
    std::vector<Link> links;
    const VykConnectionPoint* point = property.GetHandle().GetConnectionPoint();
    if (!point)
        return links;
    const int count = sources ? property.GetSrcCount() : property.GetDstCount();
    for (int i = 0; i < count; ++i) {
        VykProperty other = sources ? property.GetSrc(i) : property.GetDst(i);
        if (other.IsValid() && !IsOneOf(other.GetOwner(), kept))
            links.push_back({other, sources ? point->GetSrcType(i) : point->GetDstType(i)});
    }
    return links;
}

// Whether an object belongs to none of the kept ones (a VykMoveSourceConnections pick).
bool NotKept(const VykObject* owner, void* kept)
{
    return !IsOneOf(owner, *static_cast<std::initializer_list<const VykObject*>*>(kept));
}

// Whether an object's ConnectNotify is a document's or a node's: it accepts
// a connection from another object's property to its own unless the two are
// connected already (a document refuses a second connection to its root),
// and does nothing on any phase of it.
bool DeafToOthers(const VykObject* owner)
{
    const std::type_info& type = typeid(*owner);
    return type == typeid(VykScene) || type == typeid(VykDocument) || type == typeid(VykNode);
}

// Moves the connections of from's property to the same property of to. The
// sources keep their order and follow to's own, and each lists to at the place
// it listed from among its destinations; a destination keeps the moved
// property at the place the old one held in its source list.
void MoveProperty(VykProperty from, VykProperty to, std::initializer_list<const VykObject*> kept)
{
    VykMoveSourceConnections(from, to, &NotKept, &kept, &DeafToOthers);
    for (const Link& link : MovableLinks(from, false, kept)) {
        VykProperty destination = link.other;
        const VykConnectionPoint* point = destination.GetHandle().GetConnectionPoint();
        const int place = point ? point->FindSrc(from.GetHandle().GetConnectionPoint()) : -1;
        from.DisconnectDst(destination);
        if (!to.ConnectDst(destination, link.type) || place < 0)
            continue;
        auto* held = const_cast<VykConnectionPoint*>(destination.GetHandle().GetConnectionPoint());
        const int now = held ? held->FindSrc(to.GetHandle().GetConnectionPoint()) : -1;
        if (now >= 0 && now != place && place < held->GetSrcCount())
            held->MoveSrc(now, place);
    }
}

// Every connection of from's properties that reaches none of the kept
// objects moves to the property of the same name on to. The properties below
// the root are walked only when one of them holds a connection at all.
void MoveConnections(VykObject& from, VykObject& to, std::initializer_list<const VykObject*> kept)
{
    const VykProperty fromRoot = from.GetRootProperty();
    const VykProperty toRoot = to.GetRootProperty();
    if (!fromRoot.IsValid() || !toRoot.IsValid())
        return;
    std::vector<VykProperty> properties{fromRoot};
    if (fromRoot.GetHandle().GetPage()->HoldsConnectionsBelowRoot()) {
        for (VykProperty p = fromRoot.GetFirstDescendent(); p.IsValid(); p = fromRoot.GetNextDescendent(p))
            properties.push_back(p);
    }
    for (const VykProperty& property : properties) {
        if (property.GetSrcCount() == 0 && property.GetDstCount() == 0)
            continue;
        const VykProperty target =
            property == fromRoot ? toRoot : toRoot.FindHierarchical(property.GetHierarchicalName().Buffer());
        if (target.IsValid())
            MoveProperty(property, target, kept);
    }
}

// Whether an object is of exactly one of the classes whose notices of a
// copy only reach listeners, and has none.
bool HeardByNoOne(VykObject& object)
{
    const std::type_info& type = typeid(object);
    return (type == typeid(VykNode) || type == typeid(VykScene) || type == typeid(VykDocument)) &&
           !object.GetListeners().HasHead();
}

// Whether copying from's property tree onto to's stores nothing and tells no
// one: both are heard by no one, of one class, and read every definition and
// value from its class page, with no connection below the root. Each property
// of to then inherits the very value from's reads, and the copy only tells
// set requests (VykObject::PropertyNotify reaches listeners only).
bool CopyChangesNothing(VykObject& to, VykObject& from)
{
    if (typeid(to) != typeid(from) || !HeardByNoOne(to) || !HeardByNoOne(from))
        return false;
    const VykProperty classRoot = to.GetClassRootProperty();
    const VykProperty toRoot = to.GetRootProperty();
    const VykProperty fromRoot = from.GetRootProperty();
    return classRoot.IsValid() && toRoot.IsValid() && fromRoot.IsValid() &&
           VykReadsOnlyFromClassPage(toRoot, classRoot) && VykReadsOnlyFromClassPage(fromRoot, classRoot) &&
           !toRoot.GetHandle().GetPage()->HoldsConnectionsBelowRoot() &&
           !fromRoot.GetHandle().GetPage()->HoldsConnectionsBelowRoot();
}

// Copies from's property tree onto to's, unless that changes nothing.
void CopyTree(VykObject& to, VykObject& from)
{
    if (!CopyChangesNothing(to, from))
        VykCopyPropertyTree(to.GetRootProperty(), from.GetRootProperty());
}

// Poses name their nodes by pointer as well: those that held the staging
// root node now hold the target's.
void RenamePoseNodes(VykNode& from, VykNode& to)
{
    std::vector<VykPose*> poses;
    const VykProperty root = to.GetRootProperty();
    for (int i = 0; i < root.GetDstCount(); ++i) {
        const VykProperty destination = root.GetDst(i);
        VykObject* owner = destination.GetOwner();
        if (owner && owner->IsRuntime(VykPose::ClassId) && static_cast<VykPose*>(owner)->Nodes == destination)
            poses.push_back(static_cast<VykPose*>(owner));
    }
    for (VykPose* pose : poses)
        pose->ReplaceNode(&from, &to);
}

// The producer cameras' nodes of the target take where those of the staging
// scene stand and what the read connected to them (the camera settings
// themselves come over with the scene's).
void CarryProducerNodes(VykScene& staging, VykScene& target)
{
    const VykGlobalCameraSettings& from = staging.GetGlobalCameraSettings();
    const VykGlobalCameraSettings& to = target.GetGlobalCameraSettings();
    // Cameras the read never made stand at their set-up, with nothing
    // connected: the target's, emptied before, stand there as well.
    if (!from.ProducerCamerasMade())
        return;
    const std::pair<VykCamera*, VykCamera*> producers[] = {
        {from.GetCameraProducerPerspective(), to.GetCameraProducerPerspective()},
        {from.GetCameraProducerTop(), to.GetCameraProducerTop()},
        {from.GetCameraProducerBottom(), to.GetCameraProducerBottom()},
        {from.GetCameraProducerFront(), to.GetCameraProducerFront()},
        {from.GetCameraProducerBack(), to.GetCameraProducerBack()},
        {from.GetCameraProducerLeft(), to.GetCameraProducerLeft()},
        {from.GetCameraProducerRight(), to.GetCameraProducerRight()},
    };
    for (const auto& [source, destination] : producers) {
        VykNode* fromNode = source ? source->GetNode(0) : nullptr;
        VykNode* toNode = destination ? destination->GetNode(0) : nullptr;
        if (!fromNode || !toNode || fromNode == toNode)
            continue;
        // Nodes both as their set-up left them hold the same values already.
        if (!to.ProducerNodesHoldSameSetUp(from, destination))
            VykCopyPropertyTree(toNode->GetRootProperty(), fromNode->GetRootProperty());
        MoveConnections(*fromNode, *toNode, {source, destination, &staging, &target});
    }
}

// Events the read sends to the staging document reach the target's listeners.
template <typename TEvent>
class ForwardedEvent : public VykEventHandler
{
public:
    explicit ForwardedEvent(VykDocument* target) : mTarget(target) {}
    int32_t GetHandlerEventType() const override { return TEvent::GetStaticTypeId(); }
    void FunctionCall(const VykEvent& event) override { mTarget->GetListeners().Emit(event); }

private:
    VykDocument* mTarget;
};

} // namespace vyk_staged_read_detail

VykStagedRead::VykStagedRead(VykDocument* target)
    : mTarget(target)
{
    using namespace vyk_staged_read_detail;
    VykManager* manager = target ? target->GetManager() : nullptr;
    if (!manager)
        return;
    VykScene* targetScene = AsScene(target);
    if (targetScene)
        mStaging = VykScene::Create(manager, target->GetName());
    else if (target->GetClassId() == VykDocument::ClassId)
        mStaging = VykDocument::Create(manager, target->GetName());
    if (!mStaging)
        return;
    // The read sees the values the target holds, as it would reading there.
    mStaging->SetInitialName(target->GetInitialName());
    CopyTree(*mStaging, *target);
    if (VykScene* staging = AsScene(mStaging)) {
        if (staging->GetRootNode() && targetScene->GetRootNode())
            CopyTree(*staging->GetRootNode(), *targetScene->GetRootNode());
        mStartGlobalSettings = IdOf(staging->GetGlobalSettings());
    }
    mStartInfo = IdOf(mStaging->GetDocumentInfo());
    if (target->GetListeners().HasHead())
        mStaging->GetListeners().Add(new ForwardedEvent<VykEventReferencedDocument>(target));
}

VykStagedRead::~VykStagedRead()
{
    if (mStaging)
        mStaging->Destroy(true);
}

VykDocument* VykStagedRead::GetDocument() const
{
    return mStaging ? mStaging : mTarget;
}

void VykStagedRead::Commit()
{
    using namespace vyk_staged_read_detail;
    if (!mStaging)
        return;
    VykDocument& staging = *mStaging;
    VykDocument& target = *mTarget;
    VykScene* stagingScene = AsScene(mStaging);
    VykScene* targetScene = AsScene(mTarget);
    VykNode* stagingRoot = stagingScene ? stagingScene->GetRootNode() : nullptr;
    const VykObject* stagingEvaluator = stagingScene ? stagingScene->GetAnimationEvaluator() : nullptr;
    // A scene the read emptied has a new global settings object.
    const bool replaced = stagingScene && IdOf(stagingScene->GetGlobalSettings()) != mStartGlobalSettings;
    const VykObject* keptSettings = replaced || !stagingScene ? nullptr : stagingScene->GetGlobalSettings();

    VykCameraSwitcher* cameraSwitcher = nullptr;
    if (replaced) {
        cameraSwitcher = stagingScene->GetGlobalCameraSettings().ReleaseCameraSwitcher();
        targetScene->Clear();
        // The staging scene's own global settings object comes over below.
        if (VykGlobalSettings* fresh = targetScene->GetGlobalSettings())
            fresh->Destroy();
        targetScene->Copy(staging);
        CarryProducerNodes(*stagingScene, *targetScene);
        target.SetDocumentInfo(staging.GetDocumentInfo());
    } else {
        CopyTree(target, staging);
        if (IdOf(staging.GetDocumentInfo()) != mStartInfo)
            target.SetDocumentInfo(staging.GetDocumentInfo());
    }
    target.SetInitialName(staging.GetInitialName());
    target.SetName(staging.GetName());

    // The members, in order, and the document's other connections.
    MoveConnections(staging, target, {stagingRoot, stagingEvaluator, keptSettings});
    if (stagingRoot && targetScene && targetScene->GetRootNode()) {
        VykNode* targetRoot = targetScene->GetRootNode();
        CopyTree(*targetRoot, *stagingRoot);
        MoveConnections(*stagingRoot, *targetRoot, {&staging, stagingEvaluator});
        RenamePoseNodes(*stagingRoot, *targetRoot);
    }
    if (cameraSwitcher)
        targetScene->GetGlobalCameraSettings().SetCameraSwitcher(cameraSwitcher);
}
