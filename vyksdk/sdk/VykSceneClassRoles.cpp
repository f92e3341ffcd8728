/*
 * Hands out the class ids of the document, scene and implementation types and converts between
 * object and document pointers.
 */
#include "vyksdk/sdk/VykSceneClassRoles.h"

#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"

const VykClassId& VykSceneClassRoles::DocumentClass() const { return VykDocument::ClassId; }
const VykClassId& VykSceneClassRoles::SceneClass() const { return VykScene::ClassId; }
const VykClassId& VykSceneClassRoles::ImplementationClass() const { return VykImplementation::ClassId; }
VykObject* VykSceneClassRoles::DocumentObject(VykDocument* document) const { return document; }
// Unchecked downcast: the object must really be a document; null stays null.
VykDocument* VykSceneClassRoles::ObjectDocument(VykObject* object) const { return static_cast<VykDocument*>(object); }
