/*
 * Keeps either kind of curve in one untyped pointer, with a flag telling which. AnimCurve and
 * Engine turn it back into a typed pointer, and at most one of them is non-null, so the accessors
 * try the animation curve first, then the engine, then fall back to a fixed value.
 */
#include "vyksdk/scene/animation/bridge/VykCurveHandle.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"

VykCurveHandle::VykCurveHandle(VykObject* object)
{
    if (object && object->IsRuntime(VykAnimCurveKFCurve::ClassId)) {
        // Cast before it is stored: a void pointer must be read back as the type it was stored
        // from, and AnimCurve reads it as VykAnimCurveKFCurve.
        mCurve = static_cast<VykAnimCurveKFCurve*>(object);
        mIsAnimCurve = true;
    }
}

VykAnimCurveKFCurve* VykCurveHandle::AnimCurve() const
{
    // Clear leaves mIsAnimCurve set, so the pointer has to be tested along with the flag.
    return mCurve && mIsAnimCurve ? static_cast<VykAnimCurveKFCurve*>(mCurve) : nullptr;
}

KFCurve* VykCurveHandle::Engine() const { return mCurve && !mIsAnimCurve ? static_cast<KFCurve*>(mCurve) : nullptr; }

KFCurve* VykCurveHandle::GetKFCurve() const
{
    if (VykAnimCurveKFCurve* curve = AnimCurve())
        return curve->GetKFCurve();
    return Engine();
}

float VykCurveHandle::GetDefaultValue() const
{
    const KFCurve* engine = GetKFCurve();
    return engine ? engine->GetDefaultValue() : 0.0f;
}

void VykCurveHandle::SetDefaultValue(float value)
{
    if (KFCurve* engine = GetKFCurve())
        engine->SetDefaultValue(value);
}

int32_t VykCurveHandle::GetKeyCount() const
{
    if (const VykAnimCurveKFCurve* curve = AnimCurve())
        return curve->GetKeyCount();
    const KFCurve* engine = Engine();
    return engine ? engine->GetKeyCount() : 0;
}

void VykCurveHandle::SetKFCurve(KFCurve* engine)
{
    // A bare engine handle does not take the argument, which then stays the caller's to free.
    if (VykAnimCurveKFCurve* curve = AnimCurve())
        curve->SetKFCurve(engine);
}

int32_t VykCurveHandle::GetPreExtrapolation() const
{
    // Read from the object and not its engine, which receives these fields only when they are
    // pushed and may hold older ones until then.
    if (const VykAnimCurveKFCurve* curve = AnimCurve())
        return curve->GetPreExtrapolation();
    const KFCurve* engine = Engine();
    return engine ? engine->GetPreExtrapolation() : 1;
}

int32_t VykCurveHandle::GetPreExtrapolationCount() const
{
    if (const VykAnimCurveKFCurve* curve = AnimCurve())
        return curve->GetPreExtrapolationCount();
    const KFCurve* engine = Engine();
    return engine ? engine->GetPreExtrapolationCount() : 0;
}

int32_t VykCurveHandle::GetPostExtrapolation() const
{
    if (const VykAnimCurveKFCurve* curve = AnimCurve())
        return curve->GetPostExtrapolation();
    const KFCurve* engine = Engine();
    return engine ? engine->GetPostExtrapolation() : 1;
}

int32_t VykCurveHandle::GetPostExtrapolationCount() const
{
    if (const VykAnimCurveKFCurve* curve = AnimCurve())
        return curve->GetPostExtrapolationCount();
    const KFCurve* engine = Engine();
    return engine ? engine->GetPostExtrapolationCount() : 0;
}

void VykCurveHandle::Destroy()
{
    if (VykAnimCurveKFCurve* curve = AnimCurve())
        curve->Destroy(false);
    else if (KFCurve* engine = Engine())
        KFCurve::Destroy(engine);
    // Keeps a second Destroy from freeing the curve again; other copies of the handle are not
    // emptied.
    Clear();
}

void VykCopyCurveFromHandle(VykAnimCurve* destination, const VykCurveHandle& source)
{
    KFCurve* from = source.GetKFCurve();
    KFCurve* to = destination && from ? destination->GetKFCurve() : nullptr;
    // Both sides share one engine when the handle was made from destination itself or from its
    // engine; there is then nothing to copy.
    if (to && to != from)
        to->CopyFrom(*from, true);
}
