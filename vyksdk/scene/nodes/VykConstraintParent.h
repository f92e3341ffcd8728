// A parent constraint: its constrained object follows its sources as a child
// follows its parent, with a translation and a rotation offset per source.
#pragma once

#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykConstraintParent : public VykConstraint
{
    VYK_OBJECT_DECLARE(VykConstraintParent, VykConstraint)

    // Member order; defined as "Constrained object (Child)", "Source
    // (Parent)", then the affect flags.
    VykProperty AffectTranslationX;
    VykProperty AffectTranslationY;
    VykProperty AffectTranslationZ;
    VykProperty AffectRotationX;
    VykProperty AffectRotationY;
    VykProperty AffectRotationZ;
    VykProperty AffectScalingX;
    VykProperty AffectScalingY;
    VykProperty AffectScalingZ;
    VykProperty Source;
    VykProperty ConstrainedObject;

    void DefineProperties(bool forceSet) override;
    int32_t GetConstraintType() const override;
    VykObject* GetConstrainedObject() const override;
    int32_t GetSourceCount() const override;
    VykObject* GetSource(int32_t index) const override;
    // Stores the offset's x, y, z in the source's ".Offset R" property;
    // nothing for a null source or when the property is absent.
    virtual void SetRotationOffset(const VykObject* source, const VykVector4& offset);

    // Connects the source, stores its weight, and creates its ".Offset T" and
    // ".Offset R" properties set to (0, 0, 0); nothing for null.
    void AddSource(VykObject* source, double weight = 100.0);
    bool SetConstrainedObject(VykObject* object);

    // As SetRotationOffset, for ".Offset T".
    void SetTranslationOffset(const VykObject* source, const VykVector4& offset);
    // (x, y, z, 1); (0, 0, 0, 1) for a null source or a missing property.
    VykVector4 GetTranslationOffset(const VykObject* source) const;
    VykVector4 GetRotationOffset(const VykObject* source) const;
    // Invalid for a null source or a missing property.
    VykProperty GetTranslationOffsetProperty(const VykObject* source) const;
    VykProperty GetRotationOffsetProperty(const VykObject* source) const;

protected:
    VykConstraintParent(VykManager* manager, const char* name);
    ~VykConstraintParent() override;
};
