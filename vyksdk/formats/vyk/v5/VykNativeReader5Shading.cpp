// The VYK 5 reader's texture, material and video records, in both layouts.
#include "vyksdk/formats/vyk/v5/VykNative5ShadingRecords.h"
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykVideo.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vyk_native_reader5_shading_detail {

// The position of text in words (exact comparison); 0 when absent.
int WordIndex(const char* text, const char* const* words, int count)
{
    // Null text matches no word, so null, empty and unknown text all give the first entry, such as
    // "None", "X" or "Standard" in the tables below.
    for (int i = 0; i < count; ++i) {
        if (text && std::strcmp(text, words[i]) == 0)
            return i;
    }
    return 0;
}

// Up to n doubles of the field when present; false without the field.
bool ReadValues(VykFieldIO& io, const char* name, double* values, int n)
{
    if (!io.BeginReadField(name))
        return false;
    // Every one of the n entries is written, with 0.0 for a missing value: a "Scaling" field
    // holding just 2 gives (2, 0). The caller's initial values therefore survive only when the
    // field itself is absent.
    for (int i = 0; i < n; ++i)
        values[i] = io.GetRemainingValueCount() > 0 ? io.ReadDouble() : 0.0;
    io.EndReadField();
    return true;
}

// "ModelUVTranslation", "ModelUVScaling", "Texture_Alpha_Source" and
// "Cropping", which both layouts carry as fields.
void ReadTextureCommon(VykFieldIO& io, VykTexture* texture)
{
    // The position in the table is the number handed to SetAlphaSource ("Alpha_Black" gives 2), so
    // the order of the words must not change.
    static const char* const kAlphaSources[] = {"None", "RGB_Intensity", "Alpha_Black"};
    double pair[2] = {0.0, 0.0};
    if (ReadValues(io, "ModelUVTranslation", pair, 2))
        texture->SetUVTranslation(VykVector2(pair[0], pair[1]));
    if (ReadValues(io, "ModelUVScaling", pair, 2))
        texture->SetUVScaling(VykVector2(pair[0], pair[1]));
    const VykString source = io.ReadStringField("Texture_Alpha_Source", "");
    texture->SetAlphaSource(WordIndex(source.Buffer(), kAlphaSources, 3));
    if (io.BeginReadField("Cropping")) {
        // Stored values 1, 2, 3, 4 reach the setter as 1, 3, 2, 4. Values missing at the end of
        // the field count as 0.
        int32_t crop[4] = {0, 0, 0, 0};
        for (int32_t& value : crop)
            value = io.GetRemainingValueCount() > 0 ? io.ReadInt() : 0;
        io.EndReadField();
        // Stored left, right, top, bottom; the setter takes left, top, right, bottom.
        texture->SetCropping(crop[0], crop[2], crop[1], crop[3]);
    }
}

VykString LowerCase(const char* text)
{
    VykString lower(text ? text : "");
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can be.
    for (char* c = lower.Buffer(); c && *c; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return lower;
}

} // namespace vyk_native_reader5_shading_detail

// Expects the texture's field to be begun already: the name is the field's own value and
// everything else stands in its block. Without a block only the name is set. The caller still has
// to end the field.
void VykReadNative5Texture(VykFieldIO& io, VykFileTexture* texture)
{
    using namespace vyk_native_reader5_shading_detail;
    // These tables are ordered by the numbers the setters receive, so "UV" gives mapping type 6
    // and "Z" gives normal 2.
    static const char* const kMappings[] = {"None", "Planar", "Spherical", "Cylindrical",
                                            "Box",  "Face",   "UV",        "Environment"};
    static const char* const kNormals[] = {"X", "Y", "Z"};
    static const char* const kUses[] = {"Standard",           "ShadowMap",          "LightMap",
                                        "SphericalReflexionMap", "SphereReflexionMap", "BumpNormalMap"};
    if (io.GetRemainingValueCount() > 0)
        texture->SetName(VykStripNamePrefix(io.ReadString()).Buffer());
    if (!io.BeginReadBlock())
        return;
    texture->SetMediaName(VykStripNamePrefix(io.ReadStringField("Media", "")).Buffer());
    double values[3] = {0.0, 0.0, 0.0};
    // Translation and scaling store only two values, so the third component is a neutral constant,
    // 0.0 here and 1.0 for scaling, and not whatever is in values[2].
    if (ReadValues(io, "Translation", values, 2))
        texture->Translation.Set(VykDouble3(values[0], values[1], 0.0));
    if (ReadValues(io, "Rotation", values, 3))
        texture->Rotation.Set(VykDouble3(values[0], values[1], values[2]));
    if (ReadValues(io, "Scaling", values, 2))
        texture->Scaling.Set(VykDouble3(values[0], values[1], 1.0));
    // The instance count is checked first so that a texture without the field keeps the alpha it
    // has. A stored 1.7 is held to 1.0.
    if (io.GetFieldInstanceCount("TextureAlpha") > 0)
        texture->SetDefaultAlpha(std::clamp(io.ReadDoubleField("TextureAlpha", 1.0), 0.0, 1.0));
    ReadTextureCommon(io, texture);
    texture->SetMappingType(WordIndex(io.ReadStringField("Texture_Mapping_Type", ""), kMappings, 8));
    texture->SetPlanarMappingNormal(WordIndex(io.ReadStringField("Texture_Planar_Mapping_Normal", ""), kNormals, 3));
    texture->SetSwapUV(io.ReadIntField("SwapUV", 0) != 0);
    texture->SetMaterialUse(io.ReadIntField("MaterialMode", 0));
    texture->SetTextureUse(WordIndex(io.ReadStringField("TextureUse", ""), kUses, 6));
    const int32_t wrapV = io.ReadIntField("WrapV", 0);
    const int32_t wrapU = io.ReadIntField("WrapU", 0);
    texture->SetWrapMode(wrapU, wrapV);
    texture->SetBlendMode(io.ReadIntField("BlendMode", 0));
    io.EndReadBlock();
}

// Works on a begun field, like VykReadNative5Texture: name first, then the block. Fields that are
// absent leave the material's properties as they are, apart from ShadingModel, which falls back to
// "phong".
void VykReadNative5Material(VykFieldIO& io, VykSurfaceMaterial* material)
{
    using namespace vyk_native_reader5_shading_detail;
    if (io.GetRemainingValueCount() > 0)
        material->SetName(VykStripNamePrefix(io.ReadString()).Buffer());
    if (!io.BeginReadBlock())
        return;
    material->ShadingModel.Set(LowerCase(io.ReadStringField("ShadingModel", "phong")).Buffer());
    // Each row holds the field name in the file, then the colour property and the factor property
    // it is written to.
    static const char* const kColors[][3] = {{"Ambient", "AmbientColor", "AmbientFactor"},
                                             {"Diffuse", "DiffuseColor", "DiffuseFactor"},
                                             {"Specular", "SpecularColor", "SpecularFactor"},
                                             {"Emissive", "EmissiveColor", "EmissiveFactor"}};
    // Properties are looked up by name and skipped when the material has none of that name, so one
    // list of fields serves materials with different sets of properties.
    const auto set = [material](const char* name, const auto& value) {
        VykProperty property = material->FindProperty(name);
        if (property.IsValid())
            property.Set(value);
    };
    // The old field holds the finished colour, so the factor is set to 1.0 along with it; a factor
    // left at another value would scale the colour a second time.
    for (const auto& color : kColors) {
        double values[3] = {0.0, 0.0, 0.0};
        if (!ReadValues(io, color[0], values, 3))
            continue;
        set(color[1], VykDouble3(values[0], values[1], values[2]));
        set(color[2], 1.0);
    }
    if (io.GetFieldInstanceCount("Shininess") > 0) {
        double shininess = io.ReadDoubleField("Shininess", 0.0);
        // Sections below version 3000 store shininess on a larger scale: 64 becomes 50 and 128
        // becomes 100.
        if (io.GetCurrentSectionVersion() < 3000)
            shininess /= 1.28;
        set("ShininessExponent", shininess);
    }
    // The file has a single number for reflection, so it becomes the factor and the colour is set
    // to white to leave it unchanged.
    if (io.GetFieldInstanceCount("Reflectivity") > 0) {
        set("ReflectionFactor", io.ReadDoubleField("Reflectivity", 0.0));
        set("ReflectionColor", VykDouble3(1.0, 1.0, 1.0));
    }
    if (io.GetFieldInstanceCount("Alpha") > 0) {
        // Alpha is opacity while the property is transparency, so 0.25 is stored as 0.75 on a
        // white transparent colour.
        const double alpha = io.ReadDoubleField("Alpha", 1.0);
        set("TransparentColor", VykDouble3(1.0, 1.0, 1.0));
        set("TransparencyFactor", 1.0 - alpha);
    }
    io.EndReadBlock();
}

// The old layout keeps everything in the record's block and goes to VykReadNative5Texture. The
// other layout reads named fields and a property list from the current block.
bool VykNativeReader5::ReadTexture(VykFileTexture* texture)
{
    VykFieldIO& io = *mFieldIO;
    if (io.IsOldLayout()) {
        VykReadNative5Texture(io, texture);
        return true;
    }
    texture->SetName(VykStripNamePrefix(io.ReadStringField("TextureName", "")).Buffer());
    const VykString fileName = io.ReadStringField("FileName", "");
    texture->SetFileName(fileName.Buffer());
    const VykString relative = io.ReadStringField("RelativeFilename", "");
    texture->SetRelativeFileName(relative.Buffer());
    texture->SetMediaName(VykStripNamePrefix(io.ReadStringField("Media", "")).Buffer());
    // The properties are read before the common fields, so a UV translation, scaling or cropping
    // field is applied last.
    ReadProperties(texture);
    vyk_native_reader5_shading_detail::ReadTextureCommon(io, texture);
    return true;
}

bool VykNativeReader5::ReadMaterial(VykSurfaceMaterial* material)
{
    VykFieldIO& io = *mFieldIO;
    if (io.IsOldLayout()) {
        VykReadNative5Material(io, material);
        return true;
    }
    io.ReadIntField("Version", 100);
    material->ShadingModel.Set(
        vyk_native_reader5_shading_detail::LowerCase(io.ReadStringField("ShadingModel", "phong")).Buffer());
    material->MultiLayer.Set(io.ReadIntField("MultiLayer", 0) != 0);
    ReadProperties(material);
    return true;
}

// Returns whether a file name is known at the end. In the old layout nothing is read and the video
// stays as it was, yet the result is true.
bool VykNativeReader5::ReadVideo(VykVideo* video)
{
    VykFieldIO& io = *mFieldIO;
    if (io.IsOldLayout())
        return true;
    // The properties must come first, because GetFileName below asks the video itself and not a
    // field.
    ReadProperties(video);
    video->SetUseMipMap(io.ReadIntField("UseMipMap", 0) != 0);
    // A record without "Version" counts as 0 and so skips the two original-file fields.
    if (io.ReadIntField("Version", 0) > 100) {
        video->SetOriginalFormat(io.ReadIntField("OriginalFormat", 0) != 0);
        video->SetOriginalFilename(io.ReadStringField("OriginalFilename", ""));
    }
    // Extraction is given these local strings, and each is written back only when it is not empty,
    // so an empty name does not replace one the video holds.
    VykString fileName = video->GetFileName();
    VykString relative = io.ReadStringField("RelativeFilename", "");
    const bool extract = mImpl->GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData", true);
    const bool callback = io.HasEmbeddedFileCallback();
    // The guarded extraction: names from the file never lead outside the
    // media folder.
    if (extract)
        mImpl->mediaRecords.ExtractMediaContent(fileName, relative, VykVideo::ClassId);
    if (!fileName.IsEmpty())
        video->SetFileName(fileName.Buffer());
    if (!relative.IsEmpty())
        video->SetRelativeFileName(relative.Buffer());
    // Fallback for a file name that does not exist on disk: the relative name is resolved through
    // the reader's file path and taken only when a file is found there.
    if (extract && !callback && !VykFileUtils::Exist(video->GetFileName().Buffer())) {
        const VykString stored = video->GetRelativeFileName();
        if (!stored.IsEmpty()) {
            const VykString candidate = VykPathUtils::Clean(io.GetFullFilePath(stored.Buffer()));
            if (VykFileUtils::Exist(candidate.Buffer()))
                video->SetFileName(candidate.Buffer());
        }
    }
    // The result follows fileName as it stands after extraction; a path found by the fallback does
    // not change it.
    return !fileName.IsEmpty();
}
