#include "vyksdk/scene/animation/VykAnimEvalState.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimSources.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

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

// The node store a destroyed state left on this thread, for the next state
// that needs one. A plain pointer, so that a state destroyed while the
// thread's objects are destroyed at its exit finds it safely: the owner
// below frees the store then and marks it gone, after which stores are
// freed rather than left.
template <typename Store>
struct SpareStore {
    static inline thread_local Store* tStore = nullptr;
    static inline thread_local bool tGone = false;
    struct Owner {
        ~Owner()
        {
            delete tStore;
            tStore = nullptr;
            tGone = true;
        }
    };
    // The owner is made with the first store left on the thread.
    static Store* Make()
    {
        static thread_local Owner owner;
        (void)owner;
        return tStore = new Store();
    }
};

} // namespace vyk_anim_eval_state_detail

// ---- VykNodeEvalState

void VykNodeEvalState::ClearResults()
{
    valid = false;
    localValid = false;
    localTranslation = VykVector4();
    localRotation = VykVector4();
    localScaling = VykVector4();
    localTransform.SetIdentity();
    globalTransform.SetIdentity();
    transform = nullptr;
    evaluating = 0;
    parentState = nullptr;
}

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

VykAnimEvalState::~VykAnimEvalState()
{
    Reset();
    LeaveThreadNodeStore();
}

void VykAnimEvalState::AdoptThreadNodeStore()
{
    using Spare = vyk_anim_eval_state_detail::SpareStore<NodeStore>;
    if (!Spare::tStore || !mNodeStore.blocks.empty() || mNodeStore.table.GetCapacity() != 0)
        return;
    std::swap(mNodeStore, *Spare::tStore);
}

void VykAnimEvalState::LeaveThreadNodeStore()
{
    using Spare = vyk_anim_eval_state_detail::SpareStore<NodeStore>;
    const size_t records = mNodeStore.blocks.size() * kNodeRecordBlock;
    if (Spare::tGone || records == 0 || records > kSpareNodeRecords)
        return;
    NodeStore* spare = Spare::tStore ? Spare::tStore : Spare::Make();
    // The larger store is kept.
    if (spare->blocks.size() < mNodeStore.blocks.size())
        std::swap(*spare, mNodeStore);
}

void VykAnimEvalState::SetTime(const VykTime& time)
{
    mTime = time;
    for (size_t i = 0; i < mNodeStore.made; ++i)
        mNodeStore.blocks[i / kNodeRecordBlock][i % kNodeRecordBlock].valid = false;
    vyk_anim_eval_state_detail::ForEach(mPropertyStates, [](VykPropertyEvalState* state) { state->valid = false; });
}

void VykAnimEvalState::CountLiveRecord()
{
    // The node records count as one while the state holds any.
    if (++mLiveRecords == 1)
        vyk_anim_eval_state_detail::CountRecords(1);
}

void VykAnimEvalState::RetireNodeRecords()
{
    // A generation that wraps around could meet records of its earlier
    // round: the table is emptied instead, its records made again.
    if (++mNodeStore.generation == 0) {
        mNodeStore.table.Clear();
        mNodeStore.made = 0;
    }
}

void VykAnimEvalState::ReviveNodeRecord(VykNodeEvalState& record, VykTransform* transform)
{
    // The graph lookups and property reads the record holds stay: they hold
    // for their stamps, and a unique id never passes to another node. So
    // does the parent's record: the table holds it as long as this one (both
    // go only when the table is emptied), and it is taken only while it is
    // the parent's (GetNodeState with a known record).
    VykNodeEvalState* parentState = record.parentState;
    record.ClearResults();
    record.parentState = parentState;
    record.generation = mNodeStore.generation;
    record.transform = transform;
    CountLiveRecord();
}

VykNodeEvalState* VykAnimEvalState::NewNodeRecord(uint64_t id)
{
    const size_t index = mNodeStore.made;
    const size_t block = index / kNodeRecordBlock;
    VykNodeEvalState* record = nullptr;
    if (block == mNodeStore.blocks.size()) {
        mNodeStore.blocks.push_back(std::make_unique<VykNodeEvalState[]>(kNodeRecordBlock));
        record = &mNodeStore.blocks.back()[0];
    } else {
        record = &mNodeStore.blocks[block][index % kNodeRecordBlock];
        // After the table was emptied, a pass in the order of the one before
        // gives each node the record it had: what it keeps of the graph and
        // of the node's properties stays (see ReviveNodeRecord). The record
        // is reset where it lies.
        if (id != 0 && record->nodeId == id)
            record->ClearResults();
        else
            *record = VykNodeEvalState();
    }
    record->order = static_cast<uint32_t>(index);
    record->generation = mNodeStore.generation;
    ++mNodeStore.made;
    return record;
}

VykNodeEvalState* VykAnimEvalState::UseNodeRecord(const VykNode* node, uint64_t id, VykTransform* transform)
{
    // A unique id is never given to another object: the record that holds
    // the node's id is the node's. Next to the last record found sit the
    // next node of a pass in the order of the pass that made the records
    // (also the first pass after a reset, which finds them held), and, in
    // the pass that makes them, the parent of the node whose record was
    // just made (made the step before).
    if (id != 0) {
        for (const size_t near : {mLastRecord + 1, mLastRecord - 1}) {
            if (near >= mNodeStore.made)
                continue;
            VykNodeEvalState* candidate = &mNodeStore.blocks[near / kNodeRecordBlock][near % kNodeRecordBlock];
            if (candidate->nodeId == id) {
                mLastRecord = near;
                if (candidate->generation != mNodeStore.generation)
                    ReviveNodeRecord(*candidate, transform);
                return candidate;
            }
        }
    }
    // A state about to make its first record takes the store left on the
    // thread before its table gets a block of its own.
    if (mNodeStore.made == 0)
        AdoptThreadNodeStore();
    // One probe of the table finds the record or the slot for a new one.
    const auto [slot, added] = mNodeStore.table.Insert(node, nullptr);
    VykNodeEvalState* state = *slot;
    if (!added) {
        mLastRecord = state->order;
        const bool live = state->generation == mNodeStore.generation;
        if (state->nodeId == id) {
            if (!live)
                ReviveNodeRecord(*state, transform);
            return state;
        }
        // Another node at a destroyed node's address: a fresh record.
        *state = VykNodeEvalState();
        state->order = static_cast<uint32_t>(mLastRecord);
        state->generation = mNodeStore.generation;
        if (!live)
            CountLiveRecord();
    } else {
        try {
            state = NewNodeRecord(id);
        } catch (...) {
            mNodeStore.table.Erase(node);
            throw;
        }
        // The slot stays where it is: making a record leaves the table alone.
        *slot = state;
        mLastRecord = state->order;
        CountLiveRecord();
    }
    state->transform = transform;
    state->nodeId = id;
    return state;
}

VykNodeEvalState* VykAnimEvalState::FindNodeRecord(const VykNode* node, uint64_t id) const
{
    VykNodeEvalState* const* found = mNodeStore.table.Find(node);
    if (!found || (*found)->nodeId != id || (*found)->generation != mNodeStore.generation)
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
        -int64_t((mLiveRecords > 0 ? 1 : 0) + mPropertyStates.GetCount() + mCurveNodeCache.GetCount()));
    // The table and the record blocks keep their memory, as the working
    // buffer does: the next pass over the same scene finds its records held,
    // and the memory freed and taken again at once would only go back to the
    // system in between. When the records of nodes not asked for since the
    // last reset outnumber both those asked for and what a store left by
    // another state may hold, the table is emptied, so that records of nodes
    // no longer asked for do not pile up.
    if (mLiveRecords > 0 && mNodeStore.made > 2 * mLiveRecords + kSpareNodeRecords) {
        mNodeStore.table.Clear();
        mNodeStore.made = 0;
    }
    RetireNodeRecords();
    mLiveRecords = 0;
    // The first node of a pass in the order of the last one is found at the
    // first record.
    mLastRecord = SIZE_MAX;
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
