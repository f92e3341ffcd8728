// A track of audio clips: a collection whose members are the clips, with
// mute, solo and lock switches, an animatable volume and a display colour.
#pragma once

#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykAudioLayer : public VykCollection
{
    VYK_OBJECT_DECLARE(VykAudioLayer, VykCollection)

    VykProperty Mute;   // "Mute", false
    VykProperty Solo;   // "Solo", false
    VykProperty Volume; // "Volume", 0.0, animatable
    VykProperty Lock;   // "Lock", false
    VykProperty Color;  // "Color", (0.8, 0.8, 0.8)

    void DefineProperties(bool forceSet) override;

    // Writes every property's default.
    void Reset();

protected:
    VykAudioLayer(VykManager* manager, const char* name);
    ~VykAudioLayer() override;
};
