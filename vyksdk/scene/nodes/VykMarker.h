// A marker node attribute: a motion-capture marker (standard or optical) or an
// effector of a character rig (FK or IK). Optical markers and IK effectors
// carry animatable properties of their own, added and removed by SetType.
#pragma once

#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykColor.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykMarker : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykMarker, VykNodeAttribute)

    enum EType : int32_t { eStandard = 0, eOptical = 1, eEffectorFK = 2, eEffectorIK = 3 };

    // "Look" (0 "Cube" ...), "DrawLink" (true), "Size" (100.0), "ShowLabel"
    // (false), "IKPivot" (0, 0, 0).
    VykProperty Look;
    VykProperty DrawLink;
    VykProperty Size;
    VykProperty ShowLabel;
    VykProperty IKPivot;

    // Only for the same class: the properties and the source's type; the
    // type-dependent properties are neither created nor removed.
    VykObject& Copy(const VykObject& other) override;
    void DefineProperties(bool forceSet) override;
    const char* GetTypeName() const override;
    VykStringList GetTypeFlags() const override;
    int32_t GetAttributeType() const override;

    // Removes the properties of the current type and adds those of the new
    // one (animatable, 0.0); nothing for the current type.
    void SetType(int32_t type);
    int32_t GetType() const { return mMarkerType; }

    // Optical markers only; 0.0 and no write otherwise or without the property.
    double GetDefaultOcclusion() const;
    void SetDefaultOcclusion(double value);
    // IK effectors only; 0.0 and no write otherwise or without the property.
    double GetDefaultIKReachTranslation() const;
    void SetDefaultIKReachTranslation(double value);
    double GetDefaultIKReachRotation() const;
    void SetDefaultIKReachRotation(double value);
    double GetDefaultIKPull() const;
    void SetDefaultIKPull(double value);
    double GetDefaultIKPullHips() const;
    void SetDefaultIKPullHips(double value);

    // The property of that exact name, whatever the type; invalid when absent.
    VykProperty GetOcclusionProperty() const;
    VykProperty GetIKReachTranslationProperty() const;
    VykProperty GetIKReachRotationProperty() const;
    VykProperty GetIKPullProperty() const;
    VykProperty GetIKPullHipsProperty() const;

    VykColor GetColor() const;
    void SetColor(const VykColor& color);

    // Class defaults, red, standard type; type-dependent properties stay.
    void Reset();

protected:
    VykMarker(VykManager* manager, const char* name);
    ~VykMarker() override;

private:
    double ReadTyped(int32_t type, const char* name) const;
    void WriteTyped(int32_t type, const char* name, double value);

    int32_t mMarkerType = eStandard;
};
