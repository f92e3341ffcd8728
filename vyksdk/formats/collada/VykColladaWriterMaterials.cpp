// Materials, effects and images: one "material" and one "effect" per surface
// material, one "image" per file texture, and each texture bound into the
// colour channel of the effects its polygons use (through a surface and a
// sampler parameter of the effect), replacing the channel's colour.
#include "vyksdk/formats/collada/VykColladaWriter.h"

#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykTemporaryFolders.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykLayerElementMaterial.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"
#include "vyksdk/kernel/VykManager.h"

#include <algorithm>
#include <cstring>

namespace vyk_collada_writer_materials_detail {

using W = VykColladaElementWriter;

// The layer texture channel and the material colour of each effect channel.
constexpr int kLayerChannels[] = {eVykTextureAmbient,    eVykTextureDiffuse,  eVykTextureEmissive,
                                  eVykTextureReflection, eVykTextureSpecular, eVykTextureTransparency};
// Runs in step with kLayerChannels: one channel number c indexes both, as index 1 pairs
// eVykTextureDiffuse with "DiffuseColor". GetChannelName takes the same number, so moving an entry
// in one table alone would bind textures into the wrong channel.
const char* const kColorProperties[] = {"AmbientColor",    "DiffuseColor",  "EmissiveColor",
                                        "ReflectionColor", "SpecularColor", "TransparentColor"};

// The children a shading element may have, in schema order.
const char* const kPhongOrder[] = {"emission",    "ambient",     "diffuse",      "specular",
                                   "shininess",   "reflective",  "reflectivity", "transparent",
                                   "transparency", "index_of_refraction", nullptr};
// Has no "specular" or "shininess", so a specular texture finds no place in a lambert shader and
// AddTextureToMaterial only warns. The closing nullptr ends the loop in OrderOf and must stay
// last.
const char* const kLambertOrder[] = {"emission",     "ambient",     "diffuse",
                                     "reflective",   "reflectivity", "transparent",
                                     "transparency", "index_of_refraction", nullptr};

// A blinn shader takes the phong order too, since only "lambert" is told apart.
const char* const* SchemaOrder(xmlNodePtr shader)
{
    return VykColladaDom::IsNamed(shader, "lambert") ? kLambertOrder : kPhongOrder;
}

// Position of name in a null-ended order list, or -1 when the list lacks it; in kLambertOrder
// "diffuse" gives 2 and "transparent" 5. The -1 serves twice: it marks a channel the shading model
// cannot hold, and it keeps an unknown child from ever counting as later than a real position.
int OrderOf(const char* const* order, const char* name)
{
    for (int i = 0; order[i]; ++i) {
        if (std::strcmp(order[i], name) == 0)
            return i;
    }
    return -1;
}

// Guards the GetDouble3 calls on material colours; validity is tested first, so the data type of
// an invalid property is not asked for.
bool IsColor(const VykProperty& property)
{
    return property.IsValid() && property.GetPropertyDataType().GetType() == 14;
}

bool IsNumber(const VykProperty& property)
{
    // An invalid property counts as type 0, which matches neither number type, so callers need no
    // validity test of their own before GetDouble.
    const int type = property.IsValid() ? property.GetPropertyDataType().GetType() : 0;
    return type == 11 || type == 12;
}

// A colour row of the effect tables: colour times factor (1 without one).
void WriteColorRow(xmlNodePtr shader, const char* element, const VykSurfaceMaterial* material, const char* color,
                   const char* factor)
{
    const VykProperty colorProperty = material->FindProperty(color, false);
    const VykProperty factorProperty = factor ? material->FindProperty(factor, false) : VykProperty();
    const double f = IsNumber(factorProperty) ? factorProperty.GetDouble() : 1.0;
    // A missing or non-colour property leaves black, and the element is still written. With a
    // colour of 0.8 0.4 0.2 and a factor of 0.5 the row reads 0.4 0.2 0.1.
    VykDouble3 value(0.0, 0.0, 0.0);
    if (IsColor(colorProperty))
        value = colorProperty.GetDouble3();
    W::WriteColorValue(shader, element, value[0] * f, value[1] * f, value[2] * f);
}

// Tested before the rows that ExportEffect may leave out, because WriteColorRow itself would write
// black for a missing colour.
bool HasColor(const VykSurfaceMaterial* material, const char* name)
{
    return IsColor(material->FindProperty(name, false));
}

// Writes one number of the shader. The optional flag decides what a missing or non-numeric
// property does: when set, the element is left out; when not, it is written as 0.
void WriteFloatRow(xmlNodePtr shader, const char* element, const VykSurfaceMaterial* material, const char* name,
                   bool optional)
{
    const VykProperty property = material->FindProperty(name, false);
    if (IsNumber(property))
        W::WriteFloatValue(shader, element, property.GetDouble());
    else if (!optional)
        W::WriteFloatValue(shader, element, 0.0);
}

// path with every byte outside the unreserved characters and '/' written as
// a percent escape, ':' too unless kept (a relative reference must not read
// as a scheme).
std::string EscapedPath(const std::string& path, bool keepColon)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url;
    // The byte is taken as unsigned so that c >> 4 stays within 0 to 15 for bytes above 127; a
    // signed char could give a negative index into kHex. Multi-byte characters are escaped byte by
    // byte, so C3 A9 becomes "%C3%A9".
    for (unsigned char c : path) {
        // The test of c before strchr matters: strchr also finds the terminating zero of its
        // string, so a zero byte would otherwise pass as plain.
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           (c && std::strchr("-_.~/", c) != nullptr) || (keepColon && c == ':');
        if (plain) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

// The url of a texture file for the document written at documentPath: the
// path below the document's folder when the file lies there; a relative name
// as the scene gives it when no file answers to it here (a reader takes it
// from the document's folder); else "file://" and the absolute path, which
// keeps the link to the file.
std::string FileUrl(const char* fileName, const char* documentPath)
{
    std::string path = fileName ? fileName : "";
    // A bar standing in for the drive colon is turned back before any path function sees it:
    // "C|/maps/a.png" becomes "C:/maps/a.png". Only the first bar is changed.
    const size_t bar = path.find('|');
    if (bar != std::string::npos)
        path[bar] = ':';
    if (path.empty())
        return "file:///";
    // Has to be asked of the name as given, since the full path made on the next line no longer
    // tells whether the scene's name was relative.
    const bool relative = VykPathUtils::IsRelative(path.c_str());
    const VykString full = VykPathUtils::GetFullPath(path.c_str());
    const VykString document = documentPath && *documentPath ? VykPathUtils::GetFullPath(documentPath) : VykString();
    if (!full.IsEmpty() && !document.IsEmpty()) {
        std::string folder = VykPathUtils::GetFolderName(document.Buffer()).Buffer();
        // The closing slash makes the prefix test stop at a folder boundary: without it a document
        // in "/a/b" would claim "/a/bc/x.png" as lying below its folder.
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        const std::string absolute = full.Buffer();
        // The path must be longer than the folder so that a name is left over. For the folder
        // "/work/" the file "/work/maps/a.png" gives "maps/a.png". The comparison is byte by byte,
        // so a difference in letter case sends the path on to the later rules.
        if (absolute.size() > folder.size() && absolute.compare(0, folder.size(), folder) == 0)
            return EscapedPath(absolute.substr(folder.size()), false);
    }
    if (relative && (full.IsEmpty() || !VykFileUtils::Exist(full.Buffer()))) {
        const VykString cleaned = VykPathUtils::Clean(path.c_str());
        // Tested again after cleaning, as only a name that is still relative may be written
        // without a scheme; otherwise the absolute form below is used.
        if (!cleaned.IsEmpty() && VykPathUtils::IsRelative(cleaned.Buffer()))
            return EscapedPath(cleaned.Buffer(), false);
    }
    if (!full.IsEmpty())
        path = full.Buffer();
    return (path[0] != '/' ? "file:///" : "file://") + EscapedPath(path, true);
}

// The url of a texture whose file lies in folder, a temporary folder (an
// extracted archive) that goes before the written document is read: the
// name the texture's document gave it when that is relative, else its path
// below the folder; a reader finds it beside the document where it is put.
std::string TemporaryFileUrl(const VykFileTexture& texture, const std::string& folder)
{
    const VykString given = VykPathUtils::Clean(texture.GetRelativeFileName());
    if (!given.IsEmpty() && VykPathUtils::IsRelative(given.Buffer()))
        return EscapedPath(given.Buffer(), false);
    const VykString full = VykPathUtils::GetFullPath(texture.GetFileName());
    // Relies on the file lying below folder, and on folder having no closing slash: the + 1 skips
    // the slash between them. With "/tmp/x" and "/tmp/x/maps/a.png" the result is "maps/a.png". A
    // full path shorter than that offset would make substr throw.
    return EscapedPath(std::string(full.Buffer()).substr(folder.size() + 1), false);
}

// Multiplies the shader's transparency by the mean of the red, green and
// blue of color, which a texture is about to replace: read with the
// texture and no colour, the transparency alone gives the same grey.
void FoldTransparentColor(xmlNodePtr shader, xmlNodePtr color)
{
    // Without a transparency value there is nothing to multiply into, and the colour is dropped by
    // the caller unfolded.
    xmlNodePtr value = VykColladaDom::FindChild(VykColladaDom::FindChild(shader, "transparency"), "float");
    if (!value)
        return;
    double rgb[3] = {0.0, 0.0, 0.0};
    double transparency = 1.0;
    const VykColladaTextCursor colorText(color);
    const char* cursor = colorText.GetText();
    // Each parse moves the cursor on to the next number. Fewer than three readable numbers end the
    // function before anything is changed; a fourth one, the alpha, is not read.
    for (double& component : rgb) {
        if (!cursor || !VykColladaText::ParseDouble(cursor, component, &cursor))
            return;
    }
    const VykColladaTextCursor valueText(value);
    if (!valueText.GetText() || !VykColladaText::ParseDouble(valueText.GetText(), transparency))
        return;
    // For a transparency of 0.5 and the colour 0.2 0.4 0.6 the mean is 0.4 and the new
    // transparency 0.2. A black colour makes it 0.
    const std::string folded = W::FormatDouble(transparency * (rgb[0] + rgb[1] + rgb[2]) / 3.0);
    xmlNodeSetContent(value, reinterpret_cast<const xmlChar*>(folded.c_str()));
}

} // namespace vyk_collada_writer_materials_detail

// Makes a material to carry a texture for a mesh whose node has none. The map is keyed by the name
// built from texture and channel, so a repeated request returns the same material, which lets
// ExportMaterial, keyed by pointer, write it once.
VykSurfaceMaterial* VykColladaWriter::TextureMaterial(VykTexture* texture, int channel)
{
    const std::string name = std::string(texture->GetName()) + "-" + GetChannelName(channel) + "-Material";
    auto known = mTextureMaterials.find(name);
    if (known != mTextureMaterials.end())
        return known->second;
    VykSurfaceMaterial* material = VykSurfaceMaterial::Create(mManager, name.c_str());
    mTextureMaterials.emplace(name, material);
    return material;
}

// Picks the one material that stands for a mesh whose node has no materials: the first file
// texture found, going by layer, then channel, then position in the direct array, decides it. The
// result depends only on that order, so each texture of the mesh that ExportTextures handles lands
// in the same material. Returns nullptr for a null mesh or one without file textures.
VykSurfaceMaterial* VykColladaWriter::MeshTextureMaterial(VykMesh* mesh)
{
    using namespace vyk_collada_writer_materials_detail;
    for (int i = 0; mesh && i < mesh->GetLayerCount(); ++i) {
        for (int c = 0; c < eChannelCount; ++c) {
            const VykLayerElementTexture* element = mesh->GetLayer(i)->GetTextures(kLayerChannels[c]);
            auto* direct = element ? &element->GetDirectArray() : nullptr;
            for (int t = 0; direct && t < direct->GetCount(); ++t) {
                VykTexture* texture = direct->GetAt(t);
                if (texture && texture->GetClassId().Is(VykFileTexture::ClassId))
                    return TextureMaterial(texture, c);
            }
        }
    }
    return nullptr;
}

// Binds the textures connected to the colour properties of the node's materials, where
// ExportTextures binds those held in the mesh's layers. A texture reachable both ways is not bound
// twice, because AddTextureToMaterial stops at one that the channel already has.
bool VykColladaWriter::ExportMaterialTextures(VykNode* node)
{
    using namespace vyk_collada_writer_materials_detail;
    const VykCriteria fileTextures = VykCriteria::ObjectType(VykFileTexture::ClassId);
    const VykCriteria layeredTextures = VykCriteria::ObjectType(VykLayeredTexture::ClassId);
    for (int m = 0; node && m < node->GetMaterialCount(); ++m) {
        VykSurfaceMaterial* material = node->GetMaterial(m);
        // Only the materials that the primitives use are written.
        const auto written = material ? mMaterials.find(material) : mMaterials.end();
        // The lookup deliberately does not call ExportMaterial, which would write the material.
        // The materials of the polygons must therefore be exported before this runs, or their
        // textures are passed over.
        if (written == mMaterials.end())
            continue;
        for (int c = 0; c < eChannelCount; ++c) {
            const VykProperty color = material->FindProperty(kColorProperties[c], false);
            // A material class without this channel's colour property has nowhere for a texture to
            // be connected.
            if (!color.IsValid())
                continue;
            // The channel's file textures, those inside a layered texture too.
            std::vector<VykFileTexture*> textures;
            for (int t = 0; t < color.GetSrcObjectCountByCriteria(fileTextures); ++t)
                textures.push_back(static_cast<VykFileTexture*>(color.GetSrcObjectByCriteria(fileTextures, t)));
            for (int l = 0; l < color.GetSrcObjectCountByCriteria(layeredTextures); ++l) {
                const VykProperty inputs = color.GetSrcObjectByCriteria(layeredTextures, l)->GetRootProperty();
                for (int t = 0; t < inputs.GetSrcObjectCountByCriteria(fileTextures); ++t)
                    textures.push_back(static_cast<VykFileTexture*>(inputs.GetSrcObjectByCriteria(fileTextures, t)));
            }
            for (VykFileTexture* texture : textures) {
                // Connected textures belong to no mesh layer, so they are given layer 0 and name
                // the coordinate set "CHANNEL0". A false result means a broken link in the
                // document and ends the export of textures.
                if (!AddTextureToMaterial(written->second, texture, ExportImage(texture), 0, c))
                    return false;
            }
        }
    }
    return true;
}

// Writes a material on first request and returns its element; later requests return the same
// element from mMaterials, so callers may ask as often as they like. Null gives nullptr. The
// "material" element refers to its effect by id, and ExportEffect writes that effect last, under
// the same id.
xmlNodePtr VykColladaWriter::ExportMaterial(VykSurfaceMaterial* material)
{
    using namespace vyk_collada_writer_materials_detail;
    if (!material)
        return nullptr;
    auto known = mMaterials.find(material);
    if (known != mMaterials.end())
        return known->second;
    const std::string name = material->GetName();
    const std::string id = UniqueId(name);
    const std::string effectId = UniqueId(name + "-fx");
    mMaterialIds[LegalId(name)] = id;
    xmlNodePtr element = W::AddChild(Library("library_materials", mLibraryMaterials), "material");
    W::SetAttribute(element, "id", id);
    W::SetAttribute(element, "name", LegalId(name));
    xmlNodePtr instance = W::AddChild(element, "instance_effect");
    W::SetAttribute(instance, "url", "#" + effectId);
    // This map is more than a cache: ExportMaterialTextures binds only into materials found here,
    // and ReportLeftOut names the scene's materials missing from it as unused.
    mMaterials.emplace(material, element);

    VykImplementation* implementation = static_cast<VykImplementation*>(material->GetImplementation(0));
    if (implementation && implementation->ShaderLanguage.GetString() == "CGFX") {
        // Without a root table there are no parameters to set.
        if (VykBindingTable* table = implementation->GetRootTable()) {
            // Each table entry joins a property of the material, its source, to a parameter of the
            // shader, its destination. The source may be a path through nested properties, with
            // "|" between the levels.
            for (size_t i = 0; i < table->GetEntryCount(); ++i) {
                const VykBindingTableEntry& entry = table->GetEntry(i);
                const VykProperty property = material->GetRootProperty().FindHierarchical(entry.GetSource(), "|", true);
                xmlNodePtr setparam = W::AddChild(instance, "setparam");
                W::SetAttribute(setparam, "ref", entry.GetDestination());
                WriteShaderParamValue(property, setparam);
            }
        }
    }
    ExportEffect(material, effectId);
    return element;
}

// Writes a property's value as the child element that fits its type. A type name not listed here,
// or an invalid property, adds no child to parent.
void VykColladaWriter::WriteShaderParamValue(const VykProperty& property, xmlNodePtr parent)
{
    if (!property.IsValid())
        return;
    const VykCriteria fileTextures = VykCriteria::ObjectType(VykFileTexture::ClassId);
    // A connected file texture takes precedence over the property's own value. The surface then
    // names the image by the id that ExportImage returns, which also writes the image if it is
    // new.
    if (VykObject* texture = property.GetSrcObjectByCriteria(fileTextures, 0)) {
        xmlNodePtr surface = W::AddChild(parent, "surface");
        W::SetAttribute(surface, "type", "2D");
        W::AddChild(surface, "init_from", ExportImage(static_cast<VykFileTexture*>(texture)));
        return;
    }
    const char* type = property.GetPropertyDataType().GetName();
    if (!type)
        return;
    if (std::strcmp(type, "Integer") == 0) {
        std::string text;
        W::AppendInt(text, property.GetInt());
        W::AddChild(parent, "int", text);
    } else if (std::strcmp(type, "Vector") == 0) {
        const VykDouble3 value = property.GetDouble3();
        std::string text;
        for (int i = 0; i < 3; ++i) {
            if (i)
                text += ' ';
            W::AppendDouble(text, value[i]);
        }
        W::AddChild(parent, "float3", text);
    } else if (std::strcmp(type, "Float") == 0) {
        W::AddChild(parent, "float", W::FormatDouble(property.GetDouble()));
    } else if (std::strcmp(type, "Matrix Transformation") == 0) {
        const VykDouble4x4 matrix = property.GetMatrix();
        W::AddChild(parent, "float4x4", W::FormatMatrixValue(matrix));
    } else if (std::strcmp(type, "KString") == 0) {
        W::AddChild(parent, "string", property.GetString().Buffer());
    }
}

// Writes the effect for a material, choosing the shader in a fixed order: the lambert and phong
// classes first, then the "constant" shading model, then a CGFX implementation, and last a blinn
// or phong shader from whatever properties exist. The rows are written in schema order, which
// AddTextureToMaterial relies on when it inserts a missing channel.
void VykColladaWriter::ExportEffect(VykSurfaceMaterial* material, const std::string& effectId)
{
    using namespace vyk_collada_writer_materials_detail;
    // The insert both tests and records the id, so an effect is written at most once.
    if (!mEffects.insert(effectId).second)
        return;
    xmlNodePtr effect = W::AddChild(Library("library_effects", mLibraryEffects), "effect");
    W::SetAttribute(effect, "id", effectId);
    W::SetAttribute(effect, "name", LegalId(material->GetName()));
    xmlNodePtr profile = W::AddChild(effect, "profile_COMMON");
    xmlNodePtr technique = W::AddChild(profile, "technique");
    W::SetAttribute(technique, "sid", "standard");

    const std::string shadingModel = material->ShadingModel.GetString().Buffer();
    if (material->GetClassId().Is(VykSurfaceLambert::ClassId)) {
        // The phong class also answers to the lambert test above, so it has to be told apart here
        // to gain its specular and reflection rows.
        const bool phong = material->GetClassId().Is(VykSurfacePhong::ClassId);
        xmlNodePtr shader = W::AddChild(technique, phong ? "phong" : "lambert");
        WriteColorRow(shader, "emission", material, "EmissiveColor", "EmissiveFactor");
        WriteColorRow(shader, "ambient", material, "AmbientColor", "AmbientFactor");
        WriteColorRow(shader, "diffuse", material, "DiffuseColor", "DiffuseFactor");
        if (phong) {
            WriteColorRow(shader, "specular", material, "SpecularColor", "SpecularFactor");
            WriteFloatRow(shader, "shininess", material, "ShininessExponent", false);
            WriteColorRow(shader, "reflective", material, "ReflectionColor", nullptr);
            WriteFloatRow(shader, "reflectivity", material, "ReflectionFactor", false);
        }
        // The colour goes out without TransparencyFactor, which has its own element below;
        // multiplying it in here would count it twice. FoldTransparentColor later joins the two if
        // a texture takes the colour's place.
        const VykProperty color = material->FindProperty("TransparentColor", false);
        const VykDouble3 value = IsColor(color) ? color.GetDouble3() : VykDouble3(0.0, 0.0, 0.0);
        xmlNodePtr transparent = W::WriteColorValue(shader, "transparent", value[0], value[1], value[2]);
        W::SetAttribute(transparent, "opaque", "RGB_ZERO");
        WriteFloatRow(shader, "transparency", material, "TransparencyFactor", false);
        return;
    }
    // From here on the material is of neither known class, so properties may be missing; the rows
    // flagged optional are left out then, not written as 0.
    if (shadingModel == "constant") {
        xmlNodePtr shader = W::AddChild(technique, "constant");
        WriteColorRow(shader, "emission", material, "EmissiveColor", "EmissiveFactor");
        WriteFloatRow(shader, "reflectivity", material, "ReflectionFactor", true);
        if (HasColor(material, "TransparentColor"))
            WriteColorRow(shader, "transparent", material, "TransparentColor", nullptr);
        WriteFloatRow(shader, "transparency", material, "TransparencyFactor", true);
        return;
    }
    VykImplementation* implementation = static_cast<VykImplementation*>(material->GetDefaultImplementation());
    // A material that calls itself "blinn" is written as a blinn shader even when it has a CGFX
    // implementation.
    if (shadingModel != "blinn" && implementation && implementation->ShaderLanguage.GetString() == "CGFX") {
        // The technique gets an empty shader, and the effect is described by the imported file
        // instead. A texture aimed at such an effect finds no phong, lambert or blinn element, so
        // AddTextureToMaterial warns and the export goes on.
        W::AddChild(technique, "constant");
        VykBindingTable* table = implementation->GetRootTable();
        std::string url;
        if (table) {
            // The absolute address is preferred and the relative one used only when it is empty.
            // Without a table the url stays empty, and the import element is written all the same.
            url = table->DescAbsoluteURL.GetString().Buffer();
            if (url.empty())
                url = table->DescRelativeURL.GetString().Buffer();
        }
        xmlNodePtr extra = W::AddChild(effect, "extra");
        W::SetAttribute(extra, "type", "import");
        xmlNodePtr import = W::AddChild(W::AddTechnique(extra, "NVIDIA_FXCOMPOSER"), "import");
        W::SetAttribute(import, "url", url);
        W::SetAttribute(import, "compiler_options", "");
        W::SetAttribute(import, "profile", VykPathUtils::GetExtensionName(url.c_str()));
        return;
    }
    // Any shading model other than "blinn" that gets this far, an empty one included, is written
    // as phong.
    xmlNodePtr shader = W::AddChild(technique, shadingModel == "blinn" ? "blinn" : "phong");
    WriteColorRow(shader, "emission", material, "EmissiveColor", "EmissiveFactor");
    WriteColorRow(shader, "ambient", material, "AmbientColor", "AmbientFactor");
    WriteColorRow(shader, "diffuse", material, "DiffuseColor", "DiffuseFactor");
    WriteColorRow(shader, "specular", material, "SpecularColor", "SpecularFactor");
    WriteFloatRow(shader, "shininess", material, "ShininessExponent", true);
    if (HasColor(material, "ReflectionColor"))
        WriteColorRow(shader, "reflective", material, "ReflectionColor", nullptr);
    WriteFloatRow(shader, "reflectivity", material, "ReflectionFactor", true);
    if (HasColor(material, "TransparentColor"))
        WriteColorRow(shader, "transparent", material, "TransparentColor", nullptr);
    WriteFloatRow(shader, "transparency", material, "TransparencyFactor", true);
}

// Writes the image of a texture once and returns its id, which is what textures, surfaces and
// samplers are named after. The map is keyed by the texture object, so two textures sharing a file
// get an image each.
std::string VykColladaWriter::ExportImage(VykFileTexture* texture)
{
    using namespace vyk_collada_writer_materials_detail;
    auto known = mImages.find(texture);
    if (known != mImages.end())
        return known->second;
    const std::string id = UniqueId(std::string(texture->GetName()) + "-image");
    xmlNodePtr image = W::AddChild(Library("library_images", mLibraryImages), "image");
    W::SetAttribute(image, "id", id);
    W::SetAttribute(image, "name", LegalId(texture->GetName()));
    std::string url = FileUrl(texture->GetFileName(), mFileName.Buffer());
    const VykString full = VykPathUtils::GetFullPath(texture->GetFileName());
    // Only a url with a scheme can point into a temporary folder and break later; one already
    // relative to the document is kept. The test cannot mistake a relative name for a scheme,
    // because FileUrl escapes its colons: "file:x" is written as "file%3Ax".
    const std::string temporary = mManager && url.compare(0, 5, "file:") == 0
                                      ? mManager->GetTemporaryFolders().FolderHolding(full.Buffer())
                                      : std::string();
    if (!temporary.empty())
        url = TemporaryFileUrl(*texture, temporary);
    W::AddChild(image, "init_from", url);
    mImages.emplace(texture, id);
    return id;
}

// Binds each file texture of the mesh's layers into the materials of the polygons it covers. For
// every layer and channel it resolves the texture list, finds the target materials through the
// layer's material element, then has ExportMaterial supply the element and AddTextureToMaterial
// fill the channel.
bool VykColladaWriter::ExportTextures(VykMesh* mesh, VykNode* node)
{
    using namespace vyk_collada_writer_materials_detail;
    const std::string nodePart = node ? std::string(" in mesh for node ") + node->GetName() + "." : std::string();
    const int materialCount = node ? node->GetMaterialCount() : 0;
    const VykLayerElementMaterial* materials = nullptr;
    // Elements in Index mode index the scene's textures and materials.
    VykArray<VykTexture*> sceneTextures;
    VykArray<VykSurfaceMaterial*> sceneMaterials;
    bool sceneArraysFilled = false;
    // The scene's arrays are gathered only when an element refers to them by index, and at most
    // once per call. The flag is set even without a scene; the arrays then stay empty and the
    // range checks on them yield nothing.
    const auto fillSceneArrays = [&]() {
        if (!sceneArraysFilled && mScene) {
            mScene->FillTextureArray(sceneTextures);
            mScene->FillMaterialArray(sceneMaterials);
        }
        sceneArraysFilled = true;
    };
    for (int i = 0; i < mesh->GetLayerCount(); ++i) {
        const VykLayer* layer = mesh->GetLayer(i);
        // Kept from layer to layer: a layer with textures but no material element uses the
        // materials of the nearest layer before it.
        if (layer->GetMaterials())
            materials = layer->GetMaterials();
        for (int c = 0; c < eChannelCount; ++c) {
            const VykLayerElementTexture* element = layer->GetTextures(kLayerChannels[c]);
            if (!element)
                continue;
            const bool sceneIndexed = element->GetReferenceMode() == eVykIndex;
            if (sceneIndexed || (materials && materials->GetReferenceMode() == eVykIndex))
                fillSceneArrays();
            auto& direct = element->GetDirectArray();
            const int textureCount = sceneIndexed ? sceneTextures.GetCount() : direct.GetCount();
            // Holds the texture number of each polygon. It stays empty for an element that is not
            // indexed, and that is read below as the texture covering every polygon.
            std::vector<int> textureIndex;
            if (element->IsIndexed())
                textureIndex = [&] {
                    std::vector<int> values;
                    auto& index = element->GetIndexArray();
                    for (int k = 0; k < index.GetCount(); ++k)
                        values.push_back(index.GetAt(k));
                    return values;
                }();
            for (int t = 0; t < textureCount; ++t) {
                VykTexture* texture = sceneIndexed ? sceneTextures[t] : direct.GetAt(t);
                // Anything but a file texture has no image to write, so it is reported and skipped
                // while the rest of the list goes on.
                if (!texture || !texture->GetClassId().Is(VykFileTexture::ClassId)) {
                    PostWarning("Could not find texture " + std::to_string(t) + " of layer " + std::to_string(i) +
                                nodePart);
                    continue;
                }
                VykFileTexture* file = static_cast<VykFileTexture*>(texture);
                const std::string imageId = ExportImage(file);
                // The materials the texture is bound into, each once.
                std::vector<VykSurfaceMaterial*> targets;
                // Many polygons may share a material; the search keeps each one once and in order
                // of first use, and a null from nodeMaterial is dropped here.
                const auto addTarget = [&targets](VykSurfaceMaterial* material) {
                    if (material && std::find(targets.begin(), targets.end(), material) == targets.end())
                        targets.push_back(material);
                };
                // Finds the material of polygon k. With an index array of 2, 0 polygon 0 has entry
                // 2, which is then looked up among the scene's materials in Index mode and among
                // the node's otherwise. A polygon beyond the index array gets -1, and each entry
                // out of range gives nullptr.
                const auto nodeMaterial = [&](int k) -> VykSurfaceMaterial* {
                    if (!materials || k < 0)
                        return nullptr;
                    int entry = k;
                    if (materials->IsIndexed())
                        entry = k < materials->GetIndexArray().GetCount() ? materials->GetIndexArray().GetAt(k) : -1;
                    if (materials->GetReferenceMode() == eVykIndex && materialCount > 0)
                        return entry >= 0 && entry < sceneMaterials.GetCount() ? sceneMaterials[entry] : nullptr;
                    return entry >= 0 && entry < materialCount ? node->GetMaterial(entry) : nullptr;
                };
                // A texture binds into the materials its polygons use, whether
                // or not it asks to use them: a material of its own would
                // reach no polygon of a node that has materials. A node
                // without any has the one material its primitives name.
                if (materialCount == 0) {
                    addTarget(MeshTextureMaterial(mesh));
                } else if (materials && (element->GetMappingMode() == eVykAllSame ||
                                         materials->GetMappingMode() == eVykAllSame)) {
                    // Entry 0 still goes through the index array: if that holds 1, the texture
                    // goes to the material numbered 1, not to the first.
                    addTarget(nodeMaterial(0));
                } else if (materials && materials->GetMappingMode() == eVykByPolygon) {
                    for (int p = 0; p < mesh->GetPolygonCount(); ++p) {
                        // With texture numbers 0, 1, 1 and t equal to 1, polygons 1 and 2 match
                        // and their materials become targets. A polygon past the end of a shorter
                        // index list matches no texture.
                        if (textureIndex.empty() ||
                            (p < static_cast<int>(textureIndex.size()) && textureIndex[static_cast<size_t>(p)] == t))
                            addTarget(nodeMaterial(p));
                    }
                } else {
                    PostWarning("Mapping mode not supported for textures: " +
                                std::to_string(static_cast<int>(element->GetMappingMode())));
                    addTarget(node->GetMaterial(0));
                }
                for (VykSurfaceMaterial* material : targets) {
                    // Returns the element already written, or writes the material now if nothing
                    // has asked for it before.
                    xmlNodePtr materialElement = ExportMaterial(material);
                    if (!AddTextureToMaterial(materialElement, texture, imageId, i, c))
                        return false;
                }
            }
        }
    }
    return true;
}

// Puts a texture into one channel of the effect that a written material refers to. It returns
// false only when the link from material to effect is broken, which stops the callers; an effect
// that cannot take the texture gives a warning and true, so the export continues without it.
bool VykColladaWriter::AddTextureToMaterial(xmlNodePtr material, VykTexture* texture, const std::string& imageId,
                                            int layer, int channel)
{
    using namespace vyk_collada_writer_materials_detail;
    const std::string tail = std::string(" Could not export texture ") + texture->GetName() + "-image.";
    xmlNodePtr instance = VykColladaDom::FindChild(material, "instance_effect");
    if (!instance) {
        PostError("could not find instance effect in material node material." + tail);
        return false;
    }
    const VykString url = VykColladaDom::GetAttribute(instance, "url");
    xmlNodePtr effect =
        VykColladaDom::FindChildByAttribute(mLibraryEffects, "id", url.IsEmpty() ? "" : url.Buffer() + 1);
    if (!effect) {
        PostError(std::string("could not find library effect ") + url.Buffer() + "." + tail);
        return false;
    }
    xmlNodePtr profile = VykColladaDom::FindChild(effect, "profile_COMMON");
    xmlNodePtr technique = VykColladaDom::FindChild(profile, "technique");
    xmlNodePtr shader = nullptr;
    // The first name found wins. "constant" is not among them, so constant effects end in the
    // warning below.
    for (const char* name : {"phong", "lambert", "blinn"}) {
        if (!shader)
            shader = VykColladaDom::FindChild(technique, name);
    }
    if (!profile || !technique || !shader) {
        const char* what = !profile ? "common profile" : !technique ? "technique" : "phong node";
        PostWarning(std::string("Could not find ") + what + " in library effect " + url.Buffer() + "." + tail);
        return true;
    }
    const char* channelName = GetChannelName(channel);
    const char* const* order = SchemaOrder(shader);
    const int place = OrderOf(order, channelName);
    if (place < 0) {
        PostWarning(std::string("The shading model has no channel ") + channelName + "." + tail);
        return true;
    }
    xmlNodePtr channelElement = VykColladaDom::FindChild(shader, channelName);
    if (!channelElement) {
        // A new channel goes before the first child that the schema puts after it.
        channelElement = W::NewElement(channelName);
        xmlNodePtr before = nullptr;
        for (xmlNodePtr child = shader->children; child && !before; child = child->next) {
            // In a phong shader "reflective" has position 5, so with "shininess" (4) and
            // "reflectivity" (6) present it goes before "reflectivity". Text nodes are passed
            // over, and when no later child exists the channel is appended.
            if (child->type == XML_ELEMENT_NODE && OrderOf(order, reinterpret_cast<const char*>(child->name)) > place)
                before = child;
        }
        if (before)
            xmlAddPrevSibling(before, channelElement);
        else
            xmlAddChild(shader, channelElement);
    }
    // The texture names a sampler of the effect, which reads a surface of the image.
    const std::string samplerId = imageId + "-sampler";
    std::vector<xmlNodePtr> textures;
    VykColladaDom::CollectChildren(channelElement, "texture", textures);
    // The same texture may arrive from several layers, polygons or properties. The first binding
    // stays, with its layer number, and repeats count as success.
    for (xmlNodePtr existing : textures) {
        if (VykColladaDom::AttributeEquals(existing, "texture", samplerId.c_str()))
            return true;
    }
    // Surface and sampler belong to the whole effect, so a second channel using the same image
    // reuses them; a second pair would repeat their sids.
    if (!VykColladaDom::FindChildByAttribute(profile, "sid", (imageId + "-surface").c_str())) {
        xmlNodePtr surfaceParam = W::NewElement("newparam");
        W::SetAttribute(surfaceParam, "sid", imageId + "-surface");
        xmlNodePtr surface = W::AddChild(surfaceParam, "surface");
        W::SetAttribute(surface, "type", "2D");
        W::AddChild(surface, "init_from", imageId);
        xmlNodePtr samplerParam = W::NewElement("newparam");
        W::SetAttribute(samplerParam, "sid", samplerId);
        W::AddChild(W::AddChild(samplerParam, "sampler2D"), "source", imageId + "-surface");
        // Each call inserts directly before the technique, so this order gives surface, sampler,
        // technique: the parameters precede the technique, and the surface precedes the sampler
        // that names it.
        xmlAddPrevSibling(technique, surfaceParam);
        xmlAddPrevSibling(technique, samplerParam);
    }
    xmlNodePtr element = W::AddChild(channelElement, "texture");
    W::SetAttribute(element, "texture", samplerId);
    // The layer number ties the texture to its coordinate set, as layer 1 gives "CHANNEL1"; the
    // sids of the wrap settings below end in the same number.
    W::SetAttribute(element, "texcoord", "CHANNEL" + std::to_string(layer));
    xmlNodePtr orun = W::AddTechnique(W::AddChild(element, "extra"), "ORUN");
    const std::string n = std::to_string(layer);
    W::SetAttribute(W::AddChild(orun, "wrapU", texture->GetWrapModeU() == 1 ? "FALSE" : "TRUE"), "sid", "wrapU" + n);
    W::SetAttribute(W::AddChild(orun, "wrapV", texture->GetWrapModeV() == 1 ? "FALSE" : "TRUE"), "sid", "wrapV" + n);
    W::AddChild(orun, "blend_mode", texture->GetBlendMode() == 0 ? "NONE" : "ADD");
    // The texture replaces the colour. A transparent colour (a grey scale
    // of the transparency) lives on in the transparency.
    if (xmlNodePtr color = VykColladaDom::FindChild(channelElement, "color")) {
        // The transparency has to be folded while the colour element still exists. Other channels
        // lose their colour for good, so it is noted as effect name and channel for the warning
        // that ReportLeftOut posts.
        if (channel == eTransparent)
            FoldTransparentColor(shader, color);
        else
            mReplacedColors.push_back(VykColladaDom::GetAttribute(effect, "name").Buffer() + std::string(" ") +
                                      channelName);
        // xmlFreeNode does not detach a node from its parent, so it is unlinked first; otherwise
        // the tree would keep a dangling pointer. With the colour gone, a second texture in this
        // channel neither folds the transparency again nor reports the colour twice.
        xmlUnlinkNode(color);
        xmlFreeNode(color);
    }
    return true;
}
