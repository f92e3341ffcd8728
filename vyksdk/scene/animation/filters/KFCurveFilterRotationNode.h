// The temporary rotation node the rotation filters' array forms work through:
// "R" (Euler rotation) with children "X", "Y", "Z" holding the three given
// curves without owning them. The curves are detached again and the nodes
// destroyed with the holder.
#pragma once

#include <cstdint>

class KFCurve;
class KFCurveNode;

class KFCurveFilterRotationNode
{
public:
    KFCurveFilterRotationNode(KFCurve* const* curves, int32_t rotationOrder);
    ~KFCurveFilterRotationNode();
    KFCurveFilterRotationNode(const KFCurveFilterRotationNode&) = delete;
    KFCurveFilterRotationNode& operator=(const KFCurveFilterRotationNode&) = delete;

    KFCurveNode& Get() { return *mNode; }

private:
    KFCurveNode* mNode = nullptr;
};
