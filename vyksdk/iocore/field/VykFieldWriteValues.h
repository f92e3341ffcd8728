// The values of one field gathered before the field is written, so that a
// binary file takes the whole record in one write (VykFieldIO::WriteField).
// Texts are not copied: they must stay valid until the field is written.
#pragma once

#include "vyksdk/foundation/VykTime.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class VykFieldWriteValues
{
public:
    enum class Kind : uint8_t { Char, Integer, Float, Double, String, Time };

    struct Value
    {
        Kind kind;
        // The integer's value code ('Z', 'Y', 'I' or 'L') and whether an
        // ASCII file prints it with its sign.
        char code;
        bool isSigned;
        union {
            char character;
            uint64_t integer;
            float single;
            double number;
            const char* text;
            int64_t time;
        };
    };

    VykFieldWriteValues() = default;
    VykFieldWriteValues(const VykFieldWriteValues&) = delete;
    VykFieldWriteValues& operator=(const VykFieldWriteValues&) = delete;

    void Clear();

    void AddChar(char value);
    void AddString(const char* text);
    void AddInt(int32_t value);
    void AddUInt32(uint32_t value);
    void AddInt64(int64_t value);
    void AddUInt64(uint64_t value);
    void AddInt8(int8_t value);
    void AddUInt8(uint8_t value);
    void AddInt16(int16_t value);
    void AddUInt16(uint16_t value);
    void AddFloat(float value);
    void AddDouble(double value);
    void AddDoubles(const double* values, int32_t n);
    // Written as the field IO writes a time: seconds or ticks by section.
    void AddTime(VykTime value);

    int32_t GetCount() const { return mCount; }
    const Value& Get(int32_t index) const { return index < kInline ? mInline[index] : mMore[index - kInline]; }
    bool HasTime() const { return mHasTime; }

private:
    static constexpr int32_t kInline = 24;
    Value& Append(Kind kind);

    Value mInline[kInline];
    // Values past the inline ones; rarely used.
    std::vector<Value> mMore;
    int32_t mCount = 0;
    bool mHasTime = false;
};
