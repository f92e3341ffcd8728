/*
 * Converts a cache description between its XML form and the fields of qxCacheDescription. Both
 * read and readBytes parse to an XML document and hand it to ReadDocument, which walks the root's
 * children and fills the members; write emits the same elements from those members. Reading stops
 * at the first required attribute that is absent or malformed, and what was filled in before that
 * point stays. Extras and channels are appended, so a second read into the same object adds to the
 * first. The accessors check the channel index through Channel.
 */
#include "components/qx/qxcache/qxCacheDescription.h"

#include "components/qx/qxcache/qxCacheDataType.h"
#include "vyksdk/foundation/VykXml.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>

namespace qx_cache_description_detail {

// Files are written with this root name; the reader accepts the one below as well.
constexpr const char* kRoot = "Quorvane_Cache_File";
constexpr const char* kOlderRoot = "Tessil_Cache_File";

bool IsNamed(xmlNodePtr node, const char* name)
{
    return node->name && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// An attribute's value, held until the reader is done with it.
class Attribute
{
public:
    // xmlGetProp returns a newly allocated string that the caller must free, or null when the node
    // lacks the attribute. Pointers from Text are therefore valid only while this object lives.
    Attribute(xmlNodePtr node, const char* name) : mValue(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name))) {}
    ~Attribute() { xmlFree(mValue); }
    // A copy would hold the same pointer and free it a second time.
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;

    bool IsPresent() const { return mValue != nullptr; }
    const char* Text() const { return reinterpret_cast<const char*>(mValue); }

private:
    xmlChar* mValue;
};

// Reads a decimal int32 at text as "%d" does (leading blanks, a sign, digits),
// locale-independently; false when there is no number or it does not fit.
bool ScanInt(const char*& text, int32_t& value)
{
    // The range from tab to carriage return, together with the space, is the blank set of the C
    // locale.
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = false;
    // Steps over either sign but remembers only a minus.
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    if (*text < '0' || *text > '9')
        return false;
    int64_t number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        number = number * 10 + (*text - '0');
        // Stops before a long digit string can overflow the 64-bit number. One more than INT32_MAX
        // is let through because -2147483648 has that magnitude; without the minus, 2147483648 is
        // rejected by the check after the loop.
        if (number > int64_t(INT32_MAX) + 1)
            return false;
    }
    number = negative ? -number : number;
    if (number > INT32_MAX || number < INT32_MIN)
        return false;
    // Text now points just past the last digit, which lets the caller go on reading from there, as
    // the time range does.
    value = static_cast<int32_t>(number);
    return true;
}

// A required "%d" attribute.
bool ReadInt(xmlNodePtr node, const char* name, int32_t& value)
{
    const Attribute attribute(node, name);
    const char* text = attribute.Text();
    // Presence is tested first because Text is null for an absent attribute and ScanInt reads
    // through the pointer at once. Characters after the number are ignored, so "24abc" reads as
    // 24.
    return attribute.IsPresent() && ScanInt(text, value);
}

bool ReadUtf8(xmlNodePtr node, const char* name, qxString& value)
{
    const Attribute attribute(node, name);
    if (!attribute.IsPresent())
        return false;
    value = qxString(attribute.Text(), qxString::kUtf8);
    return true;
}

// Each of the seven attributes must be present, but only the three numbers are checked for form.
bool ReadChannel(xmlNodePtr node, qxCacheChannelInfo& channel)
{
    if (!ReadUtf8(node, "ChannelName", channel.name))
        return false;
    {
        const Attribute type(node, "ChannelType");
        if (!type.IsPresent())
            return false;
        // An unrecognized type name does not fail the read; the channel gets qxCacheUnknownData.
        channel.dataType = qxCacheDataTypeFromName(type.Text());
    }
    if (!ReadUtf8(node, "ChannelInterpretation", channel.interpretation))
        return false;
    {
        const Attribute sampling(node, "SamplingType");
        if (!sampling.IsPresent())
            return false;
        // The comparison is exact, so any other text, "regular" included, means irregular.
        channel.samplingType = std::strcmp(sampling.Text(), "Regular") == 0 ? 0 : 1;
    }
    return ReadInt(node, "SamplingRate", channel.samplingRate) && ReadInt(node, "StartTime", channel.startTime)
           && ReadInt(node, "EndTime", channel.endTime);
}

std::string FormatInt(int32_t value)
{
    return std::to_string(value);
}

} // namespace qx_cache_description_detail

using namespace qx_cache_description_detail;

// Only the path is kept; no file is touched until read or write.
qxCacheDescription::qxCacheDescription(const qxString& path) : mPath(path) {}

qxCacheDescription::~qxCacheDescription() = default;

bool qxCacheDescription::read()
{
    // External entities, DTDs and the network are never loaded.
    return ReadDocument(VykXmlReadDocumentFile(mPath.GetUtf8(), 0));
}

bool qxCacheDescription::readBytes(const char* bytes, size_t size)
{
    return ReadDocument(VykXmlParseBytes(bytes, size, nullptr, 0));
}

bool qxCacheDescription::ReadDocument(xmlDocPtr document)
{
    if (!document)
        return false;
    // Owns the document from here on, so each early return below frees it.
    const std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> holder(document, xmlFreeDoc);
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (!root || !(IsNamed(root, kRoot) || IsNamed(root, kOlderRoot)))
        return false;
    for (xmlNodePtr node = root->children; node; node = node->next) {
        // The whitespace between elements shows up as text nodes, which are passed over here.
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (IsNamed(node, "cacheType")) {
            const Attribute type(node, "Type");
            if (!type.IsPresent())
                return false;
            if (std::strcmp(type.Text(), "OneFilePerFrame") == 0)
                mCacheType = 2;
            else if (std::strcmp(type.Text(), "OneFile") == 0)
                mCacheType = 1;
            else
                return false;
            const Attribute format(node, "Format");
            // Format is optional and falls back to mcc, whereas a missing or unknown Type fails
            // the read.
            mFormat = format.IsPresent() ? qxString(format.Text(), qxString::kLocale) : qxString(u"mcc");
        } else if (IsNamed(node, "time")) {
            const Attribute range(node, "Range");
            const char* text = range.Text();
            int32_t start = 0;
            int32_t end = 0;
            // The first ScanInt leaves text at the separating dash, which is stepped over before
            // the second number. "1-24" gives 1 and 24, and since each number may carry its own
            // sign, "-5--1" gives -5 and -1.
            if (!range.IsPresent() || !ScanInt(text, start) || *text++ != '-' || !ScanInt(text, end))
                return false;
            // The members are set only once both numbers were read, so a malformed range leaves
            // them alone.
            startTime = start;
            endTime = end;
            hasTimeRange = true;
        } else if (IsNamed(node, "cacheTimePerFrame")) {
            int32_t value = 0;
            // Zero and negative frame lengths are refused, and timePerFrame keeps its earlier
            // value.
            if (!ReadInt(node, "TimePerFrame", value) || value <= 0)
                return false;
            timePerFrame = value;
        } else if (IsNamed(node, "cacheVersion")) {
            const Attribute version(node, "Version");
            if (!version.IsPresent())
                return false;
            mVersion = qxString(version.Text(), qxString::kLocale);
        } else if (IsNamed(node, "extra")) {
            xmlChar* content = xmlNodeListGetString(document, node->children, 1);
            // An empty element yields null content and is kept as an empty text, so the extras
            // keep their number and order.
            mExtras.emplace_back(content ? reinterpret_cast<const char*>(content) : "", qxString::kUtf8);
            xmlFree(content);
        } else if (IsNamed(node, "Channels")) {
            // Every element child is a channel, whatever its name.
            for (xmlNodePtr child = node->children; child; child = child->next) {
                if (child->type != XML_ELEMENT_NODE)
                    continue;
                qxCacheChannelInfo channel;
                // A channel is added only when it was read completely, and one bad channel fails
                // the whole read.
                if (!ReadChannel(child, channel))
                    return false;
                mChannels.push_back(channel);
            }
        }
    }
    // Elements with other names are skipped and absent ones leave their members as they were, so a
    // bare root element is accepted too.
    return true;
}

bool qxCacheDescription::write() const
{
    // The cache type and sampling types are checked before anything is produced, so a description
    // that cannot be expressed leaves the target file untouched.
    if (mCacheType != 1 && mCacheType != 2)
        return false;
    for (const qxCacheChannelInfo& channel : mChannels) {
        if (channel.samplingType != 0 && channel.samplingType != 1)
            return false;
    }
    VykXmlWriter writer;
    writer.BeginElement(kRoot);
    writer.BeginElement("cacheType");
    writer.AddAttribute("Type", mCacheType == 1 ? "OneFile" : "OneFilePerFrame");
    writer.AddAttribute("Format", mFormat.GetNarrow(qxString::kLocale));
    writer.EndElement();
    // The element is left out when no range was read or set; a range of zeros would otherwise look
    // like a real one.
    if (hasTimeRange) {
        writer.BeginElement("time");
        // Negative times need no special form: -5 and -1 are written as "-5--1", which the reader
        // splits correctly.
        writer.AddAttribute("Range", (FormatInt(startTime) + "-" + FormatInt(endTime)).c_str());
        writer.EndElement();
    }
    writer.BeginElement("cacheTimePerFrame");
    writer.AddAttribute("TimePerFrame", FormatInt(timePerFrame).c_str());
    writer.EndElement();
    writer.BeginElement("cacheVersion");
    writer.AddAttribute("Version", mVersion.GetUtf8());
    writer.EndElement();
    for (const qxString& text : mExtras)
        writer.AddElement("extra", text.GetUtf8());
    writer.BeginElement("Channels");
    for (size_t i = 0; i < mChannels.size(); ++i) {
        const qxCacheChannelInfo& channel = mChannels[i];
        // Elements are numbered channel0, channel1 and so on by position, but the reader goes by
        // order alone.
        writer.BeginElement(("channel" + std::to_string(i)).c_str());
        writer.AddAttribute("ChannelName", channel.name.GetUtf8());
        // A code without a name is written as "UnknownData", which reads back as
        // qxCacheUnknownData.
        writer.AddAttribute("ChannelType", qxCacheDataTypeName(channel.dataType));
        writer.AddAttribute("ChannelInterpretation", channel.interpretation.GetUtf8());
        writer.AddAttribute("SamplingType", channel.samplingType == 0 ? "Regular" : "Irregular");
        writer.AddAttribute("SamplingRate", FormatInt(channel.samplingRate).c_str());
        writer.AddAttribute("StartTime", FormatInt(channel.startTime).c_str());
        writer.AddAttribute("EndTime", FormatInt(channel.endTime).c_str());
        writer.EndElement();
    }
    // Closes Channels, and the next call closes the root; both must be done before Save.
    writer.EndElement();
    writer.EndElement();
    return writer.Save(mPath.GetUtf8());
}

void qxCacheDescription::setTimeRange(int32_t start, int32_t end)
{
    startTime = start;
    endTime = end;
    // Without this flag write leaves the range out.
    hasTimeRange = true;
}

bool qxCacheDescription::extra(int32_t index, qxString& text) const
{
    // The index is checked before the cast to size_t, which would turn -1 into a huge position. On
    // false, text is unchanged.
    if (index < 0 || index >= extraCount())
        return false;
    text = mExtras[static_cast<size_t>(index)];
    return true;
}

void qxCacheDescription::addChannel(const qxString& name, int32_t dataType, const qxString& interpretation,
                                    int32_t samplingType, int32_t samplingRate, int32_t start, int32_t end)
{
    // Values are stored unchecked; a sampling type other than 0 or 1 is accepted here and makes
    // write return false later.
    mChannels.push_back({name, dataType, interpretation, samplingType, samplingRate, start, end});
}

// The pointer refers into mChannels, so adding a channel may invalidate it; the accessors below
// use it at once and do not keep it.
const qxCacheChannelInfo* qxCacheDescription::Channel(int32_t index) const
{
    if (index < 0 || index >= channelCount())
        return nullptr;
    return &mChannels[static_cast<size_t>(index)];
}

// Like the two accessors after it, leaves the output argument unchanged when the index is out of
// range.
bool qxCacheDescription::channelName(int32_t index, qxString& name) const
{
    const auto* channel = Channel(index);
    if (channel)
        name = channel->name;
    return channel != nullptr;
}

bool qxCacheDescription::channelType(int32_t index, int32_t& dataType) const
{
    const auto* channel = Channel(index);
    if (channel)
        dataType = channel->dataType;
    return channel != nullptr;
}

bool qxCacheDescription::channelInterpretation(int32_t index, qxString& interpretation) const
{
    const auto* channel = Channel(index);
    if (channel)
        interpretation = channel->interpretation;
    return channel != nullptr;
}

int32_t qxCacheDescription::samplingType(int32_t index) const
{
    const auto* channel = Channel(index);
    // An index out of range reports irregular, which looks the same as a real irregular channel.
    return channel ? channel->samplingType : 1;
}

int32_t qxCacheDescription::samplingRate(int32_t index) const
{
    const auto* channel = Channel(index);
    return channel ? channel->samplingRate : -1;
}

int32_t qxCacheDescription::channelStartTime(int32_t index) const
{
    const auto* channel = Channel(index);
    // Times may be negative, so -1 can also be a channel's real start; compare the index with
    // channelCount to tell the two apart. The same holds for the end time.
    return channel ? channel->startTime : -1;
}

int32_t qxCacheDescription::channelEndTime(int32_t index) const
{
    const auto* channel = Channel(index);
    return channel ? channel->endTime : -1;
}
