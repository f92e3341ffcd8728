/*
 * Computes shader parameter values from the operands of a binding operator, and for some functions
 * works backwards from a value to those operands. A creator found by name makes a small object
 * without data whose calls go to two shared switches, one for each direction. Those switches fetch
 * operands through the operator, which may evaluate further operators on the way, and hand back a
 * newly allocated block with its type code. The creator map is shared by the whole process, so a
 * name can be found only between registering and unregistering.
 */
#include "vyksdk/scene/materials/VykBindingOperatorFunction.h"

#include "vyksdk/iocore/base/VykSymbol.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykPropertyValue.h"
#include "vyksdk/kernel/VykSystemUnit.h"

#include <cmath>
#include <cstring>
#include <new>

namespace vyk_binding_operator_function_detail {

// The built-in functions, in registration order.
enum class FunctionKind {
    // The values serve as template arguments and switch labels. The order in which functions are
    // registered comes from the array in BuiltInCreators, so a new kind needs an entry there as
    // well as its case in Evaluate.
    Assign, Conditional, Switch, TRSToMatrix, Add, Subtract, Multiply, MultiplyDistance, OneOverX, Power,
    DegreeToRadian, VectorDegreeToVectorRadian, SphericalToCartesian, IsSceneYUp, SymbolID,
    SpotDistributionChooser, NodePosition, NodeDirection,
};

// A new value block of the type holding value.
template <typename T>
bool Result(int type, const T& value, int* outType, void** outValue)
{
    // T must be the C++ type that the type code stands for, since the untyped block is written
    // through a T pointer. The outputs are set only after the allocation succeeds, so a failure
    // leaves them as the caller had them. On success the caller owns the block.
    void* block = VykNewValue(type);
    if (!block)
        return false;
    *static_cast<T*>(block) = value;
    *outType = type;
    *outValue = block;
    return true;
}

// Sets the property behind the operand when there is one; false when none.
template <typename T>
bool SetOperand(const VykBindingOperator* op, VykObject* object, const char* name, const T& value)
{
    // A constant or the result of another operator has no property to write to, so such operands
    // end in false here. The operator stays const because the write goes to the object's property.
    VykProperty property;
    if (!op->GetEntryProperty(object, name, property))
        return false;
    property.Set(value);
    return true;
}

VykString UVChannelName(int number)
{
    // For example, 3 gives "UVChannel_3".
    VykString name("UVChannel_");
    name += number;
    return name;
}

// The global transform of the first node connected to the property that the
// operand names, at time 0 with the source pivot set and the target applied.
bool NodeTransform(const VykBindingOperator* op, const VykObject* object, const char* name, VykAffineMatrix& out)
{
    VykProperty property;
    // The class id is checked first because the criteria below are built from it.
    if (!VykNode::ClassId.IsValid() || !op->GetEntryProperty(object, name, property))
        return false;
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    // The criteria admit only objects of the node class, which is what makes the static cast
    // valid. Further connected nodes are ignored.
    VykNode* node = static_cast<VykNode*>(property.GetSrcObjectByCriteria(nodes, 0));
    if (!node)
        return false;
    out = node->EvaluateGlobalTransform(VykTime(0), 0, true);
    return true;
}

bool Binary(const VykBindingOperator* op, const VykObject* object, float& x, float& y)
{
    // Y is not evaluated when X fails. In that case x may already have been changed, so callers
    // use the numbers only after a true result.
    return op->EvaluateEntryFloat(object, "X", x) && op->EvaluateEntryFloat(object, "Y", y);
}

// Each case reads its operands by fixed entry names, so the operator's entries must carry exactly
// these names. When an operand is itself an operator, the calls on op lead back into this function
// for that operator. On success, outValue is a block that the caller releases with
// FreeEvaluationResult.
bool Evaluate(FunctionKind kind, const VykBindingOperator* op, const VykObject* object, int* outType,
              void** outValue)
{
    float x = 0.0f;
    float y = 0.0f;
    switch (kind) {
    case FunctionKind::Assign:
        // The operand's type and block are passed on as they are, so this function can return
        // whatever type X has.
        return op->EvaluateEntry(object, "X", outType, outValue);
    case FunctionKind::Conditional: {
        bool predicate = false;
        if (!op->EvaluateEntryBool(object, "predicate", predicate)) {
            op->EvaluateEntry(object, "ifFalse", outType, outValue);
            return false;
        }
        // Just the chosen branch is evaluated, so the result's type may differ between the two
        // branches.
        return op->EvaluateEntry(object, predicate ? "ifTrue" : "ifFalse", outType, outValue);
    }
    case FunctionKind::Switch: {
        int index = 0;
        if (!op->EvaluateEntryInt(object, "switch", index))
            return false;
        // The entry name is built from the number: a switch value of 2 looks up "case_2". The
        // "default" entry is used whenever that lookup fails, whether the entry is absent or could
        // not be evaluated.
        VykString name("case_");
        name += index;
        return op->EvaluateEntry(object, name.Buffer(), outType, outValue) ||
               op->EvaluateEntry(object, "default", outType, outValue);
    }
    case FunctionKind::TRSToMatrix: {
        VykDouble3 t, r, s;
        if (!op->EvaluateEntryVector(object, "T", t) || !op->EvaluateEntryVector(object, "R", r) ||
            !op->EvaluateEntryVector(object, "S", s))
            return false;
        // The fourth components mark the translation and the scaling with 1 and the rotation with
        // 0.
        const VykAffineMatrix matrix(VykVector4(t[0], t[1], t[2], 1.0), VykVector4(r[0], r[1], r[2], 0.0),
                                     VykVector4(s[0], s[1], s[2], 1.0));
        // The explicit template argument makes the block be written as VykDouble4x4, the type the
        // code names, rather than as VykAffineMatrix.
        return Result<VykDouble4x4>(eVykDouble4x4, matrix, outType, outValue);
    }
    case FunctionKind::Add:
        return Binary(op, object, x, y) && Result(eVykFloat, x + y, outType, outValue);
    case FunctionKind::Subtract:
        return Binary(op, object, x, y) && Result(eVykFloat, x - y, outType, outValue);
    case FunctionKind::Multiply:
        return Binary(op, object, x, y) && Result(eVykFloat, x * y, outType, outValue);
    case FunctionKind::MultiplyDistance: {
        VykDistance distance;
        if (!op->EvaluateEntryDistance(object, "X", distance) || !op->EvaluateEntryFloat(object, "Y", y))
            return false;
        // The distance is converted to metres before multiplying, so the unit of X does not affect
        // the result: 250 cm with Y = 2 gives 2.5 * 2 = 5. The result is a plain float that no
        // longer carries a unit.
        return Result(eVykFloat, distance.GetValueIn(VykSystemUnit::m) * y, outType, outValue);
    }
    case FunctionKind::OneOverX:
        return op->EvaluateEntryFloat(object, "X", x) && Result(eVykFloat, 1.0f / x, outType, outValue);
    case FunctionKind::Power:
        // Uses x^y = exp(y * log x), which holds for positive X; X = 2 and Y = 3 give 8. The work
        // is done in double and narrowed at the end.
        return Binary(op, object, x, y) &&
               Result(eVykFloat, static_cast<float>(std::exp(double(y) * std::log(double(x)))), outType, outValue);
    case FunctionKind::DegreeToRadian:
        // Works in float, so 180 gives about 3.1415927; the vector form below keeps double
        // precision.
        return op->EvaluateEntryFloat(object, "X", x) && Result(eVykFloat, x * 0.017453292f, outType, outValue);
    case FunctionKind::VectorDegreeToVectorRadian: {
        VykDouble3 v;
        if (!op->EvaluateEntryVector(object, "X", v))
            return false;
        constexpr double kFactor = 0.017453292519943295;
        return Result(eVykDouble3, VykDouble3(v[0] * kFactor, v[1] * kFactor, v[2] * kFactor), outType, outValue);
    }
    case FunctionKind::SphericalToCartesian: {
        float rho = 0.0f, theta = 0.0f, phi = 0.0f;
        bool yUp = false;
        if (!op->EvaluateEntryFloat(object, "rho", rho) || !op->EvaluateEntryFloat(object, "theta", theta) ||
            !op->EvaluateEntryFloat(object, "phi", phi) || !op->EvaluateEntryBool(object, "YUp", yUp))
            return false;
        // The angles are in radians, and phi is measured from the third axis: rho = 2 with phi = 0
        // gives a = b = 0 and c = 2.
        const float a = rho * std::sin(phi) * std::cos(theta);
        const float b = rho * std::sin(phi) * std::sin(theta);
        const float c = rho * std::cos(phi);
        // For Y up the point is turned about the X axis, so that c lands on Y and b on negative Z.
        // The example above becomes (0, 2, 0) instead of (0, 0, 2), and the coordinate system
        // keeps its handedness.
        const VykDouble3 value = yUp ? VykDouble3(a, c, -b) : VykDouble3(a, b, c);
        return Result(eVykDouble3, value, outType, outValue);
    }
    case FunctionKind::IsSceneYUp: {
        if (!VykScene::ClassId.IsValid())
            return false;
        // The scene is looked for among the destinations of the object's root property, so an
        // object that is not connected to a scene there makes the function fail.
        const VykScene* scene = static_cast<const VykScene*>(
            object->GetRootProperty().GetDstObjectByCriteria(VykCriteria::ObjectType(VykScene::ClassId), 0));
        const VykGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr;
        if (!settings)
            return false;
        // Tests for "not Z", so an up axis of X also counts as true.
        return Result(eVykBool, settings->GetAxisSystem().GetUpAxis() != VykAxisSystem::eZ, outType, outValue);
    }
    case FunctionKind::SymbolID: {
        VykString text;
        if (!op->EvaluateEntryString(object, "StringEntry", text))
            return false;
        // The result is the symbol's id, not its text. The cast picks int32_t as the block's type,
        // to match eVykInt.
        return Result(eVykInt, int32_t(VykSymbol(text.Buffer(), "UVMapName").GetId()), outType, outValue);
    }
    case FunctionKind::SpotDistributionChooser: {
        int value = 0;
        if (!op->EvaluateEntryInt(object, "X", value))
            return false;
        // Inputs 1 and 4 both end up as 4, so the input cannot be recovered from the result;
        // ReverseEvaluate has no case for this kind.
        return Result(eVykInt, int32_t(value == 1 ? 4 : value), outType, outValue);
    }
    case FunctionKind::NodePosition:
    case FunctionKind::NodeDirection: {
        VykAffineMatrix transform;
        const bool position = kind == FunctionKind::NodePosition;
        // The operand entry has the same name as the function itself, so one flag selects both the
        // entry and the part of the transform to return.
        if (!NodeTransform(op, object, position ? "NodePosition" : "NodeDirection", transform))
            return false;
        const VykVector4 value = position ? transform.GetT() : transform.GetR();
        return Result<VykDouble4>(eVykDouble4, value, outType, outValue);
    }
    }
    // Reached only for a value outside the enum, as every case above returns.
    return false;
}

// Finds the case whose value equals inValue and returns its number as the new switch value. The
// property type of "case_0" decides how inValue is read: three doubles for a vector, one float for
// a number. With any other type nothing is compared and the result is 0.
bool ReverseSwitch(const VykBindingOperator* op, VykObject* object, const void* inValue, void** outValue,
                   int* outType, bool setObject)
{
    VykProperty caseProperty;
    if (!op->GetEntryProperty(object, "case_0", caseProperty))
        return false;
    // Zero means both "case_0" and "no match", which is why the search starts at 1 and a value
    // found nowhere selects case 0.
    int32_t found = 0;
    const bool vector = caseProperty.GetPropertyDataType() == VykGetStandardDataType(VykStandardDataType::Vector);
    const bool number = caseProperty.GetPropertyDataType() == VykGetStandardDataType(VykStandardDataType::Float);
    // The entry count is only an upper bound, since it also covers entries such as "switch". With
    // "switch" and "case_0" to "case_2" there are 4 entries, so 1 to 3 are tried and the missing
    // "case_3" is skipped. The search stops at the first match, so the lowest number wins.
    for (size_t i = 1; (vector || number) && i < op->GetEntryCount() && found == 0; ++i) {
        VykString name("case_");
        name += static_cast<int>(i);
        int type = 0;
        void* value = nullptr;
        if (!op->EvaluateEntry(object, name.Buffer(), &type, &value))
            continue;
        if (vector && type == eVykDouble3) {
            const double* wanted = static_cast<const double*>(inValue);
            const double* got = static_cast<const double*>(value);
            // The comparison is exact, without a tolerance: a value that went through rounding
            // will not match its case.
            if (got[0] == wanted[0] && got[1] == wanted[1] && got[2] == wanted[2])
                found = static_cast<int32_t>(i);
        } else if (number && type == eVykFloat &&
                   *static_cast<const float*>(value) == *static_cast<const float*>(inValue)) {
            found = static_cast<int32_t>(i);
        }
        // Every successful evaluation allocated a block, so it is released whether it matched or
        // not.
        VykBindingOperator::FreeEvaluationResult(type, value);
    }
    if (!Result(eVykInt, found, outType, outValue))
        return false;
    // The outcome of the write is ignored: the result is true even when "switch" has no property
    // behind it.
    if (setObject)
        SetOperand(op, object, "switch", found);
    return true;
}

// A product has many possible factor pairs, so Y is fixed at 1 and X takes the whole length. The
// index tells what inValue points at: a VykDistance for 0, a float in metres for 1. Any other
// index fails.
bool ReverseMultiplyDistance(const VykBindingOperator* op, VykObject* object, const void* inValue,
                             void** outValue, int* outType, bool setObject, int index)
{
    if (index == 0) {
        const VykDistance distance = *static_cast<const VykDistance*>(inValue);
        if (!Result(eVykDistance, distance, outType, outValue))
            return false;
        if (!setObject)
            return true;
        // Both writes are made before the results are combined, so a failure on X does not keep Y
        // from being set. The same holds for the pair at the end.
        const bool x = SetOperand(op, object, "X", distance);
        const bool y = SetOperand(op, object, "Y", 1.0f);
        return x && y;
    }
    if (index != 1)
        return false;
    int type = 0;
    void* value = nullptr;
    // X is evaluated only to learn its unit, so that the new length can be expressed in the unit
    // the operand already uses.
    if (!op->EvaluateEntry(object, "X", &type, &value))
        return false;
    if (type != eVykDistance) {
        VykBindingOperator::FreeEvaluationResult(type, value);
        return false;
    }
    // The unit is copied out before the block that holds it is released.
    const VykSystemUnit unit = static_cast<const VykDistance*>(value)->GetUnit();
    VykBindingOperator::FreeEvaluationResult(type, value);
    // With X in centimetres, an input of 5 becomes 5 * 100 = 500. Evaluating 500 cm with Y = 1
    // then gives 5 again.
    const float length =
        static_cast<float>(*static_cast<const float*>(inValue) * VykSystemUnit::m.GetConversionFactorTo(unit));
    if (!Result(eVykFloat, length, outType, outValue))
        return false;
    if (!setObject)
        return true;
    const bool x = SetOperand(op, object, "X", VykDistance(length, unit));
    const bool y = SetOperand(op, object, "Y", 1.0f);
    return x && y;
}

// inValue carries no type, so the caller must point it at what the kind expects, such as a float
// for OneOverX or three doubles for the vector kinds. Kinds without a case, such as Add, where one
// result does not determine two operands, return false.
bool ReverseEvaluate(FunctionKind kind, const VykBindingOperator* op, VykObject* object, const void* inValue,
                     void** outValue, int* outType, bool setObject, int index)
{
    switch (kind) {
    case FunctionKind::Conditional: {
        const int32_t value = *static_cast<const int32_t*>(inValue);
        if (!Result(eVykInt, value, outType, outValue))
            return false;
        // The integer is written straight to the predicate's property; a missing property does not
        // change the result.
        if (setObject)
            SetOperand(op, object, "predicate", value);
        return true;
    }
    case FunctionKind::Switch:
        return ReverseSwitch(op, object, inValue, outValue, outType, setObject);
    case FunctionKind::MultiplyDistance:
        return ReverseMultiplyDistance(op, object, inValue, outValue, outType, setObject, index);
    case FunctionKind::OneOverX:
    case FunctionKind::DegreeToRadian: {
        const float v = *static_cast<const float*>(inValue);
        // Both are plain inverses of the forward step: 4 gives 0.25 for OneOverX, and about
        // 3.14159 gives 180 for DegreeToRadian.
        const float x = kind == FunctionKind::OneOverX ? 1.0f / v : v * 57.29578f;
        if (!Result(eVykFloat, x, outType, outValue))
            return false;
        // Without setObject the computed value is enough; with it, X must also have a property
        // that can be written.
        return !setObject || SetOperand(op, object, "X", x);
    }
    case FunctionKind::VectorDegreeToVectorRadian: {
        const double* v = static_cast<const double*>(inValue);
        constexpr double kFactor = 57.29577951308232;
        const VykDouble3 x(v[0] * kFactor, v[1] * kFactor, v[2] * kFactor);
        if (!Result(eVykDouble3, x, outType, outValue))
            return false;
        return !setObject || SetOperand(op, object, "X", x);
    }
    case FunctionKind::SphericalToCartesian: {
        const double* v = static_cast<const double*>(inValue);
        const float xx = static_cast<float>(v[0] * v[0]);
        const float yy = static_cast<float>(v[1] * v[1]);
        const float zz = static_cast<float>(v[2] * v[2]);
        const VykDouble3 spherical(std::sqrt(xx + yy + zz), std::atan2(v[0], v[1]),
                                   std::atan2(v[2], double(std::sqrt(xx + yy))));
        return Result(eVykDouble3, spherical, outType, outValue);
    }
    case FunctionKind::SymbolID: {
        const int32_t n = *static_cast<const int32_t*>(inValue);
        const int32_t m = VykSymbol(UVChannelName(n).Buffer(), "UVMapName").GetId();
        if (!Result(eVykInt, m, outType, outValue))
            return false;
        return !setObject || SetOperand(op, object, "StringEntry", UVChannelName(m));
    }
    default:
        return false;
    }
}

// One function subclass per kind, without data.
template <FunctionKind Kind>
class BuiltInFunction final : public VykBindingOperatorFunction
{
public:
    bool Evaluate(const VykBindingOperator* op, const VykObject* object, int* outType,
                  void** outValue) const override
    {
        // The qualified name is needed because a plain Evaluate inside the class would find this
        // member instead of the namespace function.
        return vyk_binding_operator_function_detail::Evaluate(Kind, op, object, outType, outValue);
    }
    bool ReverseEvaluate(const VykBindingOperator* op, VykObject* object, const void* inValue, void** outValue,
                         int* outType, bool setObject, int index) const override
    {
        return vyk_binding_operator_function_detail::ReverseEvaluate(Kind, op, object, inValue, outValue, outType,
                                                                     setObject, index);
    }
};

// Ties a function name to a kind at compile time. The name pointer is stored without a copy, so it
// must outlive the creator; the string literals used below do.
template <FunctionKind Kind>
class BuiltInCreator final : public VykBindingOperatorCreator
{
public:
    explicit constexpr BuiltInCreator(const char* name) : mName(name) {}
    const char* GetName() const override { return mName; }
    VykBindingOperatorFunction* Create() const override
    {
        // The memory comes from VykMalloc, so the object must be released with
        // VykDestroyBindingOperatorFunction and not with delete.
        void* block = VykMalloc(sizeof(BuiltInFunction<Kind>));
        return new (block) BuiltInFunction<Kind>();
    }

private:
    const char* mName;
};

// The creators in registration order. Made on first use and never destroyed:
// the last manager may go from an exit handler after every static destructor
// has run, and it still unregisters them by name.
const VykBindingOperatorCreator* const* BuiltInCreators()
{
    // These names are the lookup keys, compared byte for byte, so a "FunctionName" must use them
    // exactly as spelled here, "SubstractOp" included.
    static const VykBindingOperatorCreator* const creators[] = {
        new BuiltInCreator<FunctionKind::Assign>("AssignOp"),
        new BuiltInCreator<FunctionKind::Conditional>("ConditionalOperator"),
        new BuiltInCreator<FunctionKind::Switch>("SwitchOperator"),
        new BuiltInCreator<FunctionKind::TRSToMatrix>("TRSToMatrix"),
        new BuiltInCreator<FunctionKind::Add>("AddOp"),
        new BuiltInCreator<FunctionKind::Subtract>("SubstractOp"),
        new BuiltInCreator<FunctionKind::Multiply>("MultiplyOp"),
        new BuiltInCreator<FunctionKind::MultiplyDistance>("MultiplyDistOp"),
        new BuiltInCreator<FunctionKind::OneOverX>("OneOverXOp"),
        new BuiltInCreator<FunctionKind::Power>("PowerOp"),
        new BuiltInCreator<FunctionKind::DegreeToRadian>("DegreeToRadian"),
        new BuiltInCreator<FunctionKind::VectorDegreeToVectorRadian>("VectorDegreeToVectorRadian"),
        new BuiltInCreator<FunctionKind::SphericalToCartesian>("SphericalToCartesian"),
        new BuiltInCreator<FunctionKind::IsSceneYUp>("IsSceneYUp"),
        new BuiltInCreator<FunctionKind::SymbolID>("SymbolIDOp"),
        new BuiltInCreator<FunctionKind::SpotDistributionChooser>("SpotDistributionChooser"),
        new BuiltInCreator<FunctionKind::NodePosition>("NodePosition"),
        new BuiltInCreator<FunctionKind::NodeDirection>("NodeDirection"),
    };
    return creators;
}

// Must equal the number of entries in the array above, because the loops below index by it: a
// larger value would read past the end, a smaller one would leave the last functions unregistered.
constexpr int kBuiltInCreatorCount = 18;

struct NameLess
{
    // Compares the characters. Ordering by pointer would make a lookup fail whenever the caller's
    // string lies at another address than the creator's.
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Keys point at the creators' own names, which live as long as the process.
// Function-local and never destroyed, like the class registry that fills it.
using CreatorMap = VykMap<const char*, const VykBindingOperatorCreator*, NameLess>;
CreatorMap& Creators()
{
    // Held by reference to a heap object, so no destructor runs at exit and late unregistering
    // still finds a valid map.
    static CreatorMap& creators = *new CreatorMap();
    return creators;
}

} // namespace vyk_binding_operator_function_detail

void VykRegisterBindingOperatorFunctions()
{
    namespace detail = vyk_binding_operator_function_detail;
    for (int i = 0; i < detail::kBuiltInCreatorCount; ++i)
        detail::Creators().Insert(detail::BuiltInCreators()[i]->GetName(), detail::BuiltInCreators()[i]);
}

// Removes only the map entries. The creators stay alive, so registering again works, and function
// objects made earlier remain usable because they keep no link to their creator.
void VykUnregisterBindingOperatorFunctions()
{
    namespace detail = vyk_binding_operator_function_detail;
    for (int i = 0; i < detail::kBuiltInCreatorCount; ++i)
        detail::Creators().Remove(detail::BuiltInCreators()[i]->GetName());
}

const VykBindingOperatorCreator* VykFindBindingOperatorCreator(const char* name)
{
    // The map's comparison passes its keys to strcmp, which must not receive null.
    if (!name)
        return nullptr;
    const auto* node = vyk_binding_operator_function_detail::Creators().Find(name);
    return node ? node->value : nullptr;
}

int VykGetBindingOperatorFunctionCount()
{
    // Reports the map's current size, not the constant, so it is 0 until the functions are
    // registered.
    return vyk_binding_operator_function_detail::Creators().GetCount();
}

void VykDestroyBindingOperatorFunction(VykBindingOperatorFunction* function)
{
    if (!function)
        return;
    // Undoes Create in reverse: the virtual destructor ends the object, then the block goes back
    // to the matching allocator. The base pointer can be freed directly because the base class is
    // the sole base and lies at the start of the object.
    function->~VykBindingOperatorFunction();
    VykFree(function);
}
