/*
 * Builds a small rotation node around three borrowed curves, so that array calls can use the
 * filters' node forms. The curves must outlive the holder.
 */
#include "vyksdk/scene/animation/filters/KFCurveFilterRotationNode.h"

#include "vyksdk/scene/animation/KFCurveNode.h"

KFCurveFilterRotationNode::KFCurveFilterRotationNode(KFCurve* const* curves, int32_t rotationOrder)
{
    mNode = KFCurveNode::CreateByTypeName("R", "R", "", 0, 0);
    // The rotation filters' node forms refuse any other layer type.
    mNode->SetLayerType(2, nullptr);
    const char* const names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        KFCurveNode* child = KFCurveNode::CreateByTypeName(names[i], names[i], "Number", 0, 0);
        child->SetCurve(curves[i], false);
        mNode->Add(child);
    }
    mNode->SetRotationOrder(rotationOrder);
}

KFCurveFilterRotationNode::~KFCurveFilterRotationNode()
{
    // Detached first, so that destroying the nodes cannot touch the caller's curves.
    for (int i = 0; i < mNode->GetCount(); ++i)
        mNode->Get(i)->SetCurve(nullptr, false);
    KFCurveNode::Destroy(mNode);
}
