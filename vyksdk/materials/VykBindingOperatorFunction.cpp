/*
 * Keeps a registry that maps names to creators of the built-in binding functions. Registration
 * fills gCreators from kBuiltInCreators, a lookup by name returns a creator, its Create makes a
 * function object, and VykDestroyBindingOperatorFunction ends that object. The registry holds only
 * pointers to static creators, so unregistering frees nothing.
 */
#include "vyksdk/materials/VykBindingOperatorFunction.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykMap.h"

#include <cstring>
#include <new>

namespace vyk_binding_operator_function_detail {

// The built-in functions, in registration order.
enum class FunctionKind {
    // The enumerators serve only as template arguments that give each kind its own class. A new
    // kind also needs a creator constant and an entry in kBuiltInCreators, or it is never
    // registered.
    Assign, Conditional, Switch, TRSToMatrix, Add, Subtract, Multiply, MultiplyDistance, OneOverX, Power,
    DegreeToRadian, VectorDegreeToVectorRadian, SphericalToCartesian, IsSceneYUp, SymbolID,
    SpotDistributionChooser, NodePosition, NodeDirection,
};

// One function subclass per kind, without data. What each kind computes comes
// with the binding operator's evaluation; until then none of them evaluates.
template <FunctionKind Kind>
class BuiltInFunction final : public VykBindingOperatorFunction
{
public:
    // The output arguments are left untouched, so there is no result to read after the false.
    bool Evaluate(const VykBindingOperator*, const VykObject*, int*, void**) const override { return false; }
    bool ReverseEvaluate(const VykBindingOperator*, VykObject*, const void*, void**, int*, bool, int) const override
    {
        return false;
    }
};

// A creator holds nothing but its name, and Create changes nothing in it, so one constant instance
// can make any number of functions.
template <FunctionKind Kind>
class BuiltInCreator final : public VykBindingOperatorCreator
{
public:
    // Keeps the pointer and not a copy, so the text must outlive the creator; the string literals
    // below do.
    explicit constexpr BuiltInCreator(const char* name) : mName(name) {}
    const char* GetName() const override { return mName; }
    VykBindingOperatorFunction* Create() const override
    {
        // The object is built in a VykMalloc block and belongs to the caller, who ends it with
        // VykDestroyBindingOperatorFunction.
        void* block = VykMalloc(sizeof(BuiltInFunction<Kind>));
        return new (block) BuiltInFunction<Kind>();
    }

private:
    const char* mName;
};

const BuiltInCreator<FunctionKind::Assign> kAssign("AssignOp");
const BuiltInCreator<FunctionKind::Conditional> kConditional("ConditionalOperator");
const BuiltInCreator<FunctionKind::Switch> kSwitch("SwitchOperator");
const BuiltInCreator<FunctionKind::TRSToMatrix> kTRSToMatrix("TRSToMatrix");
const BuiltInCreator<FunctionKind::Add> kAdd("AddOp");
// The texts are lookup keys and are matched exactly as spelled here: "SubstractOp" finds this
// creator, "SubtractOp" finds nothing.
const BuiltInCreator<FunctionKind::Subtract> kSubtract("SubstractOp");
const BuiltInCreator<FunctionKind::Multiply> kMultiply("MultiplyOp");
const BuiltInCreator<FunctionKind::MultiplyDistance> kMultiplyDistance("MultiplyDistOp");
const BuiltInCreator<FunctionKind::OneOverX> kOneOverX("OneOverXOp");
const BuiltInCreator<FunctionKind::Power> kPower("PowerOp");
const BuiltInCreator<FunctionKind::DegreeToRadian> kDegreeToRadian("DegreeToRadian");
const BuiltInCreator<FunctionKind::VectorDegreeToVectorRadian> kVectorDegreeToVectorRadian(
    "VectorDegreeToVectorRadian");
const BuiltInCreator<FunctionKind::SphericalToCartesian> kSphericalToCartesian("SphericalToCartesian");
const BuiltInCreator<FunctionKind::IsSceneYUp> kIsSceneYUp("IsSceneYUp");
const BuiltInCreator<FunctionKind::SymbolID> kSymbolID("SymbolIDOp");
const BuiltInCreator<FunctionKind::SpotDistributionChooser> kSpotDistributionChooser("SpotDistributionChooser");
const BuiltInCreator<FunctionKind::NodePosition> kNodePosition("NodePosition");
const BuiltInCreator<FunctionKind::NodeDirection> kNodeDirection("NodeDirection");

// Registration order.
const VykBindingOperatorCreator* const kBuiltInCreators[] = {
    &kAssign, &kConditional, &kSwitch, &kTRSToMatrix, &kAdd, &kSubtract, &kMultiply, &kMultiplyDistance,
    &kOneOverX, &kPower, &kDegreeToRadian, &kVectorDegreeToVectorRadian, &kSphericalToCartesian,
    &kIsSceneYUp, &kSymbolID, &kSpotDistributionChooser, &kNodePosition, &kNodeDirection,
};

struct NameLess
{
    // Compares the characters and not the addresses, so a name held in a caller's own buffer finds
    // its entry. Case counts: "addop" does not match "AddOp".
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Keys point at the creators' own names, which live as long as the process.
VykMap<const char*, const VykBindingOperatorCreator*, NameLess> gCreators;

} // namespace vyk_binding_operator_function_detail

void VykRegisterBindingOperatorFunctions()
{
    namespace detail = vyk_binding_operator_function_detail;
    // The 18 names all differ, so no built-in creator competes with another for a key.
    for (const VykBindingOperatorCreator* creator : detail::kBuiltInCreators)
        detail::gCreators.Insert(creator->GetName(), creator);
}

void VykUnregisterBindingOperatorFunctions()
{
    namespace detail = vyk_binding_operator_function_detail;
    // Removes the entries by name, while the creators live on, so the functions can be registered
    // again later. Function objects already made are not affected.
    for (const VykBindingOperatorCreator* creator : detail::kBuiltInCreators)
        detail::gCreators.Remove(creator->GetName());
}

const VykBindingOperatorCreator* VykFindBindingOperatorCreator(const char* name)
{
    if (!name)
        return nullptr;
    // Before registration and after unregistration the built-in names are not found, and the
    // result is null as for an unknown name.
    const auto* node = vyk_binding_operator_function_detail::gCreators.Find(name);
    return node ? node->value : nullptr;
}

int VykGetBindingOperatorFunctionCount()
{
    return vyk_binding_operator_function_detail::gCreators.GetCount();
}

void VykDestroyBindingOperatorFunction(VykBindingOperatorFunction* function)
{
    if (!function)
        return;
    // Undoes Create in reverse: the destructor runs while the block is still valid, then the
    // memory goes back. The function must therefore come from a VykMalloc block.
    function->~VykBindingOperatorFunction();
    VykFree(function);
}
