// The cache of one animation evaluator on one thread: for the time last
// asked for, one record per node and one per property, each with a valid
// flag, which curve node animates a property in a given layer, the graph
// lookups and the working values of the evaluations. The state evaluates
// nothing itself; its evaluator fills the records and sets their flags.
#pragma once

#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykHashTable.h"
#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cstdint>
#include <memory>
#include <vector>

class VykAnimCurveNode;
class VykAnimLayer;
class VykAnimStack;
class VykNode;
class VykScene;
class VykPropertyValue;
class VykTransform;

// A node's evaluated transform for the state's time.
struct VykNodeEvalState
{
    // Back to a fresh record's results, flags and parent record, keeping
    // the node, its graph lookups and its property reads.
    void ClearResults();

    bool valid = false;
    // The local matrix is made on first request after an evaluation
    // (VykAnimEvaluator::GetNodeLocalTransform): false until then.
    bool localValid = false;
    // The record's place in its cache, in the order records were made.
    uint32_t order = 0;
    VykVector4 localTranslation;
    VykVector4 localRotation; // Euler degrees
    VykVector4 localScaling;
    VykAffineMatrix localTransform;
    VykAffineMatrix globalTransform;
    // The node's own transform record; not owned.
    VykTransform* transform = nullptr;
    // Nesting depth of the evaluations running for this node (the evaluator
    // uses it to stop on connection cycles).
    int evaluating = 0;
    // The reset of its cache the record was last handed out after: a record
    // of an earlier one is held for its node but counts as none.
    uint32_t generation = 0;
    // The unique id of the node the record was made for: a node made later at
    // a destroyed node's address does not inherit its record.
    uint64_t nodeId = 0;
    // Lookups in the object graph kept for one graph stamp (0: none): the
    // parent, and the T, R, S curve nodes of curveNodeLayer (null: not looked up).
    uint64_t graphStamp = 0;
    VykNode* parent = nullptr;
    // The parent's record in the same cache, once looked up (null: not yet).
    VykNodeEvalState* parentState = nullptr;
    VykAnimLayer* curveNodeLayer = nullptr;
    VykAnimCurveNode* curveNodes[3] = {nullptr, nullptr, nullptr};
    // Values read from the node's properties, kept for the write stamps of
    // the node's page and of the page it is instanced from (0: none kept):
    // T, R, S and the inherit type, each held when its bit of readMask is set.
    uint64_t readPageStamp = 0;
    uint64_t readClassStamp = 0;
    uint32_t readMask = 0;
    int32_t readInheritType = 0;
    VykDouble3 readVectors[3];
};

// A property's evaluated value for the state's time.
class VykPropertyEvalState
{
public:
    // A holder of the base type of the property's data type; none for an
    // invalid property or one without a base type.
    explicit VykPropertyEvalState(const VykProperty& property);
    virtual ~VykPropertyEvalState();
    VykPropertyEvalState(const VykPropertyEvalState&) = delete;
    VykPropertyEvalState& operator=(const VykPropertyEvalState&) = delete;

    // Null when the state has no holder.
    VykPropertyValue* GetValue() const { return mValue; }
    // The value read as a double (0 without a holder or for a type that does
    // not convert).
    double GetDouble() const;

    bool valid = false;

    // The unique id of the property's owner when the record was made (0
    // without one): a property that later takes the same handle does not
    // inherit the record.
    uint64_t GetOwnerId() const { return mOwnerId; }
    static uint64_t OwnerIdOf(const VykProperty& property);

private:
    VykPropertyValue* mValue = nullptr;
    uint64_t mOwnerId = 0;
};

// What an evaluator looked up in the object graph, each answer kept for one
// graph stamp (0: not looked up): its scene, and the layers of a stack in
// order with whether each has members.
struct VykAnimEvalGraphLookups
{
    struct LayerSlot {
        VykAnimLayer* layer;
        bool hasMembers;
    };

    uint64_t sceneStamp = 0;
    VykScene* scene = nullptr;
    uint64_t layersStamp = 0;
    VykAnimStack* layersStack = nullptr;
    VykArray<LayerSlot> layers;
};

class VykAnimEvalState
{
public:
    VykAnimEvalState() = default;
    virtual ~VykAnimEvalState();
    VykAnimEvalState(const VykAnimEvalState&) = delete;
    VykAnimEvalState& operator=(const VykAnimEvalState&) = delete;

    // INT64_MAX means no time yet (and stands for static values).
    VykTime GetTime() const { return mTime; }
    // Stores the time and clears every valid flag; records, values and the
    // curve-node cache stay.
    void SetTime(const VykTime& time);

    // The node's record, made on first request with the node's transform
    // record. These two read the node and live with node evaluation.
    VykNodeEvalState* GetNodeState(VykNode* node);
    // The same, where known is the record the caller was handed for the
    // node before (null: none): taken back without a look-up while it is the
    // node's.
    VykNodeEvalState* GetNodeState(VykNode* node, VykNodeEvalState* known);
    // The record when there is one; never makes one.
    VykNodeEvalState* FindNodeState(const VykNode* node) const;
    // The property's record, made (invalid) on first request.
    VykPropertyEvalState* GetPropertyState(const VykProperty& property);
    VykPropertyEvalState* FindPropertyState(const VykProperty& property) const;

    // Clears the record's valid flag and drops the property's curve-node cache entry.
    void InvalidateProperty(const VykProperty& property);
    // The first VykAnimCurveNode source of the property that is a member of the
    // layer; found nodes are remembered, misses are not.
    VykAnimCurveNode* GetCurveNode(const VykProperty& property, VykAnimLayer* layer);

    // Back to the state at creation: time INT64_MAX, every record dropped and
    // the graph lookups forgotten (the working buffer, the node table and the
    // blocks of node records stay, to be handed out again).
    void Reset();

    // The evaluator's graph lookups on this state's thread.
    VykAnimEvalGraphLookups& GetGraphLookups() { return mLookups; }
    // A working buffer of at least count doubles (grows, never shrinks); null
    // for a negative count.
    double* GetScratch(int count);

    // False while no state anywhere holds a node record, a property record
    // or a curve-node cache entry: invalidating anything is then a no-op.
    static bool AnyRecordsHeld();

    int GetNodeStateCount() const { return static_cast<int>(mLiveRecords); }
    int GetPropertyStateCount() const { return mPropertyStates.GetCount(); }
    int GetCurveNodeCacheCount() const { return mCurveNodeCache.GetCount(); }

private:
    using LayerMap = VykMap<VykAnimLayer*, VykAnimCurveNode*>;
    // The curve nodes of one property by layer, with the unique id of the
    // property's owner when the entry was made: a property that later takes
    // the same handle does not inherit the entry.
    struct CurveNodeEntry {
        uint64_t ownerId = 0;
        LayerMap layers;
    };

    // The node records by address, checked against the node's unique id: a
    // record made for another node at the address is made afresh with the
    // transform record (Use) or not found (Find).
    VykNodeEvalState* UseNodeRecord(const VykNode* node, uint64_t id, VykTransform* transform);
    VykNodeEvalState* FindNodeRecord(const VykNode* node, uint64_t id) const;

    static VykPropertyEvalState* NewPropertyState(const VykProperty& property);
    static void DeletePropertyState(VykPropertyEvalState* state);
    static void DeleteCurveNodeEntry(CurveNodeEntry* entry);

    // A fresh record for the node of unique id id from the blocks: the next
    // one the table does not hold, in a new block when every block is in use.
    VykNodeEvalState* NewNodeRecord(uint64_t id);
    // Hands out again, fresh, a record the table holds for the node from
    // before the last reset.
    void ReviveNodeRecord(VykNodeEvalState& record, VykTransform* transform);
    // Counts a record handed out since the last reset.
    void CountLiveRecord();
    // Makes every record of the store one of an earlier reset.
    void RetireNodeRecords();

    VykTime mTime = VykTime(VykTime::kInfinite);
    // The node records live in blocks of kNodeRecordBlock, handed out in
    // order; the table finds them by node address. A record is never freed
    // alone (a node at a destroyed node's address reuses its record). Reset
    // keeps records and table: it moves the store to a new generation, and a
    // record of an older one counts as none until its node asks again and
    // gets it back fresh, found next to the last one by a pass in the order
    // of the pass that made them, without the table. Only when the records
    // of nodes not asked for since the reset before outnumber both those
    // asked for and kSpareNodeRecords does Reset empty both (keeping their
    // memory), so that what nodes no longer ask for does not pile up. A destroyed state leaves that memory to the next state that
    // needs records on the thread (up to kSpareNodeRecords records): a new
    // evaluator's first pass then finds its nodes' records made instead of
    // writing fresh pages, whose first touch costs the system more than
    // evaluating the records they hold. The bound keeps what a thread holds
    // on to after its evaluators are gone to a few megabytes.
    static constexpr int kNodeRecordBlock = 64;
    static constexpr size_t kSpareNodeRecords = size_t(1) << 14;
    // Nodes made one after another lie next to one another in the object
    // pools: their addresses, taken in units no larger than a node, keep
    // their order in the low bits of the home slot within groups of 16
    // slots, and only the groups are spread over the table. A pass over
    // nodes in the order they were made, which finds no record yet, then
    // reads the table a few cache lines at a time instead of one line per
    // node from anywhere in it.
    struct NodeHash {
        uint64_t operator()(const VykNode* node) const;
    };
    using NodeTable = VykHashTable<const VykNode*, VykNodeEvalState*, NodeHash>;
    struct NodeStore {
        std::vector<std::unique_ptr<VykNodeEvalState[]>> blocks;
        NodeTable table;
        // The records the table holds, the first ones of the blocks.
        size_t made = 0;
        // The current generation; records of another one count as none.
        uint32_t generation = 0;
    };
    // The store the calling thread's last destroyed state left, taken when
    // this state has none yet; and this state's store left for the next.
    void AdoptThreadNodeStore();
    void LeaveThreadNodeStore();
    NodeStore mNodeStore;
    // Records handed out since Reset (those of the current generation).
    size_t mLiveRecords = 0;
    // The order of the record found last: a pass over the nodes in the order
    // of the pass that made their records finds each next to the last one,
    // without a probe of the table (the first one at the first record).
    size_t mLastRecord = SIZE_MAX;
    VykMap<VykProperty, VykPropertyEvalState*> mPropertyStates;
    VykMap<VykProperty, CurveNodeEntry*> mCurveNodeCache;
    VykAnimEvalGraphLookups mLookups;
    VykArray<double> mScratch;
};
