/*
 * Each key operation reads the hook globals at the moment it runs, so replacing a hook also
 * affects keys that already exist. An unset hook is skipped, which makes a null implementation a
 * normal state that the copy, assignment and release paths all test for.
 */
#include "vyksdk/scene/animation/VykAnimCurveKey.h"

namespace vyk_anim_curve_key_detail {

// Process-wide; installed by class registration and kept afterwards.
VykKeyCreateHook gCreateHook = nullptr;
VykKeyCopyHook gCopyHook = nullptr;
VykKeyDestroyHook gDestroyHook = nullptr;

} // namespace vyk_anim_curve_key_detail

void VykAnimCurveKey::SetCreateHook(VykKeyCreateHook hook) { vyk_anim_curve_key_detail::gCreateHook = hook; }
void VykAnimCurveKey::SetCopyHook(VykKeyCopyHook hook) { vyk_anim_curve_key_detail::gCopyHook = hook; }
void VykAnimCurveKey::SetDestroyHook(VykKeyDestroyHook hook) { vyk_anim_curve_key_detail::gDestroyHook = hook; }
VykKeyCreateHook VykAnimCurveKey::GetCreateHook() { return vyk_anim_curve_key_detail::gCreateHook; }
VykKeyCopyHook VykAnimCurveKey::GetCopyHook() { return vyk_anim_curve_key_detail::gCopyHook; }
VykKeyDestroyHook VykAnimCurveKey::GetDestroyHook() { return vyk_anim_curve_key_detail::gDestroyHook; }

VykAnimCurveKey::VykAnimCurveKey()
{
    if (vyk_anim_curve_key_detail::gCreateHook)
        mImplementation = vyk_anim_curve_key_detail::gCreateHook();
}

VykAnimCurveKey::VykAnimCurveKey(const VykAnimCurveKey& other)
    : VykAnimCurveKeyBase(other)
{
    // The create hook plays no part in copying: a source without an implementation gives a copy
    // without one.
    if (other.mImplementation && vyk_anim_curve_key_detail::gCopyHook)
        mImplementation = vyk_anim_curve_key_detail::gCopyHook(other.mImplementation);
}

VykAnimCurveKey& VykAnimCurveKey::operator=(const VykAnimCurveKey& other)
{
    if (&other == this)
        return *this;
    VykAnimCurveKeyBase::operator=(other);
    // With an implementation on both sides the contents are copied into the existing one, and no
    // hook runs.
    if (mImplementation && other.mImplementation) {
        mImplementation->CopyFrom(*other.mImplementation);
        return *this;
    }
    // At least one side is null here. If only the source is, this key ends up without an
    // implementation too.
    Release();
    if (other.mImplementation && vyk_anim_curve_key_detail::gCopyHook)
        mImplementation = vyk_anim_curve_key_detail::gCopyHook(other.mImplementation);
    return *this;
}

VykAnimCurveKey::~VykAnimCurveKey() { Release(); }

void VykAnimCurveKey::Release()
{
    if (mImplementation && vyk_anim_curve_key_detail::gDestroyHook)
        vyk_anim_curve_key_detail::gDestroyHook(mImplementation);
    // Assignment may install nothing after this, and the destructor would then pass a stale
    // pointer to the destroy hook again.
    mImplementation = nullptr;
}
