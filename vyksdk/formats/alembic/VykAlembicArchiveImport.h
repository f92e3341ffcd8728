// The scene import of an open Alembic archive, which the reader plug-in runs.
#pragma once

#include "components/alembic/abc/VykAbcObject.h"

class VykAlembicArchive;
class VykNode;
class VykScene;

// Builds the archive's nodes, meshes, deformers, materials and transform
// animation in scene, advancing the archive's progress tracker per object;
// false for a null scene or archive not open and when the run is cancelled
// (the caller then takes away what was made). What one import made (the
// materials) stays in the archive for the next one.
bool VykAlembicImportScene(VykAlembicArchive& archive, VykScene* scene);
// The mesh of obj as the attribute of node at the sample nearest seconds.
void VykAlembicImportMesh(VykAlembicArchive& archive, VykNode* node, const vykabc::IObject& obj, VykScene* scene,
                          double seconds);
