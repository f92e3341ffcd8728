// A node of the legacy take-animation tree: a named channel whose leaves carry
// one KFCurve each and whose inner nodes group components ("T" with "X", "Y",
// "Z"). A node may also carry a chain of layer nodes sorted by layer id and a
// counted reference to a time-warp node. The name, user name and channel type
// sit in a header that nodes standing for the same channel share.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"

#include <cstddef>
#include <cstdint>

class KFCurve;
class KFCurveNode;
class KFCurveNodeDataType;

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

private:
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
