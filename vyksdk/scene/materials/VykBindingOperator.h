// A binding operator: computes a value for a shader parameter from operands
// (its own entries, each named by its destination): properties of the shaded
// object, constants of its implementation or results of other operators. The
// function named by "FunctionName" is made at the first evaluation.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/materials/VykBindingTableBase.h"
#include "vyksdk/kernel/VykDistance.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykBindingOperatorFunction;
class VykImplementation;

class VykBindingOperator : public VykBindingTableBase
{
    VYK_OBJECT_DECLARE(VykBindingOperator, VykBindingTableBase)

    VykProperty FunctionName; // "FunctionName", empty
    VykProperty TargetName;   // "TargetName", empty

    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    void Destruct(bool recursive) override;

    // The function's value for object: a base type code and a value block
    // (release it with FreeEvaluationResult). False for a null argument, a
    // function name the registry lacks, an operand that cannot be evaluated
    // or an operator that depends on its own result.
    bool Evaluate(const VykObject* object, int* outType, void** outValue) const;
    // The operand values that give inValue; with setObject also written into
    // the object's properties.
    bool ReverseEvaluate(VykObject* object, const void* inValue, void** outValue, int* outType, bool setObject,
                         int index) const;
    static void FreeEvaluationResult(int type, void* value);

    // The operand entry named name, evaluated by its source kind.
    bool EvaluateEntry(const VykObject* object, const char* name, int* outType, void** outValue) const;
    // The property behind a property operand that is no reference.
    bool GetEntryProperty(const VykObject* object, const char* name, VykProperty& out) const;
    // EvaluateEntry converted; a base type the conversion does not know
    // leaves out unchanged while the result stays true.
    bool EvaluateEntryInt(const VykObject* object, const char* name, int& out) const;
    bool EvaluateEntryFloat(const VykObject* object, const char* name, float& out) const;
    bool EvaluateEntryVector(const VykObject* object, const char* name, VykDouble3& out) const;
    bool EvaluateEntryDistance(const VykObject* object, const char* name, VykDistance& out) const;
    bool EvaluateEntryString(const VykObject* object, const char* name, VykString& out) const;
    bool EvaluateEntryBool(const VykObject* object, const char* name, bool& out) const;

    // The first destination that is an implementation; null when none.
    VykImplementation* GetImplementation() const;

protected:
    VykBindingOperator(VykManager* manager, const char* name);
    ~VykBindingOperator() override;

private:
    // Makes the function from "FunctionName" when there is none yet.
    VykBindingOperatorFunction* GetFunction() const;
    // Runs the function while marking this operator busy, so that an operand
    // chain leading back here fails instead of recursing.
    bool RunFunction(const VykObject* object, int* outType, void** outValue) const;

    mutable VykBindingOperatorFunction* mFunction = nullptr;
    mutable bool mEvaluating = false;
};
