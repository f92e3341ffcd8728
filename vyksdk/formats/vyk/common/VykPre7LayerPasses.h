// Passes after reading VYK 6 files, whose geometries keep materials and
// textures in their layer elements.
#pragma once

class VykScene;

// Material elements in Index mode become IndexToDirect over the node's
// materials, texture elements of the texture channels turn their indices
// into references to the node's textures. An element without direct array
// ends the pass; what was done before stays.
void VykResolvePre7LayerElements(VykScene* scene);

// Textures held in texture layer elements move onto the channel properties
// of the nodes' materials; materials no polygon uses stay on their node,
// materials no node holds afterwards are destroyed.
void VykMovePre7LayerTexturesToMaterials(VykScene* scene);
