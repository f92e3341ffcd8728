// What a cluster reads of the nodes it links: its link and associate model.
#include "vyksdk/scene/geometry/VykCluster.h"

#include "vyksdk/scene/geometry/VykDeformerLinks.h"
#include "vyksdk/scene/nodes/VykNode.h"

namespace links = vyk_deformer_links;

void VykCluster::SetLink(VykNode* node)
{
    if (!node)
        return;
    GetRootProperty().ConnectSrcObject(node);
    // A snapshot of the name: renaming the node later does not update it.
    mLinkName = node->GetName();
}

VykNode* VykCluster::GetLink()
{
    return static_cast<VykNode*>(links::Source(this, VykNode::ClassId, 0));
}

const VykNode* VykCluster::GetLink() const
{
    return static_cast<const VykNode*>(links::Source(this, VykNode::ClassId, 0));
}

void VykCluster::SetAssociateModel(VykNode* node)
{
    // The old source is dropped only if the property accepts the set request. A null node stops
    // there, leaving no model connected, and the inherit type and NotifySet follow only a
    // successful connection.
    if (SrcModelReference.IsValid() && SrcModelReference.NotifySetRequest()) {
        SrcModelReference.DisconnectAllSrcObject();
        if (node && SrcModelReference.ConnectSrcObject(node)) {
            SrcModelReference.SetValueInheritType(0);
            SrcModelReference.NotifySet();
        }
    }
    mAssociateModelName = node ? node->GetName() : "";
}

VykNode* VykCluster::GetAssociateModel() const
{
    if (!SrcModelReference.IsValid())
        return nullptr;
    SrcModelReference.NotifyGetRequest();
    VykObject* source = SrcModelReference.GetSrcObject(0);
    // The class is checked before the cast because the property is defined for objects in general;
    // a source that is not a node gives null.
    return source && source->IsRuntime(VykNode::ClassId) ? static_cast<VykNode*>(source) : nullptr;
}

void VykCluster::DisconnectLink()
{
    // Reset also runs on clusters that have no link, so finding none is normal here.
    if (VykNode* link = GetLink())
        GetRootProperty().DisconnectSrcObject(link);
}
