// One stored time sample of a cache channel: a scalar or an array of
// elements with its time. An array sample never frees its elements; the
// channel store that made it owns them.
#pragma once

#include <cstdint>

class qxChannelSample
{
public:
    qxChannelSample() = default;
    explicit qxChannelSample(int32_t time) : time(time) {}
    virtual ~qxChannelSample() = default;

    // The elements, or null for a scalar.
    virtual void* data() const = 0;
    // The scalar value (0.0 for an array).
    virtual double value() const = 0;
    // The element count (0 for a scalar).
    virtual int32_t count() const { return 0; }

    int32_t time = 0;
};

class qxScalarChannelSample : public qxChannelSample
{
public:
    qxScalarChannelSample(double value, int32_t time) : qxChannelSample(time), mValue(value) {}

    void* data() const override { return nullptr; }
    double value() const override { return mValue; }

private:
    double mValue;
};

class qxArrayChannelSample : public qxChannelSample
{
public:
    qxArrayChannelSample(void* elements, int32_t count, int32_t time)
        : qxChannelSample(time), mElements(elements), mCount(count)
    {
    }

    void* data() const override { return mElements; }
    double value() const override { return 0.0; }
    int32_t count() const override { return mCount; }

private:
    void* mElements;
    int32_t mCount;
};
