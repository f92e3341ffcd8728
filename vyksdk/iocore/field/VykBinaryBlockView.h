// The records of one binary level read straight from bytes held in memory,
// with no field list, instance or value index built: for blocks of hundreds
// of small records of one name (property blocks), read once in file order.
#pragma once

#include <cstddef>
#include <cstdint>

// The values of one record, read in order.
class VykBinaryValueCursor
{
public:
    VykBinaryValueCursor(const uint8_t* values, int32_t count, int32_t length, bool bigEndian)
        : mAt(values), mEnd(values + length), mLeft(count), mBigEndian(bigEndian)
    {
    }

    int32_t GetRemainingValueCount() const { return mLeft; }
    bool IsBigEndian() const { return mBigEndian; }
    // The next value's code; 0 when none is left.
    char PeekCode() const { return mLeft > 0 ? static_cast<char>(mAt[0]) : 0; }
    // The next value's payload (its code just before) and the bytes from
    // there to the end of the list; moves past it. Null when none is left.
    const uint8_t* Next(int64_t* available);

private:
    const uint8_t* mAt;
    const uint8_t* mEnd;
    int32_t mLeft;
    bool mBigEndian;
};

// A level's records: accepted only when the level parser would accept every
// one of them and each is named exactly as asked and has no nested block;
// any other level is left to the field lists.
class VykBinaryBlockView
{
public:
    // The level's length bytes from file offset start on (up to the end of
    // the record holding it); header words of wordWidth bytes (4 or 8).
    VykBinaryBlockView(const uint8_t* bytes, int64_t start, int64_t length, int wordWidth, bool bigEndian)
        : mBytes(bytes), mStart(start), mLength(length), mWordWidth(wordWidth), mBigEndian(bigEndian)
    {
    }

    // Whether the level is one this view reads: see above. Checks every
    // header and every value once.
    bool Accept(const char* name);
    // The records in order, once accepted: false after the last.
    bool NextRecord(VykBinaryValueCursor* values);

private:
    uint64_t Word(int64_t at) const;

    const uint8_t* mBytes;
    int64_t mStart;
    int64_t mLength;
    int mWordWidth;
    bool mBigEndian;
    // The next record's position in the bytes; past the accepted level's
    // last record, the null record.
    int64_t mNext = 0;
    int64_t mNullRecord = -1;
    size_t mNameLength = 0;
};
