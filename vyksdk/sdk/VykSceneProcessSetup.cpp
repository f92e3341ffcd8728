/*
 * Sets up and takes down process-wide state for the scene code. Start registers the helper
 * functions below as callbacks, then initialises the curve module, resets the default pivots and
 * creates the plug-in map. End releases the plug-in map before the curve module and resets the
 * pivots last.
 */
#include "vyksdk/sdk/VykSceneProcessSetup.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/iocore/base/VykPluginMap.h"
#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/scene/materials/VykMaterialNodeHooks.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/kernel/VykCriteria.h"

namespace vyk_scene_process_setup_detail {

VykXRefDocumentUrls DocumentUrls(const VykDocument* document)
{
    VykXRefDocumentUrls urls;
    const VykDocumentInfo* info = document->GetDocumentInfo();
    // With no info the record goes back as constructed; hasInfo is set only once the three URLs
    // are filled.
    if (!info)
        return urls;
    urls.embeddedUrl = info->EmbeddedUrl.GetString();
    urls.documentUrl = info->DocumentUrl.GetString();
    urls.srcDocumentUrl = info->SrcDocumentUrl.GetString();
    urls.hasInfo = true;
    return urls;
}

const char* DocumentName(const VykDocument* document) { return document->GetName(); }

bool NodeTransform(const VykProperty& property, VykAffineMatrix& out)
{
    // The criteria below are built from this id, so it has to be valid first.
    if (!VykNode::ClassId.IsValid())
        return false;
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    VykNode* node = static_cast<VykNode*>(property.GetSrcObjectByCriteria(nodes, 0));
    if (!node)
        return false;
    // Only the first matching source node counts, evaluated at time 0; out is left untouched
    // whenever false is returned.
    out = node->EvaluateGlobalTransform(VykTime(0), 0, true);
    return true;
}

VykMaterialNodeHooks MakeMaterialHooks()
{
    VykMaterialNodeHooks hooks;
    // Passed by address, so a later change to the id shows through the pointer.
    hooks.lightClass = &VykLight::ClassId;
    hooks.nodeTransform = &NodeTransform;
    return hooks;
}

} // namespace vyk_scene_process_setup_detail

void VykSceneProcessSetup::Start() const
{
    namespace detail = vyk_scene_process_setup_detail;
    // Before any object exists.
    VykXRefResolver::SetDocumentReader({&detail::DocumentUrls, &detail::DocumentName});
    VykInstallMaterialNodeHooks(detail::MakeMaterialHooks());
    KFCurve::InitModule();
    VykGetDefaultNodePivots().Reset();
    VykCreatePluginMap();
}

void VykSceneProcessSetup::End() const
{
    VykReleasePluginMap();
    KFCurve::ReleaseModule();
    // The shared default pivot record frees what nodes stored in it.
    VykGetDefaultNodePivots().Reset();
}
