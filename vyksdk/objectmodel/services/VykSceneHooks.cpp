// Offers the scene level to the object kernel (VykKernelHooks, taken by every
// manager's construction, so nothing here depends on static initialisation):
// the classes the kernel treats apart, the process-wide state of the
// subsystems above it, the built-in classes, each manager's services and the
// ownership rules of the scene's classes; the document reader of the
// external-reference resolver; and the node classes the materials ask for
// (VykMaterialNodeHooks).
#include "vyksdk/animation/KFCurve.h"
#include "vyksdk/animation/VykNodeTransform.h"
#include "vyksdk/fileio/base/VykPluginMap.h"
#include "vyksdk/fileio/base/VykXRefResolver.h"
#include "vyksdk/geometry/VykCluster.h"
#include "vyksdk/geometry/VykDeformer.h"
#include "vyksdk/geometry/VykGeometry.h"
#include "vyksdk/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/geometry/VykSkin.h"
#include "vyksdk/materials/VykImplementation.h"
#include "vyksdk/materials/VykMaterialNodeHooks.h"
#include "vyksdk/nodes/VykConstraint.h"
#include "vyksdk/nodes/VykLight.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/objectmodel/document/VykDocument.h"
#include "vyksdk/objectmodel/document/VykDocumentInfo.h"
#include "vyksdk/objectmodel/document/VykScene.h"
#include "vyksdk/objectmodel/kernel/VykCriteria.h"
#include "vyksdk/objectmodel/kernel/VykKernelHooks.h"
#include "vyksdk/objectmodel/services/VykBuiltInClasses.h"
#include "vyksdk/objectmodel/services/VykManagerServices.h"

namespace vyk_scene_hooks_detail {

void InstallDocumentReaderAndMaterialHooks();

void StartProcess()
{
    InstallDocumentReaderAndMaterialHooks();
    KFCurve::InitModule();
    VykGetDefaultNodePivots().Reset();
    VykCreatePluginMap();
}

void EndProcess()
{
    VykReleasePluginMap();
    KFCurve::ReleaseModule();
    // The shared default pivot record frees what nodes stored in it.
    VykGetDefaultNodePivots().Reset();
}

bool IsA(const VykObject* object, const VykClassId& classId)
{
    return object && classId.IsValid() && object->GetClassId().Is(classId);
}

// A scene owns all its sources; a node its attribute (unless another node
// shares it), constraints and deformers; a geometry its deformers and weight
// maps; a skin its clusters.
bool OwnsSource(const VykObject* owner, const VykObject* source, bool recursive)
{
    if (IsA(owner, VykScene::ClassId))
        return true;
    if (IsA(owner, VykNode::ClassId)) {
        if (IsA(source, VykNodeAttribute::ClassId)) {
            const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
            return source->GetRootProperty().GetDstObjectCountByCriteria(nodes) <= 1;
        }
        if (IsA(source, VykConstraint::ClassId) || IsA(source, VykDeformer::ClassId))
            return true;
    }
    if (IsA(owner, VykGeometry::ClassId) &&
        (IsA(source, VykDeformer::ClassId) || IsA(source, VykGeometryWeightedMap::ClassId)))
        return true;
    if (IsA(owner, VykSkin::ClassId) && IsA(source, VykCluster::ClassId))
        return true;
    return recursive;
}

VykObject* DocumentObject(VykDocument* document) { return document; }
VykDocument* ObjectDocument(VykObject* object) { return static_cast<VykDocument*>(object); }

constexpr VykKernelHooks MakeHooks()
{
    VykKernelHooks hooks;
    hooks.documentClass = &VykDocument::ClassId;
    hooks.sceneClass = &VykScene::ClassId;
    hooks.implementationClass = &VykImplementation::ClassId;
    hooks.documentObject = &DocumentObject;
    hooks.objectDocument = &ObjectDocument;
    hooks.startProcess = &StartProcess;
    hooks.endProcess = &EndProcess;
    hooks.registerClasses = &VykRegisterBuiltInClasses;
    hooks.unregisterClasses = &VykUnregisterBuiltInClasses;
    hooks.startManager = &VykManagerServices::Start;
    hooks.addSystemObjects = &VykManagerServices::AddSystemObjects;
    hooks.stopManager = &VykManagerServices::Stop;
    hooks.removeSystemObjects = &VykManagerServices::RemoveSystemObjects;
    hooks.endManager = &VykManagerServices::End;
    hooks.forgetObject = &VykManagerServices::ForgetObject;
    hooks.clearCaches = &VykManagerServices::ClearCaches;
    hooks.ownsSource = &OwnsSource;
    return hooks;
}

// Constant: the kernel reads it through VykSceneKernelHooks whenever a
// manager is made, also from a program's own static initialiser.
constinit const VykKernelHooks kHooks = MakeHooks();

VykXRefDocumentUrls DocumentUrls(const VykDocument* document)
{
    VykXRefDocumentUrls urls;
    const VykDocumentInfo* info = document->GetDocumentInfo();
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
    if (!VykNode::ClassId.IsValid())
        return false;
    const VykCriteria nodes = VykCriteria::ObjectType(VykNode::ClassId);
    VykNode* node = static_cast<VykNode*>(property.GetSrcObjectByCriteria(nodes, 0));
    if (!node)
        return false;
    out = node->EvaluateGlobalTransform(VykTime(0), 0, true);
    return true;
}

VykMaterialNodeHooks MakeMaterialHooks()
{
    VykMaterialNodeHooks hooks;
    hooks.lightClass = &VykLight::ClassId;
    hooks.nodeTransform = &NodeTransform;
    return hooks;
}

// Installed by the first manager, before any object exists.
void InstallDocumentReaderAndMaterialHooks()
{
    VykXRefResolver::SetDocumentReader({&DocumentUrls, &DocumentName});
    VykInstallMaterialNodeHooks(MakeMaterialHooks());
}

} // namespace vyk_scene_hooks_detail

extern "C" const VykKernelHooks* VykSceneKernelHooks() { return &vyk_scene_hooks_detail::kHooks; }

// The SDK's link names this symbol (CMakeLists.txt), so that a program linking
// the static SDK keeps this file, and with it the hooks, whatever it calls.
extern "C" const int VykSceneHooksLinked = 1;
