#include "vyksdk/scene/animation/VykAnimEvalState.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimSources.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include <atomic>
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
    for (size_t i = 0; i < mNodeRecordsUsed; ++i)
        mNodeStore.blocks[i / kNodeRecordBlock][i % kNodeRecordBlock].valid = false;
    vyk_anim_eval_state_detail::ForEach(mPropertyStates, [](VykPropertyEvalState* state) { state->valid = false; });
}

VykNodeEvalState* VykAnimEvalState::NewNodeRecord(uint64_t id)
{
    const size_t block = mNodeRecordsUsed / kNodeRecordBlock;
    VykNodeEvalState* record = nullptr;
    if (block == mNodeStore.blocks.size()) {
        mNodeStore.blocks.push_back(std::make_unique<VykNodeEvalState[]>(kNodeRecordBlock));
        record = &mNodeStore.blocks.back()[0];
    } else {
        record = &mNodeStore.blocks[block][mNodeRecordsUsed % kNodeRecordBlock];
        // A pass in the order of the one before the Reset gives each node the
        // record it had: the graph lookups and property reads it holds stay,
        // since they hold for their stamps (a unique id never passes to
        // another node). The parent's record is looked up again: it may not
        // be made yet. The record is reset where it lies.
        if (id != 0 && record->nodeId == id)
            record->ClearResults();
        else
            *record = VykNodeEvalState();
    }
    record->order = static_cast<uint32_t>(mNodeRecordsUsed++);
    return record;
}

VykNodeEvalState* VykAnimEvalState::UseNodeRecord(const VykNode* node, uint64_t id, VykTransform* transform)
{
    // A unique id is never given to another object: the record that holds
    // the node's id is the node's. Next to the last record found sit the
    // next node of a pass in the order of the pass that made the records,
    // and, in that first pass, the parent of the node whose record was just
    // made (made the step before).
    if (id != 0) {
        for (const size_t near : {mLastRecord + 1, mLastRecord - 1}) {
            if (near >= mNodeRecordsUsed)
                continue;
            VykNodeEvalState* candidate = &mNodeStore.blocks[near / kNodeRecordBlock][near % kNodeRecordBlock];
            if (candidate->nodeId == id) {
                mLastRecord = near;
                return candidate;
            }
        }
    }
    // A state about to make its first record takes the store left on the
    // thread before its table gets a block of its own.
    if (mNodeRecordsUsed == 0)
        AdoptThreadNodeStore();
    // One probe of the table finds the record or the slot for a new one.
    const auto [slot, added] = mNodeStore.table.Insert(node, nullptr);
    VykNodeEvalState* state = *slot;
    if (!added) {
        mLastRecord = state->order;
        if (state->nodeId == id)
            return state;
        // Another node at a destroyed node's address: a fresh record.
        *state = VykNodeEvalState();
        state->order = static_cast<uint32_t>(mLastRecord);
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
        // The node records count as one while the state holds any.
        if (mNodeStore.table.GetCount() == 1)
            vyk_anim_eval_state_detail::CountRecords(1);
    }
    state->transform = transform;
    state->nodeId = id;
    return state;
}

VykNodeEvalState* VykAnimEvalState::FindNodeRecord(const VykNode* node, uint64_t id) const
{
    VykNodeEvalState* const* found = mNodeStore.table.Find(node);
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
        -int64_t((mNodeStore.table.GetCount() > 0 ? 1 : 0) + mPropertyStates.GetCount() + mCurveNodeCache.GetCount()));
    // The table and the record blocks keep their memory, as the working
    // buffer does: the next pass over the same scene finds its slots and
    // records made, and the memory freed and taken again at once would only
    // go back to the system in between.
    mNodeStore.table.Clear();
    mNodeRecordsUsed = 0;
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
