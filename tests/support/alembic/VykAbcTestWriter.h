// Writes Alembic archives on Ogawa for tests, laid out as real writers lay
// them: property headers with the smallest size hint, the first/last-changed
// runs collapsed, repeated samples stored once, each sample keyed with its
// MurmurHash3, short metadata in the indexed table. Every group count, data
// length and child reference written is listed, so tests can damage them.
#pragma once

#include "tests/support/alembic/VykOgawaTestWriter.h"

#include "components/alembic/core/VykAbcPropertyHeader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class VykAbcTestWriter
{
public:
    struct Property {
        std::string name;
        VykAbcPropertyType type = VykAbcPropertyType::Compound;
        VykAbcDataType dataType;
        std::string metadata;
        uint32_t sampling = 0;
        // Scalar and array samples: the value bytes as stored after the key.
        std::vector<std::string> samples;
        // Array samples: the dimensions stored with each (none stored when
        // empty or shorter than samples).
        std::vector<std::vector<uint64_t>> dimensions;
        std::vector<Property> children;

        Property& Add(Property child)
        {
            children.push_back(std::move(child));
            return children.back();
        }
        Property* Find(const std::string& childName);
    };

    struct Object {
        std::string name;
        std::string metadata;
        Property properties;
        std::vector<Object> children;

        Object& Add(Object child)
        {
            children.push_back(std::move(child));
            return children.back();
        }
    };

    // A u64 of the file that a test may damage.
    struct Field {
        enum Kind { GroupCount, DataLength, Reference };
        Kind kind;
        uint64_t offset;
    };

    // Time samplings after the default sampling 0 (uniform, 1 s from 0).
    uint32_t AddSampling(double timePerCycle, std::vector<double> times);

    // The archive with top object top ("/", whose metadata is the archive
    // metadata text).
    std::string Write(const Object& top, const std::string& archiveMetadata = std::string());

    const std::vector<Field>& Fields() const { return mFields; }
    int32_t libraryVersion = 10709;

    // Value bytes of numbers, text and wide text as stored.
    template <typename T>
    static std::string Pack(const std::vector<T>& values)
    {
        std::string out(values.size() * sizeof(T), '\0');
        if (!values.empty())
            std::memcpy(out.data(), values.data(), out.size());
        return out;
    }
    static std::string Strings(const std::vector<std::string>& values);
    static std::string WideStrings(const std::vector<std::u32string>& values);

    static Property Scalar(const std::string& name, VykAbcPod pod, uint8_t extent, std::vector<std::string> samples,
                           const std::string& metadata = std::string(), uint32_t sampling = 0);
    static Property Array(const std::string& name, VykAbcPod pod, uint8_t extent, std::vector<std::string> samples,
                          const std::string& metadata = std::string(), uint32_t sampling = 0);
    static Property Compound(const std::string& name, const std::string& metadata = std::string());

private:
    uint64_t WriteObject(const Object& object);
    uint64_t WriteCompound(const Property& compound);
    uint64_t WriteSampled(const Property& property, uint64_t& first, uint64_t& last);
    uint64_t Data(const std::string& bytes);
    uint64_t Group(const std::vector<uint64_t>& children);
    uint64_t SampleBlock(const Property& property, const std::string& value);
    // The header's metadata index, adding text to the table when it fits.
    uint8_t MetadataIndex(const std::string& text);
    std::string PropertyHeader(const Property& property, uint64_t first, uint64_t last);

    VykOgawaTestWriter mOgawa;
    std::vector<Field> mFields;
    std::vector<std::string> mTable;
    std::vector<std::pair<double, std::vector<double>>> mSamplings{{1.0, {0.0}}};
    // Key and length of each stored sample, with its reference.
    std::vector<std::pair<std::string, uint64_t>> mSampleBlocks;
};
