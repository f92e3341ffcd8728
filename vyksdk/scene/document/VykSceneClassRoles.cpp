/*
 * Hands the kernel the static identifiers of four scene library classes and converts between
 * VykObject and the concrete types, which takes the full class definitions included here.
 */
#include "vyksdk/scene/document/VykSceneClassRoles.h"

#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLibrary.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"

const VykClassId& VykSceneClassRoles::DocumentClass() const { return VykDocument::ClassId; }
const VykClassId& VykSceneClassRoles::SceneClass() const { return VykScene::ClassId; }
const VykClassId& VykSceneClassRoles::ImplementationClass() const { return VykImplementation::ClassId; }
VykObject* VykSceneClassRoles::DocumentObject(VykDocument* document) const { return document; }
// The cast checks nothing at run time, so the object must already be known to be a VykDocument;
// null stays null.
VykDocument* VykSceneClassRoles::ObjectDocument(VykObject* object) const { return static_cast<VykDocument*>(object); }
const VykClassId& VykSceneClassRoles::LibraryClass() const { return VykLibrary::ClassId; }
VykScene* VykSceneClassRoles::ObjectScene(VykObject* object) const { return static_cast<VykScene*>(object); }
VykLibrary* VykSceneClassRoles::ObjectLibrary(VykObject* object) const { return static_cast<VykLibrary*>(object); }
