/*
 * Maps between three views of a data type: its place in the VykStandardDataType enum, its base
 * type code and its handle to a property page. Constant tables give names and codes at any time,
 * while the handles in gStandardDataTypes stay invalid until a caller stores registered types
 * through the reference from VykGetStandardDataType. Lookups by code go through kTypeStandards to
 * such a handle, and GetWriteTypeName goes the other way, from a handle to the name stored in
 * files. Out-of-range requests get an empty name, the undefined code or an invalid data type
 * instead of an error.
 */
#include "vyksdk/kernel/VykDataType.h"

namespace vyk_data_type_detail {

// Rows carry no enum value, so position alone ties a row to its data type: a new enumerator needs
// its row at the same index. The array has a fixed size, so a forgotten row still compiles and
// leaves a null name at the end.
struct StandardRow
{
    const char* name;
    // Not unique: "Vector", "Color" and "TimeCode" all have eVykDouble3, so a code alone can't
    // identify a row.
    int type;
};

// Indexed by VykStandardDataType.
constexpr StandardRow kStandardRows[kVykStandardDataTypeCount] = {
    {"Byte", eVykChar}, {"UByte", eVykUChar}, {"Short", eVykShort}, {"UShort", eVykUShort},
    {"UInteger", eVykUInt}, {"LongLong", eVykLongLong}, {"ULongLong", eVykULongLong},
    {"HalfFloat", eVykHalfFloat}, {"Bool", eVykBool}, {"Integer", eVykInt}, {"Float", eVykFloat},
    {"Number", eVykDouble}, {"Vector2", eVykDouble2}, {"Vector", eVykDouble3}, {"Vector4", eVykDouble4},
    {"Matrix", eVykDouble4x4}, {"Enum", eVykEnum}, {"stringlist", eVykEnumM}, {"Time", eVykTime},
    {"TimeCode", eVykDouble3}, {"Reference", eVykReference}, {"KString", eVykString},
    {"charptr", eVykString}, {"Action", eVykBool}, {"event", eVykUndefined}, {"Compound", eVykUndefined},
    {"Blob", eVykBlob}, {"Distance", eVykDistance}, {"DateTime", eVykDateTime}, {"Color", eVykDouble3},
    {"ColorAndAlpha", eVykDouble4}, {"object", eVykReference}, {"ReferenceProperty", eVykReference},
    {"Real", eVykDouble}, {"Translation", eVykDouble3}, {"Rotation", eVykDouble3},
    {"Scaling", eVykDouble3}, {"Quaternion", eVykDouble4}, {"Lcl Translation", eVykDouble3},
    {"Lcl Rotation", eVykDouble3}, {"Lcl Scaling", eVykDouble3}, {"Lcl Quaternion", eVykDouble4},
    {"Matrix Transformation", eVykDouble4x4}, {"Matrix Translation", eVykDouble4x4},
    {"Matrix Rotation", eVykDouble4x4}, {"Matrix Scaling", eVykDouble4x4}, {"Emissive", eVykDouble3},
    {"EmissiveFactor", eVykDouble}, {"Ambient", eVykDouble3}, {"AmbientFactor", eVykDouble},
    {"Diffuse", eVykDouble3}, {"DiffuseFactor", eVykDouble}, {"NormalMap", eVykDouble3},
    {"Bump", eVykDouble}, {"Transparent", eVykDouble3}, {"TransparencyFactor", eVykDouble},
    {"Specular", eVykDouble3}, {"SpecularFactor", eVykDouble}, {"Shininess", eVykDouble},
    {"Reflection", eVykDouble3}, {"ReflectionFactor", eVykDouble}, {"Displacement", eVykDouble3},
    {"VectorDisplacement", eVykDouble3}, {"Unknown Factor", eVykDouble},
    {"Unknown texture", eVykDouble3}, {"Url", eVykString}, {"XRefUrl", eVykString},
    {"LayerElementUndefined", eVykUndefined}, {"LayerElementNormal", eVykDouble4},
    {"LayerElementBinormal", eVykDouble4}, {"LayerElementTangent", eVykDouble4},
    {"LayerElementMaterial", eVykReference}, {"LayerElementTexture", eVykReference},
    {"LayerElementPolygonGroup", eVykInt}, {"LayerElementUV", eVykDouble2},
    {"LayerElementVertexColor", eVykDouble4}, {"LayerElementSmoothing", eVykInt},
    {"LayerElementCrease", eVykDouble}, {"LayerElementHole", eVykBool},
    {"LayerElementUserData", eVykReference}, {"LayerElementVisibility", eVykBool},
    {"Intensity", eVykDouble}, {"Cone angle", eVykDouble}, {"Fog", eVykDouble}, {"Shape", eVykDouble},
    {"FieldOfView", eVykDouble}, {"FieldOfViewX", eVykDouble}, {"FieldOfViewY", eVykDouble},
    {"OpticalCenterX", eVykDouble}, {"OpticalCenterY", eVykDouble}, {"Roll", eVykDouble},
    {"Camera Index", eVykInt}, {"TimeWarp", eVykDouble}, {"Visibility", eVykDouble},
    {"Visibility Inheritance", eVykBool}, {"Translation UV", eVykDouble3},
    {"Scaling UV", eVykDouble3}, {"TextureRotation", eVykDouble3}, {"HSB", eVykDouble3},
    {"Orientation", eVykDouble3}, {"Look at", eVykDouble3}, {"Occlusion", eVykDouble},
    {"Weight", eVykDouble}, {"IK Reach Translation", eVykDouble}, {"IK Reach Rotation", eVykDouble},
    {"Presets", eVykEnum}, {"Statistics", eVykString}, {"Units", eVykString}, {"Warning", eVykString},
    {"Web", eVykString}, {"TextLine", eVykString}, {"Alias", eVykEnum},
};

// The type names the file writers store, in lookup order.
struct WriteTypeRow
{
    VykStandardDataType dataType;
    const char* name;
};

// Order matters when GetWriteTypeName falls back to the base code, because the first row with that
// code wins. Moving Vector above Color would change the fallback for eVykDouble3 from "ColorRGB"
// to "Vector3D".
constexpr WriteTypeRow kWriteTypeRows[] = {
    {VykStandardDataType::Byte, "Byte"},
    {VykStandardDataType::UByte, "UByte"},
    {VykStandardDataType::Short, "Short"},
    {VykStandardDataType::UShort, "UShort"},
    {VykStandardDataType::UInteger, "UInteger"},
    {VykStandardDataType::LongLong, "LongLong"},
    {VykStandardDataType::ULongLong, "ULongLong"},
    {VykStandardDataType::HalfFloat, "HalfFloat"},
    {VykStandardDataType::Action, "Action"},
    {VykStandardDataType::Bool, "bool"},
    {VykStandardDataType::Integer, "int"},
    {VykStandardDataType::Color, "ColorRGB"},
    {VykStandardDataType::ColorAndAlpha, "ColorRGBA"},
    {VykStandardDataType::Time, "KTime"},
    {VykStandardDataType::TimeCode, "KTimeCode"},
    {VykStandardDataType::Enum, "enum"},
    {VykStandardDataType::Number, "double"},
    {VykStandardDataType::Vector2, "Vector2D"},
    {VykStandardDataType::Vector, "Vector3D"},
    {VykStandardDataType::Vector4, "Vector4D"},
    {VykStandardDataType::ReferenceProperty, "ReferenceProperty"},
    {VykStandardDataType::KString, "KString"},
    {VykStandardDataType::Object, "object"},
    {VykStandardDataType::Event, "event"},
    {VykStandardDataType::StringList, "stringlist"},
    {VykStandardDataType::Float, "float"},
    {VykStandardDataType::CharPtr, "charptr"},
    {VykStandardDataType::Blob, "Blob"},
    {VykStandardDataType::Matrix, "matrix4x4"},
    {VykStandardDataType::Compound, "Compound"},
    {VykStandardDataType::Distance, "Distance"},
    {VykStandardDataType::Presets, "Presets"},
    {VykStandardDataType::Statistics, "Statistics"},
    {VykStandardDataType::Units, "Units"},
    {VykStandardDataType::Warning, "Warning"},
    {VykStandardDataType::DateTime, "DateTime"},
    {VykStandardDataType::Web, "Web"},
    {VykStandardDataType::TextLine, "TextLine"},
    {VykStandardDataType::Alias, "Alias"},
    {VykStandardDataType::VisibilityInheritance, "Visibility Inheritance"},
};

// The standard data type of base codes 0 to 23 (Undefined: none).
constexpr VykStandardDataType kTypeStandards[kVykTypeCount] = {
    VykStandardDataType::Count, VykStandardDataType::Byte, VykStandardDataType::UByte,
    VykStandardDataType::Short, VykStandardDataType::UShort, VykStandardDataType::UInteger,
    VykStandardDataType::LongLong, VykStandardDataType::ULongLong, VykStandardDataType::HalfFloat,
    VykStandardDataType::Bool, VykStandardDataType::Integer, VykStandardDataType::Float,
    VykStandardDataType::Number, VykStandardDataType::Vector2, VykStandardDataType::Vector,
    VykStandardDataType::Vector4, VykStandardDataType::Matrix, VykStandardDataType::Enum,
    VykStandardDataType::KString, VykStandardDataType::Time, VykStandardDataType::Reference,
    VykStandardDataType::Blob, VykStandardDataType::Distance, VykStandardDataType::DateTime,
};

// Process-wide handles: invalid until the data types are registered. The
// undefined data type is never filled.
VykDataType gStandardDataTypes[kVykStandardDataTypeCount];
const VykDataType gUndefinedDataType;
// What an out-of-range request gets: reset on every such call, so a write
// through it harms no registered type.
thread_local VykDataType tScratchDataType;

// Turns the enum into a table index, or -1 for Count, negative values and anything beyond, so
// callers need only a sign test.
int RowIndex(VykStandardDataType which)
{
    const int index = static_cast<int>(which);
    return index >= 0 && index < kVykStandardDataTypeCount ? index : -1;
}

} // namespace vyk_data_type_detail

// The new page is not entered in gStandardDataTypes, and no destructor releases it: it lives until
// Destroy is called, however many copies of the handle go out of scope.
VykDataType::VykDataType(const char* name, int type)
    : mHandle(VykPropertyHandle::CreateRootPage(name, type))
{
}

VykDataType::VykDataType(const char* name, const VykDataType& base)
    : mHandle(VykPropertyHandle::CreateDerivedRootPage(name, base.mHandle))
{
}

// Resets only this object. Other copies of the handle, including one stored in gStandardDataTypes,
// still refer to the released page and must be reset by their holders.
void VykDataType::Destroy()
{
    // Addresses the page's item 0, its root, rather than reusing the wrapped handle, so the whole
    // page goes. An invalid data type has no page and skips this.
    if (mHandle.IsValid())
        VykPropertyHandle(mHandle.GetPage(), 0).Destroy();
    mHandle = VykPropertyHandle();
}

int VykDataType::GetType() const
{
    return mHandle.IsValid() ? mHandle.GetType() : 0;
}

const char* VykDataType::GetName() const
{
    return mHandle.IsValid() ? mHandle.GetName() : "";
}

// Looks first for the very same data type, then for the same base code. "Lcl Translation" has no
// row of its own, so its code eVykDouble3 leads to the first such row and gives "ColorRGB".
const char* VykDataType::GetWriteTypeName() const
{
    namespace detail = vyk_data_type_detail;
    // Before registration the table's handles are invalid too, so an invalid data type must not be
    // compared with them: it could match a row by accident.
    if (IsValid()) {
        for (const detail::WriteTypeRow& row : detail::kWriteTypeRows) {
            if (*this == VykGetStandardDataType(row.dataType))
                return row.name;
        }
    }
    // A data type outside the table is written under the first row of its base code.
    const int type = GetType();
    // An invalid data type arrives here with code 0, which is eVykUndefined, and gets "event", the
    // first row with that code.
    for (const detail::WriteTypeRow& row : detail::kWriteTypeRows) {
        if (VykGetStandardDataTypeCode(row.dataType) == type)
            return row.name;
    }
    // Reached only by codes that no row carries, since the rows cover 0 to 23 and eVykEnumM.
    return "unknown";
}

const char* VykGetStandardDataTypeName(VykStandardDataType which)
{
    const int index = vyk_data_type_detail::RowIndex(which);
    return index < 0 ? "" : vyk_data_type_detail::kStandardRows[index].name;
}

// Reads the constant table, not the registered page, so the result doesn't depend on registration.
int VykGetStandardDataTypeCode(VykStandardDataType which)
{
    const int index = vyk_data_type_detail::RowIndex(which);
    return index < 0 ? eVykUndefined : vyk_data_type_detail::kStandardRows[index].type;
}

VykDataType& VykGetStandardDataType(VykStandardDataType which)
{
    const int index = vyk_data_type_detail::RowIndex(which);
    if (index < 0) {
        // Clears whatever an earlier caller on this thread wrote. Every out-of-range call on a
        // thread returns this same object, so a reference kept from one call is reset by the next.
        vyk_data_type_detail::tScratchDataType = VykDataType();
        return vyk_data_type_detail::tScratchDataType;
    }
    return vyk_data_type_detail::gStandardDataTypes[index];
}

const VykDataType& VykGetUndefinedDataType()
{
    return vyk_data_type_detail::gUndefinedDataType;
}

// Code 12 picks VykStandardDataType::Number from kTypeStandards, which is entry 11 of
// gStandardDataTypes. The result is still invalid if that type isn't registered yet.
const VykDataType& VykGetDataTypeFromType(int type)
{
    // eVykEnumM is negative (-17) and would fail the range check below, so it is folded into
    // eVykEnum (17) first.
    if (type == eVykEnumM)
        type = eVykEnum;
    // Keeps the index within 1 to 23, so the Count placeholder in row 0 is never used and the
    // shared scratch object is never returned from here.
    if (type <= eVykUndefined || type >= kVykTypeCount)
        return vyk_data_type_detail::gUndefinedDataType;
    return VykGetStandardDataType(vyk_data_type_detail::kTypeStandards[type]);
}
