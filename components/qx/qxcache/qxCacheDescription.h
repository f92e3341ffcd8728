// The XML description of a channel cache: cache type, data file format, time
// range, time per frame, version, extra texts and, per channel, its name, data
// type, interpretation and sampling. Read and written as one XML file.
#pragma once

#include "components/qx/base/utility/qxString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct qxCacheChannelInfo {
    qxString name;
    int32_t dataType = 0;
    qxString interpretation;
    int32_t samplingType = 0; // 0 regular, 1 irregular
    int32_t samplingRate = 0;
    int32_t startTime = 0;
    int32_t endTime = 0;
};

class qxCacheDescription
{
public:
    // The time per frame a description has until it is read or set.
    static constexpr int32_t kDefaultTimePerFrame = 250;

    explicit qxCacheDescription(const qxString& path);
    virtual ~qxCacheDescription();

    // Reads the file: false when it cannot be parsed, its root is neither
    // cache root, a required attribute is missing or holds no number where
    // one is expected, the cache type is unknown, the time per frame is not
    // positive or a channel cannot be read. Channels and extras are appended;
    // what was read before a failure stays changed.
    bool read();
    // The same from XML bytes in memory.
    bool readBytes(const char* bytes, size_t size);
    // Writes the file; false for a cache type other than 1 or 2, a sampling
    // type other than 0 or 1 (nothing written then), or a failed save.
    bool write() const;

    int32_t cacheType() const { return mCacheType; }
    void setCacheType(int32_t type) { mCacheType = type; }
    qxString version() const { return mVersion; }
    void setVersion(const qxString& version) { mVersion = version; }
    qxString format() const { return mFormat; }
    void setFormat(const qxString& format) { mFormat = format; }
    void setTimeRange(int32_t start, int32_t end);

    void addExtra(const qxString& text) { mExtras.push_back(text); }
    int32_t extraCount() const { return static_cast<int32_t>(mExtras.size()); }
    // Copies extra index into text when the index is in range.
    bool extra(int32_t index, qxString& text) const;

    void addChannel(const qxString& name, int32_t dataType, const qxString& interpretation, int32_t samplingType,
                    int32_t samplingRate, int32_t start, int32_t end);
    int32_t channelCount() const { return static_cast<int32_t>(mChannels.size()); }
    // False for an index out of range.
    bool channelName(int32_t index, qxString& name) const;
    bool channelType(int32_t index, int32_t& dataType) const;
    bool channelInterpretation(int32_t index, qxString& interpretation) const;
    // 1 for an index out of range.
    int32_t samplingType(int32_t index) const;
    // -1 for an index out of range.
    int32_t samplingRate(int32_t index) const;
    int32_t channelStartTime(int32_t index) const;
    int32_t channelEndTime(int32_t index) const;

    const qxString& path() const { return mPath; }

    // Read and written directly by the owning cache.
    int32_t startTime = 0;
    int32_t endTime = 0;
    int32_t timePerFrame = kDefaultTimePerFrame;
    bool hasTimeRange = false;

private:
    const qxCacheChannelInfo* Channel(int32_t index) const;
    bool ReadDocument(struct _xmlDoc* document);

    qxString mPath;
    std::vector<qxCacheChannelInfo> mChannels;
    qxString mVersion;
    std::vector<qxString> mExtras;
    int32_t mCacheType = 2;
    qxString mFormat = qxString(u"mcc");
};
