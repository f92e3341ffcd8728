// A node attribute whose effect is played from a cache: a "Category" and at
// most one connected vertex cache.
#pragma once

#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/kernel/VykProperty.h"

class VykCache;

class VykCachedEffect : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykCachedEffect, VykNodeAttribute)

    VykObject& Copy(const VykObject& other) override;
    void DefineProperties(bool forceSet) override;
    // "CachedEffect" and {"Cached_Effect"} while object flag 4 is set (every
    // new object has it), "Null" and {"Null"} otherwise.
    const char* GetTypeName() const override;
    VykStringList GetTypeFlags() const override;

    // Stores the category; a non-null cache replaces any other (the result is
    // the connection's), a null one only stores the category.
    bool SetCache(VykCache* cache, int category = 3);
    int GetCategory() const;
    VykCache* GetCache() const;
    void ClearCaches();

    VykProperty Category;

protected:
    VykCachedEffect(VykManager* manager, const char* name);
    ~VykCachedEffect() override;
};
