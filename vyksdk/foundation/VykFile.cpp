/*
 * Routes file operations to one of two back ends, a run-time FILE or a caller's stream;
 * mOverStream tells which, and counts only while mIsOpen is set. The open methods fill these
 * fields, Close resets them, and the operations test mIsOpen first, so a closed object answers
 * with a neutral value. Formatted output passes through PrintV into Write, and the size comes from
 * Tell and Seek.
 */
#include "vyksdk/foundation/VykFile.h"

#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykIOStream.h"
#include "vyksdk/foundation/VykNumberText.h"
#include "vyksdk/foundation/VykTextEncoding.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"

#include <climits>
#include <cstdarg>
#include <cstring>

namespace vyk_file_detail {

// Seek casts its 64-bit offset to long for fseek; a 32-bit long would cut positions from 2 GiB on.
static_assert(sizeof(long) == 8, "the run-time's seek and tell must take 64-bit positions");

// Indexed by mode - 1, so the order must follow the open modes: kModeWrite (3) picks "w".
constexpr const char* kModeTexts[] = {"r", "r+", "w", "w+", "a"};
// Counts the NUL: PrintV keeps a text of 16383 bytes on the stack and sends one of 16384 to the
// heap.
constexpr size_t kPrintBuffer = 16384;

// The stream interface counts in int: larger requests are made in pieces.
int ClampToInt(size_t count)
{
    return count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

} // namespace vyk_file_detail

VykFile::~VykFile()
{
    // A virtual call would not reach a subclass from here, so a subclass with its own closing work
    // must do it in its own destructor.
    VykFile::Close();
}

bool VykFile::RefuseOpen(int error)
{
    mOpenError = error;
    VykPlatformSetLastError(error);
    return false;
}

bool VykFile::OpenStream(VykIOStream* stream, void* streamData)
{
    if (!stream)
        return false;
    if (mIsOpen)
        VykFile::Close();
    mStream = stream;
    mOverStream = true;
    // When the stream refuses, mStream and mOverStream stay set but mIsOpen is false, which keeps
    // the other operations and Close away from it.
    mIsOpen = stream->Open(streamData);
    return mIsOpen;
}

bool VykFile::Open(const char* path, int mode, bool binary)
{
    // The range test also keeps mode - 1 a valid index into kModeTexts.
    if (!path || !*path || mode < kModeRead || mode > kModeAppend)
        return RefuseOpen(kVykErrorInvalid);
    // A read needs no look at the path first: the open refuses a missing
    // file, and the opened file's status shows a folder.
    if (mode != kModeRead) {
        VykFileStatus existing;
        if (VykFileUtils::Stat(path, &existing) && (existing.mode & kVykFileTypeMask) == kVykFileTypeFolder)
            return RefuseOpen(kVykErrorIsAFolder);
    }
    // Room for the longest text, such as "r+b", and its NUL, which the zero fill supplies.
    char modeText[4] = {};
    const char* base = vyk_file_detail::kModeTexts[mode - 1];
    const size_t baseLength = std::strlen(base);
    std::memcpy(modeText, base, baseLength);
    modeText[baseLength] = binary ? 'b' : 't';
    VykFileStatus status;
    // Opened into a local while any earlier file is still open, so a refusal from here on leaves
    // that file usable.
    FILE* file = VykFileUtils::OpenFileWithStatus(path, modeText, status);
    if (!file)
        return RefuseOpen(VykPlatformLastError());
    const uint32_t type = status.mode & kVykFileTypeMask;
    if (type == kVykFileTypeFolder) {
        std::fclose(file);
        return RefuseOpen(kVykErrorIsAFolder);
    }
    mOpenError = 0;
    // Must come before the fields are set: Close works on the old mFile and resets mode, path and
    // size.
    if (mIsOpen)
        VykFile::Close();
    mFile = file;
    mStream = nullptr;
    mOverStream = false;
    mIsOpen = true;
    mMode = mode;
    mPath = path;
    mOpenSize = type == kVykFileTypeRegular ? status.size : -1;
    return true;
}

bool VykFile::Close()
{
    if (!mIsOpen)
        return true;
    // Cleared before the outcome is known: fclose ends the FILE even when it fails, so a second
    // Close must not reach it.
    mIsOpen = false;
    if (mOverStream) {
        // Detached first, so the object no longer refers to the stream while the stream's own
        // Close runs.
        VykIOStream* stream = mStream;
        mStream = nullptr;
        mOverStream = false;
        return stream->Close();
    }
    // Closing writes out buffered data, so false here can mean that earlier writes were lost.
    const bool closed = std::fclose(mFile) == 0;
    mFile = nullptr;
    mMode = 0;
    mPath.Clear();
    mOpenSize = -1;
    return closed;
}

bool VykFile::Seek(int64_t offset, int origin)
{
    if (!mIsOpen)
        return false;
    if (mOverStream) {
        mStream->Seek(offset, origin);
        return true;
    }
    int whence = 0;
    switch (origin) {
    case 0:
        whence = SEEK_SET;
        break;
    case 1:
        whence = SEEK_CUR;
        break;
    case 2:
        whence = SEEK_END;
        break;
    default:
        return false;
    }
    return std::fseek(mFile, static_cast<long>(offset), whence) == 0;
}

int64_t VykFile::Tell()
{
    if (!mIsOpen)
        return 0;
    if (mOverStream)
        return mStream->GetPosition();
    return static_cast<int64_t>(std::ftell(mFile));
}

size_t VykFile::Read(void* buffer, size_t size)
{
    if (!mIsOpen || !buffer)
        return 0;
    if (!mOverStream)
        return std::fread(buffer, 1, size, mFile);
    char* bytes = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        // A request for 3 GiB asks for 2147483647 bytes first and then for the remaining
        // 1073741825.
        const int wanted = vyk_file_detail::ClampToInt(size - done);
        const int got = mStream->Read(bytes + done, wanted);
        if (got <= 0)
            break;
        // A stream that claims more than it was asked for is not believed.
        done += static_cast<size_t>(got < wanted ? got : wanted);
        // A short piece ends the loop, and the caller gets what has arrived so far.
        if (got < wanted)
            break;
    }
    return done;
}

char* VykFile::ReadString(char* buffer, size_t count, bool word)
{
    if (!mIsOpen || !buffer || count < 1)
        return nullptr;
    if (mOverStream)
        return mStream->ReadString(buffer, vyk_file_detail::ClampToInt(count), word);
    if (!word)
        return VykFileUtils::ReadLine(buffer, vyk_file_detail::ClampToInt(count), mFile);
    // A count of 1 has room for the NUL alone, and scanf accepts no width of 0, so that case
    // returns the empty text.
    buffer[0] = '\0';
    if (count == 1)
        return buffer;
    // The width leaves room for the NUL, so the word never runs past count bytes.
    char format[32] = {};
    // A count of 64 gives "%63s": 63 characters and the NUL.
    std::snprintf(format, sizeof(format), "%%%zus", count - 1);
    // The conversion skips leading blanks and line ends, so it fails only when the input ends or
    // breaks before a word starts.
    if (std::fscanf(mFile, format, buffer) != 1)
        return nullptr;
    return buffer;
}

size_t VykFile::Write(const void* data, size_t size)
{
    if (!mIsOpen || !data)
        return 0;
    if (!mOverStream)
        return std::fwrite(data, 1, size, mFile);
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const int wanted = vyk_file_detail::ClampToInt(size - done);
        const int put = mStream->Write(bytes + done, wanted);
        if (put <= 0)
            break;
        // Bounded as in Read, so a stream that reports too much cannot push done past size.
        done += static_cast<size_t>(put < wanted ? put : wanted);
        if (put < wanted)
            break;
    }
    return done;
}

bool VykFile::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int64_t length = PrintV(format, args);
    va_end(args);
    // An empty text has length 0 and counts as success; only -1 is a failure.
    return length >= 0;
}

int64_t VykFile::PrintV(const char* format, va_list args)
{
    if (!mIsOpen || !format)
        return -1;
    char local[vyk_file_detail::kPrintBuffer];
    va_list again;
    // The first formatting uses up args, so a second pass needs this copy, which each way out has
    // to end.
    va_copy(again, args);
    const int length = VykFormatTextV(local, sizeof(local), format, args);
    if (length < 0) {
        va_end(again);
        return -1;
    }
    // A text that does not fit the local buffer is formatted again in a heap
    // block of its size rather than cut.
    VykAutoFree<char> large;
    const char* text = local;
    if (static_cast<size_t>(length) >= sizeof(local)) {
        large.Reset(static_cast<char*>(VykMalloc(static_cast<size_t>(length) + 1)));
        VykFormatTextV(large.Get(), static_cast<size_t>(length) + 1, format, again);
        text = large.Get();
    }
    va_end(again);
    // The qualified call stays with this class's Write even when a subclass overrides it. A
    // partial write gives -1 although some bytes went out.
    return VykFile::Write(text, static_cast<size_t>(length)) == static_cast<size_t>(length) ? length : -1;
}

bool VykFile::Truncate(int64_t size)
{
    if (!mIsOpen || mOverStream)
        return false;
    return VykPlatformTruncateFile(mFile, size);
}

bool VykFile::EndOfFile()
{
    if (!mIsOpen || mOverStream)
        return false;
    // The indicator is set by a read that runs into the end: after reading exactly the last byte
    // it is still false.
    return std::feof(mFile) != 0;
}

int64_t VykFile::GetSize()
{
    if (!mIsOpen)
        return 0;
    // Kept so the caller's position can be restored. On a FILE the seeks also write out buffered
    // data and clear the end-of-file indicator.
    const int64_t position = Tell();
    if (!Seek(0, 2))
        return 0;
    const int64_t size = Tell();
    Seek(position, 0);
    return size < 0 ? 0 : size;
}

void VykFile::GetMemoryBuffer(void**, int64_t*)
{
}

int VykFile::GetError() const
{
    if (!mIsOpen)
        return 0;
    if (mOverStream)
        return mStream ? mStream->GetError() : 0;
    return mFile ? std::ferror(mFile) : 0;
}

void VykFile::ClearError()
{
    if (!mIsOpen)
        return;
    if (mOverStream) {
        if (mStream)
            mStream->ClearError();
        return;
    }
    if (mFile)
        std::clearerr(mFile);
}
