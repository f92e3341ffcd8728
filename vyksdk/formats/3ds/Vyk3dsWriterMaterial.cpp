/*
 * Turns a material with up to two textures into a 3DS material record. Vyk3dsBuildMaterial settles
 * which textures can be used, has their files copied, fills colours and factors, takes the
 * record's name from the context or makes a new one, and then sets the texture maps. The names
 * kept in the context let a repeated combination find its earlier name, and
 * Vyk3dsStoredMaterialName reads the same table. Vyk3dsWriteUnusedMaterials comes last, for
 * materials that no combination has claimed yet.
 */
#include "vyksdk/formats/3ds/Vyk3dsWriterMaterial.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMaterial.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterContext.h"
#include "vyksdk/formats/3ds/Vyk3dsWriterTextureFiles.h"
#include "vyksdk/foundation/VykAffineMatrix.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/scene/document/VykScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace vyk_3ds_writer_material_detail {

constexpr double kDefaultGrey = 0.588;

// A colour property by name and type; false when missing or not a colour.
bool ColorOf(const VykSurfaceMaterial* material, const char* name, VykDouble3& out)
{
    const VykProperty property = material->FindProperty(name);
    return property.IsValid() && property.Get(out);
}

bool FactorOf(const VykSurfaceMaterial* material, const char* name, double& out)
{
    const VykProperty property = material->FindProperty(name);
    return property.IsValid() && property.Get(out);
}

void SetColor(float target[3], const VykDouble3& color, double factor)
{
    for (int i = 0; i < 3; ++i)
        target[i] = static_cast<float>(color[i] * factor);
}

double Average(const VykDouble3& color)
{
    return (color[0] + color[1] + color[2]) / 3.0;
}

// Colour average times factor, the factor alone, the average alone, or no value.
bool Combined(const VykSurfaceMaterial* material, const char* colorName, const char* factorName, float& out)
{
    // The colour (0.2, 0.4, 0.6) averages 0.4, so a factor of 0.5 gives 0.2. With neither property
    // present, out keeps the value it had.
    VykDouble3 color;
    double factor = 1.0;
    const bool hasColor = ColorOf(material, colorName, color);
    const bool hasFactor = FactorOf(material, factorName, factor);
    if (!hasColor && !hasFactor)
        return false;
    out = static_cast<float>((hasColor ? Average(color) : 1.0) * factor);
    return true;
}

void SetColorsAndFactors(Tk3dsMaterial& record, const VykSurfaceMaterial* material)
{
    VykDouble3 color;
    double factor = 1.0;
    if (ColorOf(material, "AmbientColor", color)) {
        factor = 1.0;
        FactorOf(material, "AmbientFactor", factor);
        SetColor(record.ambient, color, factor);
    }
    if (ColorOf(material, "DiffuseColor", color)) {
        // Without the reset, a material that has no diffuse factor would be scaled by its ambient
        // factor.
        factor = 1.0;
        FactorOf(material, "DiffuseFactor", factor);
        SetColor(record.diffuse, color, factor);
    }
    // Every class except Lambert gets specular values; the second test keeps Phong in even where
    // its class id also answers to Lambert.
    const bool phongLike = !material->GetClassId().Is(VykSurfaceLambert::ClassId) ||
                           material->GetClassId().Is(VykSurfacePhong::ClassId);
    if (phongLike) {
        if (ColorOf(material, "SpecularColor", color))
            SetColor(record.specular, color, 1.0);
        // A full specular factor of 1.0 is stored as 0.75.
        if (FactorOf(material, "SpecularFactor", factor))
            record.shininessStrength = static_cast<float>(factor * 0.75);
        if (FactorOf(material, "ShininessExponent", factor))
            record.shininess = Vyk3dsShininessOfExponent(factor);
    }
    // The results are ignored on purpose: a missing value leaves what InitMaterial3ds put into the
    // record.
    Combined(material, "EmissiveColor", "EmissiveFactor", record.selfIllumination);
    Combined(material, "TransparentColor", "TransparencyFactor", record.transparency);
}

// A texture 3DS can place: UV mapping, standard use, and a file.
bool Usable(const VykTexture* texture)
{
    if (!texture || texture->GetMappingType() != VykTexture::eUV || texture->GetTextureUse() != VykTexture::eStandard)
        return false;
    // The class test is what makes the casts to VykFileTexture in SetMap and Vyk3dsBuildMaterial
    // valid, so neither may be given a texture that failed here.
    const auto* file = texture->GetClassId().Is(VykFileTexture::ClassId) ? static_cast<const VykFileTexture*>(texture)
                                                                          : nullptr;
    return file && file->GetFileName() && *file->GetFileName();
}

void SetMap(Vyk3dsExportContext& context, Tk3dsTextureMap& map, const VykTexture* texture, bool second,
            const char* materialName)
{
    const std::string fileName = static_cast<const VykFileTexture*>(texture)->GetFileName();
    bool changed = false;
    const std::string shortName = Vyk3dsShortTextureName(context, fileName, &changed);
    if (changed) {
        const std::string part = VykPathUtils::GetFileName(fileName.c_str()).Buffer();
        Vyk3dsPostLimit(context.manager, "The texture file name \"" + part + "\" is too long for 3DS; material \"" +
                                              materialName + "\" names the texture \"" + fileName + "\" as \"" +
                                              shortName + "\"");
    }
    // Leaves one byte of the fixed array for the terminator; a longer name is cut.
    const size_t length = std::min(shortName.size(), sizeof map.name - 1);
    std::memcpy(map.name, shortName.data(), length);
    map.name[length] = '\0';
    double percent = 1.0;
    // The first map keeps 1.0 whatever its alpha. For the second, an alpha of 0.8 is stored as
    // 0.8, or as 0.4 in blend mode 1.
    if (second) {
        percent = texture->Alpha.GetDouble();
        if (texture->CurrentTextureBlendMode.GetInt() == 1)
            percent *= 0.5;
    }
    map.percent = static_cast<float>(percent);
    const VykVector4 scaling = texture->GetScaling();
    const VykVector4 translation = texture->GetTranslation();
    const double rotation = texture->GetRotation()[2];
    const double su = scaling[0] == 0.0 ? 1.0 : scaling[0];
    const double sv = scaling[1] == 0.0 ? 1.0 : scaling[1];
    map.uScale = static_cast<float>(su);
    map.vScale = static_cast<float>(sv);
    Vyk3dsMapOffsets(translation[0], translation[1], su, sv, rotation, &map.uOffset, &map.vOffset);
    // The sign is turned as in Vyk3dsMapOffsets, which also works with -rotation; the two have to
    // change together.
    if (rotation != 0.0)
        map.rotation = static_cast<float>(-rotation);
    map.tiling = texture->GetWrapModeU() == 0 ? 1 : 2;
}

// The name of a new combination: the material's own name for its first
// combination; a later one (other textures) needs a name of its own, which
// the issue log tells.
std::string RecordName(Vyk3dsExportContext& context, const Vyk3dsMaterialChoice& choice, const VykTexture* first,
                       const VykTexture* second)
{
    const Vyk3dsExportContext::MaterialKey key{choice.material, choice.isDefault, first, second};
    // The emplace succeeds only for the first combination of a material, so the test also claims
    // the name. Later combinations fall through to a generated one.
    if (choice.material && context.ownNameHolders.emplace(choice.material, key).second)
        return choice.material->GetName();
    if (!first && !choice.material) {
        // Made unique once and then reused, so that asking again does not yield a second, numbered
        // default.
        if (context.defaultMaterialName.empty())
            context.defaultMaterialName =
                context.materialNames.CutAndMakeUnique("Default", Vyk3dsNameCutter::kMaterialNameLimit).Buffer();
        return context.defaultMaterialName;
    }
    std::string generated;
    // A material whose own name went to a textured combination starts from that name again here,
    // and CutAndMakeUnique sets the two apart.
    if (!first) {
        generated = choice.material->GetName();
    } else {
        // With mesh counter 3, material number 2 and first texture number 1 this gives
        // "3.Mat2Tex1"; a second texture numbered 4 makes it "3.Mat2T1T4".
        generated = std::to_string(context.meshCounter) + ".Mat" + std::to_string(choice.materialNumber);
        if (second)
            generated += "T" + std::to_string(choice.firstNumber) + "T" + std::to_string(choice.secondNumber);
        else
            generated += "Tex" + std::to_string(choice.firstNumber);
    }
    const std::string name =
        context.materialNames.CutAndMakeUnique(generated.c_str(), Vyk3dsNameCutter::kMaterialNameLimit).Buffer();
    if (choice.material)
        Vyk3dsPostLimit(context.manager, std::string("Material \"") + choice.material->GetName() +
                                             "\" is also written as \"" + name +
                                             "\": a 3DS material holds one set of texture maps.");
    return name;
}

std::string FittedName(const std::string& name)
{
    return name.substr(0, Vyk3dsNameCutter::kMaterialNameLimit);
}

} // namespace vyk_3ds_writer_material_detail

// Answers only for choices without textures, and with an empty string until such a record has been
// built. A texture that Usable would reject still counts as one here. The name is cut as in the
// record, so the two compare equal.
std::string Vyk3dsStoredMaterialName(const Vyk3dsExportContext& context, const Vyk3dsMaterialChoice& choice)
{
    if (choice.first || choice.second)
        return std::string();
    const auto known = context.materialRecordNames.find({choice.material, choice.isDefault, nullptr, nullptr});
    return known == context.materialRecordNames.end() ? std::string()
                                                      : vyk_3ds_writer_material_detail::FittedName(known->second);
}

float Vyk3dsShininessOfExponent(double exponent)
{
    // Written as a negation so that NaN also ends here, along with exponents whose logarithm would
    // be zero or negative.
    if (!(exponent > 1.0))
        return 0.0f;
    // Exponent 2 gives 1 / 20 = 0.05 and 1024 gives 10 / 20 = 0.5; anything higher stays at 0.5.
    return static_cast<float>(std::min(std::log2(exponent) / 20.0, 0.5));
}

void Vyk3dsMapOffsets(double tu, double tv, double su, double sv, double rot, float* uOffset, float* vOffset)
{
    su = su == 0.0 ? 1.0 : su;
    sv = sv == 0.0 ? 1.0 : sv;
    // Scaling works about the middle of the texture, hence the 0.5. With tu = tv = 0.25 and su =
    // sv = 2, u is -0.125 - 0.25 = -0.375 and v is 0.375, as v runs the other way.
    if (rot == 0.0) {
        *uOffset = static_cast<float>(-tu / su - (1.0 - 1.0 / su) * 0.5);
        *vOffset = static_cast<float>(tv / sv + (1.0 - 1.0 / sv) * 0.5);
        return;
    }
    VykAffineMatrix turn;
    turn.SetR(VykVector4(0, 0, -rot, 0));
    // The offset is taken relative to the centre, turned, and moved back by 0.5. For a rotation
    // near zero this approaches the result of the branch above, so the mapping does not jump.
    const VykVector4 p = turn.MultT(VykVector4(-(tu - 0.5) / su, -(tv - 0.5) / sv, 0, 1));
    *uOffset = static_cast<float>(p[0] - 0.5);
    *vOffset = static_cast<float>(-(p[1] - 0.5));
}

// The record returned belongs to the caller, who releases it with ReleaseMaterial3ds; null means
// that none could be allocated.
Tk3dsMaterial* Vyk3dsBuildMaterial(Vyk3dsExportContext& context, const Vyk3dsMaterialChoice& choice)
{
    using namespace vyk_3ds_writer_material_detail;
    const VykTexture* second = Usable(choice.second) ? choice.second : nullptr;
    // A usable second texture moves up when the first is not usable, so the second slot is never
    // filled alone. The same texture in both slots is written once.
    const VykTexture* first = Usable(choice.first) ? choice.first : second;
    if (first == second)
        second = nullptr;
    for (const VykTexture* texture : {first, second})
        if (texture)
            Vyk3dsCopyTextureFile(context, static_cast<const VykFileTexture*>(texture)->GetFileName());

    Tk3dsMaterial* record = nullptr;
    InitMaterial3ds(&record);
    if (!record)
        return nullptr;
    if (choice.material) {
        SetColorsAndFactors(*record, choice.material);
    } else if (choice.isDefault) {
        // Only the default material gets this grey; a choice with neither a material nor the
        // default flag keeps the values of InitMaterial3ds.
        for (int i = 0; i < 3; ++i)
            record->ambient[i] = record->diffuse[i] = static_cast<float>(kDefaultGrey);
        record->selfIllumination = 0.0f;
        record->transparency = 0.0f;
    }
    record->shading = 3;
    record->twoSided = true;

    // The lookup inserts an empty name for a new combination. The reference stays valid through
    // RecordName, since a std::map does not move its entries.
    std::string& known = context.materialRecordNames[{choice.material, choice.isDefault, first, second}];
    if (known.empty())
        known = RecordName(context, choice, first, second);
    // The cut bounds the copy below to kMaterialNameLimit characters plus the terminator.
    const std::string name = FittedName(known);
    std::memcpy(record->name, name.data(), name.size());
    record->name[name.size()] = '\0';

    if (first)
        SetMap(context, record->texture, first, false, record->name);
    if (second)
        SetMap(context, record->texture2, second, true, record->name);
    return record;
}

// Has to run after the meshes are written: a material built here claims its own name without
// textures, and a textured combination coming later would get a generated name.
bool Vyk3dsWriteUnusedMaterials(Vyk3dsExportContext& context)
{
    if (!context.options.material || !context.scene || !context.db)
        return true;
    const VykProperty root = context.scene->GetRootProperty();
    const VykCriteria materials = VykCriteria::ObjectType(VykSurfaceMaterial::ClassId);
    for (int i = 0; i < root.GetSrcObjectCountByCriteria(materials); ++i) {
        const auto* material = static_cast<const VykSurfaceMaterial*>(root.GetSrcObjectByCriteria(materials, i));
        // Vyk3dsBuildMaterial enters the material into ownNameHolders, so one that is listed twice
        // is still written once.
        if (!material || context.ownNameHolders.count(material))
            continue;
        Vyk3dsMaterialChoice choice;
        choice.material = material;
        Tk3dsMaterial* record = Vyk3dsBuildMaterial(context, choice);
        if (!record)
            return false;
        PutMaterial3ds(context.db, record);
        // Released before the error check, so that a failed put does not leak the record.
        ReleaseMaterial3ds(&record);
        if (ErrorPending3ds())
            return false;
    }
    return true;
}
