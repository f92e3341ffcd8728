// Arrays whose element count contradicts their stored bytes, read through
// the field read interface: a corrupt file, not an empty array.
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"

#include "tests/support/VykFieldImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vyk_field_io_damaged_array_test {

// One array kind: how three elements are written and how the reader reads
// them back (the count out, null for no elements).
struct ArrayKind
{
    const char* what;
    char code;
    std::function<void(VykFieldIO&, int32_t)> write;
    std::function<const void*(VykFieldIO&, int32_t*)> read;
};

template <typename T>
std::function<void(VykFieldIO&, int32_t)> Writer(int32_t (VykFieldIO::*write)(int32_t, const T*, int32_t, int32_t))
{
    return [write](VykFieldIO& io, int32_t count) {
        const T values[3] = {T(1), T(0), T(1)};
        (io.*write)(count, values, 1, 0);
    };
}

template <typename T>
std::function<const void*(VykFieldIO&, int32_t*)> Reader(const T* (VykFieldIO::*read)(int32_t*))
{
    return [read](VykFieldIO& io, int32_t* count) { return static_cast<const void*>((io.*read)(count)); };
}

const ArrayKind kKinds[] = {
    {"char", 'c', Writer<int8_t>(&VykFieldIO::WriteCharArray), Reader<char>(&VykFieldIO::ReadCharArray)},
    {"bool", 'b', Writer<bool>(&VykFieldIO::WriteBoolArray), Reader<bool>(&VykFieldIO::ReadBoolArray)},
    {"int16", 'h', Writer<int16_t>(&VykFieldIO::WriteInt16Array), Reader<int16_t>(&VykFieldIO::ReadInt16Array)},
    {"int32", 'i', Writer<int32_t>(&VykFieldIO::WriteIntArray), Reader<int32_t>(&VykFieldIO::ReadIntArray)},
    {"int64", 'l', Writer<int64_t>(&VykFieldIO::WriteInt64Array), Reader<int64_t>(&VykFieldIO::ReadInt64Array)},
    {"float", 'f', Writer<float>(&VykFieldIO::WriteFloatArray), Reader<float>(&VykFieldIO::ReadFloatArray)},
    {"double", 'd', Writer<double>(&VykFieldIO::WriteDoubleArray), Reader<double>(&VykFieldIO::ReadDoubleArray)},
};

// A file whose field "Outer" holds, in its block, the array field "A" of
// three elements and the empty array field "E".
VykFieldImageBytes ArrayImage(const ArrayKind& kind, bool binary)
{
    return VykWriteFieldImage(binary, [&](VykFieldIO& io) {
        io.BeginWriteField("Outer");
        io.BeginWriteBlock();
        io.BeginWriteField("A");
        kind.write(io, 3);
        io.EndWriteField();
        io.BeginWriteField("E");
        kind.write(io, 0);
        io.EndWriteField();
        io.EndWriteBlockAndField();
    });
}

// Makes "A" claim four elements: in a binary file its count word, in an
// ASCII file its "*3". False when the array is not found.
bool ClaimOneMore(VykFieldImageBytes& image, const ArrayKind& kind, bool binary)
{
    std::string text(image.begin(), image.end());
    if (binary) {
        const std::string key = std::string("\x01" "A") + kind.code;
        const size_t at = text.find(key);
        if (at == std::string::npos || image[at + key.size()] != 3)
            return false;
        image[at + key.size()] = 4;
        return true;
    }
    const size_t at = text.find("A: *3");
    if (at == std::string::npos)
        return false;
    image[at + 4] = '4';
    return true;
}

struct Opened
{
    explicit Opened(const VykFieldImageBytes& image) : reader(image)
    {
        EXPECT_TRUE(reader.opened);
        EXPECT_TRUE(reader.io.BeginReadField("Outer"));
        EXPECT_TRUE(reader.io.BeginReadBlock());
    }
    // The array of the field name: its count, -1 for a null pointer.
    int32_t Read(const ArrayKind& kind, const char* name)
    {
        int32_t count = -1;
        EXPECT_TRUE(reader.io.BeginReadField(name));
        const void* elements = kind.read(reader.io, &count);
        reader.io.EndReadField();
        return elements ? count : -1;
    }
    VykFieldImageReader reader;
};

TEST(VykFieldIODamagedArray, AnArrayWhoseCountContradictsItsBytesIsACorruptFile)
{
    for (const bool binary : {true, false}) {
        for (const ArrayKind& kind : kKinds) {
            SCOPED_TRACE(std::string(kind.what) + (binary ? " binary" : " ascii"));
            VykFieldImageBytes image = ArrayImage(kind, binary);
            {
                // Whole and empty arrays read without complaint.
                Opened whole(image);
                EXPECT_EQ(whole.Read(kind, "A"), 3);
                EXPECT_EQ(whole.Read(kind, "E"), 0);
                EXPECT_TRUE(whole.reader.io.EndReadBlock());
                EXPECT_EQ(whole.reader.status.GetCode(), 0) << whole.reader.status.GetErrorString();
                EXPECT_FALSE(whole.reader.io.HasCorruptValue());
            }
            ASSERT_TRUE(ClaimOneMore(image, kind, binary));
            Opened file(image);
            EXPECT_EQ(file.Read(kind, "A"), 0);
            EXPECT_EQ(file.reader.status.GetCode(), VykStatus::InvalidFile);
            EXPECT_TRUE(file.reader.io.HasCorruptValue());
        }
    }
}

TEST(VykFieldIODamagedArray, LeavingTheBlockKeepsTheFileCorruptWhateverWasReportedAfter)
{
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "binary" : "ascii");
        const ArrayKind& kind = kKinds[6];
        VykFieldImageBytes image = ArrayImage(kind, binary);
        ASSERT_TRUE(ClaimOneMore(image, kind, binary));
        Opened file(image);
        file.Read(kind, "A");
        // A reader that goes on and reports a bad index of its own.
        file.reader.status.SetCodeMessage(VykStatus::IndexOutOfRange, "bad index");
        EXPECT_TRUE(file.reader.io.EndReadBlock());
        EXPECT_EQ(file.reader.status.GetCode(), VykStatus::InvalidFile);
    }
}

// A compressed empty array: a stream that inflates to nothing is the empty
// array, one that inflates to bytes contradicts the count.
TEST(VykFieldIODamagedArray, ACompressedArrayOfNoElementMustInflateToNothing)
{
    const ArrayKind& kind = kKinds[3];
    VykFieldImageBytes image = VykWriteFieldImage(true, [&](VykFieldIO& io) {
        io.SetCompressionMinSize(0);
        io.SetCompressionEnabled(true);
        io.BeginWriteField("Outer");
        io.BeginWriteBlock();
        io.BeginWriteField("A");
        std::vector<int32_t> values(512, 7);
        io.WriteIntArray(static_cast<int32_t>(values.size()), values.data());
        io.EndWriteField();
        io.EndWriteBlockAndField();
    });
    const std::string text(image.begin(), image.end());
    const size_t at = text.find(std::string("\x01" "Ai"));
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(image[at + 3 + 4], 1) << "the array is stored compressed";
    std::memset(image.data() + at + 3, 0, 4);
    Opened file(image);
    EXPECT_EQ(file.Read(kind, "A"), 0);
    EXPECT_EQ(file.reader.status.GetCode(), VykStatus::InvalidFile);
}

} // namespace vyk_field_io_damaged_array_test
