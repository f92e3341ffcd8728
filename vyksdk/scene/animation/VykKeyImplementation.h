// The storage interface behind an animation key: a key keeps its time, value,
// flag word and tangent data in a key implementation that it creates, copies
// and destroys through the process-wide key hooks (VykAnimCurveKey.h).
#pragma once

#include "vyksdk/foundation/VykTime.h"

#include <cstdint>

class VykKeyImplementation
{
public:
    virtual ~VykKeyImplementation() = default;
    virtual VykKeyImplementation& CopyFrom(const VykKeyImplementation& other) = 0;
    virtual void Set(VykTime time, float value) = 0;
    virtual void SetTcb(VykTime time, float value, float tension, float continuity, float bias) = 0;
    virtual float GetValue() const = 0;
    virtual void SetValue(float value) = 0;
    virtual uint32_t GetInterpolation() const = 0;
    virtual void SetInterpolation(uint32_t interpolation) = 0;
    virtual uint32_t GetTangentMode(bool includeOverrides = false) const = 0;
    virtual void SetTangentMode(uint32_t mode) = 0;
    virtual uint32_t GetWeightedMode() const = 0;
    virtual void SetWeightedMode(uint32_t mode, uint32_t mask) = 0;
    virtual void SetWeightAdjustingSlope(int index, double weight) = 0;
    virtual uint32_t GetVelocityMode() const = 0;
    virtual void SetVelocityMode(uint32_t mode, uint32_t mask) = 0;
    virtual uint32_t GetConstantMode() const = 0;
    virtual void SetConstantMode(uint32_t mode) = 0;
    virtual float GetData(int index) const = 0;
    virtual void SetData(int index, float value) = 0;
    virtual void SetTangentVisibility(uint32_t visibility) = 0;
    virtual uint32_t GetTangentVisibility() const = 0;
    virtual void SetBreak(bool isBreak) = 0;
    virtual bool GetBreak() const = 0;

protected:
    VykKeyImplementation() = default;
    VykKeyImplementation(const VykKeyImplementation&) = default;
    VykKeyImplementation& operator=(const VykKeyImplementation&) = default;
};
