// The "Vyk_Root" wrapper: a node put between the root node and all its
// children that carries an axis and unit change on its own transform, so that
// the nodes below keep theirs; and its removal, which hands the change back
// to the top-level nodes.
#pragma once

#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykSystemUnit.h"

class VykScene;

// Removes existing wrappers first; true without a new one when the scene is
// already in the axis system and unit. False, changing nothing, for a null
// scene or an axis system of the other handedness (a rotation cannot carry
// a mirror); false when the removal fails. The wrapper is a member node of
// the scene.
bool InsertVykRootNode(VykScene* scene, const VykAxisSystem& axisSystem, const VykSystemUnit& unit,
                       const VykUnitConversionOptions* options = nullptr);
// Every child of the root whose name contains "Vyk_Root": its axis change
// (read back from its rotation, which turns the axes of the children's
// system onto the scene's) and unit change (its X scale; 0 counts as 1) move
// onto its children, which take its place under the root in their order,
// with unchanged global transforms; the wrapper is destroyed. False, with
// nothing changed, for a null scene, one without root node, or a wrapper
// that mirrors or whose rotation turns no axis onto another.
bool RemoveVykRootNodes(VykScene* scene);
