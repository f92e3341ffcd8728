/*
 * Builds scene materials from Alembic shading networks, in two passes over the nodes: the first
 * lists node types and notes the "file" nodes, the second makes materials and joins textures to
 * them. Two tables translate archive names into scene property names, one for colour values and
 * one for texture inputs; names outside them are ignored. Parameters are set before textures are
 * connected, because connecting to "color" overwrites the diffuse colour. Finished materials are
 * kept by full object name, so a later import of the same object returns early without making
 * anything.
 */
#include "vyksdk/formats/alembic/VykAlembicMaterialMap.h"

#include "components/alembic/archive/VykAlembicObject.h"
#include "components/alembic/geom/VykAbcMaterial.h"
#include "vyksdk/foundation/VykVector4.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vyk_alembic_material_detail {

// Links an archive name to a scene property. Entries marked phongOnly are skipped when the
// material is a plain Lambert one.
struct Target {
    const char* name;
    const char* property;
    bool phongOnly;
};

// Colour parameters (extent 3) and their properties.
constexpr Target kColours[] = {
    {"ambientColor", "AmbientColor", false}, {"color", "DiffuseColor", false},
    {"transparency", "TransparentColor", false}, {"specularColor", "SpecularColor", true},
    {"incandescence", "EmissiveColor", false},
};

// Inputs a texture may feed.
constexpr Target kInputs[] = {
    {"ambientColor", "AmbientColor", false}, {"color", "DiffuseColor", false},
    {"transparency", "TransparentColor", false}, {"diffuse", "DiffuseFactor", false},
    {"incandescence", "EmissiveColor", false}, {"specularColor", "SpecularColor", true},
    {"cosinePower", "ShininessExponent", true}, {"eccentricity", "ShininessExponent", true},
};

// Materials travel through this code as Lambert pointers whichever kind was made, so the class id
// has to tell whether the specular and shininess properties apply.
bool IsPhong(const VykObject* material)
{
    return material->GetClassId().Is(VykSurfacePhong::ClassId);
}

// Exact, case-sensitive search. Null means the name has no counterpart, which callers treat as
// something to skip and not as an error.
template <size_t N>
const Target* FindTarget(const Target (&table)[N], const std::string& name)
{
    for (const Target& target : table)
        if (name == target.name)
            return &target;
    return nullptr;
}

// Null for other node types is how the import recognises nodes that are not surface shaders,
// "file" nodes among them. A "blinn" node shares the Phong class, which is why its eccentricity
// must be turned into a shininess exponent.
VykSurfaceLambert* MakeMaterial(const std::string& type, VykObject* container, const char* name)
{
    if (type == "lambert")
        return VykSurfaceLambert::Create(container, name);
    if (type == "phong" || type == "blinn")
        return VykSurfacePhong::Create(container, name);
    return nullptr;
}

} // namespace vyk_alembic_material_detail

double VykAlembicShininessOfEccentricity(float eccentricity)
{
    // The curve rises steeply towards zero, so small values get a flat 300: at 0.05 the formula
    // gives about 275, and at 0 it would be infinite.
    if (eccentricity < 0.05f)
        return 300.0;
    // Half of eccentricity to the power -2.106: 0.3 gives about 6.3. Input is capped at 0.5, so
    // the result never falls below about 2.15.
    const float power = std::pow(std::min(eccentricity, 0.5f), -2.106f);
    return static_cast<double>(static_cast<float>(0.5 * static_cast<double>(power)));
}

void VykAlembicSetMaterialParameters(VykSurfaceLambert* material, const std::string&,
                                     const vykabc::ICompoundProperty& parameters, double seconds)
{
    using namespace vyk_alembic_material_detail;
    if (!material)
        return;
    const bool phong = IsPhong(material);
    VykAbcSample sample;
    for (size_t i = 0; i < parameters.getNumProperties(); ++i) {
        const VykAbcPropertyHeader* header = parameters.getPropertyHeader(i);
        // Other types are skipped before any sample is read, because the values are later taken as
        // 32-bit floats.
        if (!header || !header->IsScalar() || header->dataType.pod != VykAbcPod::Float32 ||
            (header->dataType.extent != 3 && header->dataType.extent != 1))
            continue;
        const vykabc::IScalarProperty property(parameters, header->name);
        // A failed read leaves the property at its present value. The count must equal the extent,
        // or reading values[1] and values[2] could pass the end of the sample.
        if (!property.get(sample, vykabc::ISampleSelector(seconds)) ||
            sample.ComponentCount() != header->dataType.extent)
            continue;
        const float* values = sample.Values<float>();
        if (header->dataType.extent == 3) {
            const Target* target = FindTarget(kColours, header->name);
            if (target && (!target->phongOnly || phong))
                material->FindProperty(target->property).Set(VykDouble3(values[0], values[1], values[2]));
            continue;
        }
        // Only single floats get here. "cosinePower" and "eccentricity" write the same property,
        // so if a node has both, the one listed later wins.
        if (header->name == "diffuse")
            material->FindProperty("DiffuseFactor").Set(static_cast<double>(values[0]));
        else if (phong && header->name == "cosinePower")
            material->FindProperty("ShininessExponent").Set(static_cast<double>(values[0]));
        else if (phong && header->name == "eccentricity")
            material->FindProperty("ShininessExponent").Set(VykAlembicShininessOfEccentricity(values[0]));
    }
}

void VykAlembicSetFileTextureParameters(VykFileTexture* texture, const std::string& nodeType,
                                        const vykabc::ICompoundProperty& parameters, double seconds)
{
    if (!texture || nodeType != "file")
        return;
    const VykAbcPropertyHeader* header = parameters.getPropertyHeader("fileTextureName");
    if (!header)
        return;
    const vykabc::ISampleSelector selector(seconds);
    // The name may be stored as narrow or wide text, and wide text is narrowed first. A property
    // of another type leaves the texture without a file name.
    if (vykabc::IStringProperty::matches(*header)) {
        const std::string name = vykabc::IStringProperty(parameters, header->name).getValue(selector);
        texture->SetFileName(name.c_str());
    } else if (vykabc::IWstringProperty::matches(*header)) {
        const std::u32string wide = vykabc::IWstringProperty(parameters, header->name).getValue(selector);
        texture->SetFileName(VykWideToNarrow(wide).c_str());
    }
}

void VykAlembicConnectTexture(VykFileTexture* texture, VykSurfaceLambert* material, const std::string& inputName)
{
    using namespace vyk_alembic_material_detail;
    if (!texture || !material)
        return;
    const Target* target = FindTarget(kInputs, inputName);
    if (!target || (target->phongOnly && !IsPhong(material)))
        return;
    VykProperty property = material->FindProperty(target->property);
    // Replaces whatever colour the node's own "color" parameter set earlier. The other inputs keep
    // their value beside the texture.
    if (inputName == "color")
        property.Set(VykDouble3(1.0, 1.0, 1.0));
    property.ConnectSrcObject(texture, 0);
}

VykObject* VykAlembicMaterialMap::Find(const std::string& fullName) const
{
    const auto found = mMaterials.find(fullName);
    return found == mMaterials.end() ? nullptr : found->second;
}

void VykAlembicMaterialMap::Insert(const std::string& fullName, VykObject* material)
{
    // emplace does nothing when the key exists, so calling this again for the same name is
    // harmless.
    mMaterials.emplace(fullName, material);
}

VykObject* VykAlembicMaterialMap::ImportMaterial(const vykabc::IObject& obj, VykObject* container, double seconds)
{
    using namespace vyk_alembic_material_detail;
    const vykabc::IMaterial object(obj);
    if (!object.valid())
        return nullptr;
    const std::string& key = obj.getFullName();
    if (VykObject* known = Find(key))
        return known;
    const vykabc::IMaterialSchema& schema = object.getSchema();
    const size_t nodeCount = schema.getNumNetworkNodes();
    std::vector<vykabc::IMaterialSchema::NetworkNode> nodes;
    std::vector<std::string> types;
    nodes.reserve(nodeCount);
    types.reserve(nodeCount);
    // Every file node is known before any connection is made, so textures
    // do not depend on the order the nodes are listed in.
    std::vector<size_t> fileNodes;
    // types and fileNodes run parallel to nodes by index: entry j of types describes nodes[j], and
    // fileNodes holds such indices.
    for (size_t j = 0; j < nodeCount; ++j) {
        nodes.push_back(schema.getNetworkNode(j));
        types.emplace_back();
        nodes.back().getNodeType(types.back());
        if (types.back() == "file")
            fileNodes.push_back(j);
    }
    VykSurfaceLambert* material = nullptr;
    std::string input, connected, output;
    for (size_t j = 0; j < nodeCount; ++j) {
        if (VykSurfaceLambert* made = MakeMaterial(types[j], container, obj.getName().c_str())) {
            material = made;
            VykAlembicSetMaterialParameters(material, types[j], nodes[j].getParameters(), seconds);
        }
        // Nodes listed before the first shader have no material to attach to, so their connections
        // are passed over. Later nodes connect to the material made most recently.
        if (!material)
            continue;
        Insert(key, material);
        if (fileNodes.empty())
            continue;
        for (size_t k = 0; k < nodes[j].getNumConnections(); ++k) {
            nodes[j].getConnection(k, input, connected, output);
            // Connections name their source node by text. A source that is not a "file" node is
            // skipped, so textures reached through intermediate nodes are not followed.
            const auto file = std::find_if(fileNodes.begin(), fileNodes.end(),
                                           [&](size_t f) { return nodes[f].getName() == connected; });
            if (file == fileNodes.end())
                continue;
            // A texture is made for each connection, not for each file node: one file node feeding
            // both "color" and "transparency" yields two textures with the same file name.
            VykFileTexture* texture = VykFileTexture::Create(container, "");
            VykAlembicSetFileTextureParameters(texture, types[*file], nodes[*file].getParameters(), seconds);
            VykAlembicConnectTexture(texture, material, input);
        }
    }
    return material;
}
