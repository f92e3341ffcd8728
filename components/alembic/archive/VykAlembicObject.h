// The wrapper of one supported archive object: its schema object, flat
// depth-first lists of all its scalar and array properties, and the timing
// every object answers alike (sample count, start and end, whether it moves),
// read from its own sample series or, while that has fewer than two samples,
// from the unbroken chain of transforms above it. With the entry that holds
// a wrapper, the factory that makes one, the world matrix of an object, a
// curve look-up by channel and a wide-to-UTF-8 conversion.
#pragma once

#include "components/alembic/abc/VykAbcObject.h"
#include "components/alembic/abc/VykAbcProperties.h"
#include "components/alembic/geom/VykAbcMaterial.h"
#include "components/alembic/geom/VykAbcPolyMesh.h"
#include "components/alembic/geom/VykAbcTimedSchemas.h"
#include "components/alembic/geom/VykAbcXform.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTime.h"

#include <Imath/ImathMatrix.h>

#include <cstdint>
#include <string>
#include <vector>

class VykObject;

class VykAlembicObject
{
public:
    VykAlembicObject() = default;
    virtual ~VykAlembicObject() = default;
    VykAlembicObject(const VykAlembicObject&) = delete;
    VykAlembicObject& operator=(const VykAlembicObject&) = delete;

    // The reader of the wrapped object (an instance's target's); null when
    // the schema object is not valid.
    virtual VykAbcObjectReader* GetObjectReader() const = 0;
    virtual bool IsAnimated() const = 0;
    virtual VykTime GetStartTime() const = 0;
    // The last sample's time; the start when the timing source has no sample.
    virtual VykTime GetEndTime() const = 0;
    virtual uint32_t GetSampleCount() const = 0;
    // The object as the archive walk reached it.
    virtual const vykabc::IObject& GetObject() const = 0;

    // Every leaf property below compound, compounds entered where they stand.
    void CollectProperties(const vykabc::ICompoundProperty& compound);

    // Copies; invalid properties for an index out of range or a name that
    // no property has (the first of the name wins).
    int GetScalarPropertyCount() const { return static_cast<int>(mScalarProperties.size()); }
    vykabc::IScalarProperty GetScalarProperty(int index) const;
    vykabc::IScalarProperty FindScalarProperty(const char* name) const;
    int GetArrayPropertyCount() const { return static_cast<int>(mArrayProperties.size()); }
    vykabc::IArrayProperty GetArrayProperty(int index) const;
    vykabc::IArrayProperty FindArrayProperty(const char* name) const;

protected:
    // The sample series of an object's own: count and sampling.
    struct Series {
        uint64_t count = 0;
        VykAbcTimeSampling sampling;
    };
    // The series that gives this object its timing: its own, or the first
    // transform series of two or more samples up the chain of transform
    // parents (the last one visited when none has).
    Series TimingSource(const Series& own) const;
    static VykTime StartOf(const Series& series);
    static VykTime EndOf(const Series& series);
    // True at the first transform up the unbroken chain of transform
    // parents whose samples are not constant.
    bool TransformAboveIsAnimated() const;

private:
    std::vector<vykabc::IScalarProperty> mScalarProperties;
    std::vector<vykabc::IArrayProperty> mArrayProperties;
};

// A wrapper around one schema object of the given kind.
template <typename SchemaObject>
class VykAlembicSchemaWrapper : public VykAlembicObject
{
public:
    explicit VykAlembicSchemaWrapper(const vykabc::IObject& object) : mSchemaObject(object) {}

    VykAbcObjectReader* GetObjectReader() const override { return mSchemaObject.getPtr(); }
    const vykabc::IObject& GetObject() const override { return mSchemaObject; }
    const SchemaObject& GetSchemaObject() const { return mSchemaObject; }

    VykTime GetStartTime() const override { return StartOf(TimingSource(OwnSeries())); }
    VykTime GetEndTime() const override { return EndOf(TimingSource(OwnSeries())); }
    uint32_t GetSampleCount() const override
    {
        const uint64_t count = TimingSource(OwnSeries()).count;
        return count > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(count);
    }

protected:
    virtual Series OwnSeries() const = 0;

    SchemaObject mSchemaObject;
};

class VykAlembicXform : public VykAlembicSchemaWrapper<vykabc::IXform>
{
public:
    using VykAlembicSchemaWrapper::VykAlembicSchemaWrapper;
    bool IsAnimated() const override;

protected:
    Series OwnSeries() const override;
};

// Meshes, curves, subdivision surfaces and NURBS patches: their positions
// give their series; they move when their topology is not constant.
template <typename SchemaObject>
class VykAlembicGeometryWrapper : public VykAlembicSchemaWrapper<SchemaObject>
{
public:
    using VykAlembicSchemaWrapper<SchemaObject>::VykAlembicSchemaWrapper;
    using Series = typename VykAlembicSchemaWrapper<SchemaObject>::Series;

    bool IsAnimated() const override
    {
        return this->mSchemaObject.getSchema().getTopologyVariance() != vykabc::kConstantTopology ||
               this->TransformAboveIsAnimated();
    }

protected:
    Series OwnSeries() const override
    {
        const vykabc::IArrayProperty& positions = this->mSchemaObject.getSchema().getPositionsProperty();
        return Series{positions.getNumSamples(), positions.getCoreTimeSampling()};
    }
};

class VykAlembicPolyMesh : public VykAlembicGeometryWrapper<vykabc::IPolyMesh>
{
public:
    using VykAlembicGeometryWrapper::VykAlembicGeometryWrapper;
};

class VykAlembicCurves : public VykAlembicGeometryWrapper<vykabc::ICurves>
{
public:
    using VykAlembicGeometryWrapper::VykAlembicGeometryWrapper;
};

class VykAlembicSubD : public VykAlembicGeometryWrapper<vykabc::ISubD>
{
public:
    using VykAlembicGeometryWrapper::VykAlembicGeometryWrapper;
};

class VykAlembicNuPatch : public VykAlembicGeometryWrapper<vykabc::INuPatch>
{
public:
    using VykAlembicGeometryWrapper::VykAlembicGeometryWrapper;
};

// Materials: one sample at time 0, never animated.
class VykAlembicMaterial : public VykAlembicSchemaWrapper<vykabc::IMaterial>
{
public:
    using VykAlembicSchemaWrapper::VykAlembicSchemaWrapper;
    bool IsAnimated() const override { return false; }
    VykTime GetStartTime() const override { return VykTime(0); }
    VykTime GetEndTime() const override { return VykTime(0); }
    uint32_t GetSampleCount() const override { return 1; }

protected:
    Series OwnSeries() const override { return Series{1, VykAbcTimeSampling()}; }
};

// One listed object of an archive: its wrapper (owned) and what the scene
// import made for it (a node, or the material of a material object).
struct VykAlembicObjectEntry {
    VykAlembicObjectEntry() = default;
    ~VykAlembicObjectEntry() { delete object; }
    VykAlembicObjectEntry(const VykAlembicObjectEntry&) = delete;
    VykAlembicObjectEntry& operator=(const VykAlembicObjectEntry&) = delete;

    VykAbcObjectReader* GetObjectReader() const { return object ? object->GetObjectReader() : nullptr; }
    bool IsAnimated() const { return object && object->IsAnimated(); }
    VykTime GetStartTime() const { return object ? object->GetStartTime() : VykTime(0); }
    VykTime GetEndTime() const { return object ? object->GetEndTime() : VykTime(0); }
    uint32_t GetSampleCount() const { return object ? object->GetSampleCount() : 0; }
    int GetScalarPropertyCount() const { return object ? object->GetScalarPropertyCount() : 0; }
    vykabc::IScalarProperty GetScalarProperty(int index) const;
    vykabc::IScalarProperty FindScalarProperty(const char* name) const;
    int GetArrayPropertyCount() const { return object ? object->GetArrayPropertyCount() : 0; }
    vykabc::IArrayProperty GetArrayProperty(int index) const;

    VykAlembicObject* object = nullptr;
    VykObject* imported = nullptr;
};

// Fills entry for obj: the wrapper of the first schema obj matches strictly
// (transform, polygon mesh, curves, subdivision surface, NURBS patch,
// material) with its properties collected; no wrapper when none matches.
void VykAlembicObjectFactory(VykAlembicObjectEntry& entry, const vykabc::IObject& obj);

// The product of the nearest-sample local matrices of obj (when it is a
// transform) and of every transform above it, innermost first (points are
// row vectors: p × M).
Imath::M44d VykAlembicGetWorldMatrix(const vykabc::IObject& obj, double seconds);

// The UTF-8 text of a wide text (code points past the Unicode range and
// surrogates become U+FFFD).
std::string VykWideToNarrow(const std::u32string& wide);
