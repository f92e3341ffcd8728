// The SDK's length unit: centimetres per scene unit, with a multiplier that the
// scene conversions apply to the scaling of converted nodes. A plain value.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstdint>

class VykNode;
class VykScene;

// What a unit conversion changes beside translations and scalings.
struct VykUnitConversionOptions {
    // The scaling of nodes that do not inherit their parent's scaling ("InheritType" 2).
    bool ScaleNonInheritingNodes = true;
    bool ScaleLimits = true;
    bool ScaleClusterMatrices = true;
    // Animated light intensity by decay type.
    bool ScaleLightIntensity = true;
    bool ScalePhotometricValues = true;
    bool ScaleClipPlanes = true;
};

inline constexpr VykUnitConversionOptions DefaultUnitConversionOptions{};

class VykSystemUnit
{
public:
    // The centimetre.
    constexpr VykSystemUnit() = default;
    constexpr VykSystemUnit(double scaleFactor, double multiplier)
        : mScaleFactor(scaleFactor), mMultiplier(multiplier)
    {
    }

    // Centimetres per unit.
    double GetScaleFactor() const { return mScaleFactor; }
    double GetMultiplier() const { return mMultiplier; }

    // Equal when both the scale factors and the multipliers differ by at most 1e-6.
    bool operator==(const VykSystemUnit& other) const;
    bool operator!=(const VykSystemUnit& other) const { return !(*this == other); }

    // The factor that turns a length in this unit into the target unit:
    // this scale factor / the target's. A scale factor of magnitude at most 2^-52
    // counts as 2^-52 when positive, as -2^-52 otherwise.
    double GetConversionFactorTo(const VykSystemUnit& target) const;
    // The factor that turns a length in the source unit into this unit.
    double GetConversionFactorFrom(const VykSystemUnit& source) const;

    // The name of the first predefined unit equal to this one, tested in the
    // order mm, cm, m, km, in, ft, yd, mi, dm: "m" or "meter" and the like;
    // "custom unit" when none is equal.
    VykString GetScaleFactorAsString(bool abbreviated = true) const;
    // "Meters" and the like; "Custom unit" when no predefined unit is equal.
    VykString GetScaleFactorLabel() const;
    // The plural label option lists show ("Millimeters", ..., "Custom unit"):
    // the scale-factor label.
    VykString GetPluralLabel() const { return GetScaleFactorLabel(); }

    // ---- Scene conversions into this unit. The factor k is the source unit's
    // clamped scale factor over this one's; a conversion whose scale factors
    // or k are not finite and positive changes nothing. Null options mean
    // DefaultUnitConversionOptions.
    // The scene's nodes, poses and unit from its global settings' unit: the
    // top-level nodes take the change on their translation and scaling, with
    // pivots adjusted so that each looks the same at the new scale.
    // "OriginalUnitScaleFactor" and "UnitScaleFactor" are rewritten even when
    // the units are equal.
    void ConvertScene(VykScene* scene, const VykUnitConversionOptions* options = nullptr) const;
    // The same through a "Vyk_Root" wrapper node whose scaling becomes
    // (k, k, k): the nodes below it keep their transforms. Nothing unless the
    // node passes IsVykRootNode.
    void ConvertSceneWithRoot(VykScene* scene, VykNode* vykRoot, const VykUnitConversionOptions* options = nullptr) const;
    // The nodes below the node, from the source unit; no multiplier, poses or
    // global settings.
    void ConvertChildren(VykNode* node, const VykSystemUnit& source,
                         const VykUnitConversionOptions* options = nullptr) const;

    static const VykSystemUnit mm;
    static const VykSystemUnit cm;
    static const VykSystemUnit dm;
    static const VykSystemUnit m;
    static const VykSystemUnit km;
    static const VykSystemUnit in;
    static const VykSystemUnit ft;
    static const VykSystemUnit yd;
    static const VykSystemUnit mi;

    // The nine predefined units in the order mm, cm, dm, m, km, in, ft, yd, mi,
    // the order in which option lists show them.
    static constexpr int kPredefinedUnitCount = 9;
    static const VykSystemUnit PredefinedUnits[kPredefinedUnitCount];

private:
    double mScaleFactor = 1.0;
    double mMultiplier = 1.0;
};

inline constexpr VykSystemUnit VykSystemUnit::mm{0.1, 1.0};
inline constexpr VykSystemUnit VykSystemUnit::cm{1.0, 1.0};
inline constexpr VykSystemUnit VykSystemUnit::dm{10.0, 1.0};
inline constexpr VykSystemUnit VykSystemUnit::m{100.0, 1.0};
inline constexpr VykSystemUnit VykSystemUnit::km{100000.0, 1.0};
inline constexpr VykSystemUnit VykSystemUnit::in{2.54, 1.0};
inline constexpr VykSystemUnit VykSystemUnit::ft{30.48, 1.0};
inline constexpr VykSystemUnit VykSystemUnit::yd{91.44, 1.0};
inline constexpr VykSystemUnit VykSystemUnit::mi{160934.4, 1.0};
inline constexpr VykSystemUnit VykSystemUnit::PredefinedUnits[VykSystemUnit::kPredefinedUnitCount] = {
    {0.1, 1.0}, {1.0, 1.0}, {10.0, 1.0}, {100.0, 1.0}, {100000.0, 1.0},
    {2.54, 1.0}, {30.48, 1.0}, {91.44, 1.0}, {160934.4, 1.0},
};
