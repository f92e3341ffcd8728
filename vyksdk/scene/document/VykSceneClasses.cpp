// The table of the scene library's classes, in their registration order (a
// parent before its children), and what registration installs along with
// some of them.
#include "vyksdk/scene/document/VykSceneClasses.h"

#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/iocore/base/VykCallback.h"
#include "vyksdk/iocore/base/VykEmbeddedFileCallback.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/scene/animation/VykAnimCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveBase.h"
#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveKey.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimEvaluator.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/scene/animation/VykDefaultKeyImplementation.h"
#include "vyksdk/scene/animation/evaluation/VykAnimEvalClassic.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/scene/document/VykCollectionExclusive.h"
#include "vyksdk/scene/document/VykContainer.h"
#include "vyksdk/scene/document/VykContainerTemplate.h"
#include "vyksdk/scene/document/VykDisplayLayer.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykEnvironment.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykObjectMetaData.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/document/VykSelectionNode.h"
#include "vyksdk/scene/document/VykSelectionSet.h"
#include "vyksdk/scene/geometry/VykBlendShape.h"
#include "vyksdk/scene/geometry/VykBlendShapeChannel.h"
#include "vyksdk/scene/geometry/VykBoundary.h"
#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykCluster.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykGeometry.h"
#include "vyksdk/scene/geometry/VykGeometryBase.h"
#include "vyksdk/scene/geometry/VykGeometryWeightedMap.h"
#include "vyksdk/scene/geometry/VykLayerContainer.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/geometry/VykNurbs.h"
#include "vyksdk/scene/geometry/VykNurbsCurve.h"
#include "vyksdk/scene/geometry/VykNurbsSurface.h"
#include "vyksdk/scene/geometry/VykPatch.h"
#include "vyksdk/scene/geometry/VykProceduralGeometry.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/scene/geometry/VykSkin.h"
#include "vyksdk/scene/geometry/VykSubDeformer.h"
#include "vyksdk/scene/geometry/VykSubDiv.h"
#include "vyksdk/scene/geometry/VykTrimNurbsSurface.h"
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"
#include "vyksdk/scene/materials/VykAudio.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingOperatorFunction.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykBindingTableBase.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykLibrary.h"
#include "vyksdk/scene/materials/VykMediaClip.h"
#include "vyksdk/scene/materials/VykProceduralTexture.h"
#include "vyksdk/scene/materials/VykProcessor.h"
#include "vyksdk/scene/materials/VykProcessorShaderDependency.h"
#include "vyksdk/scene/materials/VykProcessorXRefCopy.h"
#include "vyksdk/scene/materials/VykProcessorXRefCopyUserLibrary.h"
#include "vyksdk/scene/materials/VykSurfaceLambert.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCachedEffect.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykCameraManipulator.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/nodes/VykCameraSwitcher.h"
#include "vyksdk/scene/nodes/VykCharacter.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykConstraintAim.h"
#include "vyksdk/scene/nodes/VykConstraintCustom.h"
#include "vyksdk/scene/nodes/VykConstraintParent.h"
#include "vyksdk/scene/nodes/VykConstraintPosition.h"
#include "vyksdk/scene/nodes/VykConstraintRotation.h"
#include "vyksdk/scene/nodes/VykConstraintScale.h"
#include "vyksdk/scene/nodes/VykConstraintSingleChainIK.h"
#include "vyksdk/scene/nodes/VykControlSetPlug.h"
#include "vyksdk/scene/nodes/VykGenericNode.h"
#include "vyksdk/scene/nodes/VykLODGroup.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykMarker.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/VykNull.h"
#include "vyksdk/scene/nodes/VykOpticalReference.h"
#include "vyksdk/scene/nodes/VykSceneReference.h"
#include "vyksdk/scene/nodes/VykSkeleton.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"

namespace vyk_scene_classes_detail {

// VykAnimCurve takes VykAnimCurveKFCurve's allocator and the prefix
// "AnimCurve::", VykAnimCurveKFCurve's identifier designates VykAnimCurve's
// record, and the default key implementation becomes the key hooks.
void InstallCurveImplementation()
{
    // The row of VykAnimCurve is a VYK_ABSTRACT one and passes no allocator, so this is where the
    // class gets one: a curve asked for by VykAnimCurve's identifier is then built as a
    // VykAnimCurveKFCurve. This function is the hook of the VykAnimCurveKFCurve row, which comes
    // after the VykAnimCurve row, so both rows have been handled by the time it runs.
    VykAnimCurve::ClassId.SetAllocator(&VykAnimCurveKFCurve::Allocate);
    // The assignment goes from the parent's identifier to the child's, not the other way round:
    // from here on both names lead to one record, and a curve reports the same class whichever of
    // the two it was asked for by. It has to follow the registration of the VykAnimCurveKFCurve
    // row, because it replaces what that identifier designated until now.
    VykAnimCurveKFCurve::ClassId = VykAnimCurve::ClassId;
    // Both curve rows pass nullptr in the prefix column, so the prefix comes from this call alone.
    // As the two identifiers now share a record, setting it through VykAnimCurve is enough for
    // both.
    VykAnimCurve::ClassId.SetObjectNamePrefix("AnimCurve::");
    // The three hooks form a set and are exchanged together: a key's data made by one
    // implementation has to be copied and destroyed by the same one. They are static settings of
    // VykAnimCurveKey, so they hold for the class as a whole and not for a single curve or key,
    // and they belong in place before the first key is made.
    VykAnimCurveKey::SetCreateHook(&VykCreateDefaultKey);
    VykAnimCurveKey::SetCopyHook(&VykCopyDefaultKey);
    VykAnimCurveKey::SetDestroyHook(&VykDestroyDefaultKey);
}

// The counterpart of hooks that rows of the table run at registration, handed to kVykSceneClasses
// as its last member. It goes backwards through them: the VykBindingOperator row stands below the
// VykAnimEvalClassic row, so what the former installed is taken away first. A hook added to a row
// that registers something outside the table needs its undoing placed here in the same reversed
// order.
void Uninstall()
{
    // Pairs with VykRegisterBindingOperatorFunctions, the hook in the last column of the
    // VykBindingOperator row.
    VykUnregisterBindingOperatorFunctions();
    // Pairs with VykLogMsg::RegisterStandardKinds, which is hooked to the VykAnimEvalClassic row
    // although it concerns messages and not evaluators; moving or removing that row also moves or
    // removes the registration.
    VykLogMsg::UnregisterStandardKinds();
}

// The classes every scene makes, and those every import into a scene makes
// again after the scene was emptied (stacks, layers, curve nodes, curves,
// meshes, lights, nulls, materials, file textures): their DefineProperties
// gives every instance the same properties, and what it gives with forceSet
// true on an empty class page and then pushes up is what the page already
// holds when it finds every property there. Their class pages are kept between instances,
// so that a scene made and destroyed alone in a manager, or filled and
// emptied again, does not fill them again.
bool KeepsClassPage(const VykClassId* classId)
{
    // The list holds addresses of the static identifiers and reads nothing from them, so the
    // answer does not depend on whether the classes are registered yet. A class may be added only
    // if its DefineProperties gives every instance the same properties; if they differed from one
    // instance to the next, a kept page would carry what an earlier instance put there over to a
    // later one.
    const VykClassId* const kept[] = {
        &VykScene::ClassId,         &VykDocumentInfo::ClassId, &VykNode::ClassId,          &VykCamera::ClassId,
        &VykGlobalSettings::ClassId, &VykAnimEvalClassic::ClassId, &VykAnimStack::ClassId,  &VykAnimLayer::ClassId,
        &VykAnimCurveNode::ClassId, &VykMesh::ClassId,         &VykLight::ClassId,         &VykNull::ClassId,
        &VykSurfaceLambert::ClassId, &VykSurfacePhong::ClassId, &VykFileTexture::ClassId,
        // The curves' record (VykAnimCurveKFCurve's identifier designates it).
        &VykAnimCurve::ClassId};
    // A plain scan is enough for sixteen entries, and their order has no effect on the result.
    for (const VykClassId* id : kept) {
        // Identity of the address decides, not equality of the identifiers and not descent. The
        // address of VykCamera::ClassId gives true, while that of VykCameraStereo::ClassId gives
        // false although its parent is VykCamera. A copy of an identifier held in a variable has
        // an address of its own and gives false too, and so does VykAnimCurveKFCurve::ClassId,
        // even though it designates the record of VykAnimCurve.
        if (id == classId)
            return true;
    }
    // The answer for every class not listed, and for a null pointer, since no entry is null.
    // Leaving a class out is the cautious choice: its page is then simply not kept between
    // instances.
    return false;
}

// Macros are used because a template cannot turn a class name into text: #Class yields the name
// exactly as the row spells it, so the registered name and the C++ type cannot drift apart. The
// VykNull row, for example, becomes VykCreatedClass<VykNull, VykNodeAttribute>("VykNull",
// "NodeAttribute", "Null", nullptr). The variable part carries the two type names and the prefix,
// and optionally a hook as a fourth argument. Both macros are undefined again right after the
// table.
#define VYK_CREATED(Class, Parent, ...) VykCreatedClass<Class, Parent>(#Class, __VA_ARGS__)
// Takes the same columns as VYK_CREATED but is meant for classes that have no allocator of their
// own and serve as parents, such as VykMediaClip for VykAudio and VykVideo. Such a row may still
// carry a file type name or a prefix. It must stand above the rows naming it as parent, as any
// other parent must.
#define VYK_ABSTRACT(Class, Parent, ...) VykAbstractClass<Class, Parent>(#Class, __VA_ARGS__)

// Columns: class, parent, file type name, type name, object-name prefix, then
// what is installed right after the row. The IO library's classes take their
// places between these rows when the tables are composed.
constexpr VykClassRow kRows[] = {
    {"VykObject", &VykObject::ClassId, nullptr, &VykObject::Allocate, "Object", "", nullptr, nullptr, 0},
    VYK_CREATED(VykThumbnail, VykObject, "Thumbnail", "", "Thumbnail::"),
    VYK_CREATED(VykDocumentInfo, VykObject, "SceneInfo", "", nullptr),
    VYK_CREATED(VykGeometryWeightedMap, VykObject, "GeometryWeightedMap", "", "GeometryWeightedMap::"),
    VYK_CREATED(VykPose, VykObject, "Pose", "", "Pose::"),
    VYK_CREATED(VykControlSetPlug, VykObject, "ControlSetPlug", "ControlSetPlug", "ControlSetPlug::"),
    VYK_CREATED(VykCharacterPose, VykObject, "Pose", "CharacterPose", "Pose::"),
    VYK_CREATED(VykCache, VykObject, "Cache", "", "Cache::"),
    VYK_CREATED(VykGlobalSettings, VykObject, "GlobalSettings", "", nullptr),
    VYK_CREATED(VykEnvironment, VykObject, "KVykEnvironment", "", "KVykEnvironment::"),
    VYK_CREATED(VykObjectMetaData, VykObject, "ObjectMetaData", "ObjectMetaData", "ObjectMetaData::"),
    VYK_CREATED(VykCollection, VykObject, "Collection", "", "Collection::"),
    VYK_CREATED(VykCollectionExclusive, VykCollection, "CollectionExclusive", "", "CollectionExclusive::"),
    VYK_CREATED(VykDocument, VykCollection, "Document", "", "Document::"),
    VYK_CREATED(VykScene, VykDocument, "Scene", "", "Scene::"),
    VYK_CREATED(VykLibrary, VykDocument, nullptr, nullptr, nullptr),
    VYK_CREATED(VykContainer, VykObject, "Container", "Container", "Container::"),
    VYK_CREATED(VykContainerTemplate, VykObject, "Container", "ContainerTemplate", nullptr),
    VYK_CREATED(VykSceneReference, VykObject, "SceneReference", "SceneReference", "SceneReference::"),
    VYK_CREATED(VykSelectionSet, VykCollection, "Collection", "SelectionSet", "SelectionSet::"),
    VYK_CREATED(VykSelectionNode, VykObject, "SelectionNode", "", "SelectionNode::"),
    VYK_CREATED(VykDisplayLayer, VykCollectionExclusive, "CollectionExclusive", "DisplayLayer", "DisplayLayer::"),
    VYK_ABSTRACT(VykMediaClip, VykObject, nullptr, nullptr, nullptr),
    VYK_CREATED(VykAudioLayer, VykCollection, "AudioLayer", "", "AudioLayer::"),
    VYK_CREATED(VykAudio, VykMediaClip, "Audio", "Clip", "Audio::"),
    VYK_CREATED(VykAnimStack, VykCollection, "AnimationStack", "", "AnimStack::"),
    VYK_CREATED(VykAnimLayer, VykCollection, "AnimationLayer", "", "AnimLayer::"),
    VYK_CREATED(VykAnimCurveNode, VykObject, "AnimationCurveNode", "", "AnimCurveNode::"),
    VYK_ABSTRACT(VykAnimCurveBase, VykObject, nullptr, nullptr, nullptr),
    VYK_ABSTRACT(VykAnimCurve, VykAnimCurveBase, "AnimationCurve", "", nullptr),
    VYK_CREATED(VykAnimCurveKFCurve, VykAnimCurve, "AnimationCurve", "", nullptr, &InstallCurveImplementation),
    VYK_ABSTRACT(VykAnimEvaluator, VykObject, nullptr, nullptr, "AnimEvaluator::"),
    VYK_CREATED(VykAnimEvalClassic, VykAnimEvaluator, "AnimationEvaluator", "", nullptr, &VykLogMsg::RegisterStandardKinds),
    VYK_ABSTRACT(VykCallback, VykObject, nullptr, nullptr, nullptr),
    VYK_CREATED(VykEmbeddedFileCallback, VykCallback, nullptr, nullptr, nullptr),
    VYK_CREATED(VykNode, VykObject, "Model", "", "Model::"),
    VYK_CREATED(VykGenericNode, VykObject, "GenericNode", "GenericNode", ""),
    VYK_CREATED(VykDeformer, VykObject, "Deformer", "", "Deformer::"),
    VYK_CREATED(VykSubDeformer, VykObject, "SubDeformer", "", "SubDeformer::"),
    VYK_CREATED(VykConstraint, VykObject, "Constraint", "Constraint", "Constraint::"),
    VYK_CREATED(VykVideo, VykMediaClip, "Video", "Clip", "Video::"),
    VYK_CREATED(VykSurfaceMaterial, VykObject, "Material", "", "Material::"),
    VYK_CREATED(VykNodeAttribute, VykObject, "NodeAttribute", "NodeAttribute", "NodeAttribute::"),
    VYK_CREATED(VykSkin, VykDeformer, "Deformer", "Skin", nullptr),
    VYK_CREATED(VykBlendShape, VykDeformer, "Deformer", "BlendShape", nullptr),
    VYK_CREATED(VykVertexCacheDeformer, VykDeformer, "Deformer", "VertexCacheDeformer", nullptr),
    VYK_CREATED(VykCluster, VykSubDeformer, "Deformer", "Cluster", nullptr),
    VYK_CREATED(VykBlendShapeChannel, VykSubDeformer, "Deformer", "BlendShapeChannel", nullptr),
    VYK_CREATED(VykConstraintAim, VykConstraint, "Constraint", "Aim", nullptr),
    VYK_CREATED(VykConstraintParent, VykConstraint, "Constraint", "Parent-Child", nullptr),
    VYK_CREATED(VykConstraintPosition, VykConstraint, "Constraint", "Position From Positions", nullptr),
    VYK_CREATED(VykConstraintRotation, VykConstraint, "Constraint", "Rotation From Rotations", nullptr),
    VYK_CREATED(VykConstraintScale, VykConstraint, "Constraint", "Scale From Scales", nullptr),
    VYK_CREATED(VykCharacter, VykConstraint, "Constraint", "Character", nullptr),
    VYK_CREATED(VykConstraintSingleChainIK, VykConstraint, "Constraint", "Single Chain IK", nullptr),
    VYK_CREATED(VykConstraintCustom, VykConstraint, "Constraint", "Custom", nullptr),
    VYK_CREATED(VykCachedEffect, VykNodeAttribute, nullptr, nullptr, nullptr),
    VYK_CREATED(VykLODGroup, VykNodeAttribute, "NodeAttribute", "LodGroup", nullptr),
    VYK_CREATED(VykNull, VykNodeAttribute, "NodeAttribute", "Null", nullptr),
    VYK_CREATED(VykMarker, VykNodeAttribute, nullptr, nullptr, nullptr),
    VYK_CREATED(VykCamera, VykNodeAttribute, "NodeAttribute", "Camera", nullptr),
    VYK_CREATED(VykCameraStereo, VykCamera, "NodeAttribute", "CameraStereo", nullptr),
    VYK_CREATED(VykCameraSwitcher, VykNodeAttribute, "NodeAttribute", "CameraSwitcher", nullptr),
    VYK_CREATED(VykLight, VykNodeAttribute, "NodeAttribute", "Light", nullptr),
    VYK_CREATED(VykSkeleton, VykNodeAttribute, nullptr, nullptr, nullptr),
    VYK_CREATED(VykOpticalReference, VykNodeAttribute, "NodeAttribute", "Optical", nullptr),
    VYK_CREATED(VykLayerContainer, VykNodeAttribute, nullptr, nullptr, nullptr),
    VYK_CREATED(VykGeometryBase, VykLayerContainer, "Geometry", "", "Geometry::"),
    VYK_CREATED(VykShape, VykGeometryBase, "Geometry", "Shape", nullptr),
    VYK_CREATED(VykGeometry, VykGeometryBase, nullptr, nullptr, nullptr),
    VYK_CREATED(VykMesh, VykGeometry, "Geometry", "Mesh", nullptr),
    VYK_CREATED(VykPatch, VykGeometry, "Geometry", "Patch", nullptr),
    VYK_CREATED(VykNurbs, VykGeometry, "Geometry", "Nurb", nullptr),
    VYK_CREATED(VykNurbsSurface, VykGeometry, "Geometry", "NurbsSurface", nullptr),
    VYK_CREATED(VykNurbsCurve, VykGeometry, "Geometry", "NurbsCurve", nullptr),
    VYK_CREATED(VykLine, VykGeometry, "Geometry", "Line", nullptr),
    VYK_CREATED(VykTrimNurbsSurface, VykGeometry, "Geometry", "TrimNurbsSurface", nullptr),
    VYK_CREATED(VykBoundary, VykGeometry, "Geometry", "Boundary", nullptr),
    VYK_CREATED(VykProceduralGeometry, VykGeometry, "Geometry", "", nullptr),
    VYK_CREATED(VykSubDiv, VykGeometry, "Geometry", "Subdiv", nullptr),
    VYK_CREATED(VykImplementation, VykObject, "Implementation", "", "Implementation::"),
    VYK_ABSTRACT(VykBindingTableBase, VykObject, nullptr, nullptr, nullptr),
    VYK_CREATED(VykBindingTable, VykBindingTableBase, "BindingTable", "", "BindingTable::"),
    VYK_CREATED(VykBindingOperator, VykBindingTableBase, "BindingOperator", "", "BindingOperator::", &VykRegisterBindingOperatorFunctions),
    VYK_CREATED(VykTexture, VykObject, nullptr, nullptr, nullptr),
    VYK_CREATED(VykFileTexture, VykTexture, "Texture", "", "Texture::"),
    VYK_CREATED(VykLayeredTexture, VykTexture, "LayeredTexture", "", "LayeredTexture::"),
    VYK_CREATED(VykProceduralTexture, VykTexture, "ProceduralTexture", "", "ProceduralTexture::"),
    VYK_CREATED(VykSurfaceLambert, VykSurfaceMaterial, "Material", "", nullptr),
    VYK_CREATED(VykSurfacePhong, VykSurfaceLambert, "Material", "", nullptr),
    VYK_CREATED(VykCameraManipulator, VykObject, nullptr, nullptr, nullptr),
    VYK_CREATED(VykProcessor, VykObject, nullptr, nullptr, nullptr),
    VYK_CREATED(VykProcessorXRefCopy, VykProcessor, nullptr, nullptr, nullptr),
    VYK_CREATED(VykProcessorXRefCopyUserLibrary, VykProcessorXRefCopy, nullptr, nullptr, nullptr),
    VYK_CREATED(VykProcessorShaderDependency, VykProcessor, nullptr, nullptr, nullptr),
};

#undef VYK_CREATED
#undef VYK_ABSTRACT

// Takes the address of kVykSceneClasses before its definition below, which works because the
// header declares the table extern and the address of a static object is a constant expression.
// The array has static storage as well, so the catalogue that refers to it never outlives it in
// use.
constinit const VykClassTable* const kTables[] = {&kVykSceneClasses};

} // namespace vyk_scene_classes_detail

// The members are, in order, the rows, the test for classes whose page is kept, and the function
// that undoes the row hooks. constinit makes the build fail if a row ever needs code to run at
// start-up, which keeps the promise made in the header. A const object would normally be local to
// its source file; the extern declaration in the included header is what lets other files link to
// it.
constinit const VykClassTable kVykSceneClasses{vyk_scene_classes_detail::kRows, &vyk_scene_classes_detail::KeepsClassPage,
                                               &vyk_scene_classes_detail::Uninstall};

// Built from an array of table pointers and not from the table itself, so the same type can also
// describe several tables; here the array has a single entry. It is constant-initialised like the
// table, so neither depends on the order in which source files are initialised.
constinit const VykClassTableCatalogue kVykSceneCatalogue{vyk_scene_classes_detail::kTables};
