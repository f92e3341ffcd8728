/*
 * Finds properties by name inside a compound and reads their samples. The kind of a property is
 * checked once, at construction, and typed scalars also check its data type; a mismatch leaves the
 * handle without a reader, and later calls test only for that. A read turns the selector into an
 * index, loads that sample, and for typed scalars converts it to one C++ value. The template
 * bodies live here, so the explicit instantiations decide which types can be linked.
 */
#include "components/alembic/abc/VykAbcProperties.h"

#include <cstring>

namespace vykabc {

namespace vyk_abc_properties_detail {

// Static, because getName, getMetaData and getHeader return references into it for handles that
// are not valid.
const VykAbcPropertyHeader& EmptyHeader()
{
    static const VykAbcPropertyHeader kEmpty;
    return kEmpty;
}

// The parent's property named name when it has the wanted kind.
template <typename Reader>
Reader* FindChild(const ICompoundProperty& parent, const std::string& name, VykAbcPropertyType type)
{
    VykAbcCompoundReader* compound = parent.getPtr();
    if (!compound)
        return nullptr;
    const size_t index = compound->FindProperty(name);
    const VykAbcPropertyHeader* header = compound->GetPropertyHeader(index);
    // A missing name and a property of another kind both end here as null. The caller must pass a
    // type that agrees with Reader, because the branches below choose the accessor from Reader
    // alone.
    if (!header || header->type != type)
        return nullptr;
    // The choice is made at compile time, since each accessor returns a different pointer type and
    // only one fits Reader.
    if constexpr (std::is_same_v<Reader, VykAbcCompoundReader>)
        return compound->GetCompound(index);
    else if constexpr (std::is_same_v<Reader, VykAbcScalarReader>)
        return compound->GetScalar(index);
    else
        return compound->GetArray(index);
}

} // namespace vyk_abc_properties_detail

template <typename Reader>
const std::string& IBasePropertyT<Reader>::getName() const
{
    return getHeader().name;
}

template <typename Reader>
const VykAbcMetadata& IBasePropertyT<Reader>::getMetaData() const
{
    return getHeader().metadata;
}

template <typename Reader>
const VykAbcPropertyHeader& IBasePropertyT<Reader>::getHeader() const
{
    return mReader ? mReader->GetHeader() : vyk_abc_properties_detail::EmptyHeader();
}

template <typename Reader>
ICompoundProperty IBasePropertyT<Reader>::getParent() const
{
    // A null parent, as for a top compound, becomes an invalid handle through the constructor.
    return mReader ? ICompoundProperty(mArchive, mReader->GetParent()) : ICompoundProperty();
}

// Other files see only the declarations of these members, so a further Reader type needs its own
// line here to link.
template class IBasePropertyT<VykAbcCompoundReader>;
template class IBasePropertyT<VykAbcScalarReader>;
template class IBasePropertyT<VykAbcArrayReader>;

// When the lookup gives null, the base constructor drops the archive too, so a failed handle does
// not hold it open.
ICompoundProperty::ICompoundProperty(const ICompoundProperty& parent, const std::string& name)
    : IBasePropertyT(parent.getArchivePtr(), vyk_abc_properties_detail::FindChild<VykAbcCompoundReader>(
                                                 parent, name, VykAbcPropertyType::Compound))
{
}

const VykAbcPropertyHeader* ICompoundProperty::getPropertyHeader(size_t index) const
{
    return mReader ? mReader->GetPropertyHeader(index) : nullptr;
}

const VykAbcPropertyHeader* ICompoundProperty::getPropertyHeader(const std::string& name) const
{
    return mReader ? mReader->GetPropertyHeader(mReader->FindProperty(name)) : nullptr;
}

template <typename Reader>
size_t ISampledPropertyT<Reader>::getNumSamples() const
{
    return this->mReader ? static_cast<size_t>(this->mReader->GetSampleCount()) : 0;
}

template <typename Reader>
const VykAbcTimeSampling& ISampledPropertyT<Reader>::getCoreTimeSampling() const
{
    // A static default allows a reference to be returned even when there is no reader.
    static const VykAbcTimeSampling kDefault;
    return this->mReader ? this->mReader->GetTimeSampling() : kDefault;
}

template <typename Reader>
TimeSamplingPtr ISampledPropertyT<Reader>::getTimeSampling() const
{
    return std::make_shared<TimeSampling>(getCoreTimeSampling());
}

template <typename Reader>
bool ISampledPropertyT<Reader>::get(VykAbcSample& out, const ISampleSelector& selector) const
{
    // An empty property has no index to select, so it is refused before the selector runs.
    // ReadSample is not reached on this path, so out is cleared here.
    if (!this->mReader || this->mReader->GetSampleCount() == 0) {
        out.Clear();
        return false;
    }
    // The index depends on this property's own sampling and sample count, so one selector can pick
    // different indices on two properties. It must not be negative, because the cast below would
    // turn -1 into a huge number.
    const index_t index =
        selector.getIndex(getCoreTimeSampling(), static_cast<index_t>(this->mReader->GetSampleCount()));
    return this->mReader->ReadSample(static_cast<uint64_t>(index), out, nullptr);
}

template class ISampledPropertyT<VykAbcScalarReader>;
template class ISampledPropertyT<VykAbcArrayReader>;

IScalarProperty::IScalarProperty(const ICompoundProperty& parent, const std::string& name)
    : ISampledPropertyT(parent.getArchivePtr(), vyk_abc_properties_detail::FindChild<VykAbcScalarReader>(
                                                    parent, name, VykAbcPropertyType::Scalar))
{
}

IArrayProperty::IArrayProperty(const ICompoundProperty& parent, const std::string& name)
    : ISampledPropertyT(parent.getArchivePtr(), vyk_abc_properties_detail::FindChild<VykAbcArrayReader>(
                                                    parent, name, VykAbcPropertyType::Array))
{
}

bool IArrayProperty::getDimensions(std::vector<uint64_t>& out, const ISampleSelector& selector) const
{
    // The whole sample is read and only its dimensions are kept, so this costs as much as get.
    // Avoid calling both for one large sample.
    VykAbcSample sample;
    const bool ok = get(sample, selector);
    out = std::move(sample.dimensions);
    return ok;
}

template <typename T, VykAbcPod kPod>
ITypedScalarProperty<T, kPod>::ITypedScalarProperty(const ICompoundProperty& parent, const std::string& name)
    : IScalarProperty(parent, name)
{
    // The base has checked only that this is a scalar. An IFloatProperty on a Float32 of extent 3
    // fails here and loses reader and archive together, so valid() turns false and the archive is
    // not kept open.
    if (mReader && !matches(mReader->GetHeader())) {
        mReader = nullptr;
        mArchive.reset();
    }
}

template <typename T, VykAbcPod kPod>
bool ITypedScalarProperty<T, kPod>::get(T& out, const ISampleSelector& selector) const
{
    VykAbcSample sample;
    // The base name is spelled out because this class's get hides it. Reading into a local sample
    // leaves out untouched on failure.
    if (!IScalarProperty::get(sample, selector))
        return false;
    if constexpr (kPod == VykAbcPod::String) {
        // A sample without any text still counts as read: out becomes empty and the result is
        // true.
        out = sample.strings.empty() ? std::string() : sample.strings[0];
    } else if constexpr (kPod == VykAbcPod::WString) {
        out = sample.wideStrings.empty() ? std::u32string() : sample.wideStrings[0];
    } else if constexpr (kPod == VykAbcPod::Boolean) {
        // Compared with 0 rather than copied, because a stored byte such as 2 is not a valid bool
        // representation.
        out = sample.Values<uint8_t>()[0] != 0;
    } else if constexpr (kPod == VykAbcPod::Float16) {
        // The 16 bits are taken as they are, not converted as a number: 0x3C00 becomes 1.0, not
        // 15360.
        out.setBits(sample.Values<uint16_t>()[0]);
    } else {
        // Relies on matches() having held at construction: with the right POD and extent 1, the
        // bytes are a single T, such as 4 for float. Copying also avoids any alignment demand on
        // the storage.
        std::memcpy(&out, sample.storage.data(), sizeof(T));
    }
    return true;
}

template <typename T, VykAbcPod kPod>
T ITypedScalarProperty<T, kPod>::getValue(const ISampleSelector& selector) const
{
    // This is what a failed read returns: 0, false or empty text. Use get where a stored 0 must be
    // told from a failure.
    T value{};
    get(value, selector);
    return value;
}

// Each pair must agree with an alias in the header. An alias added there without a line here
// compiles but does not link.
template class ITypedScalarProperty<bool, VykAbcPod::Boolean>;
template class ITypedScalarProperty<uint8_t, VykAbcPod::Uint8>;
template class ITypedScalarProperty<int8_t, VykAbcPod::Int8>;
template class ITypedScalarProperty<uint16_t, VykAbcPod::Uint16>;
template class ITypedScalarProperty<int16_t, VykAbcPod::Int16>;
template class ITypedScalarProperty<uint32_t, VykAbcPod::Uint32>;
template class ITypedScalarProperty<int32_t, VykAbcPod::Int32>;
template class ITypedScalarProperty<uint64_t, VykAbcPod::Uint64>;
template class ITypedScalarProperty<int64_t, VykAbcPod::Int64>;
template class ITypedScalarProperty<Imath::half, VykAbcPod::Float16>;
template class ITypedScalarProperty<float, VykAbcPod::Float32>;
template class ITypedScalarProperty<double, VykAbcPod::Float64>;
template class ITypedScalarProperty<std::string, VykAbcPod::String>;
template class ITypedScalarProperty<std::u32string, VykAbcPod::WString>;

} // namespace vykabc
