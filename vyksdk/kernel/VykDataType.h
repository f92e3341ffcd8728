// Named data types: every property has one, and each rests on a base type code.
// A data type is a handle to the root of a property page of its own, whose
// definition holds the name and base code and whose value is the default.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykPropertyHandle.h"
#include "vyksdk/kernel/VykType.h"

class VykDataType
{
public:
    // The invalid data type {null, -1}.
    VykDataType() = default;
    // A new data type page whose root has the name, the base code and its default value.
    VykDataType(const char* name, int type);
    // A new data type page whose root is of the base data type (same base code,
    // the base's members replicated under it) and has the name.
    VykDataType(const char* name, const VykDataType& base);
    // Wraps the root handle of a data type page.
    explicit VykDataType(const VykPropertyHandle& handle) : mHandle(handle) {}

    // Releases the page and everything in it; only the owner calls it, once.
    // The handle is invalid afterwards.
    void Destroy();

    bool IsValid() const { return mHandle.IsValid(); }
    // The root's base code; 0 for the invalid data type.
    int GetType() const;
    // The root's name; empty for the invalid data type.
    const char* GetName() const;
    // The type name the file writers store for properties of this data type;
    // "unknown" when no row of the write-type table matches.
    const char* GetWriteTypeName() const;

    const VykPropertyHandle& GetHandle() const { return mHandle; }

    bool operator==(const VykDataType& other) const { return mHandle == other.mHandle; }
    bool operator!=(const VykDataType& other) const { return !(mHandle == other.mHandle); }

private:
    VykPropertyHandle mHandle;
};

// The standard named data types, in registration order.
enum class VykStandardDataType : int {
    Byte, UByte, Short, UShort, UInteger, LongLong, ULongLong, HalfFloat, Bool, Integer,
    Float, Number, Vector2, Vector, Vector4, Matrix, Enum, StringList, Time, TimeCode,
    Reference, KString, CharPtr, Action, Event, Compound, Blob, Distance, DateTime, Color,
    ColorAndAlpha, Object, ReferenceProperty, Real, Translation, Rotation, Scaling, Quaternion,
    LclTranslation, LclRotation, LclScaling, LclQuaternion, MatrixTransformation,
    MatrixTranslation, MatrixRotation, MatrixScaling, Emissive, EmissiveFactor, Ambient,
    AmbientFactor, Diffuse, DiffuseFactor, NormalMap, Bump, Transparent, TransparencyFactor,
    Specular, SpecularFactor, Shininess, Reflection, ReflectionFactor, Displacement,
    VectorDisplacement, UnknownFactor, UnknownTexture, Url, XRefUrl, LayerElementUndefined,
    LayerElementNormal, LayerElementBinormal, LayerElementTangent, LayerElementMaterial,
    LayerElementTexture, LayerElementPolygonGroup, LayerElementUV, LayerElementVertexColor,
    LayerElementSmoothing, LayerElementCrease, LayerElementHole, LayerElementUserData,
    LayerElementVisibility, Intensity, ConeAngle, Fog, Shape, FieldOfView, FieldOfViewX,
    FieldOfViewY, OpticalCenterX, OpticalCenterY, Roll, CameraIndex, TimeWarp, Visibility,
    VisibilityInheritance, TranslationUV, ScalingUV, TextureRotation, HSB, Orientation, LookAt,
    Occlusion, Weight, IKReachTranslation, IKReachRotation, Presets, Statistics, Units, Warning,
    Web, TextLine, Alias,
    Count
};
inline constexpr int kVykStandardDataTypeCount = static_cast<int>(VykStandardDataType::Count);

// The registered name ("Lcl Translation") and base code of a standard data type.
const char* VykGetStandardDataTypeName(VykStandardDataType which);
int VykGetStandardDataTypeCode(VykStandardDataType which);

// The process-wide handle of a standard data type. Invalid until the data types
// are registered; whoever registers them stores each new data type here.
VykDataType& VykGetStandardDataType(VykStandardDataType which);

// The undefined data type: invalid for the life of the process; what lookups
// return when nothing matches.
const VykDataType& VykGetUndefinedDataType();

// The standard data type of a base code ("Number" for 12, "Enum" for 17 and
// -17, ...); the undefined data type for 0 and codes without one.
const VykDataType& VykGetDataTypeFromType(int type);
