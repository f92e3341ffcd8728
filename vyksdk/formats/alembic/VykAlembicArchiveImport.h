// The scene import of an open Alembic archive: what the archive's ImportScene
// and ImportMesh members run, defined here with the formats, which know the
// scene classes.
#pragma once

#include "components/alembic/abc/VykAbcObject.h"

class VykAlembicArchive;
class VykNode;
class VykScene;

// See VykAlembicArchive::ImportScene.
bool VykAlembicImportScene(VykAlembicArchive& archive, VykScene* scene);
// See VykAlembicArchive::ImportMesh.
void VykAlembicImportMesh(VykAlembicArchive& archive, VykNode* node, const vykabc::IObject& obj, VykScene* scene,
                          double seconds);
