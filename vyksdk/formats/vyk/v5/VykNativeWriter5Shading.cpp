// The VYK 5 writer's texture and material records and the folding of a
// surface material into the layout's fixed material.
#include "vyksdk/scene/animation/bridge/VykObjectAnimated.h"
#include "vyksdk/formats/vyk/v5/VykNative5ShadingRecords.h"
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"
#include "vyksdk/formats/vyk/common/VykSharedWriteFields.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"

#include <cctype>
#include <cstring>

namespace vyk_native_writer5_shading_detail {

// The target must have room for three doubles.
void CopyTriple(const VykDouble3& value, double* out)
{
    for (int i = 0; i < 3; ++i)
        out[i] = value[i];
}

// The property of that name (any letter case) when its data type is named
// typeName; invalid otherwise.
VykProperty FindTyped(const VykSurfaceMaterial* material, const char* name, const char* typeName)
{
    // The letter case is ignored for the property's name only. The type name below must match
    // exactly, and a property whose type has no name counts as a mismatch.
    VykProperty property = material->FindProperty(name, false);
    if (!property.IsValid())
        return property;
    const char* type = property.GetPropertyDataType().GetName();
    return type && std::strcmp(type, typeName) == 0 ? property : VykProperty();
}

void WriteTriple(VykFieldIO& io, const char* name, const double* values)
{
    // The three numbers share one field, in index order.
    io.BeginWriteField(name);
    for (int i = 0; i < 3; ++i)
        io.WriteDouble(values[i]);
    io.EndWriteField();
}

// One animated channel is enough for the whole property to count as animated, and the search stops
// at the first one found.
bool KeyedXYZ(const VykObject* object, const char* property)
{
    for (const char* channel : {"X", "Y", "Z"}) {
        if (VykIsPropertyChannelAnimated(object, property, channel))
            return true;
    }
    return false;
}

// "AnimatedProperty" then "Animated", each with the names flagged.
void WriteAnimatedLists(VykFieldIO& io, const char* const* names, const bool* flags, int count)
{
    // With no flag set neither field is written, so an object without animation leaves no empty
    // lists.
    bool any = false;
    for (int i = 0; i < count; ++i)
        any = any || flags[i];
    if (!any)
        return;
    // Both fields get the same names in table order. Flags of true, false, true, false for a
    // texture give "Translation" and "Scaling" under each of the two.
    for (const char* field : {"AnimatedProperty", "Animated"}) {
        io.BeginWriteField(field);
        for (int i = 0; i < count; ++i) {
            if (flags[i])
                io.WriteString(names[i]);
        }
        io.EndWriteField();
    }
}

// Turns a stored number into its word. A number outside the table takes the fallback, which is
// itself not checked and must be a valid index.
const char* WordOf(const char* const* words, int count, int value, int fallback)
{
    return words[value >= 0 && value < count ? value : fallback];
}

} // namespace vyk_native_writer5_shading_detail

// Fills the fixed material values in one of two ways: from the typed members of a Lambert or Phong
// material, or by searching any other material for properties of the usual names. The result is
// the reflectivity, which is also left in the output. A null material gives the default values and
// 0.0.
double VykComputeNative5Material(const VykSurfaceMaterial* material, VykNative5MaterialValues& out)
{
    using namespace vyk_native_writer5_shading_detail;
    // Reset first, so that whatever the material does not supply keeps its default and not a value
    // from an earlier use of the same struct.
    out = VykNative5MaterialValues();
    if (!material)
        return 0.0;
    out.shadingModel = material->ShadingModel.GetString();
    // This test has to hold for Phong materials too, since they are handled inside this branch as
    // Lambert materials with more members.
    if (material->GetClassId().Is(VykSurfaceLambert::ClassId)) {
        const auto* lambert = static_cast<const VykSurfaceLambert*>(material);
        // The layout has no separate factors, so each one is folded into its color.
        CopyTriple(VykScaleColor(lambert->AmbientColor.GetDouble3(), lambert->AmbientFactor.GetDouble()), out.ambient);
        CopyTriple(VykScaleColor(lambert->DiffuseColor.GetDouble3(), lambert->DiffuseFactor.GetDouble()), out.diffuse);
        CopyTriple(VykScaleColor(lambert->EmissiveColor.GetDouble3(), lambert->EmissiveFactor.GetDouble()),
                   out.emissive);
        // Transparency is turned round into opacity. A transparent color with a mean of 0.5 and a
        // factor of 0.5 gives 1.0 - 0.25 = 0.75. The result is not clamped, so factors above 1 can
        // take it below zero.
        out.alpha =
            1.0 - VykColorMean(lambert->TransparentColor.GetDouble3()) * lambert->TransparencyFactor.GetDouble();
        // A plain Lambert material skips this and keeps the default specular, shininess and
        // reflectivity.
        if (material->GetClassId().Is(VykSurfacePhong::ClassId)) {
            const auto* phong = static_cast<const VykSurfacePhong*>(material);
            CopyTriple(VykScaleColor(phong->SpecularColor.GetDouble3(), phong->SpecularFactor.GetDouble()),
                       out.specular);
            out.shininess = phong->ShininessExponent.GetDouble();
            out.reflectivity = phong->ReflectionFactor.GetDouble();
        }
        return out.reflectivity;
    }
    // Pairs each color property with its factor and the array that receives the product.
    const struct {
        const char* color;
        const char* factor;
        double* out;
    } colors[] = {{"AmbientColor", "AmbientFactor", out.ambient},
                  {"DiffuseColor", "DiffuseFactor", out.diffuse},
                  {"SpecularColor", "SpecularFactor", out.specular},
                  {"EmissiveColor", "EmissiveFactor", out.emissive}};
    for (const auto& entry : colors) {
        // Without a color of the right type the default stays, even when the factor exists.
        const VykProperty color = FindTyped(material, entry.color, "Color");
        if (!color.IsValid())
            continue;
        // A missing factor counts as 1.0 and leaves the color as it is.
        const VykProperty factor = FindTyped(material, entry.factor, "Number");
        CopyTriple(VykScaleColor(color.GetDouble3(), factor.IsValid() ? factor.GetDouble() : 1.0), entry.out);
    }
    // Found by name alone, with no check of the data type, unlike the colors and their factors.
    const VykProperty shininess = material->FindProperty("ShininessExponent", false);
    if (shininess.IsValid())
        out.shininess = shininess.GetDouble();
    const VykProperty transparent = FindTyped(material, "TransparentColor", "Color");
    const VykProperty transparency = FindTyped(material, "TransparencyFactor", "Number");
    // With no transparent color the mean counts as 1, so the factor decides alone: a factor of 0.3
    // gives an alpha of 0.7. With a color but no factor, the color's mean decides. With neither,
    // alpha keeps its default.
    const double mean = transparent.IsValid() ? VykColorMean(transparent.GetDouble3()) : 1.0;
    if (transparent.IsValid() || transparency.IsValid())
        out.alpha = 1.0 - mean * (transparency.IsValid() ? transparency.GetDouble() : 1.0);
    const VykProperty reflection = material->FindProperty("ReflectionFactor", false);
    if (reflection.IsValid())
        out.reflectivity = reflection.GetDouble();
    return out.reflectivity;
}

// Writes the whole "Texture" record. The texture must not be null; WriteTexture checks that before
// it calls.
void VykWriteNative5Texture(VykFieldIO& io, VykTexture* texture)
{
    using namespace vyk_native_writer5_shading_detail;
    // The word tables here are indexed by the texture's enum numbers, so the order of the words
    // matters, and the counts passed to WordOf must follow any change in length.
    static const char* const kAlphaSources[] = {"None", "RGB_Intensity", "Alpha_Black"};
    static const char* const kMappings[] = {"None", "Planar", "Spherical", "Cylindrical",
                                            "Box",  "Face",   "UV",        "Environment"};
    static const char* const kNormals[] = {"X", "Y", "Z"};
    static const char* const kUses[] = {"Standard",           "ShadowMap",          "LightMap",
                                        "SphericalReflexionMap", "SphereReflexionMap", "BumpNormalMap"};
    const VykString name = texture->GetNameWithPrefix();
    const bool isFile = texture->GetClassId().Is(VykFileTexture::ClassId);
    // Stays null for a texture that is not a file texture. Such a texture gets an empty "Media"
    // and a "MaterialMode" of 1.
    auto* file = isFile ? static_cast<VykFileTexture*>(texture) : nullptr;
    io.BeginWriteField("Texture");
    io.WriteString(name.Buffer());
    io.BeginWriteBlock();
    io.WriteStringField("Type", texture->GetTextureType().Buffer());
    io.WriteIntField("Version", 202);
    io.WriteStringField("TextureName", name.Buffer());
    io.WriteStringField("Media", file ? file->GetMediaName() : "");
    // Puts two numbers into a single field, for the values that have only a U and a V part here.
    const auto pair = [&io](const char* field, double u, double v) {
        io.BeginWriteField(field);
        io.WriteDouble(u);
        io.WriteDouble(v);
        io.EndWriteField();
    };
    const VykVector4 translation = texture->GetTranslation();
    const VykVector4 scaling = texture->GetScaling();
    pair("Translation", translation[0], translation[1]);
    pair("Scaling", scaling[0], scaling[1]);
    pair("ModelUVTranslation", texture->GetUVTranslation()[0], texture->GetUVTranslation()[1]);
    pair("ModelUVScaling", texture->GetUVScaling()[0], texture->GetUVScaling()[1]);
    const VykVector4 rotation = texture->GetRotation();
    // Only the first three of the four components go into the record.
    const double rotationValues[3] = {rotation[0], rotation[1], rotation[2]};
    WriteTriple(io, "Rotation", rotationValues);
    io.WriteDoubleField("TextureAlpha", texture->GetDefaultAlpha());
    io.WriteStringField("Texture_Alpha_Source", WordOf(kAlphaSources, 3, texture->GetAlphaSource(), 0));
    VykWriteCroppingField(io, *texture);
    // An unknown mapping number falls back to index 6, "UV", where the other tables fall back to
    // their first word.
    io.WriteStringField("Texture_Mapping_Type", WordOf(kMappings, 8, texture->GetMappingType(), 6));
    io.WriteStringField("Texture_Planar_Mapping_Normal", WordOf(kNormals, 3, texture->GetPlanarMappingNormal(), 0));
    io.WriteIntField("SwapUV", texture->GetSwapUV() ? 1 : 0);
    // The code the reader's material-use setter takes back (0: "UseMaterial" on).
    io.WriteIntField("MaterialMode", file ? file->GetMaterialUse() : 1);
    io.WriteStringField("TextureUse", WordOf(kUses, 6, texture->GetTextureUse(), 0));
    io.WriteIntField("WrapU", texture->GetWrapModeU());
    io.WriteIntField("WrapV", texture->GetWrapModeV());
    io.WriteIntField("BlendMode", texture->GetBlendMode());
    static const char* const kAnimated[] = {"Translation", "Rotation", "Scaling", "Alpha"};
    // The flags run parallel to the names above, so both lists must keep the same order. "Alpha"
    // is the file's word for the property called "Texture alpha", which is tested as a whole with
    // a null channel.
    const bool flags[] = {KeyedXYZ(texture, "Translation"), KeyedXYZ(texture, "Rotation"),
                          KeyedXYZ(texture, "Scaling"), VykIsPropertyChannelAnimated(texture, "Texture alpha", nullptr)};
    WriteAnimatedLists(io, kAnimated, flags, 4);
    io.EndWriteBlockAndField();
}

// Writes the "Material" record from the folded values. The material must not be null: the folding
// would accept that, but the name is read from it directly.
void VykWriteNative5Material(VykFieldIO& io, VykSurfaceMaterial* material)
{
    using namespace vyk_native_writer5_shading_detail;
    VykNative5MaterialValues values;
    // The returned reflectivity can be ignored, as it is in the values as well.
    VykComputeNative5Material(material, values);
    VykString model = values.shadingModel;
    // The model name goes out in lower case, "Phong" as "phong". The cast to unsigned char is
    // needed because tolower is undefined for negative values, which plain char can give for bytes
    // above 127.
    for (char* c = model.Buffer(); c && *c; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    io.BeginWriteField("Material");
    io.WriteString(material->GetNameWithPrefix().Buffer());
    io.BeginWriteBlock();
    io.WriteIntField("Version", 100);
    io.WriteStringField("ShadingModel", model.Buffer());
    WriteTriple(io, "Ambient", values.ambient);
    WriteTriple(io, "Diffuse", values.diffuse);
    WriteTriple(io, "Specular", values.specular);
    WriteTriple(io, "Emissive", values.emissive);
    io.WriteDoubleField("Shininess", values.shininess);
    io.WriteDoubleField("Alpha", values.alpha);
    io.WriteDoubleField("Reflectivity", values.reflectivity);
    // The compatibility properties a material is animated through.
    static const char* const kAnimated[] = {"Emissive", "Ambient",      "Diffuse",  "Specular",
                                            "Opacity",  "Reflectivity", "Shininess"};
    // One flag per name above, in the same order. The four colors are looked up by their X, Y and
    // Z channels, the three single numbers with a null channel.
    const bool flags[] = {KeyedXYZ(material, "Emissive"),
                          KeyedXYZ(material, "Ambient"),
                          KeyedXYZ(material, "Diffuse"),
                          KeyedXYZ(material, "Specular"),
                          VykIsPropertyChannelAnimated(material, "Opacity", nullptr),
                          VykIsPropertyChannelAnimated(material, "Reflectivity", nullptr),
                          VykIsPropertyChannelAnimated(material, "Shininess", nullptr)};
    WriteAnimatedLists(io, kAnimated, flags, 7);
    io.EndWriteBlockAndField();
}

void VykNativeWriter5::WriteTexture(VykTexture* texture)
{
    // A null texture is skipped without a record.
    if (texture)
        VykWriteNative5Texture(*mRecords->fieldIO, texture);
}

void VykNativeWriter5::WriteMaterial(VykSurfaceMaterial* material)
{
    if (material)
        VykWriteNative5Material(*mRecords->fieldIO, material);
}
