/*
 * Evaluates a named function whose operands come from a binding table, and converts operand values
 * to the type a caller wants. Evaluate starts the function object, which is created on first use;
 * operands are read with EvaluateEntry, which takes them from the object, from another operator or
 * from the implementation's constants. An operand that is itself an operator runs its own
 * function, so evaluation can nest, and mEvaluating stops it from re-entering an operator that is
 * still running. Values travel as a type code plus an allocated block, which the receiver releases
 * with FreeEvaluationResult; the typed EvaluateEntry variants do this themselves.
 */
#include "vyksdk/scene/materials/VykBindingOperator.h"

#include "vyksdk/scene/materials/VykBindingOperatorFunction.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykMaterialProperties.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykDateTime.h"
#include "vyksdk/kernel/VykHalfFloat.h"
#include "vyksdk/kernel/VykPropertyValue.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

VYK_OBJECT_IMPLEMENT(VykBindingOperator)

namespace vyk_binding_operator_detail {

using T = VykStandardDataType;
using K = VykMaterialDefault;
using O = VykBindingOperator;

// DefineProperties works from this table, so a further property needs a row here as well as its
// member.
const VykMaterialPropertyRow<VykBindingOperator> kProperties[] = {
    {&O::FunctionName, {"FunctionName", T::KString, K::Text, {}, "", false, kVykNoEnumNames}},
    {&O::TargetName, {"TargetName", T::KString, K::Text, {}, "", false, kVykNoEnumNames}},
};

// The property a path names below the object's root, unless it is a reference.
VykProperty FindOperandProperty(const VykProperty& parent, const char* path)
{
    // The path's steps are separated by "|", so "A|B" names B below A. A missing property and a
    // reference both come back invalid, which ReadProperty answers with false.
    VykProperty property = parent.FindHierarchical(path, "|");
    if (!property.IsValid() || property.GetPropertyDataType() ==
                                   VykGetStandardDataType(VykStandardDataType::Reference))
        return VykProperty();
    return property;
}

bool ReadProperty(const VykProperty& property, int* outType, void** outValue)
{
    if (!property.IsValid())
        return false;
    // The value is read in the property's own type, without conversion, and its type code goes out
    // with it so that the caller can interpret and release the block.
    const int type = property.GetPropertyType();
    void* value = VykNewValue(type);
    if (!value)
        return false;
    if (!property.Get(value, static_cast<VykType>(type))) {
        // The caller never learns of this block when the read fails, so it is released here; the
        // outputs are still untouched.
        VykDeleteValue(type, value);
        return false;
    }
    *outType = type;
    *outValue = value;
    return true;
}

// Reads an integral or floating value of a scalar base type as double; false
// for types without one.
bool ScalarValue(int type, const void* value, double& out)
{
    switch (type) {
    case eVykChar: out = *static_cast<const int8_t*>(value); return true;
    case eVykUChar: out = *static_cast<const uint8_t*>(value); return true;
    case eVykShort: out = *static_cast<const int16_t*>(value); return true;
    case eVykUShort: out = *static_cast<const uint16_t*>(value); return true;
    case eVykUInt: out = *static_cast<const uint32_t*>(value); return true;
    // A double holds integers exactly up to 2^53, so larger 64-bit values are rounded here.
    // EvaluateEntryInt avoids this by sending them to LowBits.
    case eVykLongLong: out = static_cast<double>(*static_cast<const int64_t*>(value)); return true;
    case eVykULongLong: out = static_cast<double>(*static_cast<const uint64_t*>(value)); return true;
    case eVykHalfFloat: out = static_cast<const VykHalfFloat*>(value)->ToFloat(); return true;
    case eVykBool: out = *static_cast<const bool*>(value) ? 1.0 : 0.0; return true;
    case eVykInt:
    case eVykEnum:
    case eVykEnumM: out = *static_cast<const int32_t*>(value); return true;
    case eVykFloat: out = *static_cast<const float*>(value); return true;
    case eVykDouble: out = *static_cast<const double*>(value); return true;
    default: return false;
    }
}

VykString Format(const char* format, double value)
{
    char buffer[64];
    // snprintf stays within the buffer, so text longer than 63 characters is cut.
    std::snprintf(buffer, sizeof(buffer), format, value);
    return VykString(buffer);
}

VykString JoinDoubles(const double* values, int count)
{
    VykString text;
    // The comma goes before each value but the first: 1 and 0.5 give "1.000000,0.500000".
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            text += ",";
        text += Format("%f", values[i]);
    }
    return text;
}

// The low 32 bits of the integral types that are wider or unsigned.
int32_t LowBits(int type, const void* value)
{
    // Higher bits are dropped rather than clamped: the unsigned value 4294967295 gives -1, and the
    // 64-bit value 4294967301 gives 5.
    switch (type) {
    case eVykUInt: return static_cast<int32_t>(*static_cast<const uint32_t*>(value));
    case eVykLongLong: return static_cast<int32_t>(static_cast<uint64_t>(*static_cast<const int64_t*>(value)));
    case eVykULongLong: return static_cast<int32_t>(*static_cast<const uint64_t*>(value));
    default: return 0;
    }
}

// Truncated toward 0; NaN gives 0 and values beyond the int range its limits.
int TruncatedInt(double value)
{
    // NaN is caught first because both comparisons below are false for it, and converting NaN or
    // an out-of-range double to int is undefined. Thus -2.7 gives -2 and 3e9 gives 2147483647.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int>(value);
}

} // namespace vyk_binding_operator_detail

VykBindingOperator::VykBindingOperator(VykManager* manager, const char* name)
    : VykBindingTableBase(manager, name)
{
}

VykBindingOperator::~VykBindingOperator()
{
    VykDestroyBindingOperatorFunction(mFunction);
}

void VykBindingOperator::Construct(const VykObject* source)
{
    VykBindingTableBase::Construct(source);
    mFunction = nullptr;
}

void VykBindingOperator::DefineProperties(bool forceSet)
{
    VykBindingTableBase::DefineProperties(forceSet);
    // Binding operators carry no definition flag on their properties.
    VykDefineMaterialProperties(this, vyk_binding_operator_detail::kProperties, forceSet, false);
}

void VykBindingOperator::Destruct(bool recursive)
{
    VykDestroyBindingOperatorFunction(mFunction);
    // Cleared so that the destructor, which also destroys mFunction, does not get the same pointer
    // again.
    mFunction = nullptr;
    VykBindingTableBase::Destruct(recursive);
}

VykBindingOperatorFunction* VykBindingOperator::GetFunction() const
{
    // The function is created at the first call and then kept, so a later change of FunctionName
    // does not replace it here. When no creator is found the pointer stays null, and the next call
    // looks the name up again.
    if (!mFunction) {
        const VykString name = FunctionName.GetString();
        if (const VykBindingOperatorCreator* creator = VykFindBindingOperatorCreator(name.Buffer()))
            mFunction = creator->Create();
    }
    return mFunction;
}

bool VykBindingOperator::RunFunction(const VykObject* object, int* outType, void** outValue) const
{
    VykBindingOperatorFunction* function = GetFunction();
    // An operator that is already running refuses to start again. If A has an operand B and B has
    // A as an operand, the inner call to A returns false instead of recursing without end.
    if (!function || mEvaluating)
        return false;
    mEvaluating = true;
    const bool result = function->Evaluate(this, object, outType, outValue);
    // Cleared whether or not the function succeeded; if it stayed set, later evaluations of this
    // operator would be refused.
    mEvaluating = false;
    return result;
}

bool VykBindingOperator::Evaluate(const VykObject* object, int* outType, void** outValue) const
{
    if (!object || !outType || !outValue)
        return false;
    return RunFunction(object, outType, outValue);
}

bool VykBindingOperator::ReverseEvaluate(VykObject* object, const void* inValue, void** outValue, int* outType,
                                         bool setObject, int index) const
{
    if (!object || !inValue || !outValue || !outType)
        return false;
    VykBindingOperatorFunction* function = GetFunction();
    // Uses the same flag as RunFunction, so forward and reverse evaluation of one operator cannot
    // run inside each other either.
    if (!function || mEvaluating)
        return false;
    mEvaluating = true;
    const bool result = function->ReverseEvaluate(this, object, inValue, outValue, outType, setObject, index);
    mEvaluating = false;
    return result;
}

void VykBindingOperator::FreeEvaluationResult(int type, void* value)
{
    // The type must be the one returned together with the value, because it tells VykDeleteValue
    // what the block holds.
    if (value)
        VykDeleteValue(type, value);
}

VykImplementation* VykBindingOperator::GetImplementation() const
{
    // Without a valid class id there is nothing to search by, so the answer is null.
    if (!VykImplementation::ClassId.IsValid())
        return nullptr;
    // The implementation is looked for among the destinations of this operator's root, so the
    // operator has to be connected to it as a source; the first match is taken.
    return static_cast<VykImplementation*>(
        GetRootProperty().GetDstObjectByCriteria(VykCriteria::ObjectType(VykImplementation::ClassId), 0));
}

// The entry is found by its destination name, and its kind decides what its source text means: a
// property path below the object, the target name of another operator, or a path below the
// implementation's constants. On true, the caller owns the returned value.
bool VykBindingOperator::EvaluateEntry(const VykObject* object, const char* name, int* outType,
                                       void** outValue) const
{
    using namespace vyk_binding_operator_detail;
    if (!object || !outType || !outValue)
        return false;
    const VykBindingTableEntry* entry = GetEntryForDestination(name);
    if (!entry)
        return false;
    const char* kind = entry->GetEntryType(true);
    // Property entries are settled before the implementation is looked up, so they also work for
    // an operator that is connected to none.
    if (std::strcmp(kind, kVykPropertyEntry) == 0)
        return ReadProperty(FindOperandProperty(object->GetRootProperty(), entry->GetSource()), outType, outValue);
    const bool isOperator = std::strcmp(kind, kVykOperatorEntry) == 0;
    if (!isOperator && std::strcmp(kind, kVykConstantEntry) != 0)
        return false;
    VykImplementation* implementation = GetImplementation();
    if (!implementation)
        return false;
    if (isOperator) {
        // The other operator is run on the same object. RunFunction is called directly because the
        // arguments were checked above, and its flag ends cycles between operators.
        const VykBindingOperator* other = implementation->GetOperatorByTargetName(entry->GetSource());
        return other && other->RunFunction(object, outType, outValue);
    }
    const VykProperty constants = implementation->GetConstants();
    if (!constants.IsValid())
        return false;
    return ReadProperty(FindOperandProperty(constants, entry->GetSource()), outType, outValue);
}

// Gives the property itself instead of a copy of its value, so it applies to property entries
// alone; operator and constant entries give false. The out parameter is written only on success.
bool VykBindingOperator::GetEntryProperty(const VykObject* object, const char* name, VykProperty& out) const
{
    if (!object)
        return false;
    const VykBindingTableEntry* entry = GetEntryForDestination(name);
    if (!entry || std::strcmp(entry->GetEntryType(true), kVykPropertyEntry) != 0)
        return false;
    const VykProperty property =
        vyk_binding_operator_detail::FindOperandProperty(object->GetRootProperty(), entry->GetSource());
    if (!property.IsValid())
        return false;
    out = property;
    return true;
}

namespace vyk_binding_operator_detail {

// Evaluates an operand and hands its value to convert, then releases it.
template <typename Convert>
bool EvaluateAs(const VykBindingOperator* op, const VykObject* object, const char* name, Convert convert)
{
    int type = 0;
    void* value = nullptr;
    // A failed evaluation hands over no value, so there is nothing to release. True means that the
    // operand was evaluated, not that convert could use its type: for an unsuited type the
    // caller's variable keeps its old value, so callers should initialize it.
    if (!op->EvaluateEntry(object, name, &type, &value))
        return false;
    convert(type, value);
    VykBindingOperator::FreeEvaluationResult(type, value);
    return true;
}

} // namespace vyk_binding_operator_detail

bool VykBindingOperator::EvaluateEntryInt(const VykObject* object, const char* name, int& out) const
{
    using namespace vyk_binding_operator_detail;
    return EvaluateAs(this, object, name, [&out](int type, const void* value) {
        double scalar = 0.0;
        // The wide and unsigned types keep their low 32 bits, while floating values are truncated
        // and clamped: an unsigned 4294967295 gives -1, but the same number as a double gives
        // 2147483647. A half float leaves out unchanged.
        switch (type) {
        case eVykUInt:
        case eVykLongLong:
        case eVykULongLong:
            out = LowBits(type, value);
            break;
        case eVykHalfFloat:
            break;
        case eVykString:
            // atoi reads the leading number and ignores the rest, so "12abc" gives 12 and text
            // without a number gives 0.
            out = std::atoi(static_cast<const VykString*>(value)->Buffer());
            break;
        default:
            if (ScalarValue(type, value, scalar))
                out = TruncatedInt(scalar);
            break;
        }
    });
}

bool VykBindingOperator::EvaluateEntryFloat(const VykObject* object, const char* name, float& out) const
{
    using namespace vyk_binding_operator_detail;
    return EvaluateAs(this, object, name, [&out](int type, const void* value) {
        double scalar = 0.0;
        // A distance is converted to inches whatever its own unit is. The 64-bit integers are
        // excluded from the scalar case and, like strings, leave out unchanged.
        if (type == eVykDistance)
            out = static_cast<const VykDistance*>(value)->GetValueInInches();
        else if (type != eVykLongLong && type != eVykULongLong && ScalarValue(type, value, scalar))
            out = static_cast<float>(scalar);
    });
}

bool VykBindingOperator::EvaluateEntryVector(const VykObject* object, const char* name, VykDouble3& out) const
{
    using namespace vyk_binding_operator_detail;
    return EvaluateAs(this, object, name, [&out](int type, const void* value) {
        double scalar = 0.0;
        // Of four components the first three are taken and the last is dropped. A scalar fills all
        // three, so 0.5 gives (0.5, 0.5, 0.5).
        if (type == eVykDouble3 || type == eVykDouble4) {
            const double* v = static_cast<const double*>(value);
            out = VykDouble3(v[0], v[1], v[2]);
        } else if (ScalarValue(type, value, scalar)) {
            out = VykDouble3(scalar, scalar, scalar);
        }
    });
}

bool VykBindingOperator::EvaluateEntryDistance(const VykObject* object, const char* name, VykDistance& out) const
{
    using namespace vyk_binding_operator_detail;
    return EvaluateAs(this, object, name, [&out](int type, const void* value) {
        // A distance is copied together with its unit; plain numbers are not accepted, because
        // they carry none.
        if (type == eVykDistance)
            out = *static_cast<const VykDistance*>(value);
    });
}

bool VykBindingOperator::EvaluateEntryString(const VykObject* object, const char* name, VykString& out) const
{
    using namespace vyk_binding_operator_detail;
    return EvaluateAs(this, object, name, [&out, object](int type, const void* value) {
        // This view of the value is read only in the double vector and matrix cases; the other
        // cases cast value to their own type.
        const double* v = static_cast<const double*>(value);
        double scalar = 0.0;
        switch (type) {
        case eVykUInt:
        case eVykLongLong:
        case eVykULongLong:
            // The same reduction to 32 bits as in EvaluateEntryInt, so the text and the integer of
            // one operand agree.
            out = VykString(LowBits(type, value));
            break;
        case eVykHalfFloat:
        case eVykFloat:
        case eVykDouble:
            // The result needs no check, since ScalarValue handles all three types of this case.
            ScalarValue(type, value, scalar);
            out = Format("%f", scalar);
            break;
        case eVykBool:
            out = *static_cast<const bool*>(value) ? "true" : "false";
            break;
        case eVykDouble2: out = JoinDoubles(v, 2); break;
        case eVykDouble3: out = JoinDoubles(v, 3); break;
        case eVykDouble4:
        case eVykDouble4x4: out = JoinDoubles(v, 4); break;
        case eVykString: out = *static_cast<const VykString*>(value); break;
        case eVykTime: {
            char buffer[128];
            out = static_cast<const VykTime*>(value)->FormatText(buffer, sizeof(buffer), 5);
            (void)object;
            break;
        }
        case eVykBlob: out = "<blob>"; break;
        case eVykDistance: {
            const VykDistance* distance = static_cast<const VykDistance*>(value);
            // Unlike EvaluateEntryFloat, this keeps the distance in its own unit: 2.5 becomes
            // "2.500000 " followed by the unit's name.
            out = Format("%f", distance->GetValue());
            out += " ";
            out += distance->GetUnitName();
            break;
        }
        case eVykDateTime: {
            const VykDateTime* d = static_cast<const VykDateTime*>(value);
            char buffer[64];
            // The day comes before the month, and the padding keeps the fields at fixed widths:
            // day 5 of month 3 at 14:07:09 and 25 ms starts with "05/03/" and ends with
            // "14:07:09.025".
            std::snprintf(buffer, sizeof(buffer), "%02d/%02d/%04d %02d:%02d:%02d.%03d", d->GetDay(), d->GetMonth(),
                          d->GetYear(), d->GetHour(), d->GetMinute(), d->GetSecond(), d->GetMillisecond());
            out = buffer;
            break;
        }
        default:
            // The scalar types that reach this point are the 8-bit and 16-bit integers, int and
            // the enums, so the cast to int loses nothing. Enums are written as numbers, and types
            // without a scalar value leave out unchanged.
            if (ScalarValue(type, value, scalar))
                out = VykString(static_cast<int>(scalar));
            break;
        }
    });
}

bool VykBindingOperator::EvaluateEntryBool(const VykObject* object, const char* name, bool& out) const
{
    using namespace vyk_binding_operator_detail;
    return EvaluateAs(this, object, name, [&out](int type, const void* value) {
        double scalar = 0.0;
        if (type == eVykHalfFloat)
            return;
        // A string counts as true only when it equals "true"; other text, "1" included, gives
        // false. Numbers are true when they are not 0, so 0.5 is true.
        if (type == eVykString)
            out = *static_cast<const VykString*>(value) == "true";
        else if (type == eVykBool)
            out = *static_cast<const bool*>(value);
        else if (ScalarValue(type, value, scalar))
            out = scalar != 0.0; // NaN counts as true
    });
}
