/*
 * Sets up and takes down state that the whole process shares, through static calls into the
 * resolver, the curve module, the default pivots and the plug-in map. The resolver gets a small
 * constant reader, defined here, which turns a document's information object into URLs. Start must
 * run before objects are made, and End undoes its steps.
 */
#include "vyksdk/scene/document/VykSceneProcessSetup.h"

#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/scene/animation/VykNodeTransform.h"
#include "vyksdk/iocore/base/VykPluginMap.h"
#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"

namespace vyk_scene_process_setup_detail {

// Reads a document's information object; no state, trivially destructible.
class SceneDocumentReader final : public VykXRefDocumentReader
{
public:
    VykXRefDocumentUrls GetUrls(const VykDocument& document) const override
    {
        VykXRefDocumentUrls urls;
        const VykDocumentInfo* info = document.GetDocumentInfo();
        // With no information object the result goes back as constructed; hasInfo is set only once
        // the three URLs are read.
        if (!info)
            return urls;
        urls.embeddedUrl = info->EmbeddedUrl.GetString();
        urls.documentUrl = info->DocumentUrl.GetString();
        urls.srcDocumentUrl = info->SrcDocumentUrl.GetString();
        urls.hasInfo = true;
        return urls;
    }

    const char* GetName(const VykDocument& document) const override { return document.GetName(); }
};

constinit const SceneDocumentReader kDocumentReader;

} // namespace vyk_scene_process_setup_detail

void VykSceneProcessSetup::Start() const
{
    // Before any object exists.
    VykXRefResolver::SetDocumentReader(&vyk_scene_process_setup_detail::kDocumentReader);
    KFCurve::InitModule();
    VykGetDefaultNodePivots().Reset();
    VykCreatePluginMap();
}

// Goes through the steps of Start in reverse, so the plug-in map, made last, is released first and
// the document reader is taken away last.
void VykSceneProcessSetup::End() const
{
    VykReleasePluginMap();
    KFCurve::ReleaseModule();
    // The shared default pivot record frees what nodes stored in it.
    VykGetDefaultNodePivots().Reset();
    VykXRefResolver::SetDocumentReader(nullptr);
}
