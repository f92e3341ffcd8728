// The binding entries the shading round trips of every VYK version carry.
#pragma once

#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykImplementation.h"

namespace vyk_binding_test {

// Two entries of the table (a property bound to a semantic, a constant to
// a destination of unknown kind), the table connected to the
// implementation, and an operator "operator" with one entry of its own.
inline void AddBindingEntries(VykScene* scene, VykImplementation* implementation, VykBindingTable* table)
{
    VykBindingTableEntry& first = table->AddNewEntry();
    first.SetSource("phong.DiffuseColor");
    first.SetEntryType(kVykPropertyEntry, true);
    first.SetDestination("diffuse");
    first.SetEntryType(kVykSemanticEntry, false);
    VykBindingTableEntry& second = table->AddNewEntry();
    second.SetSource("0.5");
    second.SetEntryType(kVykConstantEntry, true);
    second.SetDestination("gloss");
    second.SetEntryType(kVykUnknownEntry, false);
    implementation->GetRootProperty().ConnectSrcObject(table);
    VykBindingOperator* op = VykBindingOperator::Create(scene, "operator");
    VykBindingTableEntry& opEntry = op->AddNewEntry();
    opEntry.SetSource("a");
    opEntry.SetEntryType(kVykOperatorEntry, true);
    opEntry.SetDestination("b");
    opEntry.SetEntryType(kVykPropertyEntry, false);
}

} // namespace vyk_binding_test
