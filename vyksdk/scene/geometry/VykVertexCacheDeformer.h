// A deformer that plays a vertex cache: it names the cache channel that
// drives its geometry and what that channel holds, and keeps at most one
// cache connected as a source object.
#pragma once

#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/kernel/VykProperty.h"

class VykCache;

class VykVertexCacheDeformer : public VykDeformer
{
    VYK_OBJECT_DECLARE(VykVertexCacheDeformer, VykDeformer)

    // The cache is shared with other, not duplicated; without one this
    // deformer keeps its own.
    VykObject& Copy(const VykObject& other) override;
    void DefineProperties(bool forceSet) override;
    VykStringList GetTypeFlags() const override;
    int GetDeformerType() const override { return 3; }

    // Connects cache in place of any other; null is ignored.
    void SetCache(VykCache* cache);
    VykCache* GetCache() const;

    // What "ChannelType" holds.
    enum ChannelType { ePositions, eNormals, eUVs, eUserDefined };

    VykProperty Active;
    VykProperty ChannelName;
    VykProperty CacheSet;
    VykProperty Type;

protected:
    VykVertexCacheDeformer(VykManager* manager, const char* name);
    ~VykVertexCacheDeformer() override;
};
