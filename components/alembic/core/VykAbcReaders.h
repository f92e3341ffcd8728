// The abstract readers of an Alembic archive, which each storage back end
// implements: the archive, its objects and their property trees. Readers
// belong to their archive reader and live as long as it does; every reader
// a back end hands out was checked when it was made, and a damaged object,
// property or sample gives null or false, never an exception.
#pragma once

#include "components/alembic/core/VykAbcMetadata.h"
#include "components/alembic/core/VykAbcObjectHeader.h"
#include "components/alembic/core/VykAbcPropertyHeader.h"
#include "components/alembic/core/VykAbcSample.h"
#include "components/alembic/core/VykAbcTimeSampling.h"

#include <cstddef>
#include <cstdint>
#include <string>

class VykAbcArrayReader;
class VykAbcCompoundReader;
class VykAbcObjectReader;
class VykAbcScalarReader;
class VykStatus;

class VykAbcArchiveReader
{
public:
    virtual ~VykAbcArchiveReader() = default;

    virtual const std::string& GetName() const = 0;
    // The archive metadata (also the top object's).
    virtual const VykAbcMetadata& GetMetadata() const = 0;
    // The version of the library that wrote the file (10600 for 1.6.0).
    virtual int32_t GetLibraryVersion() const = 0;
    // At least one: sampling 0 always exists.
    virtual size_t GetTimeSamplingCount() const = 0;
    // Null for an index out of range.
    virtual const VykAbcTimeSampling* GetTimeSampling(size_t index) const = 0;
    // The largest sample count stored for sampling index (0 when unknown).
    virtual uint64_t GetMaxSamples(size_t index) const = 0;
    // The top object "/", never null for an open archive.
    virtual VykAbcObjectReader* GetTop() = 0;
};

class VykAbcObjectReader
{
public:
    virtual ~VykAbcObjectReader() = default;

    virtual const VykAbcObjectHeader& GetHeader() const = 0;
    virtual VykAbcArchiveReader& GetArchive() const = 0;
    // Null for the top object.
    virtual VykAbcObjectReader* GetParent() const = 0;
    // Its depth below the top object (0 for the top).
    virtual int GetDepth() const = 0;

    virtual size_t GetChildCount() const = 0;
    // Null for an index out of range.
    virtual const VykAbcObjectHeader* GetChildHeader(size_t index) const = 0;
    // The index of the child named name, or GetChildCount() when none is.
    virtual size_t FindChild(const std::string& name) const = 0;
    // The child object; null when its group is damaged.
    virtual VykAbcObjectReader* GetChild(size_t index) = 0;
    // The top compound (never null; empty when the object has no property).
    virtual VykAbcCompoundReader* GetProperties() = 0;
};

class VykAbcPropertyReader
{
public:
    virtual ~VykAbcPropertyReader() = default;

    virtual const VykAbcPropertyHeader& GetHeader() const = 0;
    virtual VykAbcObjectReader& GetObject() const = 0;
    // Null for an object's top compound.
    virtual VykAbcCompoundReader* GetParent() const = 0;
};

class VykAbcCompoundReader : public VykAbcPropertyReader
{
public:
    virtual size_t GetPropertyCount() const = 0;
    // Null for an index out of range.
    virtual const VykAbcPropertyHeader* GetPropertyHeader(size_t index) const = 0;
    // The index of the property named name, or GetPropertyCount() when none is.
    virtual size_t FindProperty(const std::string& name) const = 0;
    // The property's reader when it has that kind and its group is sound;
    // null otherwise.
    virtual VykAbcCompoundReader* GetCompound(size_t index) = 0;
    virtual VykAbcScalarReader* GetScalar(size_t index) = 0;
    virtual VykAbcArrayReader* GetArray(size_t index) = 0;
};

// Scalar and array properties: samples read by index.
class VykAbcSampledReader : public VykAbcPropertyReader
{
public:
    uint64_t GetSampleCount() const { return GetHeader().sampleCount; }
    bool IsConstant() const { return GetHeader().IsConstant(); }
    // The property's time sampling (sampling 0 when its index is out of range,
    // which the back ends refuse when reading headers).
    const VykAbcTimeSampling& GetTimeSampling() const;

    // Reads sample index (below the sample count) into out. False, with out
    // cleared and the status set, when the sample is missing or damaged.
    virtual bool ReadSample(uint64_t index, VykAbcSample& out, VykStatus* status) const = 0;
};

class VykAbcScalarReader : public VykAbcSampledReader
{
};

class VykAbcArrayReader : public VykAbcSampledReader
{
};
