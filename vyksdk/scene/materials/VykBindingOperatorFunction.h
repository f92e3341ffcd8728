// The functions a binding operator can compute ("AddOp", "SwitchOperator" ...)
// and the process-wide registry of their creators, keyed by function name
// (byte-wise, case-sensitive). The registry is filled when the class
// VykBindingOperator is registered and emptied when it is unregistered.
#pragma once

class VykBindingOperator;
class VykObject;

// One operator function; objects are made by its creator with the allocation
// hooks and released with VykDestroyBindingOperatorFunction.
class VykBindingOperatorFunction
{
public:
    virtual ~VykBindingOperatorFunction() = default;
    // Computes the operator's value for object: a base type code in outType
    // and a value block of that type in outValue. False when it cannot.
    virtual bool Evaluate(const VykBindingOperator* op, const VykObject* object, int* outType,
                          void** outValue) const = 0;
    // Works out the operand values that give inValue; with setObject also
    // writes them into the object's properties. False when it cannot.
    virtual bool ReverseEvaluate(const VykBindingOperator* op, VykObject* object, const void* inValue,
                                 void** outValue, int* outType, bool setObject, int index) const = 0;

protected:
    VykBindingOperatorFunction() = default;
};

// Makes the function objects of one function name.
class VykBindingOperatorCreator
{
public:
    virtual ~VykBindingOperatorCreator() = default;
    virtual const char* GetName() const = 0;
    // A new function object (VykMalloc and construction).
    virtual VykBindingOperatorFunction* Create() const = 0;
};

// Enters the 18 built-in functions under their names, in their fixed order;
// names present already keep their creator.
void VykRegisterBindingOperatorFunctions();
// Removes each built-in function by its name.
void VykUnregisterBindingOperatorFunctions();
// The creator registered under exactly that name; null when none.
const VykBindingOperatorCreator* VykFindBindingOperatorCreator(const char* name);
int VykGetBindingOperatorFunctionCount();
// Runs the destructor and frees the block; nothing for null.
void VykDestroyBindingOperatorFunction(VykBindingOperatorFunction* function);
