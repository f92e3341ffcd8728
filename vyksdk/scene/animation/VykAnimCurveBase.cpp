/*
 * Keeps the four extrapolation fields, and after each setter calls the virtual PushExtrapolation,
 * which does nothing at this level. Copy and Construct write the fields without a push, so the
 * engine of a derived class keeps its former extrapolation until the next push.
 */
#include "vyksdk/scene/animation/VykAnimCurveBase.h"

VYK_OBJECT_IMPLEMENT_ABSTRACT(VykAnimCurveBase)

VykAnimCurveBase::VykAnimCurveBase(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykAnimCurveBase::~VykAnimCurveBase() = default;

VykObject& VykAnimCurveBase::Copy(const VykObject& other)
{
    // Copying from itself or from another class changes nothing, the object part included. The
    // class check also makes the static_cast below valid.
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    const auto& curve = static_cast<const VykAnimCurveBase&>(other);
    mPreExtrapolation = curve.mPreExtrapolation;
    mPreExtrapolationCount = curve.mPreExtrapolationCount;
    mPostExtrapolation = curve.mPostExtrapolation;
    mPostExtrapolationCount = curve.mPostExtrapolationCount;
    return *this;
}

void VykAnimCurveBase::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    mPreExtrapolation = 1;
    mPreExtrapolationCount = 0;
    mPostExtrapolation = 1;
    mPostExtrapolationCount = 0;
}

void VykAnimCurveBase::SetPreExtrapolation(int32_t type)
{
    mPreExtrapolation = type;
    PushExtrapolation();
}

void VykAnimCurveBase::SetPreExtrapolationCount(int32_t count)
{
    mPreExtrapolationCount = count;
    PushExtrapolation();
}

void VykAnimCurveBase::SetPostExtrapolation(int32_t type)
{
    mPostExtrapolation = type;
    PushExtrapolation();
}

void VykAnimCurveBase::SetPostExtrapolationCount(int32_t count)
{
    mPostExtrapolationCount = count;
    PushExtrapolation();
}
