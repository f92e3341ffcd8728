/*
 * Defines the properties that describe a cache channel and keeps the cache itself as a source
 * object of the root property. That connection is the one record of the cache: SetCache replaces
 * it, GetCache reads it back, and Copy hands the other deformer's cache to SetCache, so that both
 * deformers then refer to the same cache object.
 */
#include "vyksdk/scene/geometry/VykVertexCacheDeformer.h"

#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykDeformerLinks.h"
#include "vyksdk/kernel/VykDataType.h"

#include <initializer_list>

VYK_OBJECT_IMPLEMENT(VykVertexCacheDeformer)

VykVertexCacheDeformer::VykVertexCacheDeformer(VykManager* manager, const char* name)
    : VykDeformer(manager, name)
{
}

VykVertexCacheDeformer::~VykVertexCacheDeformer() = default;

void VykVertexCacheDeformer::DefineProperties(bool forceSet)
{
    VykDeformer::DefineProperties(forceSet);
    ChannelName = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::KString), "ChannelName",
                                              "", forceSet);
    Active = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Bool), "Active", true,
                                         forceSet);
    CacheSet = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::KString), "CacheSet",
                                           "VykCacheExport", forceSet);
    // The value is the position of a name in the list below, so the names must stay in the order
    // of the ChannelType enum: 0 is "Positions", 3 is "UserDefined".
    Type = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Enum), "ChannelType",
                                       int32_t(ePositions), forceSet);
    // The list refuses names it holds already, so redefinition keeps four.
    for (const char* value : {"Positions", "Normals", "UVs", "UserDefined"})
        Type.AddEnumValue(value);
}

VykStringList VykVertexCacheDeformer::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add("Deformer");
    return flags;
}

VykObject& VykVertexCacheDeformer::Copy(const VykObject& other)
{
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    if (VykCache* cache = static_cast<const VykVertexCacheDeformer&>(other).GetCache())
        SetCache(cache);
    return *this;
}

void VykVertexCacheDeformer::SetCache(VykCache* cache)
{
    // Returns before the disconnect, so null leaves the current cache connected.
    if (!cache)
        return;
    // The old cache is disconnected first, because GetCache takes the source at position 0 and
    // could otherwise still find it.
    vyk_deformer_links::DisconnectSources(this, VykCache::ClassId);
    GetRootProperty().ConnectSrcObject(cache);
}

VykCache* VykVertexCacheDeformer::GetCache() const
{
    return static_cast<VykCache*>(vyk_deformer_links::Source(this, VykCache::ClassId, 0));
}
