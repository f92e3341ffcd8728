/*
 * Turns the curve interface into calls on one owned key-curve engine, which is either built in a
 * block inside the object or handed in through SetKFCurve. Construct makes the engine and Destruct
 * gives it up; without one, calls return neutral results. Most per-key calls go through At first,
 * so a bad index does not reach the engine. Extrapolation is mastered in the base fields and
 * pushed into the engine before it is stored or handed out, while Retrieve carries it the other
 * way.
 */
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"

#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/kernel/VykPropertyPage.h"

#include <algorithm>
#include <cmath>
#include <new>

// A curve is linked at once (to its scene, to the channel it animates): made
// in its scene, its page goes in its block. The page holds its root alone
// (the curve defines no property), so its room is one entry.
VYK_OBJECT_IMPLEMENT_WITH_ROOM(VykAnimCurveKFCurve, 1)

namespace vyk_anim_curve_kfcurve_detail {

constexpr int32_t kInterpolationBits = 0xe;
constexpr int32_t kTangentBits = 0x7f00;
constexpr int32_t kWeightedBits = 0x3000000;
constexpr int32_t kVelocityBits = 0x30000000;
constexpr int32_t kVisibilityBits = 0x300000;

// A key implementation's record (time, value, flags, data words).
KFCurveKeyRecord RecordOf(const VykKeyImplementation& key)
{
    KFCurveKeyRecord record;
    record.CopyFrom(key);
    return record;
}

// The mask keeps the break bit 0x800 in the comparison, so user (0x400) and user with break
// (0xc00) both count. Bits above it fall out: flags 0x2c08 give 0xc00 and so true, while 0x908
// gives 0x900 and so false.
bool IsUserMode(int32_t flags)
{
    const int32_t mode = flags & 0xf00;
    return mode == 0x400 || mode == 0xc00;
}

} // namespace vyk_anim_curve_kfcurve_detail

VykAnimCurveKFCurve::VykAnimCurveKFCurve(VykManager* manager, const char* name)
    : VykAnimCurve(manager, name)
{
}

// Destruct has deleted the engine, unless destruction skipped it.
VykAnimCurveKFCurve::~VykAnimCurveKFCurve()
{
    if (mCurve)
        DeleteEngine(mCurve);
}

// An engine in mEngineBlock shares the object's own memory, so only its destructor may run; there
// is no separate allocation to release. An engine from elsewhere goes to KFCurve::Destroy.
void VykAnimCurveKFCurve::DeleteEngine(KFCurve* engine)
{
    if (engine == reinterpret_cast<KFCurve*>(mEngineBlock))
        engine->~KFCurve();
    else
        KFCurve::Destroy(engine);
}

// ---- Object

VykObject& VykAnimCurveKFCurve::Copy(const VykObject& other)
{
    // The class check makes the downcast valid; a curve of another class changes nothing. Keys are
    // included here, whereas CopyCurve can leave them out.
    if (IsSameClassAs(&other))
        CopyCurve(static_cast<const VykAnimCurve&>(other), true);
    return *this;
}

void VykAnimCurveKFCurve::Construct(const VykObject* source)
{
    VykAnimCurveBase::Construct(source);
    // A repeated Construct has to end the former engine first, because the new one is built in the
    // same block. mCurve is null during the deletion, so the curve counts as having no engine
    // meanwhile.
    if (mCurve) {
        KFCurve* former = mCurve;
        mCurve = nullptr;
        DeleteEngine(former);
    }
    // Placement new allocates nothing: the engine lives inside this object. The extrapolation
    // defaults just set by the base are not pushed here; Store, GetKFCurve or a setter does that.
    mCurve = ::new (static_cast<void*>(mEngineBlock)) KFCurve();
}

void VykAnimCurveKFCurve::Destruct(bool recursive)
{
    // mCurve is cleared before the deletion, so a call arriving meanwhile finds no engine and the
    // destructor does not delete it a second time. The base part is taken down last.
    KFCurve* engine = mCurve;
    mCurve = nullptr;
    if (engine)
        DeleteEngine(engine);
    VykAnimCurve::Destruct(recursive);
}

void VykAnimCurveKFCurve::SetColor(const float rgb[3])
{
    if (rgb && mCurve)
        mCurve->SetColor(rgb[0], rgb[1], rgb[2]);
}

const float* VykAnimCurveKFCurve::GetColor() const { return mCurve ? mCurve->GetColor() : nullptr; }

void VykAnimCurveKFCurve::SetKFCurve(KFCurve* engine)
{
    // Without this return, setting the engine already held would delete it and then keep the
    // dangling pointer.
    if (engine == mCurve)
        return;
    if (mCurve)
        DeleteEngine(mCurve);
    // The curve owns the new engine from here on; null leaves it without one. The engine's own
    // extrapolation is not read back, so the next push overwrites it with the base fields.
    mCurve = engine;
}

// Bypasses the channel that SetDefaultValue prefers. GetDefaultValue returns this value only while
// the curve has no channel at the index asked for.
void VykAnimCurveKFCurve::SetEngineDefaultValue(float value)
{
    if (mCurve)
        mCurve->SetDefaultValue(value);
}

// Gives the engine only if index names an existing key: with three keys, 0 to 2 pass, while -1 and
// 3 give null. Callers use the result as a test and then go on with mCurve, which is the same
// pointer.
KFCurve* VykAnimCurveKFCurve::At(int index) const
{
    return mCurve && index >= 0 && index < mCurve->GetKeyCount() ? mCurve : nullptr;
}

// ---- Keys

void VykAnimCurveKFCurve::ClearKeys()
{
    if (mCurve)
        mCurve->ClearKeys();
}

int VykAnimCurveKFCurve::GetKeyCount() const { return mCurve ? mCurve->GetKeyCount() : 0; }

int VykAnimCurveKFCurve::AddKey(VykTime time, const VykAnimCurveKey& key, int* lastIndex)
{
    if (!key.GetImplementation())
        return -1;
    return AddKeyData(time, key.GetImplementation(), lastIndex);
}

bool VykAnimCurveKFCurve::SetKey(int index, const VykAnimCurveKey& key)
{
    if (!key.GetImplementation())
        return false;
    return SetKeyData(index, key.GetImplementation());
}

int VykAnimCurveKFCurve::AddKeyData(VykTime time, const VykKeyImplementation* key, int* lastIndex)
{
    // The two failures differ: 0 without an engine, -1 with an engine but no key record.
    if (!mCurve || !key)
        return mCurve ? -1 : 0;
    return mCurve->AddKey(time, vyk_anim_curve_kfcurve_detail::RecordOf(*key), lastIndex);
}

bool VykAnimCurveKFCurve::SetKeyData(int index, const VykKeyImplementation* key)
{
    // An index equal to the key count is refused here; SetKeyFields and SetKeyTCB are the calls
    // that accept it and append.
    if (!At(index) || !key)
        return false;
    return mCurve->SetKey(index, vyk_anim_curve_kfcurve_detail::RecordOf(*key));
}

bool VykAnimCurveKFCurve::RemoveKeys(int first, int last)
{
    return mCurve && mCurve->GetKeyCount() > 0 && mCurve->RemoveKeys(first, last);
}

bool VykAnimCurveKFCurve::RemoveKey(int index) { return mCurve && mCurve->RemoveKey(index); }

VykTime VykAnimCurveKFCurve::GetKeyTime(int index) const
{
    // The neutral time is the largest tick value, which cannot be mistaken for a key at time 0.
    return At(index) ? mCurve->GetKeyTime(index) : VykTime(INT64_MAX);
}

void VykAnimCurveKFCurve::SetKeyTime(int index, VykTime time)
{
    if (At(index))
        mCurve->SetKeyTimeRaw(index, time);
}

float VykAnimCurveKFCurve::Evaluate(VykTime time, int* lastIndex)
{
    return mCurve ? mCurve->Evaluate(time, lastIndex) : 0.0f;
}

float VykAnimCurveKFCurve::EvaluateAtIndex(double index) { return mCurve ? mCurve->EvaluateIndex(index) : 0.0f; }

bool VykAnimCurveKFCurve::GetTimeSpan(VykTimeSpan& span) const
{
    if (!mCurve || mCurve->GetKeyCount() < 2)
        return false;
    span.Set(mCurve->GetKeyTime(0), mCurve->GetKeyTime(mCurve->GetKeyCount() - 1));
    return true;
}

// ---- Store and extrapolation

bool VykAnimCurveKFCurve::Store(VykFieldIO* io, bool olderLayout)
{
    if (!mCurve || !io)
        return false;
    // Construct and the base Copy change the fields without a push, so the engine may still hold
    // older extrapolation; it has to be in step before it is written.
    PushExtrapolation();
    return mCurve->Store(*io, false, false, olderLayout ? 4007 : 4009);
}

bool VykAnimCurveKFCurve::Retrieve(VykFieldIO* io)
{
    if (!mCurve || !io)
        return false;
    const bool result = mCurve->Retrieve(*io, false, false);
    // The setters push back, so read all four before the first one.
    const int32_t preType = mCurve->GetPreExtrapolation();
    const int32_t preCount = mCurve->GetPreExtrapolationCount();
    const int32_t postType = mCurve->GetPostExtrapolation();
    const int32_t postCount = mCurve->GetPostExtrapolationCount();
    // Each setter pushes all four fields. Had the values been read one by one between the setters,
    // a pre count of 3 just retrieved would already have been overwritten by the object's old
    // count, say 0, during the first call.
    SetPreExtrapolation(preType);
    SetPreExtrapolationCount(preCount);
    SetPostExtrapolation(postType);
    SetPostExtrapolationCount(postCount);
    return result;
}

void VykAnimCurveKFCurve::PushExtrapolation()
{
    // A setter may run while there is no engine; the field then keeps the value until a later push
    // finds one.
    if (!mCurve)
        return;
    mCurve->SetPreExtrapolation(mPreExtrapolation);
    // The index -1 is given because the change belongs to the curve and not to one key. Every push
    // raises four such notices, whether or not a value differs, so the four setters in Retrieve
    // raise sixteen. BeginKeyChanges and EndKeyChanges around the calls hold them back until the
    // end.
    mCurve->NotifyChange(eKFCurveChangeKeyAttribute, -1);
    mCurve->SetPreExtrapolationCount(mPreExtrapolationCount);
    mCurve->NotifyChange(eKFCurveChangeKeyAttribute, -1);
    mCurve->SetPostExtrapolation(mPostExtrapolation);
    mCurve->NotifyChange(eKFCurveChangeKeyAttribute, -1);
    mCurve->SetPostExtrapolationCount(mPostExtrapolationCount);
    mCurve->NotifyChange(eKFCurveChangeKeyAttribute, -1);
}

KFCurve* VykAnimCurveKFCurve::GetKFCurve()
{
    // Whoever works on the engine directly sees the current extrapolation. A change made to the
    // extrapolation there lasts only until the next push; lasting changes go through the setters
    // of the curve.
    PushExtrapolation();
    return mCurve;
}

void VykAnimCurveKFCurve::ReserveKeys(int count)
{
    if (mCurve && count > 0)
        mCurve->ReserveKeys(count, false);
}

void VykAnimCurveKFCurve::BeginKeyChanges()
{
    if (mCurve)
        mCurve->BeginModify();
}

void VykAnimCurveKFCurve::EndKeyChanges()
{
    if (mCurve)
        mCurve->EndModify();
}

int VykAnimCurveKFCurve::AddDefaultKey(VykTime time, int* lastIndex)
{
    // The record supplies value and attribute, while the time is passed separately. It may live on
    // the stack because AddKeyData works on a copy of it.
    const VykDefaultKeyImplementation record;
    return AddKeyData(time, &record, lastIndex);
}

// ---- Key fields

int VykAnimCurveKFCurve::KeyOrAppended(int index, VykTime time, float value)
{
    // A negative result, here -1 without an engine, tells SetKeyTCB that no key was written and
    // that the attribute must be left alone.
    return mCurve ? mCurve->WriteKeyTimeAndValue(index, time, value) : -1;
}

// The record carries only flags and data words, as time and value are no part of the attribute.
// Nothing is checked here: the caller must have made sure that the engine exists and that index
// names a key.
void VykAnimCurveKFCurve::ReplaceAttribute(int index, int32_t flags, const float words[4], int32_t mask)
{
    KFCurveKeyRecord record;
    record.SetFlags(uint32_t(flags));
    for (int w = 0; w < 4; ++w)
        record.SetDataWord(w, words[w]);
    mCurve->SetKeyAttribute(index, record, mask);
}

void VykAnimCurveKFCurve::SetKeyFields(int index, VykTime time, float value, int32_t interpolation,
                                       int32_t tangentMode, float rightSlope, float nextLeftSlope,
                                       int32_t weightedMode, float rightWeight, float nextLeftWeight,
                                       float rightVelocity, float nextLeftVelocity)
{
    // Only the engine is checked, since At would refuse the index equal to the key count that
    // appends a key.
    if (mCurve)
        mCurve->SetKeyFields(index, time, value, interpolation, tangentMode, rightSlope, nextLeftSlope, weightedMode,
                             rightWeight, nextLeftWeight, rightVelocity, nextLeftVelocity);
}

void VykAnimCurveKFCurve::SetKeyTCB(int index, VykTime time, float value, float tension, float continuity,
                                    float bias)
{
    // A TCB key keeps these three parameters in the data words where a user key keeps its slopes;
    // the fourth word is unused and set to zero.
    const float words[4] = {tension, continuity, bias, 0.0f};
    const int32_t flags = eVykKeyCubic | eVykKeyTangentTcb;
    // A key appended takes its attribute at once rather than the default one
    // first, with the notices of both steps.
    if (mCurve && index >= 0 && index == mCurve->GetKeyCount()) {
        // With three keys, index 3 comes this way, while index 1 is rewritten in place further
        // down. A failed append raises no notice.
        const KFCurveKeyAttr attribute = {flags, {words[0], words[1], words[2], words[3]}, 1};
        const int appended = mCurve->AppendKeyWithAttribute(time, value, attribute);
        if (appended >= 0) {
            mCurve->NotifyChange(eKFCurveChangeKeyAdded, appended);
            mCurve->NotifyChange(eKFCurveChangeKeyReplaced, appended);
        }
        return;
    }
    if (KeyOrAppended(index, time, value) < 0)
        return;
    // Comes second because KeyOrAppended has to confirm the key before its attribute can be
    // replaced.
    ReplaceAttribute(index, flags, words, eKFCurveChangeKeyReplaced);
}

int VykAnimCurveKFCurve::InsertKey(VykTime time, int* lastIndex)
{
    return mCurve ? mCurve->InsertKey(time, lastIndex) : 0;
}

double VykAnimCurveKFCurve::FindKey(VykTime time, int* lastIndex)
{
    return mCurve ? mCurve->FindKey(time, lastIndex) : -1.0;
}

bool VykAnimCurveKFCurve::ScaleValues(float factor) { return mCurve && mCurve->ScaleKeyValues(false, factor); }

bool VykAnimCurveKFCurve::ScaleValuesAndSlopes(float factor)
{
    return mCurve && mCurve->ScaleValuesAndTangents(false, factor);
}

int32_t VykAnimCurveKFCurve::GetKeyInterpolation(int index) const
{
    return At(index) ? mCurve->GetKeyFlags(index) & 0xe : int32_t(eVykKeyCubic);
}

void VykAnimCurveKFCurve::SetKeyInterpolation(int index, int32_t interpolation)
{
    if (At(index))
        mCurve->SetKeyInterpolation(index, interpolation);
}

int32_t VykAnimCurveKFCurve::GetKeyConstantMode(int index) const
{
    // Bit 0x100 also belongs to the auto tangent modes 0x100 and 0x900, so the result tells a
    // constant mode only for a key whose interpolation is constant.
    return At(index) ? mCurve->GetKeyFlags(index) & 0x100 : 0;
}

int32_t VykAnimCurveKFCurve::GetKeyTangentMode(int index, bool withOverrides) const
{
    if (!At(index))
        return eVykKeyTangentAuto;
    // The overrides are the bits 0x7000 above the mode. Flags 0x2908 give 0x900 without them and
    // 0x2900 with them.
    return mCurve->GetKeyFlags(index) & (withOverrides ? 0x7f00 : 0xf00);
}

void VykAnimCurveKFCurve::SetKeyConstantMode(int index, int32_t mode)
{
    if (At(index))
        mCurve->SetKeyConstantMode(index, mode);
}

void VykAnimCurveKFCurve::SetKeyTangentMode(int index, int32_t mode)
{
    const KFCurveKeyAttr* attr = At(index) ? mCurve->GetKeyAttribute(index) : nullptr;
    if (!attr)
        return;
    // On a cubic key an auto mode is made time-independent as well. The test is for the auto bit
    // and not for equality, so auto with break gets the extra bit too.
    if ((attr->flags & eVykKeyCubic) && (mode & eVykKeyTangentAuto))
        mode |= eVykKeyGenericTimeIndependent;
    // The mask covers mode and overrides together, so an override the key had before is cleared
    // unless mode brings it again. Interpolation and weight flags lie outside the mask.
    mCurve->SetKeyFlagBits(index, mode, 0x7f00, eKFCurveChangeKeyAttribute);
}

void VykAnimCurveKFCurve::SetKeyBreak(int index, bool on)
{
    const KFCurveKeyAttr* attr = At(index) ? mCurve->GetKeyAttribute(index) : nullptr;
    // The mask holds the break bit alone, so the rest of the mode survives: on turns 0x400 into
    // 0xc00 and 0x100 into 0x900, and off turns them back.
    if (attr)
        mCurve->SetKeyFlagBits(index, on ? 0x800 : 0, 0x800, eKFCurveChangeKeyAttribute);
}

bool VykAnimCurveKFCurve::GetKeyBreak(int index) const { return At(index) && (mCurve->GetKeyFlags(index) & 0x800); }

VykAnimCurveKey VykAnimCurveKFCurve::GetKey(int index) const
{
    VykAnimCurveKey key;
    KFCurveKeyRecord record;
    // For a bad index the key is returned just as constructed, so the caller cannot tell failure
    // from the result itself. The time is set on the key object in addition to the record copied
    // into its implementation.
    if (At(index) && mCurve->GetKey(index, record)) {
        key.SetTime(record.GetTime());
        if (VykKeyImplementation* implementation = key.GetImplementation())
            implementation->CopyFrom(record);
    }
    return key;
}

// ---- Values

float VykAnimCurveKFCurve::GetKeyValue(int index) const { return At(index) ? mCurve->GetKeyValue(index) : 0.0f; }

void VykAnimCurveKFCurve::SetKeyValue(int index, float value)
{
    if (At(index))
        mCurve->SetKeyValueRaw(index, value);
}

void VykAnimCurveKFCurve::AddKeyValue(int index, float delta)
{
    if (At(index))
        mCurve->SetKeyValueRaw(index, mCurve->GetKeyValue(index) + delta);
}

void VykAnimCurveKFCurve::MultiplyKeyValue(int index, float factor)
{
    if (At(index))
        mCurve->SetKeyValueRaw(index, mCurve->GetKeyValue(index) * factor);
}

void VykAnimCurveKFCurve::MultiplyKeySlopes(int index, float factor)
{
    using namespace vyk_anim_curve_kfcurve_detail;
    const KFCurveKeyAttr* attr = At(index) ? mCurve->GetKeyAttribute(index) : nullptr;
    // A factor of 1 leaves early, which also spares the change notice. Keys that are not cubic are
    // left alone.
    if (factor == 1.0f || !attr || (attr->flags & kInterpolationBits) != eVykKeyCubic)
        return;
    // Word 0 is this key's right slope and word 1 the left slope of the next key. This key's own
    // left slope is held by the key before it and is not touched here.
    float words[4] = {attr->data[0], attr->data[1], attr->data[2], attr->data[3]};
    // TCB keys (0x200) drop out below, because their words hold tension, continuity and bias,
    // which must not be scaled as slopes.
    const int32_t mode = attr->flags & 0xf00;
    const bool user = IsUserMode(attr->flags);
    if (user)
        words[0] *= factor;
    else if (mode != 0x100 && mode != 0x900)
        return;
    // Word 1 matters if either end of the segment is a user key; the last key has no next one.
    // With slopes 2 and 3 and factor 2, a user key gets 4 and 6, an auto key before a user key 2
    // and 6, and an auto key before another auto key stays as it is.
    const bool nextUser = index + 1 < mCurve->GetKeyCount() && IsUserMode(mCurve->GetKeyFlags(index + 1));
    if (!user && !nextUser)
        return;
    words[1] *= factor;
    ReplaceAttribute(index, attr->flags, words, eKFCurveChangeKeyAttribute);
}

// ---- Tangents

float VykAnimCurveKFCurve::GetKeyLeftDerivative(int index)
{
    return At(index) ? mCurve->GetLeftDerivative(index) : 0.0f;
}

void VykAnimCurveKFCurve::SetKeyLeftDerivative(int index, float value)
{
    if (At(index))
        mCurve->SetLeftDerivative(index, value);
}

float VykAnimCurveKFCurve::GetKeyLeftAuto(int index, bool applyOvershootProtection)
{
    return At(index) ? mCurve->GetLeftAuto(index, applyOvershootProtection) : 0.0f;
}

KFCurveTangentInfo VykAnimCurveKFCurve::GetKeyLeftTangentInfo(int index)
{
    // A bad index gives a default-built info, so the caller needs its own index check to tell it
    // from a real tangent.
    return At(index) ? mCurve->GetLeftTangentInfo(index) : KFCurveTangentInfo();
}

void VykAnimCurveKFCurve::SetKeyLeftTangentInfo(int index, const KFCurveTangentInfo& info, bool forceDerivative)
{
    if (At(index))
        mCurve->SetLeftTangentInfo(index, info, forceDerivative);
}

float VykAnimCurveKFCurve::GetKeyRightDerivative(int index)
{
    return At(index) ? mCurve->GetRightDerivative(index) : 0.0f;
}

void VykAnimCurveKFCurve::SetKeyRightDerivative(int index, float value)
{
    if (At(index))
        mCurve->SetRightDerivative(index, value);
}

float VykAnimCurveKFCurve::GetKeyRightAuto(int index, bool applyOvershootProtection)
{
    return At(index) ? mCurve->GetRightAuto(index, applyOvershootProtection) : 0.0f;
}

KFCurveTangentInfo VykAnimCurveKFCurve::GetKeyRightTangentInfo(int index)
{
    return At(index) ? mCurve->GetRightTangentInfo(index) : KFCurveTangentInfo();
}

void VykAnimCurveKFCurve::SetKeyRightTangentInfo(int index, const KFCurveTangentInfo& info, bool forceDerivative)
{
    if (At(index))
        mCurve->SetRightTangentInfo(index, info, forceDerivative);
}

bool VykAnimCurveKFCurve::IsKeyLeftWeighted(int index) const { return At(index) && mCurve->IsLeftWeighted(index); }

bool VykAnimCurveKFCurve::IsKeyRightWeighted(int index) const { return At(index) && mCurve->IsRightWeighted(index); }

// The neutral weight is 0, not the default weight of one third that an ordinary key has.
float VykAnimCurveKFCurve::GetKeyLeftWeight(int index) const { return At(index) ? mCurve->GetLeftWeight(index) : 0.0f; }

float VykAnimCurveKFCurve::GetKeyRightWeight(int index) const
{
    return At(index) ? mCurve->GetRightWeight(index) : 0.0f;
}

void VykAnimCurveKFCurve::SetKeyLeftWeight(int index, float weight, bool adjustSlope)
{
    if (At(index))
        mCurve->SetLeftWeight(index, weight, adjustSlope);
}

void VykAnimCurveKFCurve::SetKeyRightWeight(int index, float weight, bool adjustSlope)
{
    if (At(index))
        mCurve->SetRightWeight(index, weight, adjustSlope);
}

float VykAnimCurveKFCurve::GetKeyLeftVelocity(int index) const
{
    return At(index) ? mCurve->GetLeftVelocity(index) : 0.0f;
}

float VykAnimCurveKFCurve::GetKeyRightVelocity(int index) const
{
    return At(index) ? mCurve->GetRightVelocity(index) : 0.0f;
}

float VykAnimCurveKFCurve::EvaluateLeftDerivative(VykTime time, int* lastIndex)
{
    // Takes a time and not a key index, so only the engine has to be checked.
    return mCurve ? mCurve->EvaluateLeftDerivative(time, lastIndex) : 0.0f;
}

float VykAnimCurveKFCurve::EvaluateRightDerivative(VykTime time, int* lastIndex)
{
    return mCurve ? mCurve->EvaluateRightDerivative(time, lastIndex) : 0.0f;
}

// ---- Copies and defaults

void VykAnimCurveKFCurve::CopyCurve(const VykAnimCurve& other, bool withKeys)
{
    // The qualified name is needed: a virtual call to Copy would land in this class's Copy, which
    // calls CopyCurve again without end. The base copy sets this curve's fields without a push.
    VykAnimCurveBase::Copy(other);
    // GetKFCurve pushes the other's extrapolation into its engine first.
    KFCurve* source = const_cast<VykAnimCurve&>(other).GetKFCurve();
    // If either engine is missing, the copy ends with the object part and the extrapolation
    // fields. The push in GetKFCurve is why const was cast away: other raises change notices
    // although it is only copied from.
    if (mCurve && source)
        mCurve->CopyFrom(*source, withKeys);
}

float VykAnimCurveKFCurve::GetDefaultValue(int connectionIndex) const
{
    // The curve's root is the source of the connection, so the channel is found among its
    // destinations; connectionIndex picks one if the curve animates several. An invalid property
    // means there is no such connection.
    const VykProperty channel = GetRootProperty().GetDstProperty(connectionIndex);
    if (channel.IsValid()) {
        // The result of Get is not looked at, so the 0 set here is what the caller receives if no
        // value is written.
        float value = 0.0f;
        channel.Get(value);
        return value;
    }
    return mCurve ? mCurve->GetDefaultValue() : 0.0f;
}

void VykAnimCurveKFCurve::SetDefaultValue(float value, int connectionIndex)
{
    // Only one place is written. While a channel is connected, the engine's own default keeps its
    // former value, and GetDefaultValue returns that one again once the connection is gone.
    VykProperty channel = GetRootProperty().GetDstProperty(connectionIndex);
    if (channel.IsValid())
        channel.Set(value, true);
    else if (mCurve)
        mCurve->SetDefaultValue(value);
}
