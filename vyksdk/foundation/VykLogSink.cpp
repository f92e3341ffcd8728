#include "vyksdk/foundation/VykLogSink.h"

#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykLogMsg.h"
#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <cstring>

namespace vyk_log_sink_detail {

// A formatted text holds at most this many bytes, its NUL included.
constexpr int kTextSize = 1024;

VykLogClock gClock = nullptr;

// Drops an incomplete UTF-8 sequence that cutting the text left at its end.
void DropCutCharacter(char* text)
{
    const size_t length = std::strlen(text);
    size_t start = length;
    while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80 && length - start < 3)
        --start;
    if (start == 0)
        return;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    size_t needed = 1;
    if ((lead & 0xE0) == 0xC0)
        needed = 2;
    else if ((lead & 0xF0) == 0xE0)
        needed = 3;
    else if ((lead & 0xF8) == 0xF0)
        needed = 4;
    if (lead >= 0xC0 && length - (start - 1) < needed)
        text[start - 1] = '\0';
}

// The message's text formatted into buffer, "" when it cannot be formatted.
void Format(const VykLogMsg& message, char (&buffer)[kTextSize], const VykLocalizationTable* table)
{
    std::memset(buffer, 0, sizeof(buffer));
    VykString raw;
    const bool hasText = message.GetAttribute("VykLogMsgRawMessage", raw) && !raw.IsEmpty();
    if (hasText && !message.FormatText(buffer, kTextSize, table))
        DropCutCharacter(buffer);
}

// The message as a log message: of a "VykLogMsg" kind and made as one (a plain
// message that only names a log kind has no formatting to offer).
const VykLogMsg* AsLogMessage(const VykMessage* message)
{
    if (!message || !message->IsA("VykLogMsg"))
        return nullptr;
    return dynamic_cast<const VykLogMsg*>(message);
}

} // namespace vyk_log_sink_detail

VykLogSink::VykLogSink()
{
    mLocalization.SetPrefix("VYKLOG");
}

VykLogSink::~VykLogSink() = default;

VykLogClock VykLogSink::SetClock(VykLogClock clock)
{
    const VykLogClock previous = vyk_log_sink_detail::gClock;
    vyk_log_sink_detail::gClock = clock;
    return previous;
}

VykString VykLogSink::BuildLine(const VykLogMsg& message, const char* text)
{
    VykCalendarTime now;
    const VykLogClock clock = vyk_log_sink_detail::gClock ? vyk_log_sink_detail::gClock : VykPlatformGetLocalTime;
    clock(now);
    char stamp[64];
    std::snprintf(stamp, sizeof(stamp), "%d-%02d-%02d %02d:%02d:%02d", now.year, now.month, now.day, now.hour,
                  now.minute, now.second);
    VykString line(stamp);
    line += ": ";
    line += message.GetDisplayName();
    line += ": ";
    line += text;
    line += '\n';
    return line;
}

void VykConsoleLogSink::Handle(VykMessage* message)
{
    const VykLogMsg* logMessage = vyk_log_sink_detail::AsLogMessage(message);
    if (!logMessage)
        return;
    const VykLocalizationTable table = mLocalization.GetCurrentTable();
    char text[vyk_log_sink_detail::kTextSize];
    vyk_log_sink_detail::Format(*logMessage, text, &table);
    if (!text[0])
        return;
    std::fprintf(stderr, "%s", BuildLine(*logMessage, text).Buffer());
    std::fflush(stderr);
}

void VykCallbackLogSink::SetCallback(VykLogCallback callback, void* user)
{
    mCallback = callback;
    mUser = user;
}

void VykCallbackLogSink::Handle(VykMessage* message)
{
    if (mCallback)
        mCallback(message, mUser);
}

VykFileLogSink::~VykFileLogSink()
{
    Close();
}

bool VykFileLogSink::Open(const char* fileName, bool truncate)
{
    Close();
    mFileName = fileName;
    if (mFileName.IsEmpty())
        return false;
    // A log lives on past any export that runs meanwhile: it is never part
    // of the export's files, which a failure discards.
    const VykPlatformWriteSet::Scope outsideExports(nullptr);
    mFile = VykFileUtils::OpenFile(mFileName, truncate ? "w" : "a+");
    return mFile != nullptr;
}

void VykFileLogSink::Close()
{
    if (!mFile)
        return;
    std::fclose(mFile);
    mFile = nullptr;
}

void VykFileLogSink::Handle(VykMessage* message)
{
    if (!mFile)
        return;
    const VykLogMsg* logMessage = vyk_log_sink_detail::AsLogMessage(message);
    if (!logMessage)
        return;
    char text[vyk_log_sink_detail::kTextSize];
    vyk_log_sink_detail::Format(*logMessage, text, nullptr);
    const VykString line = BuildLine(*logMessage, text);

    // Escaped line breaks become real ones; every line break is written CR LF.
    char* out = static_cast<char*>(VykMalloc(line.GetLen() * 2 + 1));
    char* end = out;
    for (const char* p = line.Buffer(); *p; ++p) {
        const bool escaped = p[0] == '\\' && p[1] == 'n';
        const bool crlf = p[0] == '\r' && p[1] == '\n';
        if (escaped || crlf || p[0] == '\n') {
            *end++ = '\r';
            *end++ = '\n';
            p += escaped || crlf ? 1 : 0;
            continue;
        }
        *end++ = *p;
    }
    *end = '\0';
    std::fprintf(mFile, "%s", out);
    std::fflush(mFile);
    VykFree(out);
}

VykLogSinkList::~VykLogSinkList() = default;

int VykLogSinkList::Add(VykLogSink* sink)
{
    if (!sink)
        return -1;
    return mSinks.Add(sink);
}

void VykLogSinkList::Remove(VykLogSink* sink)
{
    mSinks.RemoveIt(sink);
}

int VykLogSinkList::GetCount() const
{
    return mSinks.GetCount();
}

VykLogSink* VykLogSinkList::Get(int index) const
{
    if (index < 0 || index >= mSinks.GetCount())
        return nullptr;
    return mSinks[index];
}

void VykLogSinkList::PostAndDestroy(VykMessage* message)
{
    Post(message);
    if (message)
        message->Destroy();
}

void VykLogSinkList::Post(VykMessage* message)
{
    if (!message)
        return;
    // The count is read again before each call: a sink may change the list.
    for (int i = 0; i < mSinks.GetCount(); ++i)
        mSinks[i]->Handle(message);
}
