// The shared part of the position, rotation and scale constraints: the
// constrained object takes one vector (translation, rotation or scaling) of
// its sources, per axis. Not a registered class of its own.
#pragma once

#include "vyksdk/scene/nodes/VykConstraint.h"

class VykConstraintSingleSource : public VykConstraint
{
public:
    // Member order; defined as "Constrained Object", "Source", the affect
    // flags, then the vector.
    VykProperty AffectX;
    VykProperty AffectY;
    VykProperty AffectZ;
    // "Translation", "Rotation" (degrees) or "Scaling", by class.
    VykProperty Value;
    VykProperty Source;
    VykProperty ConstrainedObject;

    void DefineProperties(bool forceSet) override;
    VykObject* GetConstrainedObject() const override;
    int32_t GetSourceCount() const override;
    VykObject* GetSource(int32_t index) const override;

    // Connects the source to "Source" and stores its weight; nothing for null.
    void AddSource(VykObject* source, double weight = 100.0);
    bool SetConstrainedObject(VykObject* object);

protected:
    VykConstraintSingleSource(VykManager* manager, const char* name, const char* valueName);
    ~VykConstraintSingleSource() override;

private:
    const char* mValueName;
};
