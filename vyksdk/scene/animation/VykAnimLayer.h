// An animation layer: the curve nodes that animate properties in one layer of
// a stack, with the settings that decide how its values combine with the
// layers below it.
#pragma once

#include "vyksdk/scene/document/VykCollection.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <cstdint>

class VykAnimCurveNode;

// "BlendMode" values.
enum class VykAnimBlendMode : int32_t {
    Additive = 0,
    Override = 1,
    OverridePassthrough = 2,
};

// "RotationAccumulationMode" values.
enum class VykAnimRotationAccumulation : int32_t {
    ByLayer = 0,   // through quaternions
    ByChannel = 1, // component by component
};

// "ScaleAccumulationMode" values.
enum class VykAnimScaleAccumulation : int32_t {
    Multiply = 0,
    Additive = 1,
};

class VykAnimLayer : public VykCollection
{
    VYK_OBJECT_DECLARE(VykAnimLayer, VykCollection)

    // Influence in percent (100.0, animatable).
    VykProperty Weight;
    VykProperty Mute;
    // Stored only: evaluation does not read them.
    VykProperty Solo;
    VykProperty Lock;
    // Display colour (0.8, 0.8, 0.8).
    VykProperty Color;
    VykProperty BlendMode;
    VykProperty RotationAccumulationMode;
    VykProperty ScaleAccumulationMode;
    // Bit t set: properties whose data type has base type code t blend as override.
    VykProperty BlendModeBypass;

    void DefineProperties(bool forceSet) override;
    // The layer itself.
    virtual VykAnimLayer* GetThis();

    // Writes the defaults of all nine properties.
    void Reset();

    // Nothing unless 1 <= type <= 24. Type 24 sets all of bits 0 to 23
    // (bypass true) or clears the whole mask (false); other types set or
    // clear their own bit.
    void SetBlendModeBypass(int32_t type, bool bypass);
    // The state of bit type for 1 <= type <= 23; false otherwise.
    bool GetBlendModeBypass(int32_t type) const;

    // A curve node for an animatable property, connected as a member of this
    // layer and as a source of the property (which becomes animated). Null
    // for an invalid or non-animatable property, or when the layer belongs to
    // no scene.
    VykAnimCurveNode* CreateCurveNode(VykProperty property);

    // Getters for blending.
    double GetWeight() const { return Weight.GetDouble(); }
    bool GetMute() const { return Mute.GetBool(); }
    int32_t GetBlendMode() const { return BlendMode.GetInt(); }
    int32_t GetRotationAccumulationMode() const { return RotationAccumulationMode.GetInt(); }
    int32_t GetScaleAccumulationMode() const { return ScaleAccumulationMode.GetInt(); }

protected:
    VykAnimLayer(VykManager* manager, const char* name);
    ~VykAnimLayer() override;
};
