// The key-curve engine behind every animation curve: a time-sorted list of
// keys held in pooled 1024-byte blocks of 42 keys (a curve of one key holds
// it in the curve itself, the block coming with the second), each key pointing at a
// reference-counted attribute (interpolation, tangents, weights, velocities)
// that describes the segment it starts. Equal attributes of neighbouring keys
// are shared and copied on write. Changes are accumulated inside modification
// brackets and reported once to the curve's listeners.
#pragma once

#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykTime.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

class VykFieldIO;

// The record exchanged with callers: time, value, flags and four data words.
using KFCurveKeyRecord = VykDefaultKeyImplementation;

// A pooled attribute: flags, four data words (see VykKeyFlag and
// VykDefaultKeyImplementation for their meaning) and a reference count.
struct KFCurveKeyAttr {
    int32_t flags;
    float data[4];
    int32_t refCount;
};

// One key slot of a key block.
struct KFCurveKey {
    int64_t time;
    KFCurveKeyAttr* attr;
    float value;
};

// The changes accumulated since the listeners were last called.
struct KFCurveChangeRecord {
    int32_t mask;
    int32_t firstIndex;
    int32_t lastIndex;
    int32_t count;
};

// One side of one key's tangent.
struct KFCurveTangentInfo {
    float derivative = 0.0f;
    float weight = 1.0f / 3.0f;
    float velocity = 0.0f;
    float autoBias = 0.0f;
    bool weighted = false;
    bool hasVelocity = false;
};

// Extrapolation types, the same for both ends.
enum KFCurveExtrapolation : int32_t {
    eKFCurveExtrapolationConstant = 1,
    eKFCurveExtrapolationRepetition = 2,
    eKFCurveExtrapolationMirror = 3,
    eKFCurveExtrapolationKeepSlope = 4,
    eKFCurveExtrapolationRelative = 5,
};

// Notification masks.
enum KFCurveChange : int32_t {
    eKFCurveChangeDefault = 0x0001,
    eKFCurveChangeSelection = 0x0100,
    eKFCurveChangeDestroyed = 0x0200,
    eKFCurveChangeKeyAdded = 0x0810,
    eKFCurveChangeKeyRemoved = 0x1010,
    eKFCurveChangeKeyValue = 0x2010,
    eKFCurveChangeKeyTime = 0x4010,
    eKFCurveChangeKeyAttribute = 0x8010,
    eKFCurveChangeKeyReplaced = 0xE010,
};

using KFCurveListener = void (*)(class KFCurve* curve, KFCurveChangeRecord* change, void* data);

class KFCurve
{
public:
    static constexpr int kKeysPerBlock = 42;
    static constexpr int kBlockSize = 1024;
    // One block-table step: 32 block pointers, 1344 keys.
    static constexpr int kTableStep = 256;
    static constexpr int kKeysPerTableStep = kKeysPerBlock * kTableStep / 8;
    static constexpr int16_t kDefaultWeight = 3333;
    static constexpr int32_t kDefaultFlags = 0x2108;
    static constexpr int64_t kOpenStart = INT64_MIN + 1;
    static constexpr int32_t kDefaultMergeThreshold = 16;

    // ---- Module ----
    // Creates the attribute and block pools that do not exist yet; zeroes the
    // block memory counter.
    static void InitModule();
    // Frees the pools; the block pool stays while blocks are still in use.
    static void ReleaseModule();
    static bool IsModuleReady();
    static int64_t GetBlockMemory();
    static int32_t GetBlockSize() { return kBlockSize; }
    // Frees every kept free block.
    static void FlushBlockPool();
    // Keeps up to n free blocks, filling or trimming the free list.
    static void SetBlockPoolCapacity(int n);
    static int GetFreeBlockCount();
    static int GetLiveAttributeCount();
    static const KFCurveKeyAttr* GetDefaultAttribute();
    // The process-wide key-time tolerance that every constructor sets to 1e-5 s.
    static VykTime GetKeyTimeTolerance();

    // ---- Lifecycle ----
    KFCurve();
    ~KFCurve();
    KFCurve(const KFCurve&) = delete;
    KFCurve& operator=(const KFCurve&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);
    static KFCurve* Create();
    static void Destroy(KFCurve* curve);

    // ---- Storage ----
    int GetKeyCount() const { return mKeyCount; }
    void ReserveKeys(int count, bool clearKeys = false);
    void ReserveStorage(int count, bool clearKeys);
    void ClearKeys();
    void CompactStorage();
    bool IsStorageValid() const;

    // ---- Keys ----
    // False for an index outside the keys.
    bool GetKey(int index, KFCurveKeyRecord& record) const;
    // False when index is outside the keys or the time would leave the order.
    bool SetKey(int index, const KFCurveKeyRecord& record);
    // Takes source's key sourceIndex, sharing its attribute. index may be the
    // key count (the key is appended) when the source time follows the last key.
    bool SetKeyFrom(int index, const KFCurve& source, int sourceIndex);
    int AddKey(VykTime time, const KFCurveKeyRecord& record, int* lastIndex = nullptr);
    int AddKeyFrom(VykTime time, const KFCurve& source, int sourceIndex, int* lastIndex = nullptr);
    int AddKeyAtCurveValue(VykTime time, int* lastIndex = nullptr);
    // -1 for a time before the last key.
    int AppendKeyFrom(VykTime time, const KFCurve& source, int sourceIndex);
    int AppendKeyFast(VykTime time, float value);
    // The same, the key holding an attribute of its own with content's flags
    // and words (as SetKeyAttribute would give it next); no notice is sent.
    int AppendKeyWithAttribute(VykTime time, float value, const KFCurveKeyAttr& content);
    // count keys of the default attribute (or of shared, another key's
    // attribute they all reference) at once, as many AppendKeyFast calls
    // would add them; nothing when a time would fall before the one ahead of
    // it (false).
    bool AppendKeysFast(const int64_t* times, const float* values, int count,
                        const KFCurveKeyAttr* shared = nullptr);
    // The same for keys at first, first + period, ...; nothing (false) for a
    // negative period, a first time before the last key or a last time past
    // the time range.
    bool AppendSampledKeys(VykTime first, VykTime period, const float* values, int count,
                           const KFCurveKeyAttr* shared = nullptr);
    // Makes the block table hold count keys, as ReserveKeys would, without
    // adding blocks: appending up to count keys then only adds blocks.
    void ReserveKeyTable(int count);
    // This curve's keys make way for source's, whose storage moves over as
    // it is; source is left without keys. Each curve keeps its own default,
    // extrapolation and colour. Like AppendKeysFast, no listener is called.
    void TakeKeys(KFCurve& source);
    bool RemoveKey(int index);
    bool RemoveKeys(int first, int last);
    // Fractional index of time: whole for a key at that time, -0.5 before the
    // first key, count - 0.5 after the last, -1 without keys.
    double FindKey(VykTime time, int* lastIndex = nullptr);
    // Plain writes; nothing for an index outside the keys.
    void SetKeyTimeRaw(int index, VykTime time);
    void SetKeyValueRaw(int index, float value);

    // Key fields; callers pass valid indexes (0 for others).
    // Inline: filters and readers call them once per key.
    VykTime GetKeyTime(int index) const { return IsKey(index) ? KeyAt(index).time : 0; }
    float GetKeyValue(int index) const { return IsKey(index) ? KeyAt(index).value : 0.0f; }
    int32_t GetKeyFlags(int index) const { return IsKey(index) && KeyAt(index).attr ? KeyAt(index).attr->flags : 0; }
    float GetKeyDataWord(int index, int word) const;
    const KFCurveKeyAttr* GetKeyAttribute(int index) const;

    // ---- Attributes ----
    // The record's flags and data words become key index's attribute (copied
    // on write; nothing when equal), notifying mask.
    void SetKeyAttribute(int index, const KFCurveKeyRecord& record, int32_t mask = eKFCurveChangeKeyReplaced);
    void MakeKeyAttributeUnique(int index);
    // Columns: 0 data[0], 1 data[1], 2 right weight, 3 next-left weight,
    // 4 right velocity, 5 next-left velocity.
    void SetKeyData(int index, int column, float value);
    void SetKeyDataFloat(int index, int column, float value);
    void SetKeyTangentMode(int index, int32_t mode, bool keepTimeDependence = false);
    void SetKeyWeightedFlags(int index, int32_t bits, int32_t mask);
    void SetKeyVelocityFlags(int index, int32_t bits, int32_t mask);
    void SetKeyFlagBits(int index, int32_t bits, int32_t mask, int32_t notifyMask);
    void MergeKeyAttributes(int first, int last);

    // ---- Brackets and listeners ----
    void BeginModify();
    void EndModify();
    void NotifyChange(int32_t mask, int index);
    void SetNotifyImmediately(bool on);
    void AddChangeListener(KFCurveListener function, void* data);
    void RemoveChangeListener(KFCurveListener function, void* data);
    int32_t GetChangeMask() const { return mChange.mask; }
    const KFCurveChangeRecord& GetChangeRecord() const { return mChange; }
    int32_t GetChangeCounter() const { return mChangeCounter; }
    void AddToChangeCounter(int32_t n) { mChangeCounter += n; }
    void ResetChangeRecord();

    // ---- Accessors ----
    float GetDefaultValue() const { return mDefaultValue; }
    void SetDefaultValue(float value);
    // White (1, 1, 1) until another colour is set.
    const float* GetColor() const { return mExtras ? mExtras->color : kDefaultColor; }
    void SetColor(float red, float green, float blue);
    void SetTag(int32_t tag);
    int32_t GetTag() const { return mExtras ? mExtras->tag : 0; }
    void SetAttributeMerging(bool on) { SetStatusBit(2, on); }
    bool GetAttributeMerging() const { return (mStatus & 2) != 0; }
    void SetMergeThreshold(int32_t n);
    int32_t GetMergeThreshold() const { return mExtras ? mExtras->mergeThreshold : kDefaultMergeThreshold; }
    void SetHoldA(bool on) { SetStatusBit(4, on); }
    bool GetHoldA() const { return (mStatus & 4) != 0; }
    void SetHoldB(bool on) { SetStatusBit(8, on); }
    bool GetHoldB() const { return (mStatus & 8) != 0; }
    bool IsHeld() const { return (mStatus & 12) != 0; }
    bool IsNotifyingImmediately() const { return (mStatus & 1) != 0; }
    int GetModifyDepth() const { return mModifyDepth; }
    int GetKeyCapacity() const { return mCapacity; }
    int GetLastBlock() const { return mLastBlock; }
    int GetLastFoundIndex() const { return mLastFound; }

    // The raw bits of a data word and back; the int16 halves of packed
    // weights and velocities (half 0: right, 1: next-left).
    static int32_t WordBits(float word)
    {
        int32_t bits;
        std::memcpy(&bits, &word, sizeof bits);
        return bits;
    }
    static float BitsWord(int32_t bits)
    {
        float word;
        std::memcpy(&word, &bits, sizeof word);
        return word;
    }
    static int16_t GetWordHalf(float word, int half)
    {
        const uint32_t bits = uint32_t(WordBits(word));
        return int16_t(uint16_t(half ? bits >> 16 : bits & 0xffff));
    }
    static void SetWordHalf(float& word, int half, int16_t value)
    {
        uint32_t bits = uint32_t(WordBits(word));
        bits = half ? (bits & 0xffffu) | (uint32_t(uint16_t(value)) << 16) : (bits & 0xffff0000u) | uint16_t(value);
        word = BitsWord(int32_t(bits));
    }
    // data[2] with both weights at their default of one third.
    static float DefaultWeights() { return BitsWord(int32_t(uint32_t(kDefaultWeight) | (uint32_t(kDefaultWeight) << 16))); }

    // What a key gets on becoming cubic: no weight or velocity bits, weights
    // of one third, no velocities.
    static void ResetWeights(KFCurveKeyAttr& attr);

    // Sets or clears bits: the new word when setting, the former when clearing.
    static int32_t SetFlagBits(int32_t& flags, int32_t bits, bool on);
    static bool HasFlagBits(int32_t flags, int32_t mask) { return (flags & mask) == mask; }

    // ---- Extrapolation ----
    int32_t GetPreExtrapolation() const { return mPreType; }
    int32_t GetPreExtrapolationCount() const { return mPreCount; }
    int32_t GetPostExtrapolation() const { return mPostType; }
    int32_t GetPostExtrapolationCount() const { return mPostCount; }
    void SetPreExtrapolation(int32_t type);
    void SetPreExtrapolationCount(int32_t count);
    void SetPostExtrapolation(int32_t type);
    void SetPostExtrapolationCount(int32_t count);

    // ---- Evaluation ----
    float Evaluate(VykTime time, int* lastIndex = nullptr);
    double FindKeyExtrapolated(VykTime time, int* lastIndex = nullptr);
    float EvaluateIndex(double index);
    float EvaluateLeftDerivative(VykTime time, int* lastIndex = nullptr);
    float EvaluateRightDerivative(VykTime time, int* lastIndex = nullptr);
    double EvaluateCached(VykTime time, int* lastIndex = nullptr);
    // Also forgets the cached control values of the last cubic segment.
    void InvalidateEvaluationCache()
    {
        if (mSegment) {
            mSegment->cacheTime = INT64_MAX;
            mSegment->cacheValue = 0.0f;
            mSegment->index = -1;
        }
    }
    void SetEvaluationCache(VykTime time, float value)
    {
        SegmentCache& caches = UseSegment();
        caches.cacheTime = time.Get();
        caches.cacheValue = value;
    }
    bool IsEvaluationCacheValid() const { return GetCachedTime().Get() != INT64_MAX; }
    float GetCachedValue() const { return mSegment ? mSegment->cacheValue : 0.0f; }
    VykTime GetCachedTime() const { return mSegment ? mSegment->cacheTime : INT64_MAX; }
    // The parameter p of the time Bezier (0, wr, 1 - wl, 1) with T(p) = u.
    static float SolveBezierTime(float u, float wr, float wl);
    // Number (0 to 2) of extrema strictly inside segment index..index+1.
    int FindSegmentExtremaTimes(int index, VykTime& time1, VykTime& time2);
    int FindSegmentExtremaValues(int index, float& value1, float& value2);
    int FindSegmentExtrema(int index, VykTime& time1, float& value1, VykTime& time2, float& value2);
    int GetExtrapolatedKeyCount() const;
    // Region: 0 before, 1 pre-extrapolation, 2 keys, 3 post-extrapolation, 4 after.
    int MapExtrapolatedKeyIndex(int virtualIndex, int& region) const;

    // ---- Tangents ----
    float GetLeftDerivative(int index);
    float GetRightDerivative(int index);
    void SetLeftDerivative(int index, float derivative);
    void SetRightDerivative(int index, float derivative);
    float GetLeftAuto(int index, bool applyClamp = false);
    float GetRightAuto(int index, bool applyClamp = false);
    void SetLeftAuto(int index, float bias);
    void SetRightAuto(int index, float bias);
    KFCurveTangentInfo GetLeftTangentInfo(int index);
    KFCurveTangentInfo GetRightTangentInfo(int index);
    void SetLeftTangentInfo(int index, const KFCurveTangentInfo& info, bool forceDerivative = false);
    void SetRightTangentInfo(int index, const KFCurveTangentInfo& info, bool forceDerivative = false);
    void GetClampFlatness(int index, bool& leftFlat, bool& rightFlat) const;
    bool IsFlatAutoKey(int index);
    bool HasFlatAutoKey() const;
    void IncrementNextLeftSlope(int index, float delta);
    void IncrementRightSlope(int index, float delta);
    void ScaleKeyTangents(int index, float factor);
    float GetLeftBezierValue(int index);
    float GetRightBezierValue(int index);
    void SetLeftBezierValue(int index, float value);
    void SetRightBezierValue(int index, float value);

    bool IsLeftWeighted(int index) const;
    bool IsRightWeighted(int index) const;
    void SetLeftWeighted(int index, bool on);
    void SetRightWeighted(int index, bool on);
    float GetLeftWeight(int index) const;
    float GetRightWeight(int index) const;
    void SetLeftWeight(int index, float weight, bool adjustSlope = false);
    void SetRightWeight(int index, float weight, bool adjustSlope = false);
    bool IsLeftVelocity(int index) const;
    bool IsRightVelocity(int index) const;
    void SetLeftVelocityOn(int index, bool on);
    void SetRightVelocityOn(int index, bool on);
    float GetLeftVelocity(int index) const;
    float GetRightVelocity(int index) const;
    void SetLeftVelocity(int index, float velocity);
    void SetRightVelocity(int index, float velocity);

    void SetInterpolationAll(bool selectedOnly, int32_t interpolation);
    void SetTangentModeAll(bool selectedOnly, int32_t mode);

    // ---- Store and retrieve ----
    // Writes the curve's fields into the current field list: the key list
    // below key version 4007, the arrays from 4007 on.
    bool Store(VykFieldIO& io, bool defaultOnly = false, bool withColor = false, int keyVersion = 4009);
    // False, with the curve untouched, when there is no "Default" field.
    // Damaged keys are dropped and reported as code 1 in the field IO's status.
    bool Retrieve(VykFieldIO& io, bool defaultOnly = false, bool withColor = false);
    static KFCurve* CreateFromFields(VykFieldIO& io, bool defaultOnly = false, bool withColor = false);
    static KFCurve* RetrieveInto(VykFieldIO& io, KFCurve* curve, bool defaultOnly = false, bool withColor = false);

    // ---- Editing ----
    // Moves key index to time; a key that would come within the key-time
    // tolerance of a neighbour is re-added at its new place. The new index,
    // -1 for an index outside the keys.
    int SetKeyTime(int index, VykTime time);
    bool OffsetKeys(bool selectedOnly, VykTime timeOffset, float valueOffset);
    bool SetKeyValues(bool selectedOnly, float value);
    bool ScaleKeyValues(bool selectedOnly, float factor);
    bool ScaleTangents(bool selectedOnly, float factor);
    bool ScaleValuesAndTangents(bool selectedOnly, float factor);
    // Adds a key on the curve at time, keeping its shape; the key's index.
    int InsertKey(VykTime time, int* lastIndex = nullptr);
    // Adds a key with the cached value at time (INT64_MAX: the cache time).
    // option 0: plain insertion, the neighbours keeping their derivatives
    // (auto and TCB neighbours whose slopes would follow the new key turn
    // user or get refitted) and weighted segments split; 0x100000 and
    // 0x200000: an auto key broken with a bias of 100 (TCB keys: tension 1,
    // or continuity -1) with flat neighbours; 0x400000: only where no key
    // exists, keeping weighted neighbours' shape. The key's index, -1 when
    // nothing was added.
    int InsertKeyAtCache(int* lastIndex, int32_t interpolation, int32_t mode, int32_t option, bool replaceExisting,
                         VykTime time = INT64_MAX, double indexTolerance = 0.0);
    // A new curve: all keys for the whole range, else the keys in [start, stop].
    KFCurve* Copy(VykTime start = kOpenStart, VykTime stop = INT64_MAX);
    void CopyFrom(const KFCurve& source, bool withKeys = true);
    // Source keys of [start, stop] (open ends: INT64_MIN + 1, INT64_MAX)
    // replace this curve's keys of that range shifted by timeOffset; without
    // source keys there and with fillWhenEmpty, a flat step at the source's
    // default value fills the range.
    void ReplaceRange(const KFCurve& source, VykTime start, VykTime stop, bool useKeyTimes, bool fillWhenEmpty,
                      VykTime timeOffset);
    // The same with added values scaled from scaleStart to scaleEnd along the range.
    void ReplaceRangeScaled(const KFCurve& source, VykTime start, VykTime stop, float scaleStart, float scaleEnd,
                            bool useKeyTimes, bool fillWhenEmpty, VykTime timeOffset);
    // The same with added values offset (or mirrored: offset - value) and the
    // keys after the range offset by afterOffset.
    void ReplaceRangeOffset(const KFCurve& source, VykTime start, VykTime stop, float valueOffset, float afterOffset,
                            bool negateInside, bool negateAfter, bool useKeyTimes, bool fillWhenEmpty,
                            VykTime timeOffset);
    // Appends source's keys from startTime on; leftInfo is the first one's
    // incoming tangent.
    void AppendCurve(const KFCurve& source, VykTime startTime, const KFCurveTangentInfo& leftInfo);
    void AppendCurve(const KFCurve& source, VykTime startTime, float leftDerivative, float leftWeight,
                     float leftVelocity, float leftAuto, bool leftWeighted, bool leftHasVelocity);
    bool RemoveKeysInTimeRange(VykTime start, VykTime stop, bool inclusive);
    void CollectKeysByValue(VykArray<int32_t>& indexes, int first, int last, float low, float high) const;
    void GetKeyIntervalStats(VykTime& average, VykTime& minimum, VykTime& maximum) const;
    // 0: irregular modes; 1: keys of one kind; 2: also evenly spaced.
    int32_t GetSamplingInfo(VykTime& firstTime, VykTime& period) const;
    // Loads count keys from the caller's 1024-byte blocks of 42 keys.
    void SetKeysFromBlocks(const KFCurveKey* const* blocks, int count);
    // False for an index outside the keys or a time that leaves the order.
    bool SetKeyTCB(int index, VykTime time, float value, float tension, float continuity, float bias);
    int GetSelectedKeyCount() const;
    void SelectAllKeys();
    void UnselectAllKeys();
    void HideAllTangents();

    // ---- Key setters ----
    // Writes time and value into key index (no order check), or appends a key
    // for index == count; -1, nothing written, for another index.
    int WriteKeyTimeAndValue(int index, VykTime time, float value);
    // Time, value and a whole new attribute: the interpolation (a key turning
    // cubic loses its weighted and velocity bits), the tangent mode (cubic
    // automatic keys become time independent), the weighted mode, the slopes,
    // the weights (clamped to one unit and 0.99) and the velocities (saturated),
    // both stored times 9999. Nothing for an index past the count.
    void SetKeyFields(int index, VykTime time, float value, int32_t interpolation = eVykKeyCubic,
                      int32_t tangentMode = eVykKeyTangentAuto, float rightSlope = 0.0f, float nextLeftSlope = 0.0f,
                      int32_t weightedMode = 0, float rightWeight = 1.0f / 3.0f, float nextLeftWeight = 1.0f / 3.0f,
                      float rightVelocity = 0.0f, float nextLeftVelocity = 0.0f);
    // Bit 0x100 of key index; nothing without attribute or when unchanged.
    void SetKeyConstantMode(int index, int32_t mode);
    // A key turning cubic loses its weighted and velocity bits and gets
    // weights of one third and no velocity. Nothing when unchanged.
    void SetKeyInterpolation(int index, int32_t interpolation);
    // A weight of 0 to 1 as stored: clamped to 1/9999 and 0.99, times 9999.
    static int16_t WeightToStored(float weight);
    // True for a curve with the same default and keys: times, values and
    // interpolations, and for cubic keys their tangent modes and TCB or user
    // slopes, each within 2^-52.
    bool IsEqual(const KFCurve& other) const;
    // The same for the keys alone, whatever the default values.
    bool HasSameKeys(const KFCurve& other) const;
    // Copies insert into destination over this curve's keys between insert's
    // first and last keys, keeping the slopes of user tangents at the seams.
    void Splice(KFCurve& insert, KFCurve& destination);
    // Resamples into destination at start, start + period, ... (and at stop with
    // addLastKey), each key of the kind of this curve's key at or before it.
    void ResampleKeepingKinds(KFCurve& destination, VykTime start, VykTime stop, VykTime period,
                              bool addLastKey);
    // The most keys a sampling operation (resampling, conversion, layer
    // merge) gives one curve: over three days at 60 frames a second, some
    // 400 MB of key slots. A short period over a long span asks for more and
    // is refused before anything is allocated.
    static constexpr int64_t kMaxSampleCount = int64_t(1) << 24;

    // ---- Tangent helpers ----
    // Slopes of the segments ending (L) and starting (R) at key index.
    void GetNeighbourSlopes(double& left, double& right, int index) const;
    void LeftDerivativeFromAuto(double& out, double bias, int index) const;
    void RightDerivativeFromAuto(double& out, double bias, int index) const;
    void LeftAutoFromDerivative(double& out, double& derivative, int index) const;
    void RightAutoFromDerivative(double& out, double& derivative, int index) const;
    void DerivativesFromAutos(double& left, double& right, double leftBias, double rightBias, int index) const;
    void AutosFromDerivatives(double& leftBias, double& rightBias, double& left, double& right, int index) const;
    void ClampProgressiveTangent(double& out, double& out2, int index) const;
    void TCBFromDerivatives(double& tension, double& continuity, double& bias, double left, double right,
                            int index) const;

private:
    struct Segment;

    KFCurveKey& KeyAt(int index) { return mBlocks[index / kKeysPerBlock][index % kKeysPerBlock]; }
    const KFCurveKey& KeyAt(int index) const { return mBlocks[index / kKeysPerBlock][index % kKeysPerBlock]; }
    bool IsKey(int index) const { return index >= 0 && index < mKeyCount; }
    void SetStatusBit(uint32_t bit, bool on) { mStatus = on ? (mStatus | bit) : (mStatus & ~bit); }
    void MoveKeys(int destination, int source, int count);
    // Finds time's slot: true with index at a key of that time, else false
    // with room made at index (the caller fills the slot and counts the key).
    bool OpenKeySlot(VykTime time, int* lastIndex, int& index);
    void ReleaseStorage();
    // ReserveStorage's growth; clearBlocks off leaves new key blocks to a
    // caller that writes them.
    void GrowStorage(int count, bool clearBlocks);
    void GrowTable(int count);
    bool TableIsInline() const { return mBlocks == mInlineTable; }
    // The curve's only slot is mInlineKey: no key block is allocated (last
    // block -1) and the table, inline, points at that slot.
    bool KeyIsInline() const { return mInlineTable[0] == &mInlineKey; }
    // Whether key index's slot exists (in a block or inline).
    bool HasSlot(int index) const
    {
        return index < mCapacity && (index / kKeysPerBlock <= mLastBlock || (index == 0 && KeyIsInline()));
    }
    // The inline key moves into a key block of its own, which becomes block 0.
    void MoveInlineKeyToBlock(bool clearBlock);
    // Copies count keys' slots from blocks of 42 into this curve's blocks,
    // which hold room for them.
    void CopyKeySlots(const KFCurveKey* const* blocks, int count);
    // Moves an inline table into a heap table of the same capacity.
    void SpillInlineTable();
    // Gives the table back (to the pool, unless it is the inline one).
    void ReleaseTable();
    // The appends' writing: count keys after the last, key k at time timeAt(k).
    template <typename TimeAt>
    void WriteAppendedKeys(TimeAt timeAt, const float* values, int count, const KFCurveKeyAttr* shared);
    // AppendKeyFast (content null) and AppendKeyWithAttribute (a new
    // attribute of content's).
    int AppendKeyQuietly(VykTime time, float value, const KFCurveKeyAttr* content);
    void SetKeyAttrPointer(int index, KFCurveKeyAttr* attr);
    KFCurveKeyAttr* UniqueAttr(int index);
    void CallListeners();
    void SetExtrapolationField(int32_t& field, int32_t value);
    bool HasSideFlag(int index, bool left, int32_t bit) const;
    // The key holding the side's data when it is cubic (and not TCB when
    // refuseTcb); -1 otherwise.
    int SideKey(int index, bool left, bool refuseTcb) const;
    void SetSideFlag(int index, bool left, int32_t bit, bool on);
    float GetSideHalf(int index, bool left, int32_t bit, int word, float fallback) const;
    void SetSideValue(int index, bool left, bool weight, float value, bool adjustSlope);
    void StoreAdjustedWeight(int key, int half, float weight);
    // Sets key's right (half 0) or next-left (half 1) weight bit and weight.
    void SetSplitWeight(int key, int half, float weight);
    // Gives key index the left and right derivatives asked for (a side without
    // a value, or one that the key values alone decide, stays): a TCB key is
    // refitted when it can hold both, other cubic keys turn user (broken when
    // the sides differ), and the left side of a linear or constant key is
    // stored in the key before it, which turns user when it is not.
    void KeepKeySlopes(int index, std::optional<float> left, std::optional<float> right);
    // Cubic key index becomes a user key with these derivatives, every
    // neighbouring side keeping its derivative.
    void MakeKeyUser(int index, float left, float right);
    // How ReplaceRange's variants change the values they add.
    struct RangeValues {
        bool scaled = false;
        float scaleStart = 1.0f, scaleEnd = 1.0f;
        bool offset = false;
        float valueOffset = 0.0f, afterOffset = 0.0f;
        bool negateInside = false, negateAfter = false;
    };
    void ReplaceRangeWith(const KFCurve& source, VykTime start, VykTime stop, bool useKeyTimes, bool fillWhenEmpty,
                          VykTime timeOffset, const RangeValues& how);
    // value becomes offset - value (slopes negated) or value + offset.
    void OffsetKeyValue(int index, float offset, bool negate);
    // A fresh zeroed attribute with one reference, and the release of one.
    static KFCurveKeyAttr* NewAttribute();
    // Equal flags and bit-equal data words.
    static bool HaveSameContent(const KFCurveKeyAttr& a, const KFCurveKeyAttr& b);
    static void ReleaseAttribute(KFCurveKeyAttr* attr);
    void RetrieveBody(VykFieldIO& io, bool defaultOnly, bool withColor);
    void RetrieveArrays(VykFieldIO& io, int version);
    void RetrieveKeyList(VykFieldIO& io, int version, int32_t declared, VykArray<int32_t>& damaged);
    void RetrieveExtrapolation(VykFieldIO& io);
    void ConvertOldTangents();
    void StoreArrays(VykFieldIO& io, int version);
    void StoreKeyList(VykFieldIO& io, int version);
    // A copy whose keys the key list of the version holds with this curve's
    // shape, or null when the curve needs no change.
    KFCurve* CopyHeldByKeyList(int version);
    void StoreExtrapolation(VykFieldIO& io, const char* name, int32_t type, int32_t count, int version);
    // Appends a key without attribute (readers give it one or drop it).
    void AppendRawKey(int64_t time, float value);
    float Seconds(int from, int to) const;
    float AutoSlopeLeft(int index, int32_t flags, float bias);
    float TcbLeft(int index, const KFCurveKeyAttr& tcb) const;
    float EvaluateSegment(int d, int e, double u);
    // Fills the control-value cache for the cubic segment d..d+1.
    void CacheSegment(int d);
    float SegmentDerivative(int d, int e, double f, bool right);

    // Control values of the last evaluated cubic segment; every change of the
    // curve (and of the process-wide TCB switch) invalidates them. The value
    // EvaluateCached (or a key insertion) kept last lives here too: most
    // curves never have either (INT64_MAX and 0 then).
    struct SegmentCache {
        int32_t index = -1;
        uint32_t generation = 0;
        bool weighted = false;
        float cacheValue = 0.0f;
        int64_t start = 0; // the segment's key times
        int64_t end = 0;
        float p[4] = {};
        float wr = 0.0f;
        float wl = 0.0f;
        int64_t cacheTime = INT64_MAX;
    };
    SegmentCache& UseSegment()
    {
        if (!mSegment)
            mSegment = std::make_unique<SegmentCache>();
        return *mSegment;
    }
    // Works out the control values of segment d into s.
    void FillSegment(SegmentCache& s, int d);
    void ForgetSegment()
    {
        if (mSegment)
            mSegment->index = -1;
    }
    // What few curves have: change listeners (and their data, index for
    // index), a tag, a merge threshold and a colour of their own.
    struct Extras {
        VykArray<KFCurveListener> functions;
        VykArray<void*> data;
        int32_t tag = 0;
        int32_t mergeThreshold = kDefaultMergeThreshold;
        float color[3] = {1.0f, 1.0f, 1.0f};
    };
    static constexpr float kDefaultColor[3] = {1.0f, 1.0f, 1.0f};
    Extras& UseExtras();
    int ListenerCount() const { return mExtras ? mExtras->functions.GetCount() : 0; }

    // The members are ordered so that no padding falls between them: every
    // curve of a scene carries them.
    float mDefaultValue = 0.0f;
    int32_t mChangeCounter = 0;
    uint32_t mStatus = 3;
    int32_t mModifyDepth = 0;
    int32_t mLastFound = 0;
    int32_t mKeyCount = 0;
    // The block table: mInlineTable while the curve has at most one block
    // (most curves), else a heap table of whole table steps.
    KFCurveKey** mBlocks = nullptr;
    int32_t mCapacity = 0;
    int32_t mLastBlock = -1;
    KFCurveKey* mInlineTable[1] = {};
    // The slot of a curve of at most one key, which needs no key block: most
    // curves hold a single key.
    KFCurveKey mInlineKey = {};
    int32_t mPreType = 1;
    int32_t mPreCount = 0;
    int32_t mPostType = 1;
    int32_t mPostCount = 0;
    KFCurveChangeRecord mChange = {0, -1, -1, 0};
    // Made by the first cubic segment evaluated or value cached (a curve of
    // one key has none).
    std::unique_ptr<SegmentCache> mSegment;
    // Made by the first listener, tag, merge threshold or colour set.
    std::unique_ptr<Extras> mExtras;
};

// The process-wide switch that gives a TCB key after a cubic key its right
// derivative as its left derivative.
bool KFCurveGetTCBSameDerivatives();
void KFCurveSetTCBSameDerivatives(bool on);
// Raised whenever a process-wide setting changes how tangents are derived.
namespace kfcurve_detail {
extern std::atomic<uint32_t> gTangentGeneration;
}
inline uint32_t KFCurveGetTangentGeneration() { return kfcurve_detail::gTangentGeneration.load(std::memory_order_relaxed); }

// Auto-bias conversions between a derivative and an auto bias, given the slopes
// L and R of the segments ending and starting at the key.
void KFCurveLeftDerivativeFromAuto(double& out, double bias, double left, double right);
void KFCurveRightDerivativeFromAuto(double& out, double bias, double left, double right);
// derivative is snapped to 0 in place when within 1e-5 of it.
void KFCurveLeftAutoFromDerivative(double& out, double& derivative, double left, double right);
void KFCurveRightAutoFromDerivative(double& out, double& derivative, double left, double right);
void KFCurveDerivativesFromAutos(double& leftDerivative, double& rightDerivative, double leftBias,
                                 double rightBias, double left, double right);
void KFCurveAutosFromDerivatives(double& leftBias, double& rightBias, double& leftDerivative,
                                 double& rightDerivative, double left, double right);
