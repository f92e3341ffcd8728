/*
 * Keeps an effect's category as a property and its cache as a source connection of the root
 * property, so that setting or copying a cache first disconnects the earlier ones and reading
 * takes the first connected source.
 */
#include "vyksdk/scene/nodes/VykCachedEffect.h"

#include "vyksdk/scene/geometry/VykCache.h"
#include "vyksdk/scene/geometry/VykDeformerLinks.h"
#include "vyksdk/kernel/VykDataType.h"

VYK_OBJECT_IMPLEMENT(VykCachedEffect)

VykCachedEffect::VykCachedEffect(VykManager* manager, const char* name)
    : VykNodeAttribute(manager, name)
{
}

VykCachedEffect::~VykCachedEffect() = default;

void VykCachedEffect::DefineProperties(bool forceSet)
{
    VykNodeAttribute::DefineProperties(forceSet);
    Category = VykProperty::DefineOnObject(this, VykGetStandardDataType(VykStandardDataType::Enum), "Category",
                                           int32_t(3), forceSet);
}

const char* VykCachedEffect::GetTypeName() const
{
    return GetObjectFlags(4) ? "CachedEffect" : "Null";
}

VykStringList VykCachedEffect::GetTypeFlags() const
{
    VykStringList flags;
    flags.Add(GetObjectFlags(4) ? "Cached_Effect" : "Null");
    return flags;
}

VykObject& VykCachedEffect::Copy(const VykObject& other)
{
    // The class check makes the static_cast below valid; a copy from itself or from another class
    // changes nothing.
    if (&other == this || !IsSameClassAs(&other))
        return *this;
    VykObject::Copy(other);
    const VykCachedEffect& source = static_cast<const VykCachedEffect&>(other);
    Category.Set(source.GetCategory());
    // A source without a cache leaves the cache connected here in place; only a real one replaces
    // it.
    if (VykCache* cache = source.GetCache()) {
        ClearCaches();
        GetRootProperty().ConnectSrcObject(cache);
    }
    return *this;
}

bool VykCachedEffect::SetCache(VykCache* cache, int category)
{
    const bool stored = Category.Set(int32_t(category));
    if (!cache)
        return stored;
    // GetCache reads source 0 only, so an old cache left connected could still be the one
    // returned.
    ClearCaches();
    return GetRootProperty().ConnectSrcObject(cache);
}

int VykCachedEffect::GetCategory() const
{
    return Category.IsValid() ? Category.GetInt() : 0;
}

VykCache* VykCachedEffect::GetCache() const
{
    return static_cast<VykCache*>(vyk_deformer_links::Source(this, VykCache::ClassId, 0));
}

void VykCachedEffect::ClearCaches()
{
    vyk_deformer_links::DisconnectSources(this, VykCache::ClassId);
}
