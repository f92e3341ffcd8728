// A weighted mapping between the elements of two geometries: the source
// geometry is a source of the map, the map a source of the destination.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

class VykGeometry;
class VykWeightedMapping;

class VykGeometryWeightedMap : public VykObject
{
    VYK_OBJECT_DECLARE(VykGeometryWeightedMap, VykObject)

    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;

    // Replaces the held mapping by a copy of the argument (none for null).
    void SetValues(const VykWeightedMapping* mapping);
    // The held mapping (owned by the map), null when none.
    VykWeightedMapping* GetValues() const { return mMapping; }
    VykGeometry* GetSourceGeometry() const;
    VykGeometry* GetDestinationGeometry() const;

protected:
    VykGeometryWeightedMap(VykManager* manager, const char* name);
    ~VykGeometryWeightedMap() override;

private:
    VykWeightedMapping* mMapping = nullptr;
};
