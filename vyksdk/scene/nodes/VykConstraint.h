// The base of constraints: the common "Active", "Lock" and "Weight"
// properties, one weight property per source named after the source, and the
// virtual questions (type, constrained object, sources) that callers ask any
// constraint without a class test. Constraints hold data; none solves.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

// The kind of a constraint, as VykConstraint::GetConstraintType gives it.
enum class VykConstraintType : int32_t {
    Unknown = 0, // the base and the classes registered at run time under it
    Position = 1,
    Rotation = 2,
    Scale = 3,
    Parent = 4,
    SingleChainIK = 5,
    Aim = 6,
    Character = 7,
    Custom = 8,
};

class VykConstraint : public VykObject
{
    VYK_OBJECT_DECLARE(VykConstraint, VykObject)

    // Member order; defined as "Active", "Lock", "Weight".
    VykProperty Weight;
    VykProperty Active;
    VykProperty Lock;

    void DefineProperties(bool forceSet) override;

    virtual int32_t GetConstraintType() const;
    virtual VykObject* GetConstrainedObject() const;
    virtual int32_t GetSourceCount() const;
    virtual VykObject* GetSource(int32_t index) const;

    // The weight property of the source (its name and ".Weight"); 100.0 for a
    // null source or when the property is absent.
    double GetSourceWeight(const VykObject* source) const;
    // Creates or finds the source's weight property (animatable) and stores
    // the weight; nothing for a null source.
    void SetSourceWeight(const VykObject* source, double weight);
    // The source's name followed by ".Weight"; empty for a null source.
    static VykString GetWeightPropertyName(const VykObject* source);

protected:
    VykConstraint(VykManager* manager, const char* name);
    ~VykConstraint() override;

    // The steps the types share on their object-reference properties.
    // Replaces the property's sources with the object; false on a veto or
    // when the connection fails (always for null, which leaves it empty).
    static bool SetObjectOf(VykProperty& property, VykObject* object);
    // The first source object after the get request; null when none.
    static VykObject* GetObjectOf(const VykProperty& property);
    // Connects the object as a source of the property, then stores its
    // weight whether or not the connection was made; nothing for null.
    void AddSourceTo(VykProperty& property, VykObject* object, double weight);
    // Creates or finds the animatable property named the source's name
    // followed by the suffix; invalid for a null source.
    VykProperty DefineSourceProperty(const VykObject* source, const char* suffix, VykStandardDataType dataType);
    // The property named the source's name followed by the suffix; invalid
    // for a null source or when absent.
    VykProperty FindSourceProperty(const VykObject* source, const char* suffix) const;
};
