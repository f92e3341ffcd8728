// A handle that reads and writes a key curve the same way whether it is a bare
// engine (KFCurve) or an animation curve on one (VykAnimCurveKFCurve): the
// readers and writers of the older layouts meet both. Copied by value; it owns
// nothing except through Destroy, and is valid only while its curve lives.
#pragma once

#include <cstdint>

class KFCurve;
class VykAnimCurve;
class VykAnimCurveKFCurve;
class VykObject;

class VykCurveHandle
{
public:
    VykCurveHandle() = default;
    explicit VykCurveHandle(KFCurve* engine) : mCurve(engine) {}
    // Empty unless the object is a VykAnimCurveKFCurve (or derives from it).
    explicit VykCurveHandle(VykObject* object);

    void Clear() { mCurve = nullptr; }
    bool IsEmpty() const { return mCurve == nullptr; }
    bool IsAnimCurve() const { return mCurve && mIsAnimCurve; }

    // The engine's default value (an animation curve's engine gets its
    // extrapolation pushed first); 0 when empty.
    float GetDefaultValue() const;
    void SetDefaultValue(float value);
    int32_t GetKeyCount() const;
    // The engine, still owned by the animation curve; null when empty.
    KFCurve* GetKFCurve() const;
    // An animation curve takes engine and deletes its former one; nothing for
    // a bare engine or an empty handle.
    void SetKFCurve(KFCurve* engine);
    // The animation curve's own fields or the bare engine's; 1 for the types
    // and 0 for the counts when empty.
    int32_t GetPreExtrapolation() const;
    int32_t GetPreExtrapolationCount() const;
    int32_t GetPostExtrapolation() const;
    int32_t GetPostExtrapolationCount() const;
    // Destroys the animation curve object (not recursively) or the engine,
    // then empties the handle.
    void Destroy();

private:
    VykAnimCurveKFCurve* AnimCurve() const;
    KFCurve* Engine() const;

    void* mCurve = nullptr;
    bool mIsAnimCurve = false;
};

// The source's default value, keys, colour and extrapolation replace those of
// destination's engine (the destination object's own extrapolation fields are
// kept, and pushed back into the engine on its next GetKFCurve or Store).
// Nothing for a null destination or an empty handle.
void VykCopyCurveFromHandle(VykAnimCurve* destination, const VykCurveHandle& source);
