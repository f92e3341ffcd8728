/*
 * Holds how an image is placed on a surface, partly in properties and partly in plain members. The
 * mapping type and planar normal live in both: the setters write the members and then
 * "CurrentMappingType", and PropertyNotify carries a set property back to the members. Construct
 * and Copy let the base handle the properties first and then fill the members. Destruct takes the
 * texture out of its layered textures before the base tears it down, and operator== compares a
 * chosen part of the state.
 */
#include "vyksdk/scene/materials/VykTexture.h"

#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykMaterialProperties.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstring>

VYK_OBJECT_IMPLEMENT(VykTexture)

namespace vyk_texture_detail {

using T = VykStandardDataType;
using K = VykMaterialDefault;
using X = VykTexture;
using Row = VykMaterialPropertyRow<VykTexture>;
constexpr VykEnumNames kNone = kVykNoEnumNames;

constexpr const char* kMappings[] = {"None", "UV", "Z", "X", "Y", "Spherical", "Cylindrical", "Environment",
                                     "Projection", "Box", "Face"};
constexpr const char* kWraps[] = {"Repeat", "Clamp"};
// The position in the list is the stored value, so the default of 1 in the table below is
// "Additive".
constexpr const char* kBlends[] = {"Translucent", "Additive", "Modulate", "Modulate2"};

// The string is the property's name and can differ from the member: Alpha is "Texture alpha", and
// the two pivots carry a "Texture" prefix.
const Row kProperties[] = {
    {&X::TextureTypeUse, {"TextureTypeUse", T::Enum, K::Integer, {0}, nullptr, false, VykEnumNamesOf(kVykTextureUseNames)}},
    {&X::Alpha, {"Texture alpha", T::Number, K::Number, {1}, nullptr, true, kNone}},
    {&X::CurrentMappingType, {"CurrentMappingType", T::Enum, K::Integer, {0}, nullptr, false, VykEnumNamesOf(kMappings)}},
    {&X::WrapModeU, {"WrapModeU", T::Enum, K::Integer, {0}, nullptr, false, VykEnumNamesOf(kWraps)}},
    {&X::WrapModeV, {"WrapModeV", T::Enum, K::Integer, {0}, nullptr, false, VykEnumNamesOf(kWraps)}},
    {&X::UVSwap, {"UVSwap", T::Bool, K::Bool, {0}, nullptr, false, kNone}},
    {&X::PremultiplyAlpha, {"PremultiplyAlpha", T::Bool, K::Bool, {1}, nullptr, false, kNone}},
    {&X::Translation, {"Translation", T::Vector, K::Vector, {0, 0, 0}, nullptr, true, kNone}},
    {&X::Rotation, {"Rotation", T::Vector, K::Vector, {0, 0, 0}, nullptr, true, kNone}},
    {&X::Scaling, {"Scaling", T::Vector, K::Vector, {1, 1, 1}, nullptr, true, kNone}},
    {&X::RotationPivot, {"TextureRotationPivot", T::Vector, K::Vector, {0, 0, 0}, nullptr, false, kNone}},
    {&X::ScalingPivot, {"TextureScalingPivot", T::Vector, K::Vector, {0, 0, 0}, nullptr, false, kNone}},
    {&X::CurrentTextureBlendMode, {"CurrentTextureBlendMode", T::Enum, K::Integer, {1}, nullptr, false, VykEnumNamesOf(kBlends)}},
    {&X::UVSet, {"UVSet", T::KString, K::Text, {}, "default", false, kNone}},
};

// "CurrentMappingType" value of each mapping type 0 to 7; planar (1) is
// resolved by the normal.
constexpr int kMappingValue[8] = {10, -1, 4, 5, 8, 9, 0, 6};
// The value of planar mapping along each normal X, Y, Z.
constexpr int kPlanarValue[3] = {2, 3, 1};

// Trailing digits and "C"-locale white space are not part of the name that
// equality compares.
std::size_t TrimmedLength(const char* name)
{
    // "Wood 12" loses '2', '1' and the space and gives 4, the length of "Wood". A name made only
    // of digits gives 0.
    std::size_t length = std::strlen(name);
    while (length > 0) {
        const char c = name[length - 1];
        const bool digit = c >= '0' && c <= '9';
        const bool space = c == ' ' || (c >= '\t' && c <= '\r');
        if (!digit && !space)
            break;
        --length;
    }
    return length;
}

// Compares the first components exactly, without a tolerance; a NaN makes the vectors differ.
// Passing 2 leaves z out.
bool SameVector(const VykDouble3& a, const VykDouble3& b, int components)
{
    for (int i = 0; i < components; ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

} // namespace vyk_texture_detail

VykTexture::VykTexture(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykTexture::~VykTexture() = default;

void VykTexture::Destruct(bool recursive)
{
    // A layered texture keeps one input record per input in the order of
    // its sources; a destruction alone would drop the connection and leave
    // the records of the inputs after it one place off. Layered textures
    // going in the same teardown are left alone.
    if (!VykIsFastDestroy()) {
        const VykCriteria layeredTextures = VykCriteria::ObjectType(VykLayeredTexture::ClassId);
        // The holders are gathered first because each disconnection changes the list of
        // destinations that the index runs over.
        VykArray<VykObject*> holders;
        const VykProperty& root = GetRootProperty();
        for (int i = 0; i < root.GetDstObjectCountByCriteria(layeredTextures); ++i)
            holders.Add(root.GetDstObjectByCriteria(layeredTextures, i));
        for (VykObject* layered : holders) {
            if (!layered->IsDyingWithScene())
                layered->GetRootProperty().DisconnectSrcObject(this);
        }
    }
    // Comes last, as the loop above still needs this texture's connections.
    VykObject::Destruct(recursive);
}

VykObject& VykTexture::Copy(const VykObject& other)
{
    // Copying onto itself or from an object of another class changes nothing and reports no error.
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    const VykTexture& texture = static_cast<const VykTexture&>(other);
    // The members are assigned after the base's copy, so the source's mapping type and normal win
    // over anything PropertyNotify may have derived while property values were copied.
    mAlphaSource = texture.mAlphaSource;
    mMappingType = texture.mMappingType;
    mPlanarNormal = texture.mPlanarNormal;
    mUVScaling = texture.mUVScaling;
    mUVTranslation = texture.mUVTranslation;
    return *this;
}

void VykTexture::Construct(const VykObject* source)
{
    VykObject::Construct(source);
    // The qualified name runs this class's Reset even where a derived class overrides it.
    VykTexture::Reset();
}

void VykTexture::DefineProperties(bool forceSet)
{
    VykObject::DefineProperties(forceSet);
    VykDefineMaterialProperties(this, vyk_texture_detail::kProperties, forceSet);
}

bool VykTexture::PropertyNotify(VykPropertyNotifyType type, VykProperty& property)
{
    // The validity test covers notifications that come before DefineProperties has bound the
    // member. The cases assign the members directly; going through SetMappingType would set the
    // property again from inside its own notification.
    if (type == VykPropertyNotifyType::Set && CurrentMappingType.IsValid() && property == CurrentMappingType) {
        switch (property.GetInt()) {
        case 0: mMappingType = eUV; break;
        // One property value encodes both type and normal: 1, 2 and 3 are planar along Z, X and Y,
        // the reverse of kPlanarValue. The other cases leave the normal as it was.
        case 1: mMappingType = ePlanar; mPlanarNormal = ePlanarNormalZ; break;
        case 2: mMappingType = ePlanar; mPlanarNormal = ePlanarNormalX; break;
        case 3: mMappingType = ePlanar; mPlanarNormal = ePlanarNormalY; break;
        case 4: mMappingType = eSpherical; break;
        case 5: mMappingType = eCylindrical; break;
        case 6: mMappingType = eEnvironment; break;
        case 8: mMappingType = eBox; break;
        case 9: mMappingType = eFace; break;
        // Takes 10, which SetMappingType writes for eNull, along with 7 and any value out of
        // range.
        default: mMappingType = eNull; break;
        }
    }
    return VykObject::PropertyNotify(type, property);
}

void VykTexture::Reset()
{
    for (int32_t& value : mCropping)
        value = 0;
    mAlphaSource = eNone;
    mMappingType = eUV;
    mPlanarNormal = ePlanarNormalX;
    // Scaling starts at 1 here, while the member's initializer in the class is 0, so the neutral
    // scale depends on Construct having run.
    mUVScaling = VykVector2(1.0, 1.0);
    mUVTranslation = VykVector2(0.0, 0.0);
}

int VykTexture::ConvertTextureUse(int value)
{
    // The table is its own inverse, so one function serves both directions: eShadowMap (1) is
    // stored as 3, "Shadow Map", and 3 read back gives 1.
    constexpr int kSwap[6] = {0, 3, 4, 1, 2, 5};
    return value >= 0 && value < 6 ? kSwap[value] : 0;
}

void VykTexture::SetTextureUse(int use) { TextureTypeUse.SetInt(ConvertTextureUse(use)); }
int VykTexture::GetTextureUse() const { return ConvertTextureUse(TextureTypeUse.GetInt()); }

void VykTexture::SetMappingType(int type)
{
    using vyk_texture_detail::kMappingValue;
    using vyk_texture_detail::kPlanarValue;
    mMappingType = type;
    // 10 is kept for eNull and for types outside the enum.
    int value = 10;
    if (type == ePlanar) {
        // A normal outside 0 to 2 has no planar value, so the member is already changed but the
        // property keeps its old one.
        if (mPlanarNormal < 0 || mPlanarNormal > 2)
            return;
        // With ePlanarNormalY (1) this gives 3, which PropertyNotify reads back as planar along Y.
        value = kPlanarValue[mPlanarNormal];
    } else if (type >= eSpherical && type <= eEnvironment) {
        value = kMappingValue[type];
    }
    CurrentMappingType.SetInt(value);
}

void VykTexture::SetPlanarMappingNormal(int normal)
{
    // Stored even when the mapping is not planar; a later SetMappingType(ePlanar) then picks it
    // up. The property is written only while the mapping is planar and the normal is in range.
    mPlanarNormal = normal;
    if (mMappingType == ePlanar && normal >= 0 && normal <= 2)
        CurrentMappingType.SetInt(vyk_texture_detail::kPlanarValue[normal]);
}

void VykTexture::SetCropping(int left, int top, int right, int bottom)
{
    // The array's order differs from the parameters': SetCropping(1, 2, 3, 4) stores 1, 3, 2, 4.
    // The getters in the header rely on this order.
    mCropping[0] = left;
    mCropping[1] = right;
    mCropping[2] = top;
    mCropping[3] = bottom;
}

void VykTexture::SetSwapUV(bool swap) { UVSwap.Set(swap); }
bool VykTexture::GetSwapUV() const { return UVSwap.GetBool(); }
void VykTexture::SetPremultipliedAlpha(bool premultiplied) { PremultiplyAlpha.Set(premultiplied); }
bool VykTexture::GetPremultipliedAlpha() const { return PremultiplyAlpha.GetBool(); }

void VykTexture::SetWrapMode(int u, int v)
{
    WrapModeU.SetInt(u);
    WrapModeV.SetInt(v);
}

int VykTexture::GetWrapModeU() const { return WrapModeU.GetInt(); }
int VykTexture::GetWrapModeV() const { return WrapModeV.GetInt(); }
void VykTexture::SetBlendMode(int mode) { CurrentTextureBlendMode.SetInt(mode); }
int VykTexture::GetBlendMode() const { return CurrentTextureBlendMode.GetInt(); }
void VykTexture::SetDefaultAlpha(double alpha) { Alpha.Set(alpha); }
double VykTexture::GetDefaultAlpha() const { return Alpha.GetDouble(); }
// The third component is fixed, 0 here and 1 in SetScale, so a z set through the property is
// overwritten.
void VykTexture::SetTranslation(double u, double v) { Translation.Set(VykDouble3(u, v, 0.0)); }
void VykTexture::SetRotation(double u, double v, double w) { Rotation.Set(VykDouble3(u, v, w)); }
void VykTexture::SetScale(double u, double v) { Scaling.Set(VykDouble3(u, v, 1.0)); }

namespace vyk_texture_detail {

VykVector4 Point(const VykProperty& property)
{
    const VykDouble3 value = property.GetDouble3();
    return VykVector4(value[0], value[1], value[2], 1.0);
}

} // namespace vyk_texture_detail

VykVector4 VykTexture::GetTranslation() const { return vyk_texture_detail::Point(Translation); }
VykVector4 VykTexture::GetRotation() const { return vyk_texture_detail::Point(Rotation); }
VykVector4 VykTexture::GetScaling() const { return vyk_texture_detail::Point(Scaling); }

VykString VykTexture::GetTextureType() const { return VykString("TextureVideoClip"); }

bool VykTexture::operator==(const VykTexture& other) const
{
    using namespace vyk_texture_detail;
    const char* name = GetName();
    const char* otherName = other.GetName();
    // Both names are cut before they are compared, so "Wood 1" and "Wood 2" count as equal, and so
    // do two names that shrink to nothing.
    const std::size_t length = TrimmedLength(name);
    if (length != TrimmedLength(otherName) || std::memcmp(name, otherName, length) != 0)
        return false;
    // Translation and scaling are compared in u and v only, rotation in all three components.
    if (!SameVector(Translation.GetDouble3(), other.Translation.GetDouble3(), 2) ||
        !SameVector(Rotation.GetDouble3(), other.Rotation.GetDouble3(), 3) ||
        !SameVector(Scaling.GetDouble3(), other.Scaling.GetDouble3(), 2) ||
        !(Alpha.GetDouble() == other.Alpha.GetDouble()))
        return false;
    // The cropping is a plain array of 32-bit integers with no padding, so comparing its bytes
    // compares its values.
    if (std::memcmp(mCropping, other.mCropping, sizeof(mCropping)) != 0 || mAlphaSource != other.mAlphaSource ||
        mMappingType != other.mMappingType || mPlanarNormal != other.mPlanarNormal)
        return false;
    if (TextureTypeUse.GetInt() != other.TextureTypeUse.GetInt() || UVSwap.GetBool() != other.UVSwap.GetBool() ||
        PremultiplyAlpha.GetBool() != other.PremultiplyAlpha.GetBool())
        return false;
    return mUVScaling.X() == other.mUVScaling.X() && mUVScaling.Y() == other.mUVScaling.Y() &&
           mUVTranslation.X() == other.mUVTranslation.X() && mUVTranslation.Y() == other.mUVTranslation.Y();
}
