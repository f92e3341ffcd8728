#include "vyksdk/scene/animation/VykAnimEvalState.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimSources.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include <atomic>
#include <new>

namespace vyk_anim_eval_state_detail {

// Visits every entry of a map, in key order.
template <typename Map, typename Visit>
void ForEach(Map& map, Visit visit)
{
    using Node = typename Map::Node;
    for (VykMapLinks* link = VykMapTree::First(map.GetRoot()); link; link = VykMapTree::Next(link))
        visit(static_cast<Node*>(link)->GetValue());
}

// Records and cache entries held by all states together.
std::atomic<int64_t> gHeldRecords{0};

void CountRecords(int64_t delta)
{
    gHeldRecords.fetch_add(delta, std::memory_order_relaxed);
}

} // namespace vyk_anim_eval_state_detail

// ---- VykPropertyEvalState

uint64_t VykPropertyEvalState::OwnerIdOf(const VykProperty& property)
{
    const VykObject* owner = property.IsValid() ? property.GetOwner() : nullptr;
    return owner ? owner->GetUniqueID() : 0;
}

VykPropertyEvalState::VykPropertyEvalState(const VykProperty& property)
    : mOwnerId(OwnerIdOf(property))
{
    if (!property.IsValid())
        return;
    const int type = property.GetPropertyDataType().GetType();
    if (type != eVykUndefined)
        mValue = VykPropertyValue::Create(nullptr, type);
}

VykPropertyEvalState::~VykPropertyEvalState() { VykPropertyValue::Destroy(mValue); }

double VykPropertyEvalState::GetDouble() const
{
    double value = 0.0;
    if (!mValue || !mValue->Get(&value, eVykDouble))
        return 0.0;
    return value;
}

// ---- VykAnimEvalState

VykAnimEvalState::~VykAnimEvalState() { Reset(); }

void VykAnimEvalState::SetTime(const VykTime& time)
{
    mTime = time;
    for (size_t b = 0; b < mNodeRecordBlocks.size(); ++b) {
        const int used = b + 1 == mNodeRecordBlocks.size() ? mNodeRecordsInLastBlock : kNodeRecordBlock;
        for (int i = 0; i < used; ++i)
            mNodeRecordBlocks[b][i].valid = false;
    }
    vyk_anim_eval_state_detail::ForEach(mPropertyStates, [](VykPropertyEvalState* state) { state->valid = false; });
}

VykNodeEvalState* VykAnimEvalState::NewNodeRecord()
{
    if (mNodeRecordsInLastBlock == kNodeRecordBlock) {
        mNodeRecordBlocks.push_back(std::make_unique<VykNodeEvalState[]>(kNodeRecordBlock));
        mNodeRecordsInLastBlock = 0;
    }
    return &mNodeRecordBlocks.back()[mNodeRecordsInLastBlock++];
}

VykNodeEvalState* VykAnimEvalState::UseNodeRecord(const VykNode* node, uint64_t id, VykTransform* transform)
{
    VykNodeEvalState* state = nullptr;
    if (VykNodeEvalState** found = mNodeStates.Find(node)) {
        state = *found;
        if (state->nodeId == id)
            return state;
        // Another node at a destroyed node's address: a fresh record.
        *state = VykNodeEvalState();
    } else {
        state = NewNodeRecord();
        try {
            mNodeStates.Insert(node, state);
        } catch (...) {
            --mNodeRecordsInLastBlock;
            throw;
        }
        vyk_anim_eval_state_detail::CountRecords(1);
    }
    state->transform = transform;
    state->nodeId = id;
    return state;
}

VykNodeEvalState* VykAnimEvalState::FindNodeRecord(const VykNode* node, uint64_t id) const
{
    VykNodeEvalState* const* found = mNodeStates.Find(node);
    if (!found || (*found)->nodeId != id)
        return nullptr;
    return *found;
}

VykPropertyEvalState* VykAnimEvalState::NewPropertyState(const VykProperty& property)
{
    void* block = VykMalloc(sizeof(VykPropertyEvalState));
    try {
        return new (block) VykPropertyEvalState(property);
    } catch (...) {
        VykFree(block);
        throw;
    }
}

void VykAnimEvalState::DeletePropertyState(VykPropertyEvalState* state)
{
    state->~VykPropertyEvalState();
    VykFree(state);
}

void VykAnimEvalState::DeleteCurveNodeEntry(CurveNodeEntry* entry)
{
    entry->~CurveNodeEntry();
    VykFree(entry);
}

VykPropertyEvalState* VykAnimEvalState::GetPropertyState(const VykProperty& property)
{
    auto* found = mPropertyStates.Find(property);
    if (found) {
        if (found->GetValue()->GetOwnerId() == VykPropertyEvalState::OwnerIdOf(property))
            return found->GetValue();
        // The handle now names another object's property: a fresh record of its type.
        VykPropertyEvalState* fresh = NewPropertyState(property);
        DeletePropertyState(found->GetValue());
        found->GetValue() = fresh;
        return fresh;
    }
    VykPropertyEvalState* state = NewPropertyState(property);
    mPropertyStates.Insert(property, state);
    vyk_anim_eval_state_detail::CountRecords(1);
    return state;
}

VykPropertyEvalState* VykAnimEvalState::FindPropertyState(const VykProperty& property) const
{
    const auto* found = mPropertyStates.Find(property);
    if (!found || found->GetValue()->GetOwnerId() != VykPropertyEvalState::OwnerIdOf(property))
        return nullptr;
    return found->GetValue();
}

void VykAnimEvalState::InvalidateProperty(const VykProperty& property)
{
    if (VykPropertyEvalState* state = FindPropertyState(property))
        state->valid = false;
    auto* cached = mCurveNodeCache.Find(property);
    if (!cached)
        return;
    CurveNodeEntry* entry = cached->GetValue();
    mCurveNodeCache.Remove(property);
    DeleteCurveNodeEntry(entry);
    vyk_anim_eval_state_detail::CountRecords(-1);
}

VykAnimCurveNode* VykAnimEvalState::GetCurveNode(const VykProperty& property, VykAnimLayer* layer)
{
    auto* cached = mCurveNodeCache.Find(property);
    if (cached && cached->GetValue()->ownerId != VykPropertyEvalState::OwnerIdOf(property)) {
        // The handle now names another object's property.
        CurveNodeEntry* stale = cached->GetValue();
        mCurveNodeCache.Remove(property);
        DeleteCurveNodeEntry(stale);
        vyk_anim_eval_state_detail::CountRecords(-1);
        cached = nullptr;
    }
    if (cached) {
        auto* hit = cached->GetValue()->layers.Find(layer);
        if (hit)
            return hit->GetValue();
    }
    if (!property.IsValid() || !layer)
        return nullptr;
    VykAnimCurveNode* answer = vyk_anim_sources::CurveNodeInLayer(property, layer);
    if (!answer)
        return nullptr;
    if (!cached) {
        void* block = VykMalloc(sizeof(CurveNodeEntry));
        auto* entry = new (block) CurveNodeEntry();
        entry->ownerId = VykPropertyEvalState::OwnerIdOf(property);
        cached = mCurveNodeCache.Insert(property, entry).first;
        vyk_anim_eval_state_detail::CountRecords(1);
    }
    cached->GetValue()->layers.Insert(layer, answer);
    return answer;
}

bool VykAnimEvalState::AnyRecordsHeld()
{
    return vyk_anim_eval_state_detail::gHeldRecords.load(std::memory_order_relaxed) != 0;
}

void VykAnimEvalState::Reset()
{
    mTime = VykTime(VykTime::kInfinite);
    vyk_anim_eval_state_detail::ForEach(mPropertyStates, [](VykPropertyEvalState* state) { DeletePropertyState(state); });
    vyk_anim_eval_state_detail::ForEach(mCurveNodeCache,
                                        [](CurveNodeEntry* entry) { DeleteCurveNodeEntry(entry); });
    vyk_anim_eval_state_detail::CountRecords(
        -int64_t(mNodeStates.GetCount() + mPropertyStates.GetCount() + mCurveNodeCache.GetCount()));
    // The table keeps its block, as the working buffer does: the next pass
    // over the same scene finds its slots made, and the memory freed and
    // taken again at once would only go back to the system in between.
    mNodeStates.Clear();
    mNodeRecordBlocks.clear();
    mNodeRecordsInLastBlock = kNodeRecordBlock;
    mPropertyStates.Clear();
    mCurveNodeCache.Clear();
    mLookups = VykAnimEvalGraphLookups();
}

double* VykAnimEvalState::GetScratch(int count)
{
    if (count < 0)
        return nullptr;
    if (count > mScratch.GetCount() && !mScratch.Resize(count))
        return nullptr;
    return mScratch.GetArray();
}
