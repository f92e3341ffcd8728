// Retrieves key curves from arbitrary input: once with the input as a whole
// in-memory VYK file (binary or ASCII), and once as a recipe that writes one
// curve's fields (arrays or a key list, values of any type) through the field
// writer before reading them back. After every retrieve the curve's storage
// must be valid and its key times must increase.
#include "vyksdk/scene/animation/KFCurve.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kfcurve_retrieve_fuzz {

// Gate for every curve that RetrieveAll gets back. A broken rule ends in abort, which the fuzzer
// records as a crash. Storage is checked first because the key loop below reads from it.
void Check(KFCurve& curve)
{
    if (!curve.IsStorageValid())
        std::abort();
    for (int i = 1; i < curve.GetKeyCount(); ++i) {
        // Equal times fail as well as falling ones, so two keys at the same time abort.
        if (curve.GetKeyTime(i - 1) >= curve.GetKeyTime(i))
            std::abort();
    }
    // Evaluation over and beyond the keys must be safe too.
    curve.Evaluate(INT64_MIN);
    curve.Evaluate(0);
    curve.Evaluate(INT64_MAX);
}

void RetrieveAll(VykFieldIO& io)
{
    // Each pass rewinds, since the retrieve before it has moved through the fields. A null curve
    // counts as a refused input, not a failure.
    for (bool withColor : {false, true}) {
        io.RewindFields();
        if (KFCurve* curve = KFCurve::CreateFromFields(io, false, withColor)) {
            Check(*curve);
            KFCurve::Destroy(curve);
        }
    }
}

// Reads bytes of the recipe; zeros once it runs out.
class Recipe
{
public:
    Recipe(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    // Running out is not an error: any input length gives a complete recipe, its missing choices
    // all 0.
    uint8_t Byte() { return mPos < mSize ? mData[mPos++] : 0; }
    int32_t Int()
    {
        uint32_t v = 0;
        // First byte highest: 01 02 03 04 gives 0x01020304.
        for (int i = 0; i < 4; ++i)
            v = (v << 8) | Byte();
        return int32_t(v);
    }
    int64_t Int64() { return (int64_t(uint32_t(Int())) << 32) | uint32_t(Int()); }
    float Float()
    {
        const int32_t bits = Int();
        float f;
        // The bits are copied unchanged, so NaN and infinities can come out as well as ordinary
        // values.
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    bool More() const { return mPos < mSize; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

// One value of a type chosen by the recipe.
void WriteValue(VykFieldIO& io, Recipe& r)
{
    switch (r.Byte() % 6) {
    case 0:
        // The byte is taken as signed, so times can be negative: 0xFF gives -14112000.
        io.WriteTime(int64_t(int8_t(r.Byte())) * 14112000);
        break;
    case 1:
        io.WriteDouble(double(int8_t(r.Byte())) / 4);
        break;
    case 2:
        io.WriteChar("ACZLUBHIORTabcdilnpqrstDPQS"[r.Byte() % 27]);
        break;
    case 3:
        io.WriteInt(r.Int());
        break;
    case 4:
        io.WriteFloat(r.Float());
        break;
    default:
        io.WriteInt64(r.Int64());
        break;
    }
}

void WriteRecipe(VykFieldIO& io, Recipe& r)
{
    io.WriteDoubleField("Default", 1.0);
    // Gives 3990 to 4010. Versions up to 4006 write one key list below, 4007 and later write
    // separate arrays; a byte of 17 is the first to reach the arrays.
    const int version = 3990 + r.Byte() % 21;
    io.WriteIntField("KeyVer", version);
    if (version < 4007) {
        // The count is chosen apart from the values written below, so it may be negative, huge or
        // simply not match them.
        io.WriteIntField("KeyCount", r.Byte() % 2 ? r.Int() : r.Byte() % 16);
        io.BeginWriteField("Key");
        for (int n = r.Byte(); n > 0 && r.More(); --n)
            WriteValue(io, r);
        io.EndWriteField();
    } else {
        const int count = r.Byte() % 48;
        std::vector<int64_t> times;
        std::vector<float> values;
        int64_t t = 0;
        for (int i = 0; i < count; ++i) {
            // Signed steps let times repeat or go back: bytes 1 and 0xFF give 46186158, then 0.
            // The reader therefore meets unsorted keys, while Check still demands increasing ones.
            t += int64_t(int8_t(r.Byte())) * 46186158;
            times.push_back(t);
            values.push_back(r.Float());
        }
        const int runs = r.Byte() % 12;
        std::vector<int32_t> flags, lengths;
        std::vector<float> data;
        for (int i = 0; i < runs; ++i) {
            flags.push_back(r.Int());
            // Run lengths may be zero or negative, and nothing makes their sum equal the key
            // count.
            lengths.push_back(int8_t(r.Byte()));
        }
        // Up to 49 values, whatever the number of runs.
        for (int i = r.Byte() % 50; i > 0; --i)
            data.push_back(r.Float());
        io.BeginWriteField("KeyTime");
        io.WriteInt64Array(int32_t(times.size()), times.data());
        io.EndWriteField();
        // Only the name varies; the array under it is written as floats either way.
        io.BeginWriteField(r.Byte() % 2 ? "KeyValueFloat" : "KeyValueDouble");
        io.WriteFloatArray(int32_t(values.size()), values.data());
        io.EndWriteField();
        io.BeginWriteField("KeyAttrFlags");
        io.WriteIntArray(int32_t(flags.size()), flags.data());
        io.EndWriteField();
        io.BeginWriteField("KeyAttrDataFloat");
        io.WriteFloatArray(int32_t(data.size()), data.data());
        io.EndWriteField();
        io.BeginWriteField("KeyAttrRefCount");
        io.WriteIntArray(int32_t(lengths.size()), lengths.data());
        io.EndWriteField();
    }
    for (const char* name : {"Pre-Extrapolation", "Post-Extrapolation"}) {
        // An even byte writes the block, so an exhausted recipe still writes both, with type A and
        // repetition 0.
        if (r.Byte() % 2)
            continue;
        io.BeginWriteField(name);
        io.BeginWriteBlock();
        io.WriteCharField("Type", "ACKMRX"[r.Byte() % 6]);
        io.WriteIntField("Repetition", r.Int());
        io.EndWriteBlockAndField();
    }
    if (r.Byte() % 2) {
        io.BeginWriteField("Color");
        for (int i = r.Byte() % 4; i > 0; --i)
            WriteValue(io, r);
        io.EndWriteField();
    }
}

} // namespace kfcurve_retrieve_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace kfcurve_retrieve_fuzz;
    // Runs once per process, before the first curve is made.
    static bool ready = [] {
        KFCurve::InitModule();
        return true;
    }();
    (void)ready;

    // The input as a whole file.
    {
        std::vector<uint8_t> copy(data, data + size);
        // Keeps the pointer non-null for empty input; the size passed on is still 0.
        if (copy.empty())
            copy.push_back(0);
        for (bool wide : {false, true}) {
            VykStatus status;
            VykFieldIO io(wide, &status);
            io.SetVersion7Mode(true);
            if (io.OpenMemory(copy.data(), size))
                RetrieveAll(io);
        }
    }

    // The input as a recipe of one curve's fields.
    if (size == 0)
        return 0;
    // The first byte is held back for the writer's setup below. The empty-input return above keeps
    // size - 1 from wrapping.
    Recipe recipe(data + 1, size - 1);
    VykStatus status;
    VykFieldIO writer(false, &status);
    writer.SetVersion7Mode(true);
    VykHeaderInfo info;
    info.fileVersion = 7400;
    if (!writer.CreateMemory(nullptr, 0, nullptr, data[0] % 2 == 0, false, &info))
        return 0;
    WriteRecipe(writer, recipe);
    void* block = nullptr;
    int64_t length = 0;
    writer.Close(&block, &length);
    if (block && length > 0) {
        VykStatus readStatus;
        VykFieldIO reader(false, &readStatus);
        reader.SetVersion7Mode(true);
        if (reader.OpenMemory(block, uint64_t(length)))
            RetrieveAll(reader);
    }
    // Freed only here, after the reader over this memory has gone out of scope.
    VykFree(block);
    return 0;
}
