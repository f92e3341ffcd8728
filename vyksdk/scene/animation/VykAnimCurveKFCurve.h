// The animation curve on the key-curve engine: it owns one KFCurve and
// forwards the curve operations to it, building key attributes, checking
// indexes and pushing its extrapolation. Only between Destruct and the end of
// destruction is there no engine; every operation then gives its neutral
// result.
#pragma once

#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykAnimCurveKFCurve : public VykAnimCurve
{
    VYK_OBJECT_DECLARE(VykAnimCurveKFCurve, VykAnimCurve)

public:
    // Copies three floats into the engine's colour (nothing for null).
    void SetColor(const float rgb[3]);
    // The engine's three colour floats; null without engine.
    const float* GetColor() const;
    // The curve owns engine from now on; the former one is deleted unless it
    // is the same.
    void SetKFCurve(KFCurve* engine);
    // The engine's own default value, written without pushing the
    // extrapolation first (nothing for a curve without engine).
    void SetEngineDefaultValue(float value);

    // ---- VykObject
    // CopyCurve(other, true) for a curve of the same class.
    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;

    // ---- VykAnimCurve
    void ClearKeys() override;
    int GetKeyCount() const override;
    int AddKey(VykTime time, const VykAnimCurveKey& key, int* lastIndex = nullptr) override;
    bool SetKey(int index, const VykAnimCurveKey& key) override;
    bool RemoveKeys(int first, int last) override;
    bool RemoveKey(int index) override;
    VykTime GetKeyTime(int index) const override;
    void SetKeyTime(int index, VykTime time) override;
    float Evaluate(VykTime time, int* lastIndex = nullptr) override;
    float EvaluateAtIndex(double index) override;
    bool GetTimeSpan(VykTimeSpan& span) const override;
    bool Store(VykFieldIO* io, bool olderLayout) override;
    bool Retrieve(VykFieldIO* io) override;
    void PushExtrapolation() override;
    void ReserveKeys(int count) override;
    void BeginKeyChanges() override;
    void EndKeyChanges() override;
    int AddDefaultKey(VykTime time, int* lastIndex = nullptr) override;
    void SetKeyFields(int index, VykTime time, float value, int32_t interpolation = eVykKeyCubic,
                      int32_t tangentMode = eVykKeyTangentAuto, float rightSlope = 0.0f, float nextLeftSlope = 0.0f,
                      int32_t weightedMode = 0, float rightWeight = 1.0f / 3.0f, float nextLeftWeight = 1.0f / 3.0f,
                      float rightVelocity = 0.0f, float nextLeftVelocity = 0.0f) override;
    int InsertKey(VykTime time, int* lastIndex = nullptr) override;
    double FindKey(VykTime time, int* lastIndex = nullptr) override;
    bool ScaleValues(float factor) override;
    bool ScaleValuesAndSlopes(float factor) override;
    void SetKeyTCB(int index, VykTime time, float value, float tension = 0.0f, float continuity = 0.0f,
                   float bias = 0.0f) override;
    int32_t GetKeyInterpolation(int index) const override;
    void SetKeyInterpolation(int index, int32_t interpolation) override;
    int32_t GetKeyConstantMode(int index) const override;
    int32_t GetKeyTangentMode(int index, bool withOverrides = false) const override;
    void SetKeyConstantMode(int index, int32_t mode) override;
    void SetKeyTangentMode(int index, int32_t mode) override;
    VykAnimCurveKey GetKey(int index) const override;
    float GetKeyValue(int index) const override;
    void SetKeyValue(int index, float value) override;
    void AddKeyValue(int index, float delta) override;
    void MultiplyKeyValue(int index, float factor) override;
    void MultiplyKeySlopes(int index, float factor) override;
    void SetKeyBreak(int index, bool on) override;
    bool GetKeyBreak(int index) const override;
    float GetKeyLeftDerivative(int index) override;
    void SetKeyLeftDerivative(int index, float value) override;
    float GetKeyLeftAuto(int index, bool applyOvershootProtection = false) override;
    KFCurveTangentInfo GetKeyLeftTangentInfo(int index) override;
    void SetKeyLeftTangentInfo(int index, const KFCurveTangentInfo& info, bool forceDerivative = false) override;
    float GetKeyRightDerivative(int index) override;
    void SetKeyRightDerivative(int index, float value) override;
    float GetKeyRightAuto(int index, bool applyOvershootProtection = false) override;
    KFCurveTangentInfo GetKeyRightTangentInfo(int index) override;
    void SetKeyRightTangentInfo(int index, const KFCurveTangentInfo& info, bool forceDerivative = false) override;
    bool IsKeyLeftWeighted(int index) const override;
    bool IsKeyRightWeighted(int index) const override;
    float GetKeyLeftWeight(int index) const override;
    float GetKeyRightWeight(int index) const override;
    void SetKeyLeftWeight(int index, float weight, bool adjustSlope = false) override;
    void SetKeyRightWeight(int index, float weight, bool adjustSlope = false) override;
    float GetKeyLeftVelocity(int index) const override;
    float GetKeyRightVelocity(int index) const override;
    float EvaluateLeftDerivative(VykTime time, int* lastIndex = nullptr) override;
    float EvaluateRightDerivative(VykTime time, int* lastIndex = nullptr) override;
    void CopyCurve(const VykAnimCurve& other, bool withKeys) override;
    float GetDefaultValue(int connectionIndex = 0) const override;
    void SetDefaultValue(float value, int connectionIndex = 0) override;
    KFCurve* GetKFCurve() override;
    int AddKeyData(VykTime time, const VykKeyImplementation* key, int* lastIndex = nullptr) override;
    bool SetKeyData(int index, const VykKeyImplementation* key) override;

protected:
    VykAnimCurveKFCurve(VykManager* manager, const char* name);
    ~VykAnimCurveKFCurve() override;

private:
    // The engine when index names one of its keys; null otherwise.
    KFCurve* At(int index) const;
    // Key index, or a key appended at time when index is the key count; -1
    // when neither (or when the time would precede the last key).
    int KeyOrAppended(int index, VykTime time, float value);
    // Gives key index the attribute of flags and words, notifying mask; nothing
    // when it already has that attribute.
    void ReplaceAttribute(int index, int32_t flags, const float words[4], int32_t mask);
    // Deletes an engine of this curve: in place when it is the one made in
    // the object's own block.
    void DeleteEngine(KFCurve* engine);

    KFCurve* mCurve = nullptr;
    // The engine made at construction lives here, so that a curve and its
    // engine take one allocation.
    alignas(KFCurve) unsigned char mEngineBlock[sizeof(KFCurve)];
};
