// Shared by the shading tests of the VYK 6 and VYK 7 layouts: a phong
// material off its defaults, a binding table and a binding operator with
// entries of every type, a layered texture of three inputs, and the
// comparison of written and read entries.
#pragma once
#include "vyksdk/scene/materials/VykBindingOperator.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykImplementation.h"
#include "vyksdk/scene/materials/VykLayeredTexture.h"
#include "vyksdk/scene/materials/VykSurfacePhong.h"
#include "vyksdk/scene/document/VykScene.h"

#include <gtest/gtest.h>

#include <string>

namespace vyk_shading_test {

// "phong": every colour and factor off its default, multi-layer.
inline VykSurfacePhong* AddPhong(VykScene* scene, const VykDouble3& reflection)
{
    VykSurfacePhong* phong = VykSurfacePhong::Create(scene, "phong");
    phong->DiffuseColor.Set(VykDouble3(0.2, 0.4, 0.6));
    phong->DiffuseFactor.Set(0.5);
    phong->SpecularColor.Set(VykDouble3(1.0, 0.5, 0.25));
    phong->ShininessExponent.Set(12.0);
    phong->ReflectionColor.Set(reflection);
    phong->ReflectionFactor.Set(0.5);
    phong->TransparentColor.Set(VykDouble3(0.5, 0.5, 0.5));
    phong->TransparencyFactor.Set(0.5);
    phong->MultiLayer.Set(true);
    return phong;
}

// The table "table" (a property to a semantic entry, a constant to an
// unknown one) on the implementation, and the operator "operator" (an
// operator to a property entry); the table is returned.
inline VykBindingTable* AddTableAndOperator(VykScene* scene, VykImplementation* implementation)
{
    VykBindingTable* table = VykBindingTable::Create(scene, "table");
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
    return table;
}

// "layered", of the file textures "input0" to "input2" with the blend modes
// and alphas 0.25, 0.5 and 1.
inline VykLayeredTexture* AddLayeredTexture(VykScene* scene, const int (&modes)[3])
{
    VykLayeredTexture* layered = VykLayeredTexture::Create(scene, "layered");
    const double alphas[] = {0.25, 0.5, 1.0};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "input" + std::to_string(i);
        layered->GetRootProperty().ConnectSrcObject(VykFileTexture::Create(scene, name.c_str()));
        layered->SetTextureBlendMode(i, modes[i]);
        layered->SetTextureAlpha(i, alphas[i]);
    }
    return layered;
}

// The read table or operator has the written one's entries.
inline void ExpectSameEntries(const VykBindingTableBase* expected, const VykBindingTableBase* actual,
                              const char* name)
{
    ASSERT_EQ(actual->GetEntryCount(), expected->GetEntryCount()) << name;
    for (size_t i = 0; i < expected->GetEntryCount(); ++i) {
        EXPECT_STREQ(actual->GetEntry(i).GetSource(), expected->GetEntry(i).GetSource());
        EXPECT_STREQ(actual->GetEntry(i).GetDestination(), expected->GetEntry(i).GetDestination());
        EXPECT_STREQ(actual->GetEntry(i).GetEntryType(true), expected->GetEntry(i).GetEntryType(true));
        EXPECT_STREQ(actual->GetEntry(i).GetEntryType(false), expected->GetEntry(i).GetEntryType(false));
    }
}

// Expects the layered texture's first inputs to hold the blend modes and
// alphas, in order.
inline void ExpectBlendModesAndAlphas(const VykLayeredTexture* layered, const int (&modes)[3],
                                      const double (&alphas)[3])
{
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        int mode = -1;
        double alpha = -1.0;
        EXPECT_TRUE(layered->GetTextureBlendMode(i, mode));
        EXPECT_TRUE(layered->GetTextureAlpha(i, alpha));
        EXPECT_EQ(mode, modes[i]);
        EXPECT_DOUBLE_EQ(alpha, alphas[i]);
    }
}

} // namespace vyk_shading_test
