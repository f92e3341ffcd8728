// The animation-curve interface; its objects are made by the key-curve
// implementation (VykAnimCurve::Create gives a VykAnimCurveKFCurve). Until the
// key store lands, a curve holds no keys: its key count is 0 and it evaluates
// to its default value at every time.
#pragma once

#include "vyksdk/animation/VykAnimCurveBase.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/foundation/VykTimeSpan.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykAnimCurve : public VykAnimCurveBase
{
    VYK_OBJECT_DECLARE(VykAnimCurve, VykAnimCurveBase)

    // ---- Key store slots (the key-curve implementation overrides them)
    // Number of keys.
    virtual int KeyGetCount() const;
    // The value at the time; hint, when given, is a key-index hint kept between
    // calls. Without keys: the default value.
    virtual float Evaluate(const VykTime& time, int* hint = nullptr);
    // The span from the first to the last key; false (span untouched) without keys.
    virtual bool GetKeyTimeSpan(VykTimeSpan& span) const;

    // The object part, then the default value, from a different curve of the
    // same class; nothing otherwise. Clones go through it.
    VykObject& Copy(const VykObject& other) override;

    // The value the curve gives where no key decides it.
    virtual void SetDefaultValue(float value) { mDefaultValue = value; }
    virtual float GetDefaultValue() const { return mDefaultValue; }

protected:
    VykAnimCurve(VykManager* manager, const char* name);
    ~VykAnimCurve() override;

private:
    float mDefaultValue = 0.0f;
};
