/*
 * Keeps two lists as child properties named "Level0", "Level1" and so on under two compounds, one
 * of thresholds and one of display levels. Writes to both go through FindOrAppendLevel, which
 * finds an existing child or appends the next one and refuses an index past the count. The child
 * counts are cached per list and filled on demand by Recount. A threshold is stored as a distance
 * in either mode, and ThresholdsUsedAsPercentage decides which overloads accept a value and which
 * report success.
 */
#include "vyksdk/scene/nodes/VykLODGroup.h"

#include "vyksdk/scene/nodes/VykAttributeProperties.h"

#include <cstdio>

VYK_OBJECT_IMPLEMENT(VykLODGroup)

namespace vyk_lod_group_detail {

using T = VykStandardDataType;
using K = VykTableDefault;

// clang-format off
const VykMemberPropertyRow<VykLODGroup> kProperties[] = {
    {&VykLODGroup::ThresholdsUsedAsPercentage, {"ThresholdsUsedAsPercentage", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&VykLODGroup::MinMaxDistance, {"MinMaxDistance", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&VykLODGroup::MinDistance, {"MinDistance", T::Number, K::Number, {-100.0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&VykLODGroup::MaxDistance, {"MaxDistance", T::Number, K::Number, {100.0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
    {&VykLODGroup::WorldSpace, {"WorldSpace", T::Bool, K::Bool, {0, 0, 0}, 0, false, 0, 0, kVykNoEnumNames}},
};
// clang-format on

struct LevelName {
    // The longest result, "Level-2147483648", takes 16 characters and a terminator, so no index is
    // cut short.
    char text[25];
    explicit LevelName(int32_t index) { std::snprintf(text, sizeof(text), "Level%d", index); }
};

// Wraps a percentage in a VykDistance so that both modes share one stored type; the centimetre
// unit is only a carrier. The value is narrowed to float, so 0.1 becomes about 0.100000001.
VykDistance Percentage(double percentage)
{
    return VykDistance(static_cast<float>(percentage), VykSystemUnit::cm);
}

} // namespace vyk_lod_group_detail

VykLODGroup::VykLODGroup(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykLODGroup::~VykLODGroup() = default;

VykObject& VykLODGroup::Copy(const VykObject& other)
{
    // The class ids must be equal, so a source of a derived class is refused too. The caller gets
    // this object back unchanged, with no sign of the refusal.
    if (&other == this || other.GetClassId() != GetClassId())
        return *this;
    return VykNodeAttribute::Copy(other);
}

void VykLODGroup::Construct(const VykObject* source)
{
    VykNodeAttribute::Construct(source);
    // Zero forces a count at first use, which takes in the children the compounds hold by then.
    thresholdCount = 0;
    displayLevelCount = 0;
}

void VykLODGroup::DefineProperties(bool forceSet)
{
    VykNodeAttribute::DefineProperties(forceSet);
    VykDefineTableProperties(this, vyk_lod_group_detail::kProperties, forceSet);
    const VykDataType& compound = VykGetStandardDataType(VykStandardDataType::Compound);
    // Both compounds are made outside the table and without forceSet; FindOrAppendLevel adds their
    // children later.
    Thresholds = VykProperty::CreateOnObject(this, compound, "Thresholds");
    DisplayLevels = VykProperty::CreateOnObject(this, compound, "DisplayLevels");
}

VykStringList VykLODGroup::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("LodGroup");
    return flags;
}

int32_t VykLODGroup::GetAttributeType() const
{
    return static_cast<int32_t>(VykAttributeType::LODGroup);
}

// Walks the sibling chain only while count is 0 and writes the result into the caller's cache. A
// non-zero count is returned as it is, so whoever adds a child must raise it as well.
int32_t VykLODGroup::Recount(const VykProperty& compound, int32_t& count)
{
    if (count != 0)
        return count;
    for (VykProperty child = compound.GetChild(); child.IsValid(); child = child.GetSibling())
        ++count;
    return count;
}

VykProperty VykLODGroup::FindLevel(const VykProperty& compound, int32_t index)
{
    return compound.Find(vyk_lod_group_detail::LevelName(index).text);
}

// With two levels, index 0 or 1 finds a child, index 2 creates "Level2" and raises the count to 3,
// and index 3 gives an invalid property.
VykProperty VykLODGroup::FindOrAppendLevel(VykProperty& compound, int32_t& count, int32_t index,
                                           VykStandardDataType dataType)
{
    // The count must be filled before the range test: with two uncounted levels, a cached 0 would
    // make index 1 look out of range.
    Recount(compound, count);
    if (!compound.IsValid() || index < 0 || index > count)
        return VykProperty();
    const vyk_lod_group_detail::LevelName name(index);
    VykProperty child = compound.Find(name.text);
    // Only the index right after the last level creates a child. One missing below the count is
    // not made anew and comes back invalid.
    if (!child.IsValid() && index == count) {
        child = VykProperty::CreateChild(compound, VykGetStandardDataType(dataType), name.text, "");
        // Raised only once the child exists, so after a failed creation the same index can be
        // tried again.
        if (child.IsValid())
            ++count;
    }
    return child;
}

// ---- Thresholds

int32_t VykLODGroup::GetNumThresholds()
{
    return Recount(Thresholds, thresholdCount);
}

// Does not look at the mode; the public setters test it before they come here.
bool VykLODGroup::StoreThreshold(int32_t index, const VykDistance& distance)
{
    VykProperty child = FindOrAppendLevel(Thresholds, thresholdCount, index, VykStandardDataType::Distance);
    if (!child.IsValid())
        return false;
    child.Set(distance);
    return true;
}

bool VykLODGroup::ReadThreshold(int32_t index, VykDistance& out)
{
    if (!Thresholds.IsValid() || index < 0 || index >= GetNumThresholds())
        return false;
    const VykProperty child = FindLevel(Thresholds, index);
    if (!child.IsValid())
        return false;
    out = child.GetDistance();
    return true;
}

bool VykLODGroup::AddThreshold(const VykDistance& distance)
{
    // The current count as index means append. In percentage mode SetThreshold refuses, and
    // nothing is added.
    return SetThreshold(GetNumThresholds(), distance);
}

bool VykLODGroup::AddThreshold(double percentage)
{
    return SetThreshold(GetNumThresholds(), percentage);
}

bool VykLODGroup::SetThreshold(int32_t index, const VykDistance& distance)
{
    if (ThresholdsUsedAsPercentage.GetBool())
        return false;
    return StoreThreshold(index, distance);
}

bool VykLODGroup::SetThreshold(int32_t index, double percentage)
{
    if (!ThresholdsUsedAsPercentage.GetBool())
        return false;
    return StoreThreshold(index, vyk_lod_group_detail::Percentage(percentage));
}

bool VykLODGroup::GetThreshold(int32_t index, VykDistance& out)
{
    if (!ReadThreshold(index, out))
        return false;
    // The mode is tested after the read, so in percentage mode out receives the raw number
    // although the result is false.
    return !ThresholdsUsedAsPercentage.GetBool();
}

bool VykLODGroup::GetThreshold(int32_t index, double& out)
{
    // The local distance keeps out untouched when the threshold does not exist.
    VykDistance distance;
    if (!ReadThreshold(index, distance))
        return false;
    out = static_cast<double>(distance.GetValue());
    return ThresholdsUsedAsPercentage.GetBool();
}

// ---- Display levels

int32_t VykLODGroup::GetNumDisplayLevels()
{
    return Recount(DisplayLevels, displayLevelCount);
}

bool VykLODGroup::AddDisplayLevel(int32_t value)
{
    return SetDisplayLevel(GetNumDisplayLevels(), value);
}

bool VykLODGroup::SetDisplayLevel(int32_t index, int32_t value)
{
    VykProperty child = FindOrAppendLevel(DisplayLevels, displayLevelCount, index, VykStandardDataType::Enum);
    if (!child.IsValid())
        return false;
    child.SetInt(value);
    return true;
}

bool VykLODGroup::GetDisplayLevel(int32_t index, int32_t* out)
{
    if (index < 0 || index > GetNumDisplayLevels() || !DisplayLevels.IsValid())
        return false;
    const VykProperty child = FindLevel(DisplayLevels, index);
    if (!child.IsValid())
        return false;
    // A null out turns the call into a plain test of whether the level exists.
    if (out)
        *out = child.GetInt();
    return true;
}
