// What a COLLADA document cannot hold, named in one warning per export:
// colours that textures replaced (a channel holds a colour or a texture),
// materials no written polygon uses, smoothing and user properties.
#include "vyksdk/formats/collada/VykColladaWriter.h"

#include "vyksdk/kernel/VykProperty.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <string>
#include <vector>

namespace vyk_collada_writer_left_out_detail {

// "what: a, b, c" for a non-empty list.
void AddPart(std::string& text, const char* what, const std::vector<std::string>& names)
{
    if (names.empty())
        return;
    text += text.empty() ? "" : "; ";
    text += what;
    text += ": ";
    for (size_t i = 0; i < names.size(); ++i)
        text += (i ? ", " : "") + names[i];
}

bool HasSmoothing(const VykMesh* mesh)
{
    for (int i = 0; mesh && i < mesh->GetLayerCount(); ++i) {
        if (mesh->GetLayer(i)->GetSmoothing())
            return true;
    }
    return false;
}

bool HasUserProperties(const VykNode* node)
{
    const VykProperty root = node->GetRootProperty();
    for (VykProperty p = root.GetFirstDescendent(); p.IsValid(); p = root.GetNextDescendent(p)) {
        if (p.GetFlag(eVykPropertyUserDefined))
            return true;
    }
    return false;
}

} // namespace vyk_collada_writer_left_out_detail

void VykColladaWriter::ReportLeftOut(VykScene& scene)
{
    using namespace vyk_collada_writer_left_out_detail;
    std::vector<std::string> unused;
    for (int i = 0; i < scene.GetMaterialCount(); ++i) {
        VykSurfaceMaterial* material = scene.GetMaterial(i);
        if (material && mMaterials.find(material) == mMaterials.end())
            unused.push_back(material->GetName());
    }
    std::vector<std::string> smoothed;
    std::vector<std::string> userProperties;
    // The nodes written, in the order of the export, without recursion.
    std::vector<VykNode*> pending;
    for (int i = scene.GetRootNode() ? scene.GetRootNode()->GetChildCount() - 1 : -1; i >= 0; --i)
        pending.push_back(scene.GetRootNode()->GetChild(i));
    while (!pending.empty()) {
        VykNode* node = pending.back();
        pending.pop_back();
        // A node the include options left out is not written at all.
        if (mObjectIds.find(node) == mObjectIds.end())
            continue;
        if (HasSmoothing(node->GetMesh()))
            smoothed.push_back(node->GetName());
        if (HasUserProperties(node))
            userProperties.push_back(node->GetName());
        for (int i = node->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(node->GetChild(i));
    }
    std::string text;
    AddPart(text, "colours replaced by textures", mReplacedColors);
    AddPart(text, "materials no polygon uses", unused);
    AddPart(text, "smoothing of the meshes of", smoothed);
    AddPart(text, "user properties of", userProperties);
    if (!text.empty())
        PostWarning("COLLADA cannot hold these, which are not written: " + text + ".");
}
