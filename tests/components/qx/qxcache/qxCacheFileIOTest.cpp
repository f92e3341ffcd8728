/*
 * Checks the cache file interface with an implementation that keeps files in memory, and then the
 * scalar and array samples. Writer and reader are separate objects that share one map of record
 * lists keyed by file name, so what one puts the other can read. Writes append tagged records,
 * while reads take them one by one at a cursor, so reading has to follow the order of writing
 * unless a Find call skips ahead or the file is reopened.
 */
#include "components/qx/qxcache/qxCacheFileIO.h"
#include "components/qx/qxcache/qxChannelSample.h"

#include "tests/components/qx/qxTestPrint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Channel files kept in memory as a sequence of tagged records, enough to
// drive the interface the way the cache does.
class MemoryCacheFileIO : public qxCacheFileIO
{
public:
    // One tagged entry: value carries a number or an element count, bytes carries text or the raw
    // memory of an array.
    struct Record {
        std::string tag;
        int32_t value = 0;
        std::string bytes;
    };
    using Files = std::map<std::string, std::vector<Record>>;

    // The map is held by reference and must outlive the object.
    MemoryCacheFileIO(Files& files, int32_t mode) : qxCacheFileIO(mode), mFiles(files) {}

    bool Open(const qxString& fileName) override
    {
        mName = fileName.GetUtf8();
        // Writing starts from an empty list, even for a name that exists. Other modes look the
        // name up with count, because indexing the map would create the missing file.
        if (mode == kWrite)
            mFiles[mName].clear();
        else if (!mFiles.count(mName))
            return false;
        // Has to be set before ReadHeader runs, since Next refuses to read while the file is
        // closed.
        mOpen = true;
        mCursor = 0;
        return mode != kRead || ReadHeader();
    }
    void Close() override { mOpen = false; }
    bool IsOpen() override { return mOpen; }
    bool ReadHeader() override
    {
        Record version;
        Record start;
        Record end;
        // The three records are taken in the order WriteHeader puts them. The members are assigned
        // only after all three matched, so a failed read leaves version and times as they were.
        if (!Next("HEAD", version) || !Next("STIM", start) || !Next("ETIM", end))
            return false;
        this->version = qxString(version.bytes.c_str(), qxString::kUtf8);
        startTime = start.value;
        endTime = end.value;
        return true;
    }
    bool WriteHeader(const qxString& text, int32_t start, int32_t end) override
    {
        Put({"HEAD", 0, text.GetUtf8()});
        Put({"STIM", start, {}});
        Put({"ETIM", end, {}});
        return true;
    }
    void BeginChannels() override { Put({"BEGIN", 0, {}}); }
    void EndChannels() override { Put({"END", 0, {}}); }
    bool FindChannels() override
    {
        // Scans forward from the cursor and stops just behind the BEGIN record, so the next read
        // gets the first record inside the frame.
        while (mCursor < Records().size()) {
            if (Records()[mCursor++].tag == "BEGIN")
                return true;
        }
        return false;
    }
    void EndReadChannels() override
    {
        // The increment sits in the condition, so the END record itself is consumed too and the
        // next search starts behind this frame.
        while (mCursor < Records().size() && Records()[mCursor++].tag != "END") {
        }
    }
    void WriteTime(int32_t time) override { Put({"TIME", time, {}}); }
    bool ReadTime(int32_t& time) override
    {
        Record record;
        if (!Next("TIME", record))
            return false;
        time = record.value;
        return true;
    }
    // Rewinds first, so the answer doesn't depend on the cursor. On success the cursor stands
    // behind the TIME record, ready for channel names. On failure found keeps the last time read:
    // looking for 125 among 0 and 250 leaves 250.
    bool FindTime(int32_t time, int32_t& found) override
    {
        if (!Reopen())
            return false;
        while (FindChannels()) {
            if (ReadTime(found) && found == time)
                return true;
            EndReadChannels();
        }
        return false;
    }
    bool ReadFrameTime(int32_t& time) override { return ReadTime(time); }
    // Gives 0 both for a missing record and for one with another tag, which is consumed all the
    // same.
    int32_t ReadSize() override
    {
        Record record;
        return Next("SIZE", record) ? record.value : 0;
    }
    // The last argument is the size of one element in bytes. A vector counts as one element of
    // three components, hence 24 for doubles and 12 for floats.
    bool WriteDoubleArray(const double* v, int32_t n) override { return PutArray("DBLA", v, n, 8); }
    bool ReadDoubleArray(double* v, int32_t n) override { return GetArray("DBLA", v, n, 8); }
    bool WriteFloatArray(const float* v, int32_t n) override { return PutArray("FBCA", v, n, 4); }
    bool ReadInt32Array(int32_t* v, int32_t n) override { return GetArray("INTA", v, n, 4); }
    bool WriteInt32Array(const int32_t* v, int32_t n) override { return PutArray("INTA", v, n, 4); }
    bool ReadFloatArray(float* v, int32_t n) override { return GetArray("FBCA", v, n, 4); }
    bool WriteDoubleVectorArray(const double* v, int32_t n) override { return PutArray("DVCA", v, n, 24); }
    bool ReadDoubleVectorArray(double* v, int32_t n) override { return GetArray("DVCA", v, n, 24); }
    bool WriteFloatVectorArray(const float* v, int32_t n) override { return PutArray("FVCA", v, n, 12); }
    bool ReadFloatVectorArray(float* v, int32_t n) override { return GetArray("FVCA", v, n, 12); }
    bool WriteChannelName(const qxString& name) override
    {
        Put({"CHNM", 0, name.GetUtf8()});
        return true;
    }
    bool FindChannelName(const qxString& name) override
    {
        qxString found;
        // Peeks at the tag, so END is seen here without being consumed. Looking for "ids" behind
        // "pts": the name "pts" is read and rejected, SIZE and DVCA are stepped over, then "ids"
        // matches and the cursor rests on its SIZE.
        while (mCursor < Records().size() && Records()[mCursor].tag != "END") {
            if (Records()[mCursor].tag == "CHNM" && ReadChannelName(found) && found == name)
                return true;
            // A name record directly behind a rejected one must not be stepped over, as it may be
            // the one wanted.
            if (mCursor < Records().size() && Records()[mCursor].tag != "CHNM")
                ++mCursor;
        }
        return false;
    }
    bool ReadChannelName(qxString& name) override
    {
        Record record;
        if (!Next("CHNM", record))
            return false;
        name = qxString(record.bytes.c_str(), qxString::kUtf8);
        return true;
    }
    bool Reopen() override
    {
        if (!mOpen)
            return false;
        // In read mode the header is read again, which puts the cursor back behind its three
        // records.
        mCursor = 0;
        return mode != kRead || ReadHeader();
    }
    qxString GetExtension() override { return qxString(u"mem"); }

private:
    std::vector<Record>& Records() { return mFiles[mName]; }
    void Put(Record record)
    {
        // Outside an open file the record is dropped.
        if (mOpen)
            Records().push_back(std::move(record));
    }
    // The next record, consumed whatever its tag; true when it has the tag.
    bool Next(const char* tag, Record& out)
    {
        // Here nothing is consumed and out stays unchanged, unlike a tag mismatch, which fills out
        // and moves the cursor on.
        if (!mOpen || mCursor >= Records().size())
            return false;
        out = Records()[mCursor++];
        return out.tag == tag;
    }
    bool PutArray(const char* tag, const void* values, int32_t count, size_t size)
    {
        // The count goes ahead in a record of its own, so a reader can call ReadSize and provide
        // room before it fetches the data.
        Put({"SIZE", count, {}});
        Put({tag, count, std::string(static_cast<const char*>(values), size * static_cast<size_t>(count))});
        return true;
    }
    bool GetArray(const char* tag, void* values, int32_t count, size_t size)
    {
        Record record;
        // Tag and exact byte length must both match before anything is copied, so a failed read
        // leaves the caller's buffer untouched. Two double vectors need 48 bytes.
        if (!Next(tag, record) || record.bytes.size() != size * static_cast<size_t>(count))
            return false;
        std::memcpy(values, record.bytes.data(), record.bytes.size());
        return true;
    }

    Files& mFiles;
    std::string mName;
    bool mOpen = false;
    // Index of the next record to read; writing doesn't move it.
    size_t mCursor = 0;
};

TEST(qxCacheFileIO, DrivesAChannelFileThroughTheInterface)
{
    MemoryCacheFileIO::Files files;
    std::unique_ptr<qxCacheFileIO> writer = std::make_unique<MemoryCacheFileIO>(files, qxCacheFileIO::kWrite);
    EXPECT_EQ(writer->mode, qxCacheFileIO::kWrite);
    EXPECT_TRUE(writer->version.IsEmpty());
    ASSERT_TRUE(writer->Open(qxString(u"cache.mem")));
    EXPECT_TRUE(writer->WriteHeader(qxString(u"0.1"), 0, 250));
    const double points[6] = {1, 2, 3, 4, 5, 6};
    const int32_t ids[2] = {7, -8};
    for (int32_t time : {0, 250}) {
        writer->BeginChannels();
        writer->WriteTime(time);
        EXPECT_TRUE(writer->WriteChannelName(qxString(u"pts")));
        EXPECT_TRUE(writer->WriteDoubleVectorArray(points, 2));
        EXPECT_TRUE(writer->WriteChannelName(qxString(u"ids")));
        EXPECT_TRUE(writer->WriteInt32Array(ids, 2));
        writer->EndChannels();
    }
    writer->Close();
    EXPECT_FALSE(writer->IsOpen());
    EXPECT_FALSE(writer->Reserved1() || writer->Reserved2() || writer->Reserved3());

    std::unique_ptr<qxCacheFileIO> reader = std::make_unique<MemoryCacheFileIO>(files, qxCacheFileIO::kRead);
    ASSERT_TRUE(reader->Open(qxString(u"cache.mem")));
    EXPECT_EQ(reader->version, qxString(u"0.1"));
    EXPECT_EQ(reader->startTime, 0);
    EXPECT_EQ(reader->endTime, 250);
    int32_t found = -1;
    // The frame at 0 comes first and has to be skipped.
    ASSERT_TRUE(reader->FindTime(250, found));
    EXPECT_EQ(found, 250);
    ASSERT_TRUE(reader->FindChannelName(qxString(u"ids")));
    EXPECT_EQ(reader->ReadSize(), 2);
    int32_t readIds[2] = {};
    EXPECT_TRUE(reader->ReadInt32Array(readIds, 2));
    EXPECT_EQ(readIds[1], -8);
    reader->EndReadChannels();
    // 125 lies between the two frames, and the failed search runs to the end of the records. The
    // next search succeeds only because it rewinds.
    EXPECT_FALSE(reader->FindTime(125, found));
    ASSERT_TRUE(reader->FindTime(0, found));
    qxString name;
    EXPECT_TRUE(reader->ReadChannelName(name));
    EXPECT_EQ(name, qxString(u"pts"));
    EXPECT_EQ(reader->ReadSize(), 2);
    double readPoints[6] = {};
    EXPECT_FALSE(reader->ReadDoubleArray(readPoints, 2)); // another type: the record is consumed
    // Succeeds because the failed array read moved past the data of "pts", leaving the cursor on
    // the name "ids".
    EXPECT_TRUE(reader->ReadChannelName(name));
    EXPECT_EQ(reader->GetExtension(), qxString(u"mem"));
}

TEST(qxChannelSample, AnswerAsScalarOrArray)
{
    std::vector<float> elements = {1.5f, 2.5f, 3.5f};
    std::vector<std::unique_ptr<qxChannelSample>> samples;
    samples.push_back(std::make_unique<qxScalarChannelSample>(4.25, 500));
    // The array sample keeps the pointer it is given, as the data() check below shows, so elements
    // must outlive it.
    samples.push_back(std::make_unique<qxArrayChannelSample>(elements.data(), 3, 750));
    EXPECT_EQ(samples[0]->time, 500);
    // Each kind answers the other kind's questions with a neutral value: a scalar has null data
    // and count 0, an array has value 0.0.
    EXPECT_EQ(samples[0]->data(), nullptr);
    EXPECT_EQ(samples[0]->value(), 4.25);
    EXPECT_EQ(samples[0]->count(), 0);
    EXPECT_EQ(samples[1]->time, 750);
    EXPECT_EQ(samples[1]->data(), elements.data());
    EXPECT_EQ(samples[1]->value(), 0.0);
    EXPECT_EQ(samples[1]->count(), 3);
    samples.clear(); // the array sample leaves its elements alone
    EXPECT_EQ(elements[2], 3.5f);
}

} // namespace
