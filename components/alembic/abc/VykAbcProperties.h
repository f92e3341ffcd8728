// Property handles under the names archive callers use: compound, scalar and
// array properties, and typed scalars. A handle keeps its archive open; a
// handle on a missing, mistyped or damaged property is not valid, answers
// with empty values and zero counts, and never throws.
#pragma once

#include "components/alembic/abc/VykAbcSampleSelector.h"
#include "components/alembic/core/VykAbcReaders.h"

#include <Imath/half.h>

#include <memory>
#include <string>

namespace vykabc {

class IObject;

enum PropertyType { kCompoundProperty, kScalarProperty, kArrayProperty };

class DataType
{
public:
    DataType() = default;
    DataType(VykAbcPod pod, uint8_t extent) : mType{pod, extent} {}
    explicit DataType(VykAbcDataType type) : mType(type) {}

    VykAbcPod getPod() const { return mType.pod; }
    uint8_t getExtent() const { return mType.extent; }
    // POD size times extent; 32 per component for text.
    size_t getNumBytes() const { return mType.GetNumBytes(); }
    bool operator==(const DataType&) const = default;

private:
    VykAbcDataType mType;
};

class PropertyHeader
{
public:
    explicit PropertyHeader(const VykAbcPropertyHeader& header) : mHeader(&header) {}

    const std::string& getName() const { return mHeader->name; }
    PropertyType getPropertyType() const { return static_cast<PropertyType>(mHeader->type); }
    bool isCompound() const { return mHeader->IsCompound(); }
    bool isScalar() const { return mHeader->IsScalar(); }
    bool isArray() const { return mHeader->IsArray(); }
    DataType getDataType() const { return DataType(mHeader->dataType); }
    const VykAbcMetadata& getMetaData() const { return mHeader->metadata; }
    const VykAbcPropertyHeader& core() const { return *mHeader; }

private:
    const VykAbcPropertyHeader* mHeader;
};

class ICompoundProperty;

// What every property handle shares: the archive it keeps open and its reader.
template <typename Reader>
class IBasePropertyT
{
public:
    bool valid() const { return mReader != nullptr; }
    explicit operator bool() const { return valid(); }
    // The empty text, empty metadata and a default header when not valid.
    const std::string& getName() const;
    const VykAbcMetadata& getMetaData() const;
    const VykAbcPropertyHeader& getHeader() const;
    // The compound holding the property (not valid for a top compound).
    ICompoundProperty getParent() const;
    // The reader behind the handle; null when not valid.
    Reader* getPtr() const { return mReader; }
    const std::shared_ptr<VykAbcArchiveReader>& getArchivePtr() const { return mArchive; }

protected:
    IBasePropertyT() = default;
    IBasePropertyT(std::shared_ptr<VykAbcArchiveReader> archive, Reader* reader)
        : mArchive(reader ? std::move(archive) : nullptr), mReader(reader)
    {
    }

    std::shared_ptr<VykAbcArchiveReader> mArchive;
    Reader* mReader = nullptr;
};

class ICompoundProperty : public IBasePropertyT<VykAbcCompoundReader>
{
public:
    ICompoundProperty() = default;
    ICompoundProperty(std::shared_ptr<VykAbcArchiveReader> archive, VykAbcCompoundReader* reader)
        : IBasePropertyT(std::move(archive), reader)
    {
    }
    // The compound named name inside parent.
    ICompoundProperty(const ICompoundProperty& parent, const std::string& name);

    size_t getNumProperties() const { return mReader ? mReader->GetPropertyCount() : 0; }
    // Null when index is out of range or no property has that name.
    const VykAbcPropertyHeader* getPropertyHeader(size_t index) const;
    const VykAbcPropertyHeader* getPropertyHeader(const std::string& name) const;
};

// Scalar and array properties: counts, timing and samples.
template <typename Reader>
class ISampledPropertyT : public IBasePropertyT<Reader>
{
public:
    DataType getDataType() const { return DataType(this->getHeader().dataType); }
    // Constant when the first sample is never followed by a different one.
    bool isConstant() const { return !this->mReader || this->mReader->IsConstant(); }
    size_t getNumSamples() const;
    TimeSamplingPtr getTimeSampling() const;
    const VykAbcTimeSampling& getCoreTimeSampling() const;

    // Reads the selected sample; false with out cleared when the property is
    // not valid, holds no sample or the sample is damaged.
    bool get(VykAbcSample& out, const ISampleSelector& selector = ISampleSelector()) const;

protected:
    using IBasePropertyT<Reader>::IBasePropertyT;
};

class IScalarProperty : public ISampledPropertyT<VykAbcScalarReader>
{
public:
    IScalarProperty() = default;
    IScalarProperty(std::shared_ptr<VykAbcArchiveReader> archive, VykAbcScalarReader* reader)
        : ISampledPropertyT(std::move(archive), reader)
    {
    }
    IScalarProperty(const ICompoundProperty& parent, const std::string& name);
};

class IArrayProperty : public ISampledPropertyT<VykAbcArrayReader>
{
public:
    IArrayProperty() = default;
    IArrayProperty(std::shared_ptr<VykAbcArchiveReader> archive, VykAbcArrayReader* reader)
        : ISampledPropertyT(std::move(archive), reader)
    {
    }
    IArrayProperty(const ICompoundProperty& parent, const std::string& name);

    // The stored dimensions of the selected sample (empty when unreadable).
    bool getDimensions(std::vector<uint64_t>& out, const ISampleSelector& selector = ISampleSelector()) const;
};

// A scalar property of one value of type T: valid only when the stored
// property is a scalar of T's POD with extent 1.
template <typename T, VykAbcPod kPod>
class ITypedScalarProperty : public IScalarProperty
{
public:
    using value_type = T;

    ITypedScalarProperty() = default;
    ITypedScalarProperty(const ICompoundProperty& parent, const std::string& name);

    // The selected value; false (out untouched) when it cannot be read.
    bool get(T& out, const ISampleSelector& selector = ISampleSelector()) const;
    // The selected value, or T() when it cannot be read.
    T getValue(const ISampleSelector& selector = ISampleSelector()) const;

    static bool matches(const VykAbcPropertyHeader& header)
    {
        return header.IsScalar() && header.dataType.pod == kPod && header.dataType.extent == 1;
    }
};

using IBoolProperty = ITypedScalarProperty<bool, VykAbcPod::Boolean>;
using IUcharProperty = ITypedScalarProperty<uint8_t, VykAbcPod::Uint8>;
using ICharProperty = ITypedScalarProperty<int8_t, VykAbcPod::Int8>;
using IUInt16Property = ITypedScalarProperty<uint16_t, VykAbcPod::Uint16>;
using IInt16Property = ITypedScalarProperty<int16_t, VykAbcPod::Int16>;
using IUInt32Property = ITypedScalarProperty<uint32_t, VykAbcPod::Uint32>;
using IInt32Property = ITypedScalarProperty<int32_t, VykAbcPod::Int32>;
using IUInt64Property = ITypedScalarProperty<uint64_t, VykAbcPod::Uint64>;
using IInt64Property = ITypedScalarProperty<int64_t, VykAbcPod::Int64>;
using IHalfProperty = ITypedScalarProperty<Imath::half, VykAbcPod::Float16>;
using IFloatProperty = ITypedScalarProperty<float, VykAbcPod::Float32>;
using IDoubleProperty = ITypedScalarProperty<double, VykAbcPod::Float64>;
using IStringProperty = ITypedScalarProperty<std::string, VykAbcPod::String>;
using IWstringProperty = ITypedScalarProperty<std::u32string, VykAbcPod::WString>;

} // namespace vykabc
