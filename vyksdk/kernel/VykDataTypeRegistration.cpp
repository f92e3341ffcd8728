#include "vyksdk/kernel/VykDataTypeRegistration.h"

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykSet.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstring>

namespace vyk_data_type_registration_detail {

// Function-local and never destroyed, so that a manager made or destroyed by
// a program's static initialiser or exit function finds them.
struct Registry
{
    // The registered data types in registration order; the table owns them.
    VykArray<VykDataType> table;
    // Name (case-insensitive) to index in the table.
    VykCharPtrSet nameIndex{20};
    // Data types made by RegisterDataType under a name already taken: outside
    // the table, but destroyed with it so that none is lost.
    VykArray<VykDataType> unlisted;
};

Registry& GetRegistry()
{
    static Registry& registry = *new Registry();
    return registry;
}

struct OlderName
{
    const char* name;
    VykStandardDataType dataType;
};

// Older names, matched exactly when the index has no match.
constexpr OlderName kOlderNames[] = {
    {"bool", VykStandardDataType::Bool},       {"int", VykStandardDataType::Integer},
    {"ColorRGB", VykStandardDataType::Color},  {"ColorRGBA", VykStandardDataType::ColorAndAlpha},
    {"KTime", VykStandardDataType::Time},      {"KTimeCode", VykStandardDataType::TimeCode},
    {"enum", VykStandardDataType::Enum},       {"double", VykStandardDataType::Number},
    {"Vector2D", VykStandardDataType::Vector2}, {"Vector3D", VykStandardDataType::Vector},
    {"Vector4D", VykStandardDataType::Vector4}, {"float", VykStandardDataType::Float},
    {"matrix4x4", VykStandardDataType::Matrix},
};

constexpr VykStandardDataType kTextureChannelTypes[kVykTextureChannelCount] = {
    VykStandardDataType::Diffuse,          VykStandardDataType::DiffuseFactor,
    VykStandardDataType::Emissive,         VykStandardDataType::EmissiveFactor,
    VykStandardDataType::Ambient,          VykStandardDataType::AmbientFactor,
    VykStandardDataType::Specular,         VykStandardDataType::SpecularFactor,
    VykStandardDataType::Shininess,        VykStandardDataType::NormalMap,
    VykStandardDataType::Bump,             VykStandardDataType::Transparent,
    VykStandardDataType::TransparencyFactor, VykStandardDataType::Reflection,
    VykStandardDataType::ReflectionFactor, VykStandardDataType::Displacement,
    VykStandardDataType::VectorDisplacement,
};

// Filled when the data types are registered, reset when they are destroyed.
VykDataType gTextureChannels[kVykTextureChannelCount];

bool IsFree(const VykManager& manager, const char* name)
{
    return manager.FindDataTypeByName(name) == VykGetUndefinedDataType();
}

// Enters a valid data type into the table and the index.
void Enter(const VykDataType& dataType, const char* name)
{
    const int index = GetRegistry().table.Add(dataType);
    GetRegistry().nameIndex.Add(name, index);
}

} // namespace vyk_data_type_registration_detail

const VykDataType* VykGetTextureChannelDataType(int channel)
{
    if (channel < 0 || channel >= kVykTextureChannelCount)
        return nullptr;
    return &vyk_data_type_registration_detail::gTextureChannels[channel];
}

void VykManager::RegisterDataTypes()
{
    namespace detail = vyk_data_type_registration_detail;
    for (int i = 0; i < kVykStandardDataTypeCount; ++i) {
        const auto which = static_cast<VykStandardDataType>(i);
        const char* name = VykGetStandardDataTypeName(which);
        VykDataType& handle = VykGetStandardDataType(which);
        // Registered already (by an earlier call): keep the table's data type.
        const VykDataType present = FindDataTypeByName(name);
        if (present.IsValid()) {
            handle = present;
            continue;
        }
        VykDataType dataType(name, VykGetStandardDataTypeCode(which));
        if (dataType.IsValid())
            detail::Enter(dataType, name);
        handle = dataType;
    }
    // Resolved only now: before registration every handle is invalid.
    for (int channel = 0; channel < kVykTextureChannelCount; ++channel)
        detail::gTextureChannels[channel] = VykGetStandardDataType(detail::kTextureChannelTypes[channel]);
}

VykDataType VykManager::RegisterDataType(const char* name, VykType baseType)
{
    namespace detail = vyk_data_type_registration_detail;
    if (!name)
        return VykGetUndefinedDataType();
    VykDataType dataType(name, baseType);
    if (!dataType.IsValid())
        return dataType;
    if (detail::IsFree(*this, name))
        detail::Enter(dataType, name);
    else
        detail::GetRegistry().unlisted.Add(dataType);
    return dataType;
}

VykDataType VykManager::FindDataTypeByName(const char* name) const
{
    namespace detail = vyk_data_type_registration_detail;
    if (!name)
        return VykGetUndefinedDataType();
    int position = -1;
    const intptr_t index = detail::GetRegistry().nameIndex.Find(name, &position);
    if (position >= 0 && index >= 0 && index < detail::GetRegistry().table.GetCount())
        return detail::GetRegistry().table[static_cast<int>(index)];
    for (const detail::OlderName& older : detail::kOlderNames) {
        if (std::strcmp(older.name, name) == 0)
            return VykGetStandardDataType(older.dataType);
    }
    return VykGetUndefinedDataType();
}

int VykManager::GetDataTypeCount() const
{
    return vyk_data_type_registration_detail::GetRegistry().table.GetCount();
}

VykDataType VykManager::GetDataType(int index) const
{
    namespace detail = vyk_data_type_registration_detail;
    if (index < 0 || index >= detail::GetRegistry().table.GetCount())
        return VykGetUndefinedDataType();
    return detail::GetRegistry().table[index];
}

void VykManager::UnregisterDataTypes()
{
    namespace detail = vyk_data_type_registration_detail;
    for (VykDataType& dataType : detail::GetRegistry().table)
        dataType.Destroy();
    detail::GetRegistry().table.Clear();
    for (VykDataType& dataType : detail::GetRegistry().unlisted)
        dataType.Destroy();
    detail::GetRegistry().unlisted.Clear();
    detail::GetRegistry().nameIndex.Clear();
    // The handles designated the destroyed pages: make them invalid again.
    for (int i = 0; i < kVykStandardDataTypeCount; ++i)
        VykGetStandardDataType(static_cast<VykStandardDataType>(i)) = VykDataType();
    for (VykDataType& entry : detail::gTextureChannels)
        entry = VykDataType();
}
