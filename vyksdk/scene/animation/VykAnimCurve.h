// The animation-curve interface: one animated float channel as a list of keys
// with interpolation, tangents and extrapolation, evaluated at a time. Its one
// implementation is VykAnimCurveKFCurve (VykAnimCurve::Create makes one), which
// forwards to its key-curve engine. A curve animates a property by being a
// source of a channel of a curve node; its default value lives in that
// channel when it has one.
//
// Per-key operations take an index of an existing key (0 to count - 1); any
// other index gives the neutral result named for a curve without engine.
#pragma once

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveBase.h"
#include "vyksdk/scene/animation/VykAnimCurveKey.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

class VykFieldIO;
class VykKeyImplementation;

class VykAnimCurve : public VykAnimCurveBase
{
    VYK_OBJECT_DECLARE(VykAnimCurve, VykAnimCurveBase)

public:
    virtual void ClearKeys() = 0;
    virtual int GetKeyCount() const = 0;
    // Adds a key at time from the key's record (the time argument wins); a key
    // already there is overwritten in place. -1 for a key without
    // implementation.
    virtual int AddKey(VykTime time, const VykAnimCurveKey& key, int* lastIndex = nullptr) = 0;
    // Replaces key index, time included; false when the time would not lie
    // strictly between the neighbours'.
    virtual bool SetKey(int index, const VykAnimCurveKey& key) = 0;
    // Keys first to last inclusive; false for a curve without keys.
    virtual bool RemoveKeys(int first, int last) = 0;
    virtual bool RemoveKey(int index) = 0;
    virtual VykTime GetKeyTime(int index) const = 0;
    // Writes the time as given, without reordering.
    virtual void SetKeyTime(int index, VykTime time) = 0;
    virtual float Evaluate(VykTime time, int* lastIndex = nullptr) = 0;
    virtual float EvaluateAtIndex(double index) = 0;
    // First to last key time; false, span untouched, below two keys.
    virtual bool GetTimeSpan(VykTimeSpan& span) const = 0;
    // The engine's fields: "KeyVer" 4007 with olderLayout, 4009 otherwise.
    virtual bool Store(VykFieldIO* io, bool olderLayout) = 0;
    // The engine's fields from the reader's position; the object takes the
    // extrapolation read, whatever the result.
    virtual bool Retrieve(VykFieldIO* io) = 0;
    virtual void ReserveKeys(int count) = 0;
    // Batches nest; the outermost end delivers the held notifications.
    virtual void BeginKeyChanges() = 0;
    virtual void EndKeyChanges() = 0;
    // A key with value 0 and the default attribute (cubic, time-independent
    // auto tangents, flat slopes, weights of one third, no velocities).
    virtual int AddDefaultKey(VykTime time, int* lastIndex = nullptr) = 0;
    // Writes time and value straight into key index (no order check) and
    // builds its attribute. index may be the key count: the key is appended.
    virtual void SetKeyFields(int index, VykTime time, float value, int32_t interpolation = eVykKeyCubic,
                              int32_t tangentMode = eVykKeyTangentAuto, float rightSlope = 0.0f,
                              float nextLeftSlope = 0.0f, int32_t weightedMode = 0, float rightWeight = 1.0f / 3.0f,
                              float nextLeftWeight = 1.0f / 3.0f, float rightVelocity = 0.0f,
                              float nextLeftVelocity = 0.0f) = 0;
    // A key on the curve at time that keeps its shape.
    virtual int InsertKey(VykTime time, int* lastIndex = nullptr) = 0;
    virtual double FindKey(VykTime time, int* lastIndex = nullptr) = 0;
    // The default value and every key value (and the user slopes) times factor.
    virtual bool ScaleValues(float factor) = 0;
    virtual bool ScaleValuesAndSlopes(float factor) = 0;
    // As SetKeyFields, with a TCB attribute; every other flag is dropped.
    virtual void SetKeyTCB(int index, VykTime time, float value, float tension = 0.0f, float continuity = 0.0f,
                           float bias = 0.0f) = 0;
    virtual int32_t GetKeyInterpolation(int index) const = 0;
    virtual void SetKeyInterpolation(int index, int32_t interpolation) = 0;
    virtual int32_t GetKeyConstantMode(int index) const = 0;
    virtual int32_t GetKeyTangentMode(int index, bool withOverrides = false) const = 0;
    virtual void SetKeyConstantMode(int index, int32_t mode) = 0;
    virtual void SetKeyTangentMode(int index, int32_t mode) = 0;
    virtual VykAnimCurveKey GetKey(int index) const = 0;
    virtual float GetKeyValue(int index) const = 0;
    virtual void SetKeyValue(int index, float value) = 0;
    virtual void AddKeyValue(int index, float delta) = 0;
    virtual void MultiplyKeyValue(int index, float factor) = 0;
    virtual void MultiplyKeySlopes(int index, float factor) = 0;
    virtual void SetKeyBreak(int index, bool on) = 0;
    virtual bool GetKeyBreak(int index) const = 0;
    virtual float GetKeyLeftDerivative(int index) = 0;
    virtual void SetKeyLeftDerivative(int index, float value) = 0;
    virtual float GetKeyLeftAuto(int index, bool applyOvershootProtection = false) = 0;
    virtual KFCurveTangentInfo GetKeyLeftTangentInfo(int index) = 0;
    virtual void SetKeyLeftTangentInfo(int index, const KFCurveTangentInfo& info, bool forceDerivative = false) = 0;
    virtual float GetKeyRightDerivative(int index) = 0;
    virtual void SetKeyRightDerivative(int index, float value) = 0;
    virtual float GetKeyRightAuto(int index, bool applyOvershootProtection = false) = 0;
    virtual KFCurveTangentInfo GetKeyRightTangentInfo(int index) = 0;
    virtual void SetKeyRightTangentInfo(int index, const KFCurveTangentInfo& info, bool forceDerivative = false) = 0;
    virtual bool IsKeyLeftWeighted(int index) const = 0;
    virtual bool IsKeyRightWeighted(int index) const = 0;
    virtual float GetKeyLeftWeight(int index) const = 0;
    virtual float GetKeyRightWeight(int index) const = 0;
    virtual void SetKeyLeftWeight(int index, float weight, bool adjustSlope = false) = 0;
    virtual void SetKeyRightWeight(int index, float weight, bool adjustSlope = false) = 0;
    virtual float GetKeyLeftVelocity(int index) const = 0;
    virtual float GetKeyRightVelocity(int index) const = 0;
    virtual float EvaluateLeftDerivative(VykTime time, int* lastIndex = nullptr) = 0;
    virtual float EvaluateRightDerivative(VykTime time, int* lastIndex = nullptr) = 0;
    // The object part and extrapolation from a curve of the same class; the
    // engine's default, colour, extrapolation and (withKeys) keys from other's.
    virtual void CopyCurve(const VykAnimCurve& other, bool withKeys) = 0;
    // The channel this curve animates (destination connectionIndex of its
    // root) when there is one, else the engine's own default value.
    virtual float GetDefaultValue(int connectionIndex = 0) const = 0;
    virtual void SetDefaultValue(float value, int connectionIndex = 0) = 0;
    // Pushes the extrapolation, then gives the engine (still owned by the curve).
    virtual KFCurve* GetKFCurve() = 0;
    virtual int AddKeyData(VykTime time, const VykKeyImplementation* key, int* lastIndex = nullptr) = 0;
    virtual bool SetKeyData(int index, const VykKeyImplementation* key) = 0;

protected:
    VykAnimCurve(VykManager* manager, const char* name);
    ~VykAnimCurve() override;
};
