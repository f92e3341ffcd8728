/*
 * Checks binding operators, which compute a value from named operands found through a table of
 * entries. A test puts typed properties on mObject, builds an operator whose entries lead from
 * operand names to those properties, then runs Evaluate, ReverseEvaluate or a typed EvaluateEntry
 * form on it. The untyped calls hand back a result block and a type code; Values turns the block
 * into doubles, and FreeEvaluationResult releases it with that same type code. Constants and
 * results of other operators can be operands too, but only for operators that belong to an
 * implementation. Reverse evaluation goes from a wanted result back to an operand and can write it
 * into the object.
 */
#include "vyksdk/iocore/base/VykSymbol.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"
#include "vyksdk/kernel/VykSystemUnit.h"

#include "VykMaterialsTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vyk_binding_operator_test {

using T = VykStandardDataType;

// An operand: a property of the shaded object named like the operand.
struct Operand {
    // Names the property, and in the table test the entry destination as well, so there it must be
    // spelled as the function expects it.
    const char* name;
    T type;
    // Scalar types read x alone; y and z matter for Vector.
    double x = 0, y = 0, z = 0;
};

// Supplies the object under evaluation and the builders for operators, entries and properties. The
// manager comes from the base fixture.
class VykBindingOperatorTest : public VykMaterialsTest
{
protected:
    // The base set-up has to run first, because the object is created in mManager.
    void SetUp() override
    {
        VykMaterialsTest::SetUp();
        mObject = VykObject::Create(mManager, "shaded");
    }

    // Creates an operator directly in the manager, outside an implementation, so it can resolve
    // property entries but not constants or other operators. Tests needing those use
    // AddNewBindingOperator instead.
    VykBindingOperator* MakeOperator(const char* function, const char* target = "op")
    {
        VykBindingOperator* op = VykBindingOperator::Create(mManager, target);
        op->FunctionName.Set(function);
        op->TargetName.Set(target);
        return op;
    }

    // An entry whose destination is the operand name and whose source is of the kind.
    static void AddOperand(VykBindingOperator* op, const char* name, const char* source,
                           const char* kind = kVykPropertyEntry)
    {
        VykBindingTableEntry& entry = op->AddNewEntry();
        // The destination is the name the function asks for. The source is looked up according to
        // the kind: a property of the object, a constant, or the target name of another operator.
        entry.SetDestination(name);
        entry.SetSource(source);
        entry.SetEntryType(kind, true);
    }

    // Creates the property and stores the operand in the C++ type that matches its data type. The
    // returned handle lets the reverse tests read what was written back.
    VykProperty AddProperty(const Operand& operand)
    {
        VykProperty property =
            VykProperty::CreateOnObject(mObject, VykGetStandardDataType(operand.type), operand.name, "");
        switch (operand.type) {
        // Narrowing here matters to the expectations: 1.1 is stored as 1.1f, so results must be
        // compared with float arithmetic.
        case T::Float: property.Set(static_cast<float>(operand.x)); break;
        case T::Bool: property.Set(operand.x != 0.0); break;
        case T::Integer: property.Set(static_cast<int32_t>(operand.x)); break;
        case T::Vector: property.Set(VykDouble3(operand.x, operand.y, operand.z)); break;
        case T::Distance: property.Set(VykDistance(static_cast<float>(operand.x), VykSystemUnit::cm)); break;
        // Operand has no text member, so x picks between two fixed strings: 0 gives "map1",
        // anything else "True".
        case T::KString: property.Set(operand.x == 0 ? "map1" : "True"); break;
        default: property.Set(operand.x); break;
        }
        return property;
    }

    // Tests that loop over cases replace this with a new object per case, so properties of an
    // earlier case cannot be picked up by name.
    VykObject* mObject = nullptr;
};

// Reads a result block as doubles.
std::vector<double> Values(int type, const void* value)
{
    // The type code decides how the untyped block is read, so it must be the one returned together
    // with the block.
    switch (type) {
    case eVykFloat: return {*static_cast<const float*>(value)};
    case eVykInt: return {double(*static_cast<const int32_t*>(value))};
    case eVykBool: return {*static_cast<const bool*>(value) ? 1.0 : 0.0};
    case eVykDouble3: {
        const double* v = static_cast<const double*>(value);
        return {v[0], v[1], v[2]};
    }
    // The fourth component is dropped, which lets callers compare against three values.
    case eVykDouble4: {
        const double* v = static_cast<const double*>(value);
        return {v[0], v[1], v[2]};
    }
    // Elements 12 to 14 are row 3, columns 0 to 2 (3 * 4 + 0 = 12), the row that holds the
    // translation.
    case eVykDouble4x4: {
        const double* v = static_cast<const double*>(value);
        return {v[12], v[13], v[14]};
    }
    // An unlisted type gives an empty vector, which then fails the size checks of the callers.
    default: return {};
    }
}

// Runs a table of functions, each on its own object and operator, and compares both the type code
// and the values of the result.
TEST_F(VykBindingOperatorTest, FunctionsComputeFromTheirOperands)
{
    // Kept in float so that std::sin and std::cos pick their float overloads in the expected
    // values below.
    const float pi = 3.14159265f;
    // Serves as the expected result of TRSToMatrix, built from the same translation, rotation and
    // scaling as its operands.
    const VykAffineMatrix trs(VykVector4(1, 2, 3, 1), VykVector4(0, 90, 0, 0), VykVector4(2, 2, 2, 1));
    struct Case {
        const char* function;
        std::vector<Operand> operands;
        int type;
        std::vector<double> expected;
    };
    // Expected values repeat the computation in the precision of the result: 1.1f * 3.0f is not
    // the double 3.3. In SwitchOperator, selector 2 takes "case_2" and yields 7, while 3 has no
    // matching case and yields the default 9. MultiplyDistOp works in metres: 250 cm is 2.5 m,
    // times 2 gives 5. With YUp set, SphericalToCartesian turns (x, y, z) into (x, z, -y).
    const Case cases[] = {
        {"AssignOp", {{"X", T::Float, 2.5}}, eVykFloat, {2.5f}},
        {"ConditionalOperator", {{"predicate", T::Bool, 1}, {"ifTrue", T::Float, 1}, {"ifFalse", T::Float, 2}},
         eVykFloat, {1.0f}},
        {"ConditionalOperator", {{"predicate", T::Bool, 0}, {"ifTrue", T::Float, 1}, {"ifFalse", T::Float, 2}},
         eVykFloat, {2.0f}},
        {"SwitchOperator", {{"switch", T::Integer, 2}, {"case_2", T::Float, 7}, {"default", T::Float, 9}},
         eVykFloat, {7.0f}},
        {"SwitchOperator", {{"switch", T::Integer, 3}, {"case_2", T::Float, 7}, {"default", T::Float, 9}},
         eVykFloat, {9.0f}},
        {"TRSToMatrix", {{"T", T::Vector, 1, 2, 3}, {"R", T::Vector, 0, 90, 0}, {"S", T::Vector, 2, 2, 2}},
         eVykDouble4x4, {trs[3][0], trs[3][1], trs[3][2]}},
        {"AddOp", {{"X", T::Float, 2}, {"Y", T::Float, 3}}, eVykFloat, {5.0f}},
        {"SubstractOp", {{"X", T::Float, 2}, {"Y", T::Float, 3.5}}, eVykFloat, {2.0f - 3.5f}},
        {"MultiplyOp", {{"X", T::Float, 1.1}, {"Y", T::Float, 3}}, eVykFloat, {1.1f * 3.0f}},
        {"MultiplyDistOp", {{"X", T::Distance, 250}, {"Y", T::Float, 2}}, eVykFloat,
         {VykDistance(250.0f, VykSystemUnit::cm).GetValueIn(VykSystemUnit::m) * 2.0f}},
        {"OneOverXOp", {{"X", T::Float, 3}}, eVykFloat, {1.0f / 3.0f}},
        {"PowerOp", {{"X", T::Float, 2}, {"Y", T::Float, 0.5}}, eVykFloat,
         {static_cast<float>(std::exp(0.5 * std::log(2.0)))}},
        {"DegreeToRadian", {{"X", T::Float, 180}}, eVykFloat, {180.0f * 0.017453292f}},
        {"VectorDegreeToVectorRadian", {{"X", T::Vector, 180, 90, -45}}, eVykDouble3,
         {180 * 0.017453292519943295, 90 * 0.017453292519943295, -45 * 0.017453292519943295}},
        {"SphericalToCartesian",
         {{"rho", T::Float, 1}, {"theta", T::Float, 0}, {"phi", T::Float, pi / 2}, {"YUp", T::Bool, 0}},
         eVykDouble3, {std::sin(pi / 2) * std::cos(0.0f), std::sin(pi / 2) * std::sin(0.0f), std::cos(pi / 2)}},
        {"SphericalToCartesian",
         {{"rho", T::Float, 1}, {"theta", T::Float, 0}, {"phi", T::Float, pi / 2}, {"YUp", T::Bool, 1}},
         eVykDouble3, {std::sin(pi / 2) * std::cos(0.0f), std::cos(pi / 2), -(std::sin(pi / 2) * std::sin(0.0f))}},
        {"SymbolIDOp", {{"StringEntry", T::KString, 0}}, eVykInt,
         {double(VykSymbol("map1", "UVMapName").GetId())}},
        {"SpotDistributionChooser", {{"X", T::Integer, 1}}, eVykInt, {4}},
        {"SpotDistributionChooser", {{"X", T::Integer, 2}}, eVykInt, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        // Operand names such as "X" recur from case to case, so each case needs an object of its
        // own.
        mObject = VykObject::Create(mManager, "shaded");
        VykBindingOperator* op = MakeOperator(c.function);
        for (const Operand& operand : c.operands) {
            AddProperty(operand);
            // Property and operand share one name here, so the entry maps the name to itself.
            AddOperand(op, operand.name, operand.name);
        }
        int type = 0;
        void* value = nullptr;
        // A fatal check, because the lines below read through value.
        ASSERT_TRUE(op->Evaluate(mObject, &type, &value));
        EXPECT_EQ(type, c.type);
        const std::vector<double> got = Values(type, value);
        // Stops before the loop indexes expected with a length taken from got.
        ASSERT_EQ(got.size(), c.expected.size());
        // Neighbouring floats near 1 lie about 1e-7 apart, so for float results of that size this
        // tolerance amounts to equality. It leaves real slack for the double results.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-12) << i;
        VykBindingOperator::FreeEvaluationResult(type, value);
    }
}

// Covers operators that read connected objects instead of property values: a node connected to a
// property, and the scene the shaded object is connected to.
TEST_F(VykBindingOperatorTest, NodeOperatorsAndSceneAxisReadTheConnectedObjects)
{
    VykNode* node = VykNode::Create(mManager, "lamp");
    node->GetRootProperty().Find("Lcl Translation").Set(VykDouble3(1, 2, 3));
    // The Compound property carries no value of its own; it is the point to which the node is
    // connected.
    VykProperty target = VykProperty::CreateOnObject(mObject, VykGetStandardDataType(T::Compound), "target", "");
    ASSERT_TRUE(target.ConnectSrcObject(node));
    VykBindingOperator* position = MakeOperator("NodePosition");
    AddOperand(position, "NodePosition", "target");
    int type = 0;
    void* value = nullptr;
    ASSERT_TRUE(position->Evaluate(mObject, &type, &value));
    // The position comes back with four components, of which Values passes on three.
    EXPECT_EQ(type, eVykDouble4);
    EXPECT_EQ(Values(type, value), (std::vector<double>{1, 2, 3}));
    VykBindingOperator::FreeEvaluationResult(type, value);

    // This operator gets no entries. It depends on the object's connection to a scene, so the same
    // call fails before that connection exists and succeeds after it.
    VykBindingOperator* up = MakeOperator("IsSceneYUp");
    EXPECT_FALSE(up->Evaluate(mObject, &type, &value));
    VykScene* scene = VykScene::Create(mManager, "scene");
    // Connecting the object to the scene's root property is what lets the operator find the scene.
    scene->GetRootProperty().ConnectSrcObject(mObject);
    ASSERT_TRUE(up->Evaluate(mObject, &type, &value));
    EXPECT_EQ(type, eVykBool);
    // The axis system is not set here, so this also pins Y up as the axis of a newly created
    // scene.
    EXPECT_TRUE(*static_cast<bool*>(value));
    VykBindingOperator::FreeEvaluationResult(type, value);
}

// Collects the ways an evaluation returns false: an unknown function name, a null object, an
// operand of an unusable type, and entry kinds that cannot be resolved.
TEST_F(VykBindingOperatorTest, EvaluationFailsWithoutAUsableFunctionOrOperand)
{
    AddProperty({"x", T::Float, 2});
    AddProperty({"y", T::Float, 3});
    VykProperty::CreateOnObject(mObject, VykGetStandardDataType(T::Reference), "ref", "");
    int type = 0;
    void* value = nullptr;

    // Function names are case-sensitive: both operands are present and valid, yet "addop" finds no
    // function.
    VykBindingOperator* lower = MakeOperator("addop");
    AddOperand(lower, "X", "x");
    AddOperand(lower, "Y", "y");
    EXPECT_FALSE(lower->Evaluate(mObject, &type, &value));
    // The function is made once: a later name does not replace the missing one... nor a made one.
    VykBindingOperator* add = MakeOperator("AddOp");
    AddOperand(add, "X", "x");
    AddOperand(add, "Y", "y");
    ASSERT_TRUE(add->Evaluate(mObject, &type, &value));
    VykBindingOperator::FreeEvaluationResult(type, value);
    add->FunctionName.Set("SubstractOp");
    ASSERT_TRUE(add->Evaluate(mObject, &type, &value));
    // 2 + 3 = 5 shows that the addition made by the first Evaluate is still in use; a subtraction
    // would give -1.
    EXPECT_EQ(*static_cast<float*>(value), 5.0f);
    VykBindingOperator::FreeEvaluationResult(type, value);
    EXPECT_FALSE(add->Evaluate(nullptr, &type, &value));

    VykBindingOperator* reference = MakeOperator("AssignOp");
    AddOperand(reference, "X", "ref");
    EXPECT_FALSE(reference->Evaluate(mObject, &type, &value));
    VykProperty out;
    // The lookup itself refuses the Reference property, although the entry and the property both
    // exist.
    EXPECT_FALSE(reference->GetEntryProperty(mObject, "X", out));

    // Constants and operator operands need an implementation.
    for (const char* kind : {kVykConstantEntry, kVykOperatorEntry, kVykSemanticEntry}) {
        VykBindingOperator* op = MakeOperator("AssignOp");
        // A property called "x" does exist on the object, so this also shows that other kinds do
        // not fall back to a property of the same name.
        AddOperand(op, "X", "x", kind);
        EXPECT_FALSE(op->Evaluate(mObject, &type, &value)) << kind;
    }
}

// Chains two operators of one implementation: outer takes the result of inner, and inner takes a
// property and a constant.
TEST_F(VykBindingOperatorTest, OperandsComeFromConstantsAndOtherOperatorsOfTheImplementation)
{
    VykImplementation* implementation = VykImplementation::Create(mManager, "impl");
    // Constants are created under the implementation's constants property, where constant entries
    // look up their source.
    VykProperty constant = VykProperty::Create(implementation->GetConstants(), "gain",
                                               VykGetStandardDataType(T::Float));
    constant.Set(4.0f);
    AddProperty({"x", T::Float, 2});
    // Made through the implementation, so that the operator can reach its constants and be found
    // by other operators under the name "inner".
    VykBindingOperator* inner = implementation->AddNewBindingOperator("inner", "MultiplyOp");
    AddOperand(inner, "X", "x");
    AddOperand(inner, "Y", "gain", kVykConstantEntry);
    VykBindingOperator* outer = implementation->AddNewBindingOperator("outer", "AddOp");
    // The source of an operator entry is the other operator's target name, not its function name.
    AddOperand(outer, "X", "inner", kVykOperatorEntry);
    AddOperand(outer, "Y", "x");
    EXPECT_EQ(outer->GetImplementation(), implementation);
    int type = 0;
    void* value = nullptr;
    ASSERT_TRUE(outer->Evaluate(mObject, &type, &value));
    // inner gives 2 * 4 = 8, then outer adds x = 2 and gives 10.
    EXPECT_EQ(*static_cast<float*>(value), 2.0f * 4.0f + 2.0f);
    VykBindingOperator::FreeEvaluationResult(type, value);
}

// Covers an operator that feeds itself and a pair that feed each other. Both must return false;
// following the entries without a check would recurse until the stack runs out.
TEST_F(VykBindingOperatorTest, OperatorCyclesFailInsteadOfRecursing)
{
    VykImplementation* implementation = VykImplementation::Create(mManager, "impl");
    VykBindingOperator* self = implementation->AddNewBindingOperator("self", "AssignOp");
    AddOperand(self, "X", "self", kVykOperatorEntry);
    VykBindingOperator* a = implementation->AddNewBindingOperator("a", "AssignOp");
    VykBindingOperator* b = implementation->AddNewBindingOperator("b", "AssignOp");
    AddOperand(a, "X", "b", kVykOperatorEntry);
    AddOperand(b, "X", "a", kVykOperatorEntry);
    int type = 0;
    void* value = nullptr;
    EXPECT_FALSE(self->Evaluate(mObject, &type, &value));
    EXPECT_FALSE(a->Evaluate(mObject, &type, &value));
    // The failed evaluation leaves the operators usable.
    AddProperty({"x", T::Float, 6});
    VykBindingOperator* c = implementation->AddNewBindingOperator("c", "AssignOp");
    AddOperand(c, "X", "x");
    VykBindingOperator* d = implementation->AddNewBindingOperator("d", "AssignOp");
    // d reads c through the same kind of entry that failed above, so it is the cycle that is
    // refused and not the chaining of operators.
    AddOperand(d, "X", "c", kVykOperatorEntry);
    ASSERT_TRUE(d->Evaluate(mObject, &type, &value));
    EXPECT_EQ(*static_cast<float*>(value), 6.0f);
    VykBindingOperator::FreeEvaluationResult(type, value);
}

// Reads single entries through the typed forms. The return value tells that the entry was
// resolved, not that a conversion took place: for a type pair without a conversion the call
// returns true and leaves the output alone. The outputs are therefore preset to values that reveal
// whether they were written.
TEST_F(VykBindingOperatorTest, TypedFormsConvertEachBaseType)
{
    VykBindingOperator* op = MakeOperator("AssignOp");
    // Taking value as auto passes its exact C++ type on to Set, so property and value must be
    // given matching types.
    auto operand = [&](const char* name, T type, auto value) {
        VykProperty p = VykProperty::CreateOnObject(mObject, VykGetStandardDataType(type), name, "");
        p.Set(value);
        AddOperand(op, name, name);
    };
    operand("upper", T::KString, VykString("True"));
    operand("lower", T::KString, VykString("true"));
    operand("digits", T::KString, VykString("42"));
    operand("vector", T::Vector, VykDouble3(1, 2, 3));
    // 2.54 cm is exactly one inch, which makes the unit of the float form visible below.
    operand("inch", T::Distance, VykDistance(2.54f, VykSystemUnit::cm));
    operand("negative", T::Number, -2.9);
    operand("flag", T::Bool, true);
    // This is 2^32 + 5, so cutting it to 32 bits leaves 5.
    operand("big", T::LongLong, int64_t(0x100000005LL));
    operand("nan", T::Number, std::nan(""));

    bool flag = true;
    EXPECT_TRUE(op->EvaluateEntryBool(mObject, "upper", flag));
    // "True" with a capital reads as false while "true" reads as true; the comparison respects
    // case.
    EXPECT_FALSE(flag);
    EXPECT_TRUE(op->EvaluateEntryBool(mObject, "lower", flag));
    EXPECT_TRUE(flag);
    flag = false;
    EXPECT_TRUE(op->EvaluateEntryBool(mObject, "nan", flag));
    // NaN counts as true, as it does in a comparison with != 0.
    EXPECT_TRUE(flag);

    VykString text;
    EXPECT_TRUE(op->EvaluateEntryString(mObject, "vector", text));
    // Components are printed with six decimals and joined by commas without spaces.
    EXPECT_STREQ(text.Buffer(), "1.000000,2.000000,3.000000");
    EXPECT_TRUE(op->EvaluateEntryString(mObject, "flag", text));
    EXPECT_STREQ(text.Buffer(), "true");
    EXPECT_TRUE(op->EvaluateEntryString(mObject, "big", text));
    // The text form of the 64-bit value also shows just its low 32 bits.
    EXPECT_STREQ(text.Buffer(), "5");

    float number = -1.0f;
    EXPECT_TRUE(op->EvaluateEntryFloat(mObject, "inch", number));
    // A distance is converted to inches for the float form, so the stored 2.54 cm reads as 1.
    EXPECT_FLOAT_EQ(number, 1.0f);
    number = -1.0f;
    EXPECT_TRUE(op->EvaluateEntryFloat(mObject, "big", number)); // int64: unchanged
    EXPECT_EQ(number, -1.0f);

    int integer = 0;
    EXPECT_TRUE(op->EvaluateEntryInt(mObject, "digits", integer));
    EXPECT_EQ(integer, 42);
    EXPECT_TRUE(op->EvaluateEntryInt(mObject, "negative", integer));
    // The fraction is cut off towards zero, so -2.9 becomes -2 and not -3.
    EXPECT_EQ(integer, -2);
    EXPECT_TRUE(op->EvaluateEntryInt(mObject, "big", integer));
    EXPECT_EQ(integer, 5);
    integer = 77;
    EXPECT_TRUE(op->EvaluateEntryInt(mObject, "vector", integer));
    EXPECT_EQ(integer, 77);
    EXPECT_TRUE(op->EvaluateEntryInt(mObject, "nan", integer));
    // Converting NaN to int with a plain cast is undefined in C++, so the 0 is a fixed rule of
    // this form.
    EXPECT_EQ(integer, 0);

    VykDouble3 vector;
    EXPECT_TRUE(op->EvaluateEntryVector(mObject, "negative", vector));
    // Checking the last component shows that a scalar is spread across the vector and not just put
    // into the first one.
    EXPECT_EQ(vector[2], -2.9);
    VykDistance distance;
    EXPECT_TRUE(op->EvaluateEntryDistance(mObject, "inch", distance));
    // The distance form keeps the value in its own unit, unlike the float form above.
    EXPECT_FLOAT_EQ(distance.GetValue(), 2.54f);
    EXPECT_FALSE(op->EvaluateEntryInt(mObject, "missing", integer));
}

// Starts from a wanted result and recovers an operand. The fifth argument asks for the operand to
// be written to the object as well; the value is also returned in a block that has to be freed.
TEST_F(VykBindingOperatorTest, ReverseEvaluationFindsTheOperands)
{
    VykProperty x = AddProperty({"x", T::Float, 0});
    VykBindingOperator* degrees = MakeOperator("DegreeToRadian");
    AddOperand(degrees, "X", "x");
    const float pi = 3.1415927f;
    int type = 0;
    void* value = nullptr;
    ASSERT_TRUE(degrees->ReverseEvaluate(mObject, &pi, &value, &type, true, 0));
    EXPECT_EQ(type, eVykFloat);
    EXPECT_FLOAT_EQ(*static_cast<float*>(value), 180.0f);
    // The property started at 0, so 180 can only come from the write-back.
    EXPECT_FLOAT_EQ(x.GetFloat(), 180.0f);
    VykBindingOperator::FreeEvaluationResult(type, value);

    VykProperty distance = AddProperty({"d", T::Distance, 10});
    VykProperty y = AddProperty({"y", T::Float, 3});
    VykBindingOperator* multiply = MakeOperator("MultiplyDistOp");
    AddOperand(multiply, "X", "d");
    AddOperand(multiply, "Y", "y");
    const float metres = 2.5f;
    // 2.5 m is stored as 250 cm in the distance operand and the factor goes from 3 to 1, so a
    // forward evaluation would again give 2.5.
    ASSERT_TRUE(multiply->ReverseEvaluate(mObject, &metres, &value, &type, true, 1));
    EXPECT_FLOAT_EQ(*static_cast<float*>(value), 250.0f);
    EXPECT_FLOAT_EQ(distance.GetDistance().GetValue(), 250.0f);
    EXPECT_FLOAT_EQ(y.GetFloat(), 1.0f);
    VykBindingOperator::FreeEvaluationResult(type, value);
    // For this operator 1 is accepted as the last argument and 2 is refused.
    EXPECT_FALSE(multiply->ReverseEvaluate(mObject, &metres, &value, &type, true, 2));

    VykBindingOperator* add = MakeOperator("AddOp");
    EXPECT_FALSE(add->ReverseEvaluate(mObject, &metres, &value, &type, false, 0));
    EXPECT_FALSE(add->ReverseEvaluate(mObject, nullptr, &value, &type, false, 0));

    // The switch finds the case holding the wanted value.
    VykProperty selector = AddProperty({"sel", T::Integer, 0});
    VykBindingOperator* choose = MakeOperator("SwitchOperator");
    AddOperand(choose, "switch", "sel");
    for (const Operand& c : {Operand{"c0", T::Float, 1}, Operand{"c1", T::Float, 2}, Operand{"c2", T::Float, 3}}) {
        AddProperty(c);
        // The second character of the name is the case number: "c2" becomes "case_2".
        const std::string name = std::string("case_") + c.name[1];
        AddOperand(choose, name.c_str(), c.name);
    }
    const float wanted = 3.0f;
    ASSERT_TRUE(choose->ReverseEvaluate(mObject, &wanted, &value, &type, true, 0));
    // The wanted 3 is held by "case_2", so the result is the selector value 2, returned as an int
    // although the input was a float.
    EXPECT_EQ(*static_cast<int32_t*>(value), 2);
    EXPECT_EQ(selector.GetInt(), 2);
    VykBindingOperator::FreeEvaluationResult(type, value);
}

TEST_F(VykBindingOperatorTest, NodeDirectionGivesTheRotationOfTheConnectedNode)
{
    struct Case {
        double rx, ry, rz;
    };
    // One rotation per axis, then a mixed one, since only a rotation about several axes depends on
    // the order in which the angles are applied.
    const Case cases[] = {{0, 0, 0}, {30, 0, 0}, {0, 45, 0}, {0, 0, -60}, {10, 20, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rx << "," << c.ry << "," << c.rz);
        // The property "target" is created anew in every pass, so it needs a fresh object.
        mObject = VykObject::Create(mManager, "shaded");
        VykNode* node = VykNode::Create(mManager, "lamp");
        // Translation and scaling must not leak into the rotation.
        node->GetRootProperty().Find("Lcl Translation").Set(VykDouble3(4, 5, 6));
        node->GetRootProperty().Find("Lcl Rotation").Set(VykDouble3(c.rx, c.ry, c.rz));
        node->GetRootProperty().Find("Lcl Scaling").Set(VykDouble3(2, 3, 4));
        VykProperty target =
            VykProperty::CreateOnObject(mObject, VykGetStandardDataType(T::Compound), "target", "");
        ASSERT_TRUE(target.ConnectSrcObject(node));
        VykBindingOperator* direction = MakeOperator("NodeDirection");
        AddOperand(direction, "NodeDirection", "target");
        int type = 0;
        void* value = nullptr;
        ASSERT_TRUE(direction->Evaluate(mObject, &type, &value));
        EXPECT_EQ(type, eVykDouble4);
        const std::vector<double> got = Values(type, value);
        ASSERT_EQ(got.size(), 3u);
        // A root node: the global rotation is its own Euler XYZ rotation in degrees.
        EXPECT_NEAR(got[0], c.rx, 1e-9);
        EXPECT_NEAR(got[1], c.ry, 1e-9);
        EXPECT_NEAR(got[2], c.rz, 1e-9);
        VykBindingOperator::FreeEvaluationResult(type, value);
    }

    // Without a property operand or without a connected node the evaluation fails.
    int type = 0;
    void* value = nullptr;
    // mObject is still the object of the last pass, so its "target" remains connected to a node
    // for the checks below.
    VykProperty::CreateOnObject(mObject, VykGetStandardDataType(T::Compound), "empty", "");
    VykBindingOperator* unconnected = MakeOperator("NodeDirection");
    AddOperand(unconnected, "NodeDirection", "empty");
    EXPECT_FALSE(unconnected->Evaluate(mObject, &type, &value));
    VykBindingOperator* constant = MakeOperator("NodeDirection");
    // Names the connected property but with the constant kind, so the failure comes from the kind
    // of the entry.
    AddOperand(constant, "NodeDirection", "target", kVykConstantEntry);
    EXPECT_FALSE(constant->Evaluate(mObject, &type, &value));
    VykBindingOperator* missing = MakeOperator("NodeDirection");
    // The source is usable, but the destination is not the name NodeDirection asks for.
    AddOperand(missing, "NodePosition", "target");
    EXPECT_FALSE(missing->Evaluate(mObject, &type, &value));
}

// For these functions the reverse call delivers a value in every case, even when it returns false.
// The table varies the operand type, whether writing back is requested, and whether the operator
// has the operand at all.
TEST_F(VykBindingOperatorTest, ReverseOfConditionalAndSymbolIdSetTheOperand)
{
    struct Case {
        const char* function;
        const char* operand; // entry name of the operand written back
        T type;              // its property type
        int32_t in;
        // Passed on as the request to write the operand into the object.
        bool setObject;
        bool result;
        bool entry = true; // false: the operator has no such operand at all
    };
    // Without an entry, ConditionalOperator still succeeds when asked to write. SymbolIDOp fails
    // in that situation but succeeds when no write is requested.
    const Case cases[] = {
        {"ConditionalOperator", "predicate", T::Integer, 7, true, true},
        {"ConditionalOperator", "predicate", T::Integer, 7, false, true},
        {"ConditionalOperator", "predicate", T::Bool, 1, true, true},
        {"ConditionalOperator", "predicate", T::Bool, 0, true, true},
        {"ConditionalOperator", "predicate", T::Integer, 3, true, true, false},
        {"SymbolIDOp", "StringEntry", T::KString, 3, true, true},
        {"SymbolIDOp", "StringEntry", T::KString, 12, false, true},
        {"SymbolIDOp", "StringEntry", T::KString, -1, true, true},
        {"SymbolIDOp", "StringEntry", T::KString, 4, true, false, false},
        {"SymbolIDOp", "StringEntry", T::KString, 4, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.function << " in=" << c.in << " set=" << c.setObject
                                        << " entry=" << c.entry);
        mObject = VykObject::Create(mManager, "shaded");
        VykBindingOperator* op = MakeOperator(c.function);
        VykProperty property;
        if (c.entry) {
            // Bool starts as true so that the input 0 makes a visible change; Integer starts at 0
            // and the string at "map1".
            property = AddProperty({"p", c.type, c.type == T::Bool ? 1.0 : 0.0});
            AddOperand(op, c.operand, "p");
        }
        const VykString before = property.IsValid() ? property.GetString() : VykString();
        const bool boolBefore = property.IsValid() ? property.GetBool() : false;

        // The expected outputs, from the function definitions.
        int32_t expected = c.in;
        VykString expectedText;
        if (std::string(c.function) == "SymbolIDOp") {
            // The input becomes a name, and the id of that symbol is the result. For 3 the symbol
            // is "UVChannel_3"; the text written back is "UVChannel_" followed by the id, not by
            // the input.
            const std::string wanted = "UVChannel_" + std::to_string(c.in);
            expected = VykSymbol(wanted.c_str(), "UVMapName").GetId();
            expectedText = ("UVChannel_" + std::to_string(expected)).c_str();
        }

        int type = 0;
        void* value = nullptr;
        EXPECT_EQ(op->ReverseEvaluate(mObject, &c.in, &value, &type, c.setObject, 0), c.result);
        // Holds for the failing case too, so its block also has to be freed.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(type, eVykInt);
        EXPECT_EQ(*static_cast<int32_t*>(value), expected);
        VykBindingOperator::FreeEvaluationResult(type, value);

        if (!property.IsValid())
            continue;
        // Without the request the property must keep the value recorded before the call.
        if (!c.setObject) {
            if (c.type == T::Bool)
                EXPECT_EQ(property.GetBool(), boolBefore);
            else
                EXPECT_STREQ(property.GetString().Buffer(), before.Buffer());
        } else if (c.type == T::Integer) {
            EXPECT_EQ(property.GetInt(), c.in);
        } else if (c.type == T::Bool) {
            // Any nonzero input is stored as true.
            EXPECT_EQ(property.GetBool(), c.in != 0);
        } else {
            EXPECT_STREQ(property.GetString().Buffer(), expectedText.Buffer());
        }
    }
    // The same pair always gives the same number.
    const int32_t n = 5;
    int type = 0;
    void* first = nullptr;
    void* second = nullptr;
    VykBindingOperator* op = MakeOperator("SymbolIDOp");
    ASSERT_TRUE(op->ReverseEvaluate(mObject, &n, &first, &type, false, 0));
    ASSERT_TRUE(op->ReverseEvaluate(mObject, &n, &second, &type, false, 0));
    // Both blocks must stay alive until this comparison, so they are freed afterwards, one by one.
    EXPECT_EQ(*static_cast<int32_t*>(first), *static_cast<int32_t*>(second));
    VykBindingOperator::FreeEvaluationResult(type, first);
    VykBindingOperator::FreeEvaluationResult(type, second);
}

// Compares the text of a time operand with FormatText under two display formats. The format is
// process-wide state, so it is saved first and restored at the end.
TEST_F(VykBindingOperatorTest, TimeTextFollowsTheGlobalDisplayFormat)
{
    VykBindingOperator* op = MakeOperator("AssignOp");
    VykProperty when = VykProperty::CreateOnObject(mObject, VykGetStandardDataType(T::Time), "when", "");
    AddOperand(op, "when", "when");
    const VykTimeProtocol saved = VykTime::GetGlobalTimeProtocol();
    for (const VykTimeProtocol protocol : {VykTimeProtocol::SMPTE, VykTimeProtocol::FrameCount}) {
        VykTime::SetGlobalTimeProtocol(protocol);
        for (int64_t frames : {int64_t(0), int64_t(1), int64_t(37), int64_t(90061)}) {
            SCOPED_TRACE(testing::Message() << "protocol " << int(protocol) << " frames " << frames);
            VykTime time;
            time.SetFrame(frames);
            when.Set(time);
            // Element set 5, the default mode and the global display format, in 128 bytes.
            char buffer[128];
            // The protocol is passed explicitly here, while the operator is given none and has to
            // take it from the global setting.
            const std::string expected = time.FormatText(buffer, sizeof(buffer), 5, VykTimeMode::Default, protocol);
            // The preset text makes a call that returns true without writing fail the comparison.
            VykString text("unchanged");
            EXPECT_TRUE(op->EvaluateEntryString(mObject, "when", text));
            EXPECT_EQ(std::string(text.Buffer()), expected);
            // Time has no numeric or flag form: those outputs stay as they were.
            int integer = 77;
            EXPECT_TRUE(op->EvaluateEntryInt(mObject, "when", integer));
            EXPECT_EQ(integer, 77);
            float number = -1.0f;
            EXPECT_TRUE(op->EvaluateEntryFloat(mObject, "when", number));
            EXPECT_EQ(number, -1.0f);
        }
    }
    // The two display formats really differ, so the texts above show which one was used.
    VykTime later;
    later.SetFrame(90061);
    // Two buffers, so that the second formatting cannot overwrite the first text before the
    // comparison.
    char smpte[128];
    char count[128];
    EXPECT_STRNE(later.FormatText(smpte, sizeof(smpte), 5, VykTimeMode::Default, VykTimeProtocol::SMPTE),
                 later.FormatText(count, sizeof(count), 5, VykTimeMode::Default, VykTimeProtocol::FrameCount));
    // The test uses non-fatal checks throughout, so this restore is reached even after a mismatch
    // and later tests see the earlier format.
    VykTime::SetGlobalTimeProtocol(saved);
}

} // namespace vyk_binding_operator_test
