// The base of animation curves: the extrapolation before the first key and
// after the last one. These four fields are the master copy; every setter
// pushes them into the curve's engine at once.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

class VykAnimCurveBase : public VykObject
{
    VYK_OBJECT_DECLARE(VykAnimCurveBase, VykObject)

public:
    // The object part, then the four extrapolation fields, from a curve of the
    // same class; nothing otherwise.
    VykObject& Copy(const VykObject& other) override;
    // The object part, then the extrapolation defaults 1, 0, 1, 0.
    void Construct(const VykObject* source) override;

    // Extrapolation types: 1 constant, 2 repetition, 3 mirror repetition,
    // 4 keep slope, 5 relative repetition. Counts bound the repetitions, -1
    // without bound.
    void SetPreExtrapolation(int32_t type);
    void SetPreExtrapolationCount(int32_t count);
    void SetPostExtrapolation(int32_t type);
    void SetPostExtrapolationCount(int32_t count);
    int32_t GetPreExtrapolation() const { return mPreExtrapolation; }
    int32_t GetPreExtrapolationCount() const { return mPreExtrapolationCount; }
    int32_t GetPostExtrapolation() const { return mPostExtrapolation; }
    int32_t GetPostExtrapolationCount() const { return mPostExtrapolationCount; }

    // Copies the four fields into the curve's engine.
    virtual void PushExtrapolation() {}

protected:
    VykAnimCurveBase(VykManager* manager, const char* name);
    ~VykAnimCurveBase() override;

    int32_t mPreExtrapolation = 1;
    int32_t mPreExtrapolationCount = 0;
    int32_t mPostExtrapolation = 1;
    int32_t mPostExtrapolationCount = 0;
};
