// A node of the KF take-animation tree: a named channel whose leaves carry
// one KFCurve each and whose inner nodes group components ("T" with "X", "Y",
// "Z"). A node may also carry a chain of layer nodes sorted by layer id and a
// counted reference to a time-warp node. The name, user name and channel type
// sit in a header that nodes standing for the same channel share.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykQuaternion.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class KFCurve;
class KFCurveNode;
class KFCurveNodeDataType;
class VykFieldIO;
struct KFCurveMergeOptions;

// Shared by the nodes of one channel; the last holder frees it.
struct KFCurveNodeHeader
{
    VykString name;
    VykString userName;
    KFCurveNodeDataType* dataType = nullptr;
    int32_t shareCount = 0;
};

struct KFCurveNodeCallbackRecord;
using KFCurveNodeCallback = void (*)(KFCurveNode* node, KFCurveNodeCallbackRecord* record, void* userData);

// Created by the first CallbackAdd: what changed since the callbacks last ran.
struct KFCurveNodeCallbackRecord
{
    int32_t mask = 0;
    int32_t pending = 0;
    int64_t reserved = 0;
    VykArray<KFCurveNodeCallback> callbacks;
    VykArray<void*> userData;
    bool enabled = true;
};

// A snapshot of the candidates of a node, its first four children and its
// layer chain (SaveCandidates / RestoreCandidates).
struct KFCurveNodeCandidateRecord
{
    static constexpr int kChildCount = 4;
    int32_t layerId = 0;
    int32_t state = 1;
    int32_t validity = 1;
    double values[4] = {};
    VykTime time = VykTime(INT64_MAX);
    bool hasCurve = false;
    float curveCandidate = 0.0f;
    float curveDefault = 0.0f;
    VykTime curveTime = VykTime(INT64_MAX);
    std::unique_ptr<KFCurveNodeCandidateRecord> children[kChildCount];
    std::unique_ptr<KFCurveNodeCandidateRecord> next;
};

// Bits of the change mask handed to the callbacks.
enum : int32_t {
    kKFCurveNodeChangeMarked = 1,
    kKFCurveNodeChangeDestroyed = 2,
    kKFCurveNodeChangeCurve = 4,
    kKFCurveNodeChangeTimeWarp = 8,
    kKFCurveNodeChangeLayers = 16,
};

class KFCurveNode
{
public:
    // Flag bits.
    static constexpr uint32_t kFlagMarked = 0x02;
    static constexpr uint32_t kFlagNonOwning = 0x08; // children neither owned nor parented
    static constexpr uint32_t kFlagLayered = 0x40;   // layer ids honoured; else every id is 0
    static constexpr uint32_t kFlagCandidateAlways = 0x80;
    static constexpr uint32_t kInitialFlags = 0x60;

    KFCurveNode(const char* name, const char* userName, KFCurveNodeDataType* dataType, int32_t layerType,
                int32_t layerId);
    // Shares source's header; copies its layer type, rotation settings and candidate; layer id 0.
    explicit KFCurveNode(KFCurveNode* source);
    KFCurveNode(const KFCurveNode&) = delete;
    KFCurveNode& operator=(const KFCurveNode&) = delete;
    virtual ~KFCurveNode();
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // User name = name, except the empty one of a "TimeWarp" node.
    static KFCurveNode* Create(const char* name, KFCurveNodeDataType* dataType, int32_t layerType, int32_t layerId);
    // The data type looked up by name first.
    static KFCurveNode* CreateByTypeName(const char* name, const char* userName, const char* dataTypeName,
                                         int32_t layerType, int32_t layerId);
    // Layer type from the type's name; one child per component ("X", "Y", "Z", then " ").
    static KFCurveNode* CreateForDataType(KFCurveNodeDataType* dataType, const char* name);
    static KFCurveNode* CreateHeaderCopy(KFCurveNode* source);
    // Accepts null.
    static void Destroy(KFCurveNode* node);

    // ---- Children ----
    virtual void Clear();
    virtual int Add(KFCurveNode* child);
    virtual KFCurveNode* Remove(int index);
    virtual KFCurveNode* Delete(int index);
    virtual int GetCount() const;
    virtual KFCurveNode* Get(int index) const;
    virtual bool IsChild(const KFCurveNode* node, bool recursive) const;
    virtual KFCurveNode* FindByDataType(const KFCurveNodeDataType* dataType) const;
    virtual int FindChild(const KFCurveNode* node) const;
    virtual int Find(const char* name) const;
    virtual void SetParent(KFCurveNode* node) { mParent = node; }
    virtual KFCurveNode* GetParent() const { return mParent; }
    // Before the first child whose name is not less ignoring case; parent not set.
    virtual int AddSorted(KFCurveNode* child);
    void DeleteChild(KFCurveNode* child);
    // Depth first; exact "T", "R", "S" also match the "Lcl" channel types.
    KFCurveNode* FindRecursive(const char* name) const;
    KFCurveNode* FindRecursiveByDataType(const KFCurveNodeDataType* dataType) const;
    KFCurveNode* FindOrCreate(const char* name, bool withCurve);
    // The "X", "Y", "Z" curves of the T, R and S nodes; true when all nine exist.
    bool GetTRSCurves(KFCurve* T[3], KFCurve* R[3], KFCurve* S[3]) const;

    // ---- Header and fields ----
    void ShareHeader(KFCurveNodeHeader* header);
    KFCurveNodeHeader* GetHeader() const { return mHeader; }
    const char* GetName() const;
    const char* GetUserName() const;
    void SetUserName(const char* userName);
    KFCurveNodeDataType* GetDataType() const;
    const char* GetDataTypeName() const;
    uint32_t GetFlags() const { return mFlags; }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    int32_t GetStateCode() const;
    int32_t GetReferenceCount() const { return mReferenceCount; }
    void AddReference() { ++mReferenceCount; }
    // Drops one count; destroys the node when it falls below 1. True when destroyed.
    bool ReleaseReference();
    // Drops one count without destroying the node: its owner frees it.
    void DropReference() { --mReferenceCount; }
    KFCurveNode* GetSourceNode() const { return mSourceNode; }
    int32_t GetLayerType() const { return mLayerType; }
    int32_t GetLayerId() const { return mLayerId; }
    void SetLayerId(int32_t id) { mLayerId = id; }
    int32_t GetRotationOrder() const { return mRotationOrder; }
    uint16_t GetQuaternionInterpolation() const { return mQuaternionInterpolation; }
    int32_t GetChangeCount() const { return mChangeCount; }

    // ---- Curve ----
    KFCurve* GetCurve() const { return mCurve; }
    // Null when unchanged; the old curve is returned when kept.
    KFCurve* SetCurve(KFCurve* curve, bool destroyOld);
    void ReplaceCurve(KFCurve* curve) { SetCurve(curve, true); }
    void CreateLeafCurves();
    bool HasLeafCurves() const;

    // ---- Time warp ----
    KFCurveNode* GetTimeWarp() const { return mTimeWarp; }
    void SetTimeWarp(KFCurveNode* warp);

    // ---- Layers ----
    // Type 4 adds a fourth child "W" to three, type 2 removes it from four.
    void SetLayerType(int32_t type, KFCurveNode* layerRoot);
    void SetRotationOrder(int32_t order);
    KFCurveNode* GetLayerRoot() const { return mLayerRoot; }
    void SetLayerRoot(KFCurveNode* root) { mLayerRoot = root; }
    KFCurveNode* GetNextLayer() const { return mNextLayer; }
    void SetNextLayer(KFCurveNode* node, bool destroyOld);
    int32_t GetEffectiveLayerId(int32_t id) const { return (mFlags & kFlagLayered) ? id : 0; }
    KFCurveNode* GetLayerNode(int32_t id);
    KFCurveNode* FindLayer(int32_t id);

    // A layer node with the structure of this node (empty curves given the
    // layer type's neutral values and the colours of this node's curves)
    // becomes the next layer; null without the layered flag.
    KFCurveNode* CreateLayer(int32_t id, bool destroyOld);
    // Links a new layer node of id into the chain in id order; nothing when it exists.
    void EnsureLayer(int32_t id);
    KFCurveNode* FindLayerInsertPoint(int32_t id);
    // Unlinks the chain node of id; destroyed (null returned) with destroy.
    KFCurveNode* DetachLayer(int32_t id, bool destroy);
    KFCurveNode* CopyIntoLayer(int32_t id, KFCurveNode* source);
    KFCurveNode* GetOrCreateLayerNode(int32_t id, bool create);
    // Makes the chain's ids match the source's chain, copying matching content.
    void CopyLayersFrom(KFCurveNode* source, bool moveCurves);
    // Mode on the whole chain; the layer root's candidates cleared.
    void SetQuaternionInterpolation(uint16_t mode);
    // Resets the candidate of the chain node of layerId (and of its children),
    // and of every later chain node with includeNextLayers.
    void CandidateClear(int32_t layerId, bool includeNextLayers);

    // ---- Copies ----
    // Deep copy of the child tree without layer chain and time warp; layerId -1
    // keeps each node's id.
    KFCurveNode* Copy(bool shareHeader, bool copyCurves, bool emptyCurves, int32_t layerId);
    KFCurveNode* Clone(bool shareHeader) { return Copy(shareHeader, true, false, -1); }
    void CopyContentFrom(KFCurveNode* source, bool moveCurves);
    void CopyFrom(KFCurveNode* source, bool moveCurves);
    // New trees whose curves hold the keys of [start, stop]; the children's
    // layer chains are copied (the top node's too WithLayers).
    KFCurveNode* CopyTimeRange(VykTime start, VykTime stop);
    KFCurveNode* CopyTimeRangeWithLayers(VykTime start, VykTime stop);
    void SetSourceNode(KFCurveNode* source);
    void SetReference(KFCurveNode* other, bool recursive);
    KFCurveNode* GetReference() const { return mReference; }
    // The last node reached through the references; a loop stops before it closes.
    KFCurveNode* GetReferenceRoot();

    // ---- Marks, lock ----
    void SetMarked(bool value, bool recursive, bool includeLayers, int childIndex);
    bool IsMarked() const { return (mFlags & kFlagMarked) != 0; }
    void SetLayered(bool value);
    bool IsLayered() const { return (mFlags & kFlagLayered) != 0; }
    void Lock() { AddLock(1); }
    void Unlock() { AddLock(-1); }
    bool IsLocked() const { return mLockCount != 0; }

    // ---- Change callbacks ----
    void CallbackAdd(KFCurveNodeCallback callback, void* userData);
    void CallbackRemove(KFCurveNodeCallback callback, void* userData);
    void CallbackNotify(int32_t mask);
    bool CallbackEnable(bool enable);
    bool IsCallbackEnabled() const { return !mCallbacks || mCallbacks->enabled; }
    void CallbackClearPending();
    KFCurveNodeCallbackRecord* GetCallbackRecord() const { return mCallbacks; }

    // ---- Storage ----
    // Writes the node as field fieldName (nested nodes "Channel", layer nodes
    // "LayerChannel"); shortNames writes "T", "R", "S" for the "Lcl" types.
    bool Store(VykFieldIO& io, bool defaultOnly, bool shortNames, bool skipUserName, const char* fieldName,
               bool withColor, int keyVersion);
    // A new node from the next "Channel" field; null when there is none.
    static KFCurveNode* RetrieveNew(VykFieldIO& io, bool defaultOnly, bool withColor);
    // Fills this node from the next "Channel" field; false when there is none.
    bool Retrieve(VykFieldIO& io, bool defaultOnly, bool createMissing, bool withColor);
    // Reads the next "Channel" field of the current block into the child of
    // parent it names (created with createMissing); channels that fill
    // nothing are skipped. Null when no channel is left.
    static KFCurveNode* RetrieveChannel(VykFieldIO& io, KFCurveNode* parent, bool defaultOnly, bool createMissing,
                                        bool withColor);
    // The "LayerChannel" field as node's new next layer; null without one.
    static KFCurveNode* RetrieveLayerChannel(VykFieldIO& io, KFCurveNode* node, bool defaultOnly);
    // Reads the current field's block into the node; false when the block
    // cannot be entered.
    bool RetrieveBody(VykFieldIO& io, bool defaultOnly, bool createMissing, bool withColor);
    void RetrieveUserName(VykFieldIO& io);
    // Layer id, type, chain and time warp of a block already entered.
    void RetrieveLayerSettings(VykFieldIO& io, bool defaultOnly);
    // Nesting of "Channel" and "LayerChannel" fields read at most (the depth
    // the field IO writes); deeper fields are refused.
    static constexpr int kMaxRetrieveDepth = 200;

    // ---- Evaluation ----
    // Values written by Evaluate: the curve's, then the children's; three
    // Euler angles for a base-layer quaternion node.
    int GetValueCount() const;
    // Values of the node's own curves: the curve's, then the children's
    // (four components for a quaternion node). The layout of layer values.
    int GetRawValueCount() const;
    // The largest raw value count over the node and its layer chain.
    int GetChainRawValueCount() const;
    // Writes the node's values at time (time warp, layers, candidates) and
    // returns the position after them.
    double* Evaluate(double* values, VykTime time, int* lastIndex = nullptr, bool useCandidate = false);
    double* EvaluateWithCandidates(double* values, VykTime time, int* lastIndex = nullptr)
    {
        return Evaluate(values, time, lastIndex, true);
    }
    // The own values of the chain node of layerId; nothing without one.
    double* EvaluateLayer(double* values, VykTime time, int32_t layerId, int* lastIndex = nullptr);
    double* EvaluateLayerCandidates(double* values, VykTime time, int32_t layerId, int* lastIndex = nullptr);
    double* GetLayerNeutralValues(double* values) const;
    // The value layer layerId must hold for the chain to combine to desired
    // (raw layout; a quaternion x, y, z, w for quaternion nodes).
    void ComputeLayerValue(double* out, const double* desired, VykTime time, int32_t layerId,
                           int* lastIndex = nullptr);

    // ---- Candidates ----
    // Candidate values are in the layout of Evaluate: quaternion nodes take
    // and give Euler angles (XYZ, degrees).
    const double* SetCandidate(const double* values, VykTime time, int32_t layerId = 0);
    const double* SetLayerCandidate(VykTime time, const double* values, int32_t layerId);
    double* GetCandidate(double* values) const;
    double* GetCurveCandidates(double* values, VykTime& time) const;
    double* GetLayerCandidate(double* values, VykTime& time, int32_t layerId);
    void GetCandidateValues(double* values, VykTime& time) const;
    bool IsCandidate() const { return mCandidateValidity == 2; }
    int32_t GetCandidateState() const { return mCandidateState; }
    void SetCandidateState(int32_t state) { mCandidateState = state; }
    int32_t GetCandidateValidity() const { return mCandidateValidity; }
    void SetCandidateValidity(int32_t validity) { mCandidateValidity = validity; }
    VykTime GetCandidateTime() const { return mCandidateTime; }
    void SetCandidateTime(VykTime time) { mCandidateTime = time; }
    double* GetCandidateBuffer() { return mCandidate; }
    static constexpr int GetCandidateBufferSize() { return 4; }
    void SetCandidateBuffer(const double* values);
    void CandidateClearNextLayers();
    void CandidateToLayer(int32_t layerId);
    // Keys the candidate into layer layerId (the neutral values with
    // keyNeutral). interpolation, tangentMode, option, replaceExisting and
    // indexTolerance go to KFCurve::InsertKeyAtCache. Always true.
    bool CandidateKey(int* lastIndex, int32_t layerId, const uint8_t* mask, bool keyNeutral, int32_t interpolation,
                      int32_t tangentMode, int32_t option, bool replaceExisting, VykTime time = VykTime(INT64_MAX),
                      double indexTolerance = 0.0);
    bool KeyCandidate(int* lastIndex, int32_t layerId, const uint8_t* mask, int32_t interpolation,
                      int32_t tangentMode, int32_t option, bool replaceExisting, VykTime time = VykTime(INT64_MAX),
                      double indexTolerance = 0.0);
    void SaveCandidates(KFCurveNodeCandidateRecord& record) const;
    void RestoreCandidates(const KFCurveNodeCandidateRecord& record, bool pruneLayers);
    // Of the Euler triples equivalent to values, the one closest to the
    // values at the previous key; only for a node of three children without curve.
    void ClosestEulerToPreviousKey(double* out, const double* values, VykTime time);

    // ---- Rotation interpolation ----
    // The three angles of an Euler rotation node, through quaternions for
    // modes 1 to 4.
    double* EvaluateEuler(double* values, VykTime time, int* lastIndex = nullptr, bool useCandidate = false);
    // The absolute control quaternions of the segment holding time; false,
    // the outputs untouched, in mode 0 or outside the keys.
    bool GetRotationBezierPoints(VykTime time, VykQuaternion& p0, VykQuaternion& p1, VykQuaternion& p2,
                                 VykQuaternion& p3);
    static VykQuaternion QuaternionSlerp(const VykQuaternion& a, const VykQuaternion& b, double t);
    static VykQuaternion QuaternionDouble(const VykQuaternion& a, const VykQuaternion& b);
    static VykQuaternion QuaternionControlPoint(const VykQuaternion& a, const VykQuaternion& b,
                                                const VykQuaternion& c, bool outgoing);

    // ---- Key operations ----
    // Values and masks follow the tree depth first: the node's curve, then
    // each child. A mask byte of 0 deselects; child i reads the mask from byte i.
    int GetKeyCount(bool includeLayers) const;
    int GetChildKeyCount(int index) const;
    void GetKeyStatistics(int& curveCount, int& totalKeys, int& minKeys, int& maxKeys) const;
    // INT64_MAX and -INT64_MAX without keys.
    void GetAnimationInterval(VykTime& start, VykTime& stop) const;
    // Widens start and stop to the keys; unchanged without keys.
    void WidenAnimationInterval(VykTime& start, VykTime& stop) const;
    VykTime GetFirstKeyTime(const uint8_t* mask = nullptr, bool includeLayers = false) const;
    VykTime GetLastKeyTime(const uint8_t* mask = nullptr, bool includeLayers = false) const;
    // The nearest key time strictly after (before) time; time itself when none.
    VykTime GetNextKeyTime(VykTime time, const uint8_t* mask = nullptr, bool includeLayers = false) const;
    VykTime GetPreviousKeyTime(VykTime time, const uint8_t* mask = nullptr) const;
    // 2 when every selected curve has a key at time (within tolerance of a
    // whole key index) with a value in [low, high], 1 when some do, else 0.
    int GetKeyPresence(VykTime time, int* lastIndex, const uint8_t* mask, double tolerance, double low,
                       double high) const;
    bool HasUniformAutoKeys(VykTime period) const;
    // True when the tree holds a key and every key's interpolation bits share
    // a bit with mask; withLayers walks the layer chains too.
    bool AreAllKeysInterpolation(int32_t mask, bool withLayers) const;
    int GetCurveChangeCount(bool includeLayers) const;
    // Every curve's own value: no layers, time warp or candidates.
    double* EvaluateCurves(double* values, VykTime time, int* lastIndex = nullptr) const;
    double* GetDefaultValues(double* values) const;
    const double* SetDefaultValues(const double* values);
    const float* GetColor() const;
    void SetColor(const float* color);
    // False without curve, or for a locked node with respectLock.
    bool SetPreExtrapolation(int32_t type, bool respectLock);
    bool SetPreExtrapolationCount(int32_t count, bool respectLock);
    bool SetPostExtrapolation(int32_t type, bool respectLock);
    bool SetPostExtrapolationCount(int32_t count, bool respectLock);
    // A cubic automatic key per curve.
    const double* KeyAdd(VykTime time, const double* values);
    const double* KeyAppend(VykTime time, const double* values, bool closestEuler);
    // Removes each selected curve's key at time (tolerance on the key index);
    // true when any went.
    bool KeyRemoveAt(VykTime time, const uint8_t* mask = nullptr, double tolerance = 0.0);
    // Removes the keys strictly between start and stop.
    void RemoveKeysInTimeRange(VykTime start, VykTime stop);
    // The keys of [start, stop] + timeOffset replaced by source's keys of
    // [start, stop]; Euler rotations keep their turns, quaternions their norms.
    void Replace(KFCurveNode* source, VykTime start, VykTime stop, bool useExactSpan, bool keyStartEnd,
                 VykTime timeOffset);
    void ReplaceQuaternion(KFCurveNode* source, VykTime start, VykTime stop, double normStart, double normStop,
                           bool useExactSpan, bool keyStartEnd, VykTime timeOffset);
    // The offsets (multiples of 360, plus 180 when flipped) that bring values
    // closest to target; true when the flipped Euler solution was taken.
    bool GetEulerOffsets(double* out, const double* values, const double* target) const;

    // ---- Layer and time-warp merge ----
    // Samples the node from start every period up to the first sample after
    // stop, folding the layers (layerIds, ascending; null: every layer) and
    // the time warp (useTimeWarp), and hands the sampled curves to one
    // receiver: destination when given; else with flags 0x8 the target layer
    // over the span, with 0x10 the target layer's curves. 0x4 neutralises the
    // merged layers over the span, else 0x2 removes the listed layers. With a
    // reference, the samples are what the target layer must hold for the
    // layered node to give the reference's values. A period below one tick
    // or more than KFCurve::kMaxSampleCount samples does nothing.
    void MergeLayersAndTimeWarp(const VykArray<int32_t>* layerIds, int32_t targetLayerId, int32_t flags,
                                VykTime start, VykTime stop, VykTime period, KFCurveNode* destination,
                                KFCurveNode* reference, bool useTimeWarp,
                                const KFCurveMergeOptions* options = nullptr);
    // Folds the own values of this layer node and the next ones (with a list,
    // the listed ones from listIndex on) into values by each layer's type.
    void EvaluateLayers(double* values, VykTime time, const VykArray<int32_t>* layerIds, int listIndex,
                        int* lastIndex = nullptr);
    // combine(a, b) and invert(a) by this node's layer type, over its channels.
    void CombineLayerValues(double* out, const double* a, const double* b) const;
    void InvertLayerValues(double* out, const double* a) const;
    // The chain's layer nodes below and above targetLayerId (with a list,
    // only the listed ones).
    void SplitLayersAround(const VykArray<int32_t>* layerIds, int32_t targetLayerId, VykArray<KFCurveNode*>& below,
                           VykArray<KFCurveNode*>& above);
    // The value the target layer must hold at time for the reference values
    // (previous: the last result, for the nearest Euler triple; updated).
    void ResolveTargetLayerValue(double* out, const double* reference, VykTime time,
                                 const VykArray<KFCurveNode*>& below, const VykArray<KFCurveNode*>& above,
                                 double* previous);
    // Channels of the merge: one per child, else the node's own curve (none
    // without one).
    int GetMergeChannelCount() const;
    // Key-aware merge of step curves: constant keys at the source's (and its
    // layers') key times over [start, stop], with a second key 1/120 s later
    // holding the value after the step where the layers step apart.
    void MergeConstantKeys(KFCurveNode* source, VykTime start, VykTime stop);
    // The tangent pass and the refine pass of the key-aware merge on every
    // curve pair of two trees of the same shape (other pairs are skipped).
    void FixKeyTangents(KFCurveNode* dense, VykTime step, double tolerance);
    void RefineKeys(KFCurveNode* dense, double tolerance, int divisions, bool fixTangents, VykTime step,
                    double tangentTolerance, bool withSiblings);

private:
    // Whether child may join the list: not null, not this node or one of its
    // parents (a loop), and not already a child (it would be deleted twice).
    bool AcceptsChild(const KFCurveNode* child, bool listed) const;
    // Warp nodes whose evaluation is under way; a warp met again is not followed.
    struct WarpPath
    {
        const KFCurveNode* warp;
        const WarpPath* up;
    };
    struct RotationSegment;
    enum class EvalMode { Full, Layer, LayerCandidates };
    double* EvaluateAt(double* values, VykTime time, int* lastIndex, bool useCandidate, const WarpPath* path);
    // A leaf evaluated as its curve alone: no warp, layers or candidate.
    bool IsPlainLeaf(bool useCandidate) const
    {
        return mChildCount == 0 && !mTimeWarp && !mNextLayer && !useCandidate && !(mLayerType == 4 && mLayerId == 0);
    }
    double* EvaluateQuaternion(double* values, double* pos, VykTime time, int* lastIndex, bool useCandidate,
                               const WarpPath* path);
    VykTime WarpTime(VykTime time, bool useCandidate, const WarpPath* path);
    // Combines the rest of the chain into the written values (components:
    // the quaternion of a base quaternion node).
    void CombineLayers(double* values, double* components, int written, VykTime time, bool useCandidate,
                       const WarpPath* path);
    // The chain node of layerId's own values.
    double* EvaluateOwn(double* values, VykTime time, int* lastIndex, bool useCandidate);
    double* EvaluateLayerIn(double* values, VykTime time, int32_t layerId, int* lastIndex, bool useCandidate);
    double* EvaluateEulerIn(double* values, VykTime time, int* lastIndex, bool useCandidate, const WarpPath* path,
                            EvalMode mode);
    double* EvaluateChannels(double* values, VykTime time, int* lastIndex, bool useCandidate, const WarpPath* path,
                             EvalMode mode);
    // Candidate values in the layout of Evaluate; -1 when the node has more
    // than the four candidate slots.
    int GetCandidateSlotCount() const;
    double* WriteCandidate(double* values) const;
    // Candidate (Euler) values to the raw layout the layer computation takes.
    void CandidateToRaw(double* raw, const double* values) const;
    double* WriteNeutral(double* values, int count) const;
    void KeyLayerCurves(int* lastIndex, const uint8_t* mask, int32_t interpolation, int32_t tangentMode,
                        int32_t option, bool replaceExisting, VykTime time, double indexTolerance);
    const double* SetOwnLayerCandidate(VykTime time, const double* values, int32_t layerId);
    // SetLayerCandidate at a time already mapped by the time warp.
    const double* SetLayerCandidateIn(VykTime time, const double* values, int32_t layerId);
    bool ReadRotationSegment(VykTime time, int* lastIndex, RotationSegment& segment);
    void GetRelativeKeyRotations(RotationSegment& segment, bool mirrorEnds);
    VykQuaternion InterpolateTangentBezier(RotationSegment& segment, bool& channelByChannel);
    VykQuaternion InterpolateSlerp(const RotationSegment& segment) const;
    VykQuaternion InterpolateCubicSlerp(const RotationSegment& segment) const;
    VykQuaternion InterpolateCubicSlerpHold(const RotationSegment& segment) const;
    // The segment's Bezier control points relative to the reference rotation;
    // false for interpolations other than cubic.
    bool GetTangentControlPoints(RotationSegment& segment, VykQuaternion points[4], bool clampAutos);
    static KFCurveNode* RetrieveChannelAt(VykFieldIO& io, KFCurveNode* parent, bool defaultOnly, bool createMissing,
                                          bool withColor, int depth);
    static KFCurveNode* RetrieveLayerChannelAt(VykFieldIO& io, KFCurveNode* node, bool defaultOnly, int depth);
    bool RetrieveBodyAt(VykFieldIO& io, bool defaultOnly, bool createMissing, bool withColor, int depth);
    void RetrieveTimeWarp(VykFieldIO& io);
    void ApplyLayerTypeRules(VykFieldIO& io);
    void ReplaceEuler(KFCurveNode* source, VykTime start, VykTime stop, bool useExactSpan, bool keyStartEnd,
                      VykTime timeOffset);
    // The node's own values by layer type into values (at least four doubles).
    void FoldLayer(double* values, VykTime time, int* lastIndex);
    // The layer's channel i: the node itself when it carries its own curve
    // without children, else its child i.
    KFCurveNode* MergeChannelNode(int i);
    void NeutraliseMergedLayers(const VykArray<int32_t>* layerIds, int32_t targetLayerId, int32_t flags,
                                VykTime start, VykTime stop);
    void RemoveMergedLayers(const VykArray<int32_t>* layerIds, int32_t targetLayerId, int32_t flags);
    // The merge's sampling into result (and, key-aware, the layer key times
    // into sparse).
    void MergeSamples(KFCurveNode* result, KFCurveNode* sparse, const VykArray<int32_t>* layerIds,
                      int32_t targetLayerId, VykTime start, VykTime stop, VykTime period, KFCurveNode* reference,
                      bool useTimeWarp, const KFCurveMergeOptions* options);
    // The target layer node, created when missing (null when it cannot be).
    KFCurveNode* MergeTargetLayer(int32_t targetLayerId);
    // Every curve of the chain's layer nodes (own curve, then children).
    void GatherChainCurves(VykArray<KFCurve*>& curves);

    void DropChildren();
    void ReleaseLinks();
    void AddLock(int32_t step);
    // The structure copy CreateLayer links in, not linked.
    KFCurveNode* NewLayerNode(int32_t id);
    void SetNeutralValues(KFCurveNode* layer, int32_t layerType, int component) const;
    KFCurveNode* CopyRange(VykTime start, VykTime stop, bool withLayers);

    uint16_t mQuaternionInterpolation = 0;
    KFCurveNodeHeader* mHeader = nullptr;
    uint32_t mFlags = kInitialFlags;
    int32_t mReferenceCount = 0;
    VykArray<KFCurveNode*> mChildren;
    int32_t mChildCount = 0; // mChildren's count, read on the evaluation path
    KFCurve* mCurve = nullptr;
    KFCurveNode* mTimeWarp = nullptr;
    KFCurveNode* mNextLayer = nullptr;
    KFCurveNode* mLayerRoot = nullptr;
    KFCurveNode* mSourceNode = nullptr;
    KFCurveNode* mReference = nullptr;
    KFCurveNode* mParent = nullptr;
    int32_t mLayerType = 0;
    int32_t mLayerId = 0;
    int32_t mChangeCount = 0;
    int32_t mRotationOrder = 0;
    int32_t mCandidateState = 1;
    int32_t mCandidateValidity = 1;
    double mCandidate[4] = {};
    VykTime mCandidateTime = VykTime(INT64_MAX);
    KFCurveNodeCallbackRecord* mCallbacks = nullptr;
    int32_t mLockCount = 0;
};

// Euler XYZ angles (degrees) of the product of the rotation matrices of a and
// b (a * b), both read as Euler XYZ; the product a * b of two quaternions
// (x, y, z, w).
void KFCurveComposeEulerXYZ(double* out, const double* a, const double* b);
void KFCurveMultiplyQuaternions(double* out, const double* a, const double* b);

// A key cursor of the key-aware merge: a layer channel's curve and its next key.
struct KFCurveKeyCursor
{
    KFCurve* curve = nullptr;
    int next = 0;
};
// Moves each cursor (layerCount groups of four) whose key is at or before
// time one key on, and answers the earliest key time the cursors then point
// at (INT64_MAX when none is left); channels gets the channel indexes (0 to
// 3) whose cursors point at that time.
int64_t KFCurveNextLayerKeyTime(int64_t time, KFCurveKeyCursor* cursors, int layerCount, VykArray<int32_t>& channels);
// Key index of curve gets user broken tangents matching the slopes of dense
// over step on each side when either differs from its derivative by more
// than tolerance.
void KFCurveFixKeyTangents(int index, KFCurve* curve, KFCurve* dense, VykTime step, double tolerance);
// A key at time holding value (its tangents fixed against dense with fixTangents).
int KFCurveInsertKeyValue(VykTime time, float value, KFCurve* curve, KFCurve* dense, bool fixTangents, VykTime step,
                          double tolerance);
// Keys of dense inserted into curve between t0 and t1 at the division points
// where they differ by more than tolerance, recursively, never in parts of
// 1/120 s or less; siblings (sparse, dense pairs) get keys at the same times.
void KFCurveRefineKeys(VykTime t0, VykTime t1, KFCurve* curve, KFCurve* dense, double tolerance, int divisions,
                       bool fixTangents, VykTime step, double tangentTolerance,
                       const VykArray<KFCurve*>* sparseSiblings = nullptr,
                       const VykArray<KFCurve*>* denseSiblings = nullptr);
