// Textures, images and shader effects: a <texture> resolves its parameter
// chain to an <image>, which becomes one file texture with its absolute and
// relative file names; an imported shader effect becomes a material with a
// shading implementation, its binding table and one property per parameter.
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykDataType.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

namespace vyk_collada_textures_detail {

// The first word of the element's text; empty when there is none.
VykString FirstWord(xmlNodePtr element)
{
    VykColladaTextCursor text(element);
    VykString word;
    VykColladaText::ParseToken(text.GetText(), word);
    return word;
}

VykString Upper(const VykString& text)
{
    std::string copy(text.Buffer());
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // the bytes of non-ASCII text can be.
    for (char& c : copy)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return VykString(copy.c_str());
}

// The path an image's url names: percent-decoded, without its "file:" scheme
// (a path after "file:///" keeps its leading '/' unless a drive letter
// follows), a drive letter's '|' written as ':'.
VykString ImagePath(const VykString& url)
{
    std::string path = VykColladaText::DecodeUrl(url).Buffer();
    const size_t triple = path.find("file:///");
    if (triple != std::string::npos) {
        const size_t rest = triple + 8;
        const bool drive = rest + 1 < path.size() && std::isalpha(static_cast<unsigned char>(path[rest])) &&
                           (path[rest + 1] == ':' || path[rest + 1] == '|');
        path.erase(triple, drive ? 8 : 7);
    } else {
        const size_t double_ = path.find("file://");
        if (double_ != std::string::npos)
            path.erase(double_, 7);
    }
    const size_t bar = path.find('|');
    if (bar != std::string::npos)
        path[bar] = ':';
    return VykString(path.c_str());
}

// The samplers that name an image other than a 2D one; no file texture holds them.
const char* const kOtherSamplers[] = {"sampler1D", "sampler3D", "samplerCUBE", "samplerRECT", "samplerDEPTH"};

bool IsOtherSampler(const char* kind)
{
    for (const char* other : kOtherSamplers) {
        if (std::strcmp(kind, other) == 0)
            return true;
    }
    return false;
}

// The first of those samplers among the element's children, else null.
xmlNodePtr FindOtherSampler(xmlNodePtr element)
{
    // The order of the table, not that of the document, decides which sampler is found when there
    // are several.
    for (const char* kind : kOtherSamplers) {
        if (xmlNodePtr sampler = VykColladaDom::FindChild(element, kind))
            return sampler;
    }
    return nullptr;
}

const char* NameOf(xmlNodePtr element)
{
    // The name belongs to the libxml2 tree and is valid only as long as the element; the cast is
    // needed because xmlChar is unsigned.
    return reinterpret_cast<const char*>(element->name);
}

// The image a <surface> is made from: the first word of its <init_from>,
// else the image of the whole of a planar, volume or cube initialisation,
// else of its first slice or face; empty when it names none.
VykString SurfaceImage(xmlNodePtr surface)
{
    // An <init_from> settles the matter even if it is empty; the other initialisations are tried
    // only when it is absent.
    if (xmlNodePtr from = VykColladaDom::FindChild(surface, "init_from"))
        return FirstWord(from);
    for (const char* init : {"init_planar", "init_volume", "init_cube"}) {
        xmlNodePtr element = VykColladaDom::FindChild(surface, init);
        for (const char* part : {"all", "primary", "face"}) {
            const VykString ref = VykColladaDom::GetAttribute(VykColladaDom::FindChild(element, part), "ref");
            // A part without a ref is passed over, so the next part, and then the next kind of
            // initialisation, still gets its turn.
            if (!ref.IsEmpty())
                return ref;
        }
    }
    return VykString();
}

} // namespace vyk_collada_textures_detail

// Returns an id without checking that such an image exists, or an empty string when the chain
// breaks off. For example, a sampler whose source is "surf", with a surface parameter "surf" made
// from "img", gives "img".
VykString VykColladaReader::SamplerImageId(xmlNodePtr sampler2D)
{
    using namespace vyk_collada_textures_detail;
    // A 1.5 sampler names its image itself; a 1.4 one names a surface
    // parameter that names the image. A material's <setparam> sets the
    // surface its effect declares.
    if (xmlNodePtr instance = VykColladaDom::FindChild(sampler2D, "instance_image"))
        return VykColladaDom::GetUrlId(instance);
    const VykString surfaceId = FirstWord(VykColladaDom::FindChild(sampler2D, "source"));
    // The order gives the material's value precedence. If its parameter leads to no image, the
    // effect's own declaration is still tried.
    for (xmlNodePtr param :
         {mEffectParameters.FindSetParam(surfaceId.Buffer()), mEffectParameters.FindNewParam(surfaceId.Buffer())}) {
        const VykString image = SurfaceImage(VykColladaDom::FindChild(param, "surface"));
        if (!image.IsEmpty())
            return image;
    }
    return VykString();
}

// Only reports; the callers themselves give up the texture or parameter afterwards.
void VykColladaReader::WarnUnreadSampler(xmlNodePtr sampler, const char* owner, const VykString& ownerName)
{
    using namespace vyk_collada_textures_detail;
    ReportWarning(VykString("<") + NameOf(sampler) + "> of the " + owner + " \"" + ownerName +
                  "\" is not supported: only 2D samplers give a texture; the parameter is not read.");
}

// Turns the texture attribute into an image id, fetches the file texture of that image and applies
// the settings of the "ORUN" technique to it. An attribute that matches no declared parameter is
// itself taken as the image id. Null means that the texture is not read.
VykObject* VykColladaReader::ImportTexture(xmlNodePtr texture)
{
    using namespace vyk_collada_textures_detail;
    VykString imageId = VykColladaDom::GetAttribute(texture, "texture");
    if (xmlNodePtr sampler = mEffectParameters.FindNewParam(imageId.Buffer())) {
        // A material's <setparam> sets the sampler its effect declares.
        xmlNodePtr set = VykColladaDom::FindChild(mEffectParameters.FindSetParam(imageId.Buffer()), "sampler2D");
        xmlNodePtr sampler2D = set ? set : VykColladaDom::FindChild(sampler, "sampler2D");
        // Other samplers are looked for only when there is no 2D one, so a sampler2D set by the
        // material is used whatever kind the effect declares.
        xmlNodePtr other = sampler2D ? nullptr : FindOtherSampler(sampler);
        if (other) {
            WarnUnreadSampler(other, "<newparam>", imageId);
            return nullptr;
        }
        const VykString named = SamplerImageId(sampler2D);
        // A sampler that leads to no image is still accepted if an image carries the parameter's
        // own id, in which case imageId stays as it is.
        if (!named.IsEmpty()) {
            imageId = named;
        } else if (!FindEntry(VykColladaLibrary::Images, imageId)) {
            // The sampler is no image: it names none.
            ReportWarning(VykString("The sampler \"") + imageId + "\" names no image; its texture is not read.");
            return nullptr;
        }
    }
    VykObject* object = GetLibraryObject(VykColladaLibrary::Images, imageId);
    // The class test is what makes the static_cast below valid, since the cast itself checks
    // nothing.
    if (!object || !object->GetClassId().Is(VykFileTexture::ClassId))
        return nullptr;
    VykFileTexture* file = static_cast<VykFileTexture*>(object);
    xmlNodePtr technique = VykColladaDom::FindTechnique(VykColladaDom::FindChild(texture, "extra"), "ORUN");
    // Without the technique the setters at the end are not called, and the texture keeps the modes
    // it has.
    if (!technique)
        return file;
    // A setting the technique leaves out is applied as 0.
    int wrap[2] = {0, 0};
    int blend = 0;
    for (xmlNodePtr item = technique->children; item; item = item->next) {
        if (item->type != XML_ELEMENT_NODE)
            continue;
        const char* name = reinterpret_cast<const char*>(item->name);
        const VykString value = Upper(FirstWord(item));
        if (std::strcmp(name, "wrapU") == 0 || std::strcmp(name, "wrapV") == 0) {
            // The fifth letter of the name tells wrapU from wrapV. Only the word "FALSE", in
            // either case, gives 1: a technique with just wrapV set to "false" ends with wrap =
            // {0, 1}.
            wrap[name[4] == 'V' ? 1 : 0] = value == "FALSE" ? 1 : 0;
        } else if (std::strcmp(name, "blend_mode") == 0) {
            if (value == "NONE") {
                blend = 0;
            } else if (value == "ADD") {
                blend = 1;
            } else {
                ReportWarning(VykString("Texture blend mode not recognized: ") + FirstWord(item));
                // An unknown mode is treated like "ADD", not like a missing one, which would stay
                // 0.
                blend = 1;
            }
        } else {
            ReportWarning(VykString("This texture parameter not supported: ") + name);
        }
    }
    file->SetWrapMode(wrap[0], wrap[1]);
    file->SetBlendMode(blend);
    file->SetMaterialUse(0);
    return file;
}

// Makes the file texture of an <image>, or returns null with a message. The refusals all come
// before the texture is created, so a refused image leaves no object in the scene.
VykObject* VykColladaReader::ImportImage(xmlNodePtr image)
{
    using namespace vyk_collada_textures_detail;
    const VykString id = VykColladaDom::GetAttribute(image, "id");
    const VykString name = VykColladaDom::GetAttribute(image, "name");
    xmlNodePtr initFrom = VykColladaDom::FindChild(image, "init_from");
    if (!initFrom) {
        // A 1.5 image may be built from parts instead of read from one file.
        for (const char* kind : {"create_2d", "create_3d", "create_cube"}) {
            if (VykColladaDom::FindChild(image, kind)) {
                ReportWarning(VykString("Image \"") + id + "\": <" + kind +
                              "> is not supported; the image is not read.");
                return nullptr;
            }
        }
        // An image with neither <init_from> nor a known <create_...> element has no source at all,
        // which is reported as an error; the unsupported forms above only give a warning.
        ReportError(VykString("Image ") + id + " has no input file.");
        return nullptr;
    }
    // A 1.5 <init_from> holds the file's url in <ref>, or the image data
    // itself in <hex>, which no file texture can hold.
    xmlNodePtr ref = VykColladaDom::FindChild(initFrom, "ref");
    // A <ref> wins over <hex> if both are there. With neither, the text of <init_from> itself is
    // the url, as 1.4 writes it.
    if (!ref && VykColladaDom::FindChild(initFrom, "hex")) {
        ReportWarning(VykString("Image \"") + id +
                      "\": embedded <hex> image data is not supported; the image is not read.");
        return nullptr;
    }
    // A 1.5 <init_from> may pick one mip level or array slice of the image,
    // or ask for mip levels to be made: a file texture holds the file's
    // whole image (index 0) and makes no mip levels.
    const char* const kInitFromDefaults[][2] = {{"mip_index", "0"}, {"array_index", "0"}, {"mips_generate", "false"}};
    for (const auto& [attribute, held] : kInitFromDefaults) {
        const char* value = VykColladaDom::PeekAttribute(initFrom, attribute);
        // The comparison is by text, and a differing value only gives a notice: mip_index="2" is
        // reported, and the file is still read.
        if (value && std::strcmp(value, held) != 0)
            ReportWarning(VykString("Image \"") + id + "\": the " + attribute + " \"" + value +
                          "\" of <init_from> is not supported; the file is read as the whole image.");
    }
    // The word is cut out before it is decoded, so an escaped blank does not end the path:
    // "my%20wood.png" gives "my wood.png".
    const VykString path = ImagePath(FirstWord(ref ? ref : initFrom));
    VykFileTexture* texture = VykFileTexture::Create(static_cast<VykObject*>(mScene), "");
    VykColladaDom::SetObjectNameAndId(texture, name.Buffer(), id.Buffer());
    // A relative path is meant from the folder of the document, not from the working directory,
    // hence the binding to that folder. The relative name keeps the path as the document gives it,
    // only cleaned.
    const VykString folder = VykPathUtils::GetFolderName(mFileName.Buffer());
    texture->SetFileName(VykPathUtils::Bind(folder.Buffer(), path.Buffer(), true).Buffer());
    texture->SetRelativeFileName(VykPathUtils::Clean(path.Buffer()).Buffer());
    return texture;
}

// Builds the material from the technique's <import> and the <setparam> values held in
// mEffectParameters, which must therefore be loaded for this effect beforehand. Null says that the
// technique imports no shader; nothing has been created in that case.
VykObject* VykColladaReader::ImportShaderEffect(xmlNodePtr technique)
{
    xmlNodePtr import = VykColladaDom::FindChild(technique, "import");
    if (!import)
        return nullptr;
    VykSurfaceMaterial* material = VykSurfaceMaterial::Create(static_cast<VykObject*>(mScene), "");
    VykImplementation* implementation = VykImplementation::Create(static_cast<VykObject*>(mScene), "");
    material->AddImplementation(implementation);
    material->SetDefaultImplementation(implementation);
    const char* const kSettings[][2] = {{"ShaderLanguage", "CGFX"},
                                        {"ShaderLanguageVersion", "1.5"},
                                        {"RenderAPI", "OpenGL"},
                                        {"RenderAPIVersion", "1.5"},
                                        {"RootBindingName", "root"}};
    for (const auto& setting : kSettings)
        implementation->FindProperty(setting[0]).Set(setting[1]);
    // The table bears the name given above as RootBindingName, so the two must be changed
    // together.
    VykBindingTable* table = implementation->AddNewTable("root", "shader");
    const VykString url = VykColladaDom::GetAttribute(import, "url");
    // If no table could be made, this step and the loop below are skipped, and the material is
    // returned with its implementation alone.
    if (table && VykPathUtils::IsRelative(url.Buffer())) {
        const VykString folder = VykPathUtils::GetFolderName(mFileName.Buffer());
        table->FindProperty("DescRelativeURL").Set(VykPathUtils::Bind(folder.Buffer(), url.Buffer(), true).Buffer());
    } else if (table) {
        table->FindProperty("DescAbsoluteURL").Set(url.Buffer());
    }
    for (int i = 0; table && i < mEffectParameters.GetSetParamCount(); ++i) {
        xmlNodePtr setparam = mEffectParameters.GetSetParam(i);
        // There is one entry for each <setparam>, taken by reference so that the calls below fill
        // the entry in the table and not a copy.
        VykBindingTableEntry& entry = table->AddNewEntry();
        const VykString ref = VykColladaDom::GetAttribute(setparam, "ref");
        for (xmlNodePtr value = setparam->children; value; value = value->next) {
            if (value->type != XML_ELEMENT_NODE)
                continue;
            ImportShaderParameter(material, ref, value);
            // Source and destination carry the same ref, because ImportShaderParameter names the
            // material's property exactly like the shader's parameter. The flag of SetEntryType is
            // true for the source and false for the destination.
            entry.SetSource(ref.Buffer());
            entry.SetEntryType("VykPropertyEntry", true);
            entry.SetDestination(ref.Buffer());
            entry.SetEntryType("VykSemanticEntry", false);
        }
    }
    return material;
}

// The element's name selects the data type, a property of that type is created on the material,
// and the element's content then fills it. A kind without a branch, such as bool or float4, is
// left out without a notice.
void VykColladaReader::ImportShaderParameter(VykObject* material, const VykString& name, xmlNodePtr value)
{
    using namespace vyk_collada_textures_detail;
    const char* kind = reinterpret_cast<const char*>(value->name);
    // Tested ahead of the type selection, whose last branch would drop these samplers without a
    // word.
    if (IsOtherSampler(kind)) {
        WarnUnreadSampler(value, "<setparam>", name);
        return;
    }
    VykStandardDataType type;
    if (std::strcmp(kind, "int") == 0)
        type = VykStandardDataType::Integer;
    else if (std::strcmp(kind, "float") == 0)
        type = VykStandardDataType::Float;
    else if (std::strcmp(kind, "float3") == 0 || std::strcmp(kind, "surface") == 0 ||
             std::strcmp(kind, "sampler2D") == 0)
        type = VykStandardDataType::Vector;
    else if (std::strcmp(kind, "float4x4") == 0)
        type = VykStandardDataType::MatrixTransformation;
    else if (std::strcmp(kind, "string") == 0)
        type = VykStandardDataType::KString;
    else
        return;
    // The parameter's name serves as both the name and the label of the property; the binding
    // table finds the property by it.
    VykProperty property =
        VykProperty::CreateOnObject(material, VykGetStandardDataType(type), name.Buffer(), name.Buffer());
    if (!property.IsValid())
        return;
    VykColladaTextCursor text(value);
    const char* p = text.GetText();
    switch (type) {
    case VykStandardDataType::Integer: {
        // The result of the parse is not tested, so the variable starts from a defined value. The
        // same holds for the float below.
        int32_t number = 0;
        VykColladaText::ParseInt(p, number);
        property.Set(number, false);
        break;
    }
    case VykStandardDataType::Float: {
        double number = 0.0;
        VykColladaText::ParseDouble(p, number);
        property.Set(static_cast<float>(number), false);
        break;
    }
    case VykStandardDataType::Vector:
        // Three kinds share the vector type: float3 stores numbers, while surface and sampler2D
        // leave the value alone and connect the texture of their image as a source of the
        // property.
        if (std::strcmp(kind, "surface") == 0 || std::strcmp(kind, "sampler2D") == 0) {
            const VykString image = std::strcmp(kind, "surface") == 0 ? SurfaceImage(value) : SamplerImageId(value);
            VykObject* object = GetLibraryObject(VykColladaLibrary::Images, image);
            // When the image is not found or is no file texture, the property stays on the
            // material without a connection.
            if (object && object->GetClassId().Is(VykFileTexture::ClassId))
                property.ConnectSrcObject(object);
        } else {
            double xyz[3] = {0.0, 0.0, 0.0};
            // A failed parse may have filled some of the numbers, so all three go back to 0 and no
            // half-read vector is stored.
            if (!VykColladaText::ParseDouble3(p, xyz))
                xyz[0] = xyz[1] = xyz[2] = 0.0;
            property.Set(VykDouble3(xyz[0], xyz[1], xyz[2]), false);
        }
        break;
    case VykStandardDataType::MatrixTransformation: {
        VykAffineMatrix matrix;
        // A matrix that cannot be read in full is replaced by the identity, which leaves whatever
        // it is applied to unchanged.
        if (!VykColladaText::ParseMatrix(p, matrix))
            matrix.SetIdentity();
        property.Set(VykDouble4x4(matrix), false);
        break;
    }
    default:
        // Only the string type gets this far, as the other types selected above have a case of
        // their own.
        property.Set(FirstWord(value).Buffer());
        break;
    }
}
