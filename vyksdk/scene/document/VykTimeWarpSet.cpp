/*
 * Maps warp numbers to curve nodes in a pointer set, using the number itself as the key, and
 * counts the references that keep the record alive. AdoptWarp also lists the node in mOwned, which
 * the final Release destroys before the record itself.
 */
#include "vyksdk/scene/document/VykTimeWarpSet.h"

#include "vyksdk/scene/animation/KFCurveNode.h"
#include "vyksdk/foundation/VykAlloc.h"

#include <new>

namespace vyk_time_warp_set_detail {

void* WarpKey(int32_t number)
{
    // The number is widened to pointer size and serves purely as a key; GetWarpAt narrows it back,
    // so 7 returns as 7.
    return reinterpret_cast<void*>(static_cast<intptr_t>(number));
}

} // namespace vyk_time_warp_set_detail

VykTimeWarpSet* VykTimeWarpSet::Create()
{
    void* block = VykMalloc(sizeof(VykTimeWarpSet));
    return new (block) VykTimeWarpSet();
}

bool VykTimeWarpSet::Release()
{
    if (--mRefCount > 0)
        return false;
    for (KFCurveNode* node : mOwned)
        KFCurveNode::Destroy(node);
    this->~VykTimeWarpSet();
    VykFree(this);
    return true;
}

bool VykTimeWarpSet::SetWarp(int32_t number, KFCurveNode* node)
{
    if (!node)
        return false;
    void* key = vyk_time_warp_set_detail::WarpKey(number);
    // Replaces the node of a number already present; a new number falls through to Add.
    if (mWarps.SetValue(key, reinterpret_cast<intptr_t>(node)))
        return true;
    return mWarps.Add(key, reinterpret_cast<intptr_t>(node));
}

bool VykTimeWarpSet::AdoptWarp(int32_t number, KFCurveNode* node)
{
    if (!SetWarp(number, node))
        return false;
    // A node replaced later stays in this list, so it is still destroyed on release.
    mOwned.Add(node);
    return true;
}

KFCurveNode* VykTimeWarpSet::GetWarp(int32_t number)
{
    return reinterpret_cast<KFCurveNode*>(mWarps.Find(vyk_time_warp_set_detail::WarpKey(number)));
}

KFCurveNode* VykTimeWarpSet::GetWarpAt(int index, int32_t* number)
{
    void* key = nullptr;
    intptr_t value = mWarps.GetAt(index, &key);
    if (number)
        *number = static_cast<int32_t>(reinterpret_cast<intptr_t>(key));
    return reinterpret_cast<KFCurveNode*>(value);
}
