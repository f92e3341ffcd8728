// An aim constraint: its constrained object turns to face its sources (the
// objects of "Aim At Object"), with an up direction and a rotation offset.
#pragma once

#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykConstraintAim : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykConstraintAim, VykConstraint)

    // Member order; the definition order differs (see the class table).
    VykProperty RotationOffset;
    VykProperty AimAtObject;
    VykProperty ConstrainedObject;
    VykProperty WorldUpType;
    VykProperty WorldUpObject;
    VykProperty WorldUpVector;
    VykProperty UpVector;
    VykProperty AimVector;
    VykProperty AffectX;
    VykProperty AffectY;
    VykProperty AffectZ;

    void DefineProperties(bool forceSet) override;
    int32_t GetConstraintType() const override;
    VykObject* GetConstrainedObject() const override;
    int32_t GetSourceCount() const override;
    VykObject* GetSource(int32_t index) const override;

    void AddSource(VykObject* source, double weight = 100.0);
    bool SetConstrainedObject(VykObject* object);
    bool SetWorldUpObject(VykObject* object);
    VykObject* GetWorldUpObject() const;

protected:
    VykConstraintAim(VykManager* manager, const char* name);
    ~VykConstraintAim() override;
};
