// "mtllib" and "usemtl": material libraries loaded once and indexed by their
// "newmtl" names, each material read at its first use as a Lambert or Phong
// material with at most one diffuse file texture.
#include "vyksdk/formats/obj/VykObjReader.h"

#include "vyksdk/formats/obj/VykObjText.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/document/VykScene.h"

#include <cmath>

namespace vyk_obj_materials_detail {

// A library larger than this is refused: material files are small.
constexpr int64_t kMaxLibrarySize = int64_t(64) << 20;

// A negative or oversized length and a failed open return before bytes is touched, so a failed try
// leaves the buffer as it was and the caller can try another path with it. An empty file still
// counts as loaded, with no bytes.
bool LoadWholeFile(const VykString& path, std::string& bytes)
{
    VykFile file;
    if (path.IsEmpty() || !file.Open(path.Buffer(), VykFile::kModeRead, false))
        return false;
    const int64_t size = file.GetSize();
    if (size < 0 || size > kMaxLibrarySize)
        return false;
    bytes.resize(static_cast<size_t>(size));
    const size_t read = size > 0 ? file.Read(bytes.data(), bytes.size()) : 0;
    // A read that delivers less than the reported size keeps only the bytes that arrived, so no
    // zero filler is parsed as text.
    bytes.resize(read);
    return true;
}

// One colour statement: given only when exactly three numbers convert.
bool ScanColor(std::string_view line, double (&rgb)[3])
{
    // The fourth slot exists to notice a surplus number: "0.1 0.2 0.3 1" converts four and is
    // refused, where room for three would have accepted it. On refusal rgb keeps its earlier
    // values.
    double values[4];
    if (VykObjScanDoubles(line, values, 4) != 3)
        return false;
    rgb[0] = values[0];
    rgb[1] = values[1];
    rgb[2] = values[2];
    return true;
}

} // namespace vyk_obj_materials_detail

// Paths start at the folder of the OBJ file, also for the maps a library names: with "mats/a.mtl"
// naming "wood.png", the texture is sought beside the OBJ file, not in "mats".
VykString VykObjReader::BesideFile(const char* name) const
{
    return VykPathUtils::Bind(VykPathUtils::GetFolderName(mFileName.Buffer()).Buffer(), name, true);
}

bool VykObjReader::LoadMaterialLibraries(std::string_view line)
{
    using namespace vyk_obj_materials_detail;
    std::vector<std::string_view> names;
    VykObjSplit(line, names);
    // A line without names gives false. Otherwise one failed name is enough for false, though the
    // remaining names are still loaded and stay usable.
    bool all = !names.empty();
    for (std::string_view view : names) {
        const std::string name(view);
        auto library = std::make_unique<Library>();
        // A relative name is looked for beside the OBJ file first, then as given.
        const bool relative = VykPathUtils::IsRelative(name.c_str());
        bool loaded = relative && LoadWholeFile(BesideFile(name.c_str()), library->bytes);
        loaded = loaded || LoadWholeFile(VykString(name.c_str()), library->bytes);
        if (!loaded) {
            all = false;
            continue;
        }
        VykObjStatementReader input(library->bytes);
        // Only names and offsets are gathered here; the bodies are parsed later by ReadMaterial,
        // so the library must keep its bytes. emplace ignores a name already present, which makes
        // the first definition win.
        while (input.Next())
            if (input.Keyword() == "newmtl")
                library->bodies.emplace(input.Line(), input.Offset());
        mLibraries.push_back(std::move(library));
    }
    return all;
}

void VykObjReader::UseMaterial(std::string_view line)
{
    // The name is the whole rest of the line, blanks inside included, as
    // "newmtl" names it.
    size_t first = 0;
    size_t end = line.size();
    while (first < end && VykObjIsSpace(line[first]))
        ++first;
    while (end > first && VykObjIsSpace(line[end - 1]))
        --end;
    // A blank name changes nothing: the faces that follow keep the current material and texture.
    if (end == first)
        return;
    const std::string name(line.substr(first, end - first));
    auto found = mMaterials.find(name);
    // An entry without a material does not count as found, so a name that failed is tried again at
    // its next use and can succeed once a later "mtllib" has supplied it.
    if (found != mMaterials.end() && found->second.material) {
        mMaterial = found->second.material;
        mTexture = found->second.texture;
        return;
    }
    VykSurfaceMaterial* material = nullptr;
    VykFileTexture* texture = nullptr;
    // A material that cannot be read leaves its own faces without material;
    // the materials read before and after it stay in use.
    if (!ReadMaterial(name, material, texture)) {
        Notice("Unable to read material \"" + name + "\" in .mtl file\n");
        material = nullptr;
        texture = nullptr;
    }
    if (texture) {
        mTextured = true;
        if (material && material->IsRuntime(VykSurfaceLambert::ClassId)) {
            auto* lambert = static_cast<VykSurfaceLambert*>(material);
            VykDouble3 diffuse;
            // The diffuse colour multiplies the texture, so black would hide it. "Kd 0 0 0"
            // together with a map therefore becomes white, while a tint such as "Kd 0 0 0.5" is
            // kept.
            if (lambert->DiffuseColor.Get(diffuse) && std::fabs(diffuse[0]) <= 1e-6 && std::fabs(diffuse[1]) <= 1e-6
                && std::fabs(diffuse[2]) <= 1e-6)
                lambert->DiffuseColor.Set(VykDouble3(1.0, 1.0, 1.0));
        }
    }
    MaterialEntry& entry = mMaterials[name];
    entry.material = material;
    entry.texture = texture;
    mMaterial = material;
    mTexture = texture;
}

bool VykObjReader::ReadMaterial(const std::string& name, VykSurfaceMaterial*& material, VykFileTexture*& texture)
{
    material = nullptr;
    texture = nullptr;
    // Libraries are searched in load order and the first one holding the name decides; if its
    // material cannot be made, later libraries are not tried.
    for (const std::unique_ptr<Library>& library : mLibraries) {
        const auto found = library->bodies.find(name);
        if (found == library->bodies.end())
            continue;
        VykObjStatementReader input(library->bytes);
        input.SeekTo(found->second);
        ReadMaterialBody(input, name, material, texture);
        return material != nullptr;
    }
    return false;
}

void VykObjReader::ReadMaterialBody(VykObjStatementReader& input, const std::string& name,
                                    VykSurfaceMaterial*& material, VykFileTexture*& texture)
{
    using namespace vyk_obj_materials_detail;
    // Values are collected first and applied after the loop, because "illum" picks the material
    // class and may come after the colours. The flags tell a stated zero from a missing statement,
    // so properties the file does not give stay as created.
    double ambient[3] = {0, 0, 0}, diffuse[3] = {0, 0, 0}, specular[3] = {0, 0, 0};
    bool hasAmbient = false, hasDiffuse = false, hasSpecular = false, hasShininess = false,
         hasTransparency = false;
    double shininess = 0.0;
    double transparency = 0.0;
    // Without a readable "illum" the material is a Phong; values below 2 give a Lambert, for which
    // "Ks" and "Ns" are ignored.
    int64_t illum = 2;
    while (input.Next()) {
        const std::string& keyword = input.Keyword();
        std::string_view line = input.Line();
        // The reader runs over the whole library, so the next "newmtl" has to end this body.
        if (keyword == "newmtl")
            break;
        double value = 0.0;
        if (keyword == "Ka") {
            hasAmbient = ScanColor(line, ambient);
        } else if (keyword == "Kd") {
            hasDiffuse = ScanColor(line, diffuse);
        } else if (keyword == "Ks") {
            hasSpecular = ScanColor(line, specular);
        } else if (keyword == "illum") {
            int64_t model = 0;
            if (VykObjScanInt(line, model))
                illum = model;
        } else if (keyword == "Ns") {
            hasShininess = VykObjScanDoubles(line, &value, 1) == 1;
            shininess = value;
        } else if (keyword == "Tr") {
            hasTransparency = VykObjScanDoubles(line, &value, 1) == 1;
            transparency = value;
        } else if (keyword == "d") {
            hasTransparency = VykObjScanDoubles(line, &value, 1) == 1;
            // "d" is opacity and is stored inverted: "d 0.3" gives transparency 0.7. "Tr" and "d"
            // share one value and flag, so the later statement decides.
            transparency = 1.0 - value;
        } else if (keyword == "Tf") {
            double rgb[3];
            if (VykObjScanDoubles(line, rgb, 3) == 3) {
                hasTransparency = true;
                // The filter colour is reduced to its mean: "Tf 0.2 0.4 0.6" gives 1 - 0.4 = 0.6.
                // A line without three numbers leaves an earlier transparency in force.
                transparency = 1.0 - (rgb[0] + rgb[1] + rgb[2]) / 3.0;
            }
        } else if (keyword == "map_Kd") {
            // A later map replaces the texture; the earlier one stays unused.
            VykFileTexture* map = VykFileTexture::Create(mScene, name.c_str());
            if (map) {
                map->SetFileName(BesideFile(std::string(line).c_str()).Buffer());
                texture = map;
            }
        }
    }
    const VykDouble3 white(1.0, 1.0, 1.0);
    auto color = [](const double (&rgb)[3]) { return VykDouble3(rgb[0], rgb[1], rgb[2]); };
    VykSurfaceLambert* lambert = nullptr;
    if (illum < 2) {
        lambert = VykSurfaceLambert::Create(mScene, name.c_str());
    } else if (VykSurfacePhong* phong = VykSurfacePhong::Create(mScene, name.c_str())) {
        lambert = phong;
        if (hasSpecular) {
            phong->SpecularColor.Set(color(specular));
            phong->SpecularFactor.Set(1.0);
        }
        if (hasShininess)
            phong->ShininessExponent.Set(shininess);
    }
    // The material stays null here even if a texture was already made; ReadMaterial then reports
    // failure and UseMaterial drops both.
    if (!lambert)
        return;
    if (hasAmbient) {
        lambert->AmbientColor.Set(color(ambient));
        lambert->AmbientFactor.Set(1.0);
    }
    if (hasDiffuse) {
        lambert->DiffuseColor.Set(color(diffuse));
        lambert->DiffuseFactor.Set(1.0);
    }
    if (hasTransparency) {
        // With a white colour the factor alone sets how transparent the material is, equally in
        // all three channels.
        lambert->TransparentColor.Set(white);
        lambert->TransparencyFactor.Set(transparency);
    }
    material = lambert;
}
