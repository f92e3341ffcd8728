// A pass after reading VYK 6 files: every subdivision surface on a node
// takes the node's second attribute as base mesh and, with more than two
// attributes, its last one as finest mesh.
#pragma once

class VykScene;

void VykAttachSubdivisionMeshes(VykScene* scene);
