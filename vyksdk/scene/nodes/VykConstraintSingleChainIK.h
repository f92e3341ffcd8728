// A single-chain inverse-kinematics constraint: a joint chain from "First
// Joint" to "End Joint" reaching for "Effector", turned by pole-vector objects.
#pragma once

#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykConstraintSingleChainIK : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykConstraintSingleChainIK, VykConstraint)

    // Member order; the definition order differs (see the class table).
    VykProperty PoleVectorType;
    VykProperty SolverType;
    VykProperty EvaluateTSAnim;
    VykProperty PoleVectorObject;
    VykProperty PoleVector;
    VykProperty Twist;
    VykProperty FirstJoint;
    VykProperty EndJoint;
    VykProperty Effector;

    void DefineProperties(bool forceSet) override;
    int32_t GetConstraintType() const override;

    // The pole-vector objects play the role of sources, but GetSourceCount
    // and GetSource keep the base answers (0, null).
    void AddPoleVectorObject(VykObject* object, double weight = 100.0);
    int32_t GetPoleVectorObjectCount() const;
    VykObject* GetPoleVectorObject(int32_t index) const;
    double GetPoleVectorObjectWeight(const VykObject* object) const;

    bool SetFirstJointObject(VykObject* object);
    VykObject* GetFirstJointObject() const;
    bool SetEndJointObject(VykObject* object);
    VykObject* GetEndJointObject() const;
    bool SetEffectorObject(VykObject* object);
    VykObject* GetEffectorObject() const;

protected:
    VykConstraintSingleChainIK(VykManager* manager, const char* name);
    ~VykConstraintSingleChainIK() override;
};
