/*
 * Names the classes that the scene level treats as document, scene and implementation, and
 * converts between a document and its object. ObjectDocument casts without a check, so its
 * argument must really be a document.
 */
#include "vyksdk/objectmodel/services/VykSceneClassRoles.h"

#include "vyksdk/materials/VykImplementation.h"
#include "vyksdk/objectmodel/document/VykDocument.h"
#include "vyksdk/objectmodel/document/VykScene.h"

const VykClassId& VykSceneClassRoles::DocumentClass() const { return VykDocument::ClassId; }
const VykClassId& VykSceneClassRoles::SceneClass() const { return VykScene::ClassId; }
const VykClassId& VykSceneClassRoles::ImplementationClass() const { return VykImplementation::ClassId; }
VykObject* VykSceneClassRoles::DocumentObject(VykDocument* document) const { return document; }
VykDocument* VykSceneClassRoles::ObjectDocument(VykObject* object) const { return static_cast<VykDocument*>(object); }
