// The OBJ writer's material file: one "newmtl" block per (material, texture)
// pair at its first use, and the texture files copied beside the OBJ file.
#include "vyksdk/formats/obj/VykObjWriter.h"

#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <cstdio>

namespace vyk_obj_writer_materials_detail {

// A colour property times its factor (1 when the factor is missing); false
// when the colour is missing.
bool ScaledColor(VykSurfaceMaterial* material, const char* colorName, const char* factorName, VykDouble3& out)
{
    VykDouble3 color;
    // A missing colour leaves out untouched, and the caller then omits its line. A colour of (0.8,
    // 0.4, 0.2) with a factor of 0.5 gives (0.4, 0.2, 0.1).
    if (!material->FindProperty(colorName).Get(color))
        return false;
    double factor = 1.0;
    material->FindProperty(factorName).Get(factor);
    out = VykDouble3(color[0] * factor, color[1] * factor, color[2] * factor);
    return true;
}

} // namespace vyk_obj_writer_materials_detail

const VykString& VykObjWriter::LookupMaterial(VykSurfaceMaterial* material, VykTexture* texture)
{
    // The key is the pair, since an MTL block holds the texture along with the colours. One
    // material used with two textures gets two entries, each under a name of its own from
    // mMaterialNames.
    for (const MaterialEntry& entry : mEntries)
        if (entry.material == material && entry.texture == texture)
            return entry.name;
    VykString name(material ? material->GetName() : "");
    const int space = name.Find(' ');
    if (space >= 0)
        name.Buffer()[space] = '_';
    VykNameRecord record(name.Buffer());
    mMaterialNames.Process(record);
    MaterialEntry entry;
    entry.material = material;
    entry.texture = texture;
    entry.name = record.GetCurrentName();
    mEntries.push_back(entry);
    WriteMaterial(mEntries.back());
    // The reference points into mEntries and holds only until the next new entry may move the
    // vector. The callers print the name at once and do not keep it.
    return mEntries.back().name;
}

void VykObjWriter::WriteMaterial(const MaterialEntry& entry)
{
    using namespace vyk_obj_writer_materials_detail;
    // A pair without a material still has an entry and a name, but no block.
    if (!mMaterialFile->IsOpen() || !entry.material)
        return;
    mMaterialFile->Print("\n");
    mMaterialFile->Print("newmtl %s\n", entry.name.Buffer());
    // Only file textures of the standard use have a file to name.
    if (entry.texture && entry.texture->IsRuntime(VykFileTexture::ClassId) && entry.texture->GetTextureUse() == 0) {
        const char* source = static_cast<VykFileTexture*>(entry.texture)->GetFileName();
        // The result is not used: a texture that cannot be copied leads to a notice, while the
        // "map_Kd" line is written all the same. That line names the file without its folder
        // because the copy lies beside the OBJ file.
        CopyTextureFile(source);
        mMaterialFile->Print("map_Kd %s\n", VykPathUtils::GetFileName(source).Buffer());
    }
    VykSurfaceMaterial* material = entry.material;
    // A material may pass both tests and then counts as Phong. Only one that is Lambert and not
    // Phong goes without specular colour and shininess and gets "illum 1", the model without
    // highlights.
    const bool phong = material->IsRuntime(VykSurfacePhong::ClassId);
    const bool lambert = material->IsRuntime(VykSurfaceLambert::ClassId);
    VykDouble3 color;
    if (ScaledColor(material, "AmbientColor", "AmbientFactor", color))
        WriteNumberLine(*mMaterialFile, "Ka", {color[0], color[1], color[2]});
    if (ScaledColor(material, "DiffuseColor", "DiffuseFactor", color))
        WriteNumberLine(*mMaterialFile, "Kd", {color[0], color[1], color[2]});
    if (!lambert || phong) {
        if (ScaledColor(material, "SpecularColor", "SpecularFactor", color))
            WriteNumberLine(*mMaterialFile, "Ks", {color[0], color[1], color[2]});
    }
    mMaterialFile->Print(lambert && !phong ? "illum 1\n" : "illum 2\n");
    double shininess = 0.0;
    // A Phong exponent is written as it is; for any other material the value is multiplied by 100,
    // so 0.5 becomes 50.
    if ((!lambert || phong) && material->FindProperty("ShininessExponent").Get(shininess))
        WriteNumberLine(*mMaterialFile, "Ns", {phong ? shininess : 100.0 * shininess});
    // Opacity goes on a "d" line, which readers take as opacity.
    VykDouble3 transparent;
    double factor = 1.0;
    const bool hasColor = material->FindProperty("TransparentColor").Get(transparent);
    const bool hasFactor = material->FindProperty("TransparencyFactor").Get(factor);
    if (hasColor || hasFactor) {
        // MTL has one opacity for all channels, so the colour is averaged: (0.6, 0.3, 0) with a
        // factor of 0.5 gives 0.3 times 0.5, and "d" is 0.85. If only one of the two properties is
        // found, the other counts as 1; without both, no "d" line is written.
        const double average = hasColor ? (transparent[0] + transparent[1] + transparent[2]) / 3.0 : 1.0;
        WriteNumberLine(*mMaterialFile, "d", {1.0 - average * (hasFactor ? factor : 1.0)});
    }
}

bool VykObjWriter::CopyTextureFile(const char* source)
{
    if (!source || !*source)
        return false;
    const VykString folder = VykPathUtils::GetFolderName(mFileName.Buffer());
    const VykString target =
        VykPathUtils::Bind(folder.Buffer(), VykPathUtils::GetFileName(source).Buffer(), true);
    // An existing file of that name is kept and counts as success, without a look at the source.
    // This also covers a texture that already lies in the OBJ file's folder.
    if (VykFileUtils::Exist(target.Buffer()))
        return true;
    std::FILE* in = std::fopen(source, "rb");
    if (!in) {
        Notice(VykString("Unable to locate texture file \"") + source + "\".\n");
        return false;
    }
    std::FILE* out = VykFileUtils::OpenFile(target.Buffer(), "wb");
    if (!out) {
        std::fclose(in);
        Notice(VykString("Error writing texture file \"") + target + "\".\n");
        return false;
    }
    char block[1024];
    bool written = true;
    size_t n = 0;
    while ((n = std::fread(block, 1, sizeof(block), in)) > 0)
        if (std::fwrite(block, 1, n, out) != n) {
            written = false;
            break;
        }
    // fread returns 0 both at the end of the file and on a read error; feof tells them apart, so a
    // source read only in part is not taken for a full copy. It has to be asked before the file is
    // closed.
    const bool complete = written && std::feof(in);
    std::fclose(in);
    // Closing writes out what is still buffered and can fail, so its result counts. It stands
    // first in the condition so that the file is closed even when the copy has already failed.
    written = std::fclose(out) == 0 && complete;
    if (!written) {
        Notice(VykString("Error writing texture file \"") + target + "\".\n");
        return false;
    }
    return true;
}
