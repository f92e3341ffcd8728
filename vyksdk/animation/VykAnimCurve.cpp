#include "vyksdk/animation/VykAnimCurve.h"

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykAnimCurve)

VykAnimCurve::VykAnimCurve(VykManager* manager, const char* name)
    : VykAnimCurveBase(manager, name)
{
}

VykAnimCurve::~VykAnimCurve() = default;

VykObject& VykAnimCurve::Copy(const VykObject& other)
{
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    VykAnimCurveBase::Copy(other);
    SetDefaultValue(static_cast<const VykAnimCurve&>(other).GetDefaultValue());
    return *this;
}

// The key store arrives with the key-curve implementation; until then a curve
// has no keys.
int VykAnimCurve::KeyGetCount() const { return 0; }

float VykAnimCurve::Evaluate(const VykTime&, int*) { return mDefaultValue; }

bool VykAnimCurve::GetKeyTimeSpan(VykTimeSpan&) const { return false; }
