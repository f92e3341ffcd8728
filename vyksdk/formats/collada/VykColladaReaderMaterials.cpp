// Materials and effects: one surface material per effect, named after the
// material instancing it, bound to the nodes whose instances name it; the
// common profile's shading models with their colours, factors, textures and
// transparency.
#include "vyksdk/formats/collada/VykColladaReader.h"

#include "vyksdk/formats/collada/VykColladaText.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"

#include <strings.h>

#include <cmath>
#include <cstring>

namespace vyk_collada_materials_detail {

// The first numbers of the element's text, zeros where they are missing.
template <size_t N>
void ReadNumbers(xmlNodePtr element, double (&values)[N])
{
    // Clearing first means a text pointer of null still gives zeros, and whatever the caller had
    // in the array is lost. A colour of "0.5 0.5 0.5" read into four values that started at 1.0
    // ends with a fourth value of 0.0.
    for (double& value : values)
        value = 0.0;
    VykColladaTextCursor text(element);
    const char* p = text.GetText();
    for (size_t i = 0; p && i < N; ++i) {
        // A failed parse that left an infinity is kept as the value and reading goes on with the
        // next number. On any other failure this slot is put back to zero and the loop stops, so
        // "0.5 0.25" read into three values gives 0.5, 0.25, 0.0.
        if (!VykColladaText::ParseDouble(p, values[i], &p) && !std::isinf(values[i])) {
            values[i] = 0.0;
            break;
        }
    }
}

VykString Quoted(const VykString& text)
{
    return VykString("\"") + text + "\"";
}

} // namespace vyk_collada_materials_detail

// Appends to symbols as it adds materials, so a caller that passes beside as false should hand in
// an empty list. Returns false only for a null node or instance; an instance that binds nothing is
// still a success.
bool VykColladaReader::BindMaterials(VykNode* node, xmlNodePtr instance, std::vector<VykString>& symbols, bool beside)
{
    if (!node || !instance)
        return false;
    xmlNodePtr bind = VykColladaDom::FindChild(instance, "bind_material");
    xmlNodePtr technique = VykColladaDom::FindChild(bind, "technique_common");
    if (!technique)
        technique = VykColladaDom::FindChild(bind, "technique");
    if (!technique)
        return true;
    // This comes after the search for a technique, so an instance without material bindings leaves
    // the node's materials as they were.
    if (!beside)
        node->RemoveAllMaterials();
    for (xmlNodePtr material = VykColladaDom::FindChild(technique, "instance_material"); material;
         material = VykColladaDom::FindChild(technique, "instance_material", material)) {
        VykObject* object = GetLibraryObject(VykColladaLibrary::Materials, VykColladaDom::GetTargetId(material));
        // An entry that does not resolve to a surface material takes neither a slot nor a symbol,
        // so later ones move up. The check also makes the cast below valid.
        if (!object || !object->GetClassId().Is(VykSurfaceMaterial::ClassId))
            continue;
        // With beside set and two symbols held, a returned index of 2 is a new slot and its symbol
        // is appended, while an index of 0 is a material already there and its symbol is dropped.
        const int at = node->AddMaterial(static_cast<VykSurfaceMaterial*>(object));
        // Beside other materials a symbol is kept at its material's place
        // only: one the node held already keeps that material's symbol.
        if (!beside || at == static_cast<int>(symbols.size()))
            symbols.push_back(VykColladaDom::GetAttribute(material, "symbol"));
    }
    return true;
}

// For a pivot child, node must not be null, since its attribute is read before BindMaterials makes
// its own null check. An attribute already on the node shows that an earlier instance was placed
// there, so its materials must be kept.
void VykColladaReader::BindInstanceMaterials(VykNode* node, xmlNodePtr instance, bool fromPivot,
                                             std::vector<VykString>& symbols)
{
    // The instances of our child node come one after the other, with no
    // other node read between them.
    const bool beside = fromPivot && node->GetNodeAttribute();
    // Starting from the symbols of the earlier instances keeps the list as long as the slots they
    // filled, which BindMaterials relies on when it compares an index with the list's size.
    if (beside)
        symbols = mPivotSymbols;
    BindMaterials(node, instance, symbols, beside);
    // Saved after binding so that the next instance on the same pivot child continues from the
    // full list. The first instance on another child replaces it.
    if (fromPivot)
        mPivotSymbols = symbols;
}

// The result is the surface material obtained for the effect, not a copy: it is renamed here to
// carry the material's name and ID. Returns null if there is no effect instance or the effect
// gives no surface material.
VykObject* VykColladaReader::ImportMaterial(xmlNodePtr element)
{
    using namespace vyk_collada_materials_detail;
    const VykString name = VykColladaDom::GetAttribute(element, "name");
    const VykString id = VykColladaDom::GetAttribute(element, "id");
    xmlNodePtr instance = VykColladaDom::FindChild(element, "instance_effect");
    if (!instance) {
        ReportError(VykString("No <instance_effect> element found for the <material> element with ID ") + Quoted(id));
        return nullptr;
    }
    // The instance must be on the parameter stack before the effect is requested, so that its
    // parameter overrides can be found while the effect's values are read. No return may be placed
    // between this and the Pop below.
    mEffectParameters.Push(instance);
    VykObject* effect = GetLibraryObject(VykColladaLibrary::Effects, VykColladaDom::GetUrlId(instance));
    VykObject* result = nullptr;
    if (effect && effect->GetClassId().Is(VykSurfaceMaterial::ClassId)) {
        result = effect;
        VykColladaDom::SetObjectNameAndId(result, name.Buffer(), id.Buffer());
        if (VykObject* implementation = result->GetDefaultImplementation())
            implementation->SetName((VykString(result->GetName()) + "_Implementation").Buffer());
    }
    mEffectParameters.Pop();
    return result;
}

// Returns null if the common profile has no technique with an element in it. Otherwise the first
// such element decides the material class, transparency is worked out from the model as a whole,
// and the loop then handles the remaining parameters one by one.
VykObject* VykColladaReader::ImportEffect(xmlNodePtr element)
{
    using namespace vyk_collada_materials_detail;
    xmlNodePtr extra = VykColladaDom::FindChild(element, "extra");
    if (extra && VykColladaDom::AttributeEquals(extra, "type", "import")) {
        if (xmlNodePtr technique = VykColladaDom::FindTechnique(extra, "NVIDIA_FXCOMPOSER"))
            return ImportShaderEffect(technique);
    }
    // Parameters may be declared on the effect, its profile and the technique.
    xmlNodePtr profile = VykColladaDom::FindChild(element, "profile_COMMON");
    xmlNodePtr technique = VykColladaDom::FindChild(profile, "technique");
    const VykColladaParamScope::Entered scopes(mEffectParameters, {element, profile, technique});
    xmlNodePtr model = technique ? technique->children : nullptr;
    // libxml2 also lists the whitespace between tags as text nodes, so the first child is often
    // not an element.
    while (model && model->type != XML_ELEMENT_NODE)
        model = model->next;
    if (!model)
        return nullptr;
    const VykString effectName = VykColladaDom::GetAttribute(element, "name");
    const char* modelName = reinterpret_cast<const char*>(model->name);
    const bool lambert = strcasecmp(modelName, "lambert") == 0;
    VykSurfaceLambert* material = nullptr;
    if (lambert) {
        material = VykSurfaceLambert::Create(static_cast<VykObject*>(mScene), effectName.Buffer());
    } else {
        material = VykSurfacePhong::Create(static_cast<VykObject*>(mScene), effectName.Buffer());
        if (strcasecmp(modelName, "phong") != 0)
            ReportWarning(VykString("A <material> element with type ") + Quoted(modelName) +
                          " is converted to Phong material.");
    }
    // Null for Lambert, which is how the loop below knows that the specular and reflection
    // properties do not exist on this material.
    VykSurfacePhong* phong = lambert ? nullptr : static_cast<VykSurfacePhong*>(material);
    ImportTransparency(model, material);
    WarnUnreadBump(element);

    for (xmlNodePtr child = model->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const char* name = reinterpret_cast<const char*>(child->name);
        VykProperty* value = nullptr;
        VykProperty* factor = nullptr;
        if (std::strcmp(name, "emission") == 0) {
            value = &material->EmissiveColor;
            factor = &material->EmissiveFactor;
        } else if (std::strcmp(name, "ambient") == 0) {
            value = &material->AmbientColor;
            factor = &material->AmbientFactor;
        } else if (std::strcmp(name, "diffuse") == 0) {
            value = &material->DiffuseColor;
            factor = &material->DiffuseFactor;
        } else if (std::strcmp(name, "specular") == 0 || std::strcmp(name, "shininess") == 0) {
            if (!phong) {
                ReportWarning(VykString("Material parameter not supported: ") + name);
                continue;
            }
            // The second letter tells the two names apart: "sp" for specular, "sh" for shininess.
            // Shininess is a plain number and has no factor to reset.
            const bool specular = name[1] == 'p';
            value = specular ? &phong->SpecularColor : &phong->ShininessExponent;
            factor = specular ? &phong->SpecularFactor : nullptr;
        } else if (std::strcmp(name, "reflective") == 0 || std::strcmp(name, "reflectivity") == 0) {
            if (!phong) {
                if (VykColladaDom::FindChild(child, "texture"))
                    ReportWarning(VykString("The texture of <") + name + "> in the Lambert effect " +
                                  Quoted(VykColladaDom::GetAttribute(element, "id")) +
                                  " is not imported: a Lambert material has no reflection.");
                continue;
            }
            const bool colour = std::strcmp(name, "reflective") == 0;
            // The colour also sets ReflectionFactor to 1.0 below. A reflectivity element that
            // follows it, as in the COLLADA schema's order, then replaces that with its own
            // number, so the result depends on document order.
            value = colour ? &phong->ReflectionColor : &phong->ReflectionFactor;
            factor = colour ? &phong->ReflectionFactor : nullptr;
        } else if (std::strcmp(name, "transparent") == 0) {
            // Only a texture is handled here, because ImportTransparency has already used the
            // colour and the opaque mode.
            if (xmlNodePtr texture = VykColladaDom::FindChild(child, "texture")) {
                if (VykObject* file = ImportTexture(texture))
                    material->TransparentColor.ConnectSrcObject(file);
            }
            continue;
        } else {
            continue;
        }
        ImportEffectParameter(child, *value);
        // The colour from the file is meant to count in full, so its factor must not scale it.
        // This happens even when the parameter could not be resolved.
        if (factor)
            factor->Set(1.0, false);
    }
    return material;
}

// Climbs from each bump element towards the effect and warns only if an extra element lies on the
// way. One warning is given per effect, however many bumps it has.
void VykColladaReader::WarnUnreadBump(xmlNodePtr effect)
{
    std::vector<xmlNodePtr> bumps;
    VykColladaDom::CollectDescendants(effect, "bump", bumps);
    for (xmlNodePtr bump : bumps) {
        xmlNodePtr technique = nullptr;
        for (xmlNodePtr at = bump->parent; at && at != effect; at = at->parent) {
            // Keeps the innermost technique, whose profile attribute is the one named in the
            // warning.
            if (!technique && VykColladaDom::IsNamed(at, "technique"))
                technique = at;
            if (!VykColladaDom::IsNamed(at, "extra"))
                continue;
            const char* profile = VykColladaDom::PeekAttribute(technique, "profile");
            ReportWarning(VykString("The bump map of effect \"") + VykColladaDom::GetAttribute(effect, "id") +
                          "\" in the <extra> of profile \"" + (profile ? profile : "") + "\" is not read.");
            return;
        }
    }
}

// The value comes from a referenced parameter, a texture or an inline element, in that order of
// preference. The property's data type decides how it is read, and a type other than Number or
// Color is left unset.
void VykColladaReader::ImportEffectParameter(xmlNodePtr element, VykProperty& property)
{
    using namespace vyk_collada_materials_detail;
    const char* type = property.GetPropertyDataType().GetName();
    const bool number = type && std::strcmp(type, "Number") == 0;
    const bool color = type && std::strcmp(type, "Color") == 0;
    xmlNodePtr holder = nullptr;
    const char* valueName = number ? "float" : "color";
    if (xmlNodePtr param = VykColladaDom::FindChild(element, "param")) {
        const char* ref = VykColladaDom::PeekAttribute(param, "ref");
        xmlNodePtr declared = ref ? mEffectParameters.FindNewParam(ref) : nullptr;
        // A reference to an undeclared parameter leaves the property at its present value, even if
        // an override of that name exists.
        if (!declared)
            return;
        // An override wins over the declared value, so one effect can be instanced with different
        // values.
        holder = mEffectParameters.FindSetParam(ref);
        if (!holder)
            holder = declared;
        // Parameters hold colours in a float4 element, while inline values use color.
        valueName = number ? "float" : "float4";
    } else if (xmlNodePtr texture = VykColladaDom::FindChild(element, "texture")) {
        if (VykObject* file = ImportTexture(texture))
            property.ConnectSrcObject(file);
        return;
    } else {
        holder = element;
    }
    if (number) {
        double value[1];
        ReadNumbers(VykColladaDom::FindChild(holder, valueName), value);
        property.Set(value[0], false);
    } else if (color) {
        double rgb[3];
        // Only three numbers are read, so the alpha is dropped: "0.8 0.2 0.1 1" gives 0.8, 0.2,
        // 0.1.
        ReadNumbers(VykColladaDom::FindChild(holder, valueName), rgb);
        property.Set(VykDouble3(rgb[0], rgb[1], rgb[2]), false);
    }
}

// Combines the transparent colour, the transparency number and the opaque mode into one
// TransparentColor. Returns false, with the material untouched, when neither number nor colour is
// given; an unknown mode returns true but also sets nothing.
bool VykColladaReader::ImportTransparency(xmlNodePtr model, VykSurfaceLambert* material)
{
    using namespace vyk_collada_materials_detail;
    // A_ONE is what the COLLADA schema assumes when the opaque attribute is absent.
    VykString mode = "A_ONE";
    double rgba[4] = {1.0, 1.0, 1.0, 1.0};
    double t = 1.0;
    bool haveTransparency = false;
    bool haveColor = false;
    if (xmlNodePtr transparency = VykColladaDom::FindChild(model, "transparency")) {
        double value[1];
        ReadNumbers(VykColladaDom::FindChild(transparency, "float"), value);
        t = value[0];
        haveTransparency = true;
    }
    if (xmlNodePtr transparent = VykColladaDom::FindChild(model, "transparent")) {
        const VykString opaque = VykColladaDom::GetAttribute(transparent, "opaque");
        if (!opaque.IsEmpty())
            mode = opaque;
        if (xmlNodePtr color = VykColladaDom::FindChild(transparent, "color")) {
            ReadNumbers(color, rgba);
            haveColor = true;
        }
        if (VykColladaDom::FindChild(transparent, "texture") && !(mode == "RGB_ZERO"))
            ReportWarning(VykString("Unsupported opaque mode for transparent texture: ") + Quoted(mode));
    }
    if (!haveTransparency && !haveColor)
        return false;
    double rgb[3];
    // The ZERO modes multiply directly: a red of 0.5 with a transparency of 0.5 gives 0.25.
    // Without a colour the initial ones stand, so the result is the transparency number itself.
    if (mode == "RGB_ZERO") {
        for (int c = 0; c < 3; ++c)
            rgb[c] = rgba[c] * t;
    } else if (mode == "A_ZERO") {
        for (double& value : rgb)
            value = rgba[3] * t;
    } else if (mode == "RGB_ONE") {
        for (int c = 0; c < 3; ++c)
            rgb[c] = haveColor ? (1.0 - rgba[c]) * (1.0 - t) : 1.0 - t;
    } else if (mode == "A_ONE") {
        for (double& value : rgb)
            value = haveColor ? (1.0 - rgba[3]) * (1.0 - t) : 1.0 - t;
    } else {
        ReportWarning(VykString("Invalid opaque mode ") + Quoted(mode));
        return true;
    }
    material->TransparentColor.Set(VykDouble3(rgb[0], rgb[1], rgb[2]), false);
    // The transparency number is already part of the colour, so the factor stays at 1.0 to avoid
    // applying it twice.
    material->TransparencyFactor.Set(1.0, false);
    return true;
}
