#include "vyksdk/iocore/field/VykBufferedFile.h"

#include "vyksdk/iocore/field/VykChainedFile.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"
#include "vyksdk/foundation/platform/VykPlatformFile.h"

#include <cstdio>
#include <cstring>

namespace vyk_buffered_file_detail {

// The size of a regular file read through stream, from the descriptor's status:
// what a seek to the end would give, without dropping the run-time's buffer.
// -1 for anything else (the caller then seeks).
int64_t RegularFileSize(FILE* stream)
{
    VykFileStatus status;
    if (!stream || !VykPlatformStatDescriptor(VykPlatformStreamDescriptor(stream), status))
        return -1;
    if ((status.mode & kVykFileTypeMask) != kVykFileTypeRegular)
        return -1;
    return status.size;
}

// The buffer a new open starts with: a read of a regular file needs no more
// than the file and one byte (that read sees the end); a write starts at the
// capacity and grows towards largest as pending bytes need it.
int64_t FirstBufferSize(bool writing, int64_t fileSize, int64_t capacity, int64_t largest)
{
    if (writing)
        return capacity < largest ? capacity : largest;
    if (fileSize >= 0 && fileSize < largest)
        return fileSize + 1;
    return largest;
}

} // namespace vyk_buffered_file_detail

// Opened through Open, the file has a buffer and follows the read-ahead or
// write-behind rules below; opened over a stream it has none and every
// operation is the plain file's.

VykBufferedFile::~VykBufferedFile()
{
    VykBufferedFile::Close();
}

void* VykBufferedFile::operator new(size_t size)
{
    return VykMalloc(size);
}

void VykBufferedFile::operator delete(void* block)
{
    VykFree(block);
}

bool VykBufferedFile::Open(const char* path, int mode, bool)
{
    if (mode < kModeRead || mode > kModeWriteRead)
        return false;
    if (mIsOpen)
        VykBufferedFile::Close();
    const int fileMode = mode == kModeReadWrite ? kModeRead : mode;
    if (!VykFile::Open(path, fileMode, true))
        return false;
    if (mCapacity <= 0)
        mCapacity = kDefaultCapacity;
    else if (mCapacity > kLargestSmallCapacity)
        mCapacity = kLargeCapacity;
    mWriting = fileMode >= kModeWrite;
    mLargestBuffer = mMinimumBuffer > mCapacity ? mMinimumBuffer : mCapacity;
    // The open found the size of a regular file (-1 for anything else).
    const int64_t fileSize = mOpenSize;
    // A regular file read fills the buffer with one call of the plain file,
    // and a write hands it the pending bytes in one call: the run-time's own
    // buffer would only split or copy them (and ask the file's status to
    // size itself). Should the run-time refuse, the stream keeps its buffer
    // and reads and writes the same.
    if (fileSize >= 0)
        std::setvbuf(mFile, nullptr, _IONBF, 0);
    mBufferCapacity = vyk_buffered_file_detail::FirstBufferSize(mWriting, fileSize, mCapacity, mLargestBuffer);
    // Never cleared: a read takes only bytes the file filled in, and a write
    // moves only within the bytes it has put there.
    mBuffer = static_cast<uint8_t*>(VykMalloc(static_cast<size_t>(mBufferCapacity)));
    mPatchable = mWriting && fileSize >= 0;
    mWriteFailed = false;
    mReadAhead = false;
    mEndCleared = false;
    mBufferPosition = 0;
    mBufferLength = 0;
    mFilePosition = 0;
    return true;
}

void VykBufferedFile::ReleaseBuffer()
{
    VykFree(mBuffer);
    mBuffer = nullptr;
    mReadAhead = false;
    mEndCleared = false;
    mBufferPosition = 0;
    mBufferLength = 0;
    mFilePosition = 0;
    mPatching = false;
    mPatchable = false;
}

bool VykBufferedFile::Close()
{
    bool flushed = true;
    if (mBuffer && mWriting)
        flushed = FlushPending() && !mWriteFailed;
    ReleaseBuffer();
    mWriting = false;
    mWriteFailed = false;
    const bool closed = VykFile::Close();
    return flushed && closed;
}

bool VykBufferedFile::FlushPending()
{
    const int64_t pending = mBufferLength;
    mBufferPosition = 0;
    mBufferLength = 0;
    if (pending == 0)
        return true;
    const size_t written = VykFile::Write(mBuffer, static_cast<size_t>(pending));
    mFilePosition += static_cast<int64_t>(written);
    if (written == static_cast<size_t>(pending))
        return true;
    mWriteFailed = true;
    return false;
}

void VykBufferedFile::GrowForPending(size_t size)
{
    const int64_t wanted = mBufferPosition + static_cast<int64_t>(size);
    if (wanted <= mBufferCapacity || mBufferCapacity >= mLargestBuffer)
        return;
    int64_t grown = mBufferCapacity;
    while (grown < wanted && grown < mLargestBuffer)
        grown *= 2;
    if (grown > mLargestBuffer)
        grown = mLargestBuffer;
    // A failed growth keeps the buffer as it is: the bytes then go out in
    // more, smaller writes.
    if (auto* larger = static_cast<uint8_t*>(VykRealloc(mBuffer, static_cast<size_t>(grown)))) {
        mBuffer = larger;
        mBufferCapacity = grown;
    }
}

bool VykBufferedFile::OverwritePending(int64_t offset, const void* data, size_t size)
{
    // The buffer's first byte stands at mFilePosition while writing.
    if (!mBuffer || !mWriting || mWriteFailed || mPatching || !data || offset < mFilePosition ||
        static_cast<int64_t>(size) > mFilePosition + mBufferLength - offset)
        return false;
    std::memcpy(mBuffer + (offset - mFilePosition), data, size);
    return true;
}

bool VykBufferedFile::StartPatching(int64_t offset)
{
    // The stream's own buffer goes out first: the patch must not be
    // overwritten by bytes it still holds.
    if (!FlushPending() || std::fflush(mFile) != 0)
        return false;
    mPatching = true;
    mPatchPosition = offset;
    return true;
}

void VykBufferedFile::EndPatching()
{
    if (!mPatching)
        return;
    mPatching = false;
    VykFile::Seek(mPatchPosition, 0);
    mFilePosition = mPatchPosition;
}

bool VykBufferedFile::SettleWrite()
{
    EndPatching();
    const int64_t logical = mFilePosition + mBufferPosition;
    const bool flushed = FlushPending();
    // Always positioned: the run-time needs a seek between output and input.
    VykFile::Seek(logical, 0);
    mFilePosition = logical;
    return flushed;
}

void VykBufferedFile::ClearStreamEnd()
{
    if (!mEndCleared)
        return;
    mEndCleared = false;
    // The stream stands at mFilePosition; a seek there clears its end state.
    VykFile::Seek(mFilePosition, 0);
}

void VykBufferedFile::SettleRead()
{
    ClearStreamEnd();
    if (!mReadAhead)
        return;
    const int64_t logical = mFilePosition - mBufferLength + mBufferPosition;
    VykFile::Seek(logical, 0);
    mFilePosition = logical;
    mReadAhead = false;
    mEndCleared = false;
    mBufferPosition = 0;
    mBufferLength = 0;
}

size_t VykBufferedFile::Read(void* buffer, size_t size)
{
    if (!mBuffer)
        return VykFile::Read(buffer, size);
    if (!buffer)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (mWriting) {
        // Pending bytes go out first, so the read sees them.
        if (!SettleWrite())
            return 0;
        const size_t got = VykFile::Read(out, size);
        mFilePosition += static_cast<int64_t>(got);
        VykFile::Seek(mFilePosition, 0);
        return got;
    }
    size_t done = 0;
    if (mReadAhead && mBufferPosition < mBufferLength) {
        const size_t left = static_cast<size_t>(mBufferLength - mBufferPosition);
        if (left >= size) {
            std::memcpy(out, mBuffer + mBufferPosition, size);
            mBufferPosition += static_cast<int64_t>(size);
            return size;
        }
        std::memcpy(out, mBuffer + mBufferPosition, left);
        mBufferPosition = mBufferLength;
        done = left;
    }
    // At the end of the file the read-ahead stays, so that a seek back into
    // it needs no new read.
    ClearStreamEnd();
    if (!mIsOpen || VykFile::EndOfFile())
        return done;
    mReadAhead = false;
    mEndCleared = false;
    const size_t rest = size - done;
    if (rest >= static_cast<size_t>(mBufferCapacity)) {
        const size_t got = VykFile::Read(out + done, rest);
        mFilePosition += static_cast<int64_t>(got);
        return done + got;
    }
    const size_t filled = VykFile::Read(mBuffer, static_cast<size_t>(mBufferCapacity));
    mBufferLength = static_cast<int64_t>(filled);
    mBufferPosition = 0;
    if (filled == 0)
        return done;
    mFilePosition += static_cast<int64_t>(filled);
    mReadAhead = true;
    mEndCleared = false;
    const size_t take = rest < filled ? rest : filled;
    std::memcpy(out + done, mBuffer, take);
    mBufferPosition = static_cast<int64_t>(take);
    return done + take;
}

size_t VykBufferedFile::Write(const void* data, size_t size)
{
    if (!mBuffer)
        return VykFile::Write(data, size);
    if (!data || !mWriting || mWriteFailed)
        return 0;
    if (mPatching) {
        const size_t put = VykPlatformWriteFileAt(mFile, mPatchPosition, data, size);
        if (put == size) {
            mPatchPosition += static_cast<int64_t>(size);
            return size;
        }
        if (put > 0) {
            mWriteFailed = true;
            return 0;
        }
        // A file that cannot be written at an offset takes the bytes at the
        // stream's position, moved there.
        EndPatching();
    }
    const uint8_t* in = static_cast<const uint8_t*>(data);
    GrowForPending(size);
    const size_t capacity = static_cast<size_t>(mBufferCapacity);
    size_t done = 0;
    if (size < capacity || mBufferLength > 0) {
        const size_t room = capacity - static_cast<size_t>(mBufferPosition);
        done = size < room ? size : room;
        std::memcpy(mBuffer + mBufferPosition, in, done);
        mBufferPosition += static_cast<int64_t>(done);
        if (mBufferPosition > mBufferLength)
            mBufferLength = mBufferPosition;
        if (done == size)
            return size;
    }
    if (mBufferPosition == mBufferCapacity && !FlushPending())
        return 0;
    const size_t rest = size - done;
    if (rest < capacity) {
        std::memcpy(mBuffer, in + done, rest);
        mBufferPosition = static_cast<int64_t>(rest);
        mBufferLength = mBufferPosition;
        return size;
    }
    const size_t written = VykFile::Write(in + done, rest);
    mFilePosition += static_cast<int64_t>(written);
    if (written != rest) {
        mWriteFailed = true;
        return 0;
    }
    return size;
}

bool VykBufferedFile::Seek(int64_t offset, int origin)
{
    if (!mBuffer)
        return VykFile::Seek(offset, origin);
    if (origin == 1) {
        offset += Tell();
        origin = 0;
    }
    if (origin == 2 && !mWriting) {
        // A regular file read: the end is known from its size, and a position
        // inside the read-ahead keeps the buffer.
        const int64_t size = vyk_buffered_file_detail::RegularFileSize(mFile);
        if (size >= 0) {
            offset += size;
            origin = 0;
        }
    }
    if (origin == 2) {
        bool flushed = true;
        EndPatching();
        if (mWriting)
            flushed = FlushPending();
        mReadAhead = false;
        mEndCleared = false;
        mBufferPosition = 0;
        mBufferLength = 0;
        const bool moved = VykFile::Seek(offset, 2);
        mFilePosition = VykFile::Tell();
        return moved && flushed;
    }
    // Positions before the start of the file are refused.
    if (offset < 0)
        return false;
    if (!mWriting) {
        const int64_t bufferStart = mFilePosition - mBufferLength;
        // The end of the read-ahead counts as inside it: the next read goes on
        // from there. The stream's own seek there would have cleared its
        // end-of-file state: that is noted instead of done.
        if (mReadAhead && bufferStart <= offset && offset <= mFilePosition) {
            mBufferPosition = offset - bufferStart;
            if (offset == mFilePosition && VykFile::EndOfFile())
                mEndCleared = true;
            return true;
        }
        mReadAhead = false;
        mBufferPosition = 0;
        mBufferLength = 0;
        // The stream already stands there (a read past the buffer ended
        // there): no seek, only its end-of-file state counts as cleared.
        if (offset == mFilePosition) {
            if (VykFile::EndOfFile())
                mEndCleared = true;
            return true;
        }
        mEndCleared = false;
        const bool moved = VykFile::Seek(offset, 0);
        mFilePosition = moved ? offset : VykFile::Tell();
        return moved;
    }
    if (mPatching) {
        // Back at the end of what was written: where the stream already is.
        if (offset == mFilePosition) {
            mPatching = false;
            return true;
        }
        if (offset < mFilePosition) {
            mPatchPosition = offset;
            return true;
        }
        EndPatching();
    }
    if (offset >= mFilePosition && offset <= mFilePosition + mBufferLength) {
        mBufferPosition = offset - mFilePosition;
        return true;
    }
    if (mPatchable && offset < mFilePosition && StartPatching(offset))
        return true;
    const bool flushed = FlushPending();
    const bool moved = VykFile::Seek(offset, 0);
    mFilePosition = moved ? offset : VykFile::Tell();
    return moved && flushed;
}

int64_t VykBufferedFile::Tell()
{
    if (!mBuffer)
        return VykFile::Tell();
    if (mPatching)
        return mPatchPosition;
    if (mWriting)
        return mFilePosition + mBufferPosition;
    if (mReadAhead)
        return mFilePosition - mBufferLength + mBufferPosition;
    return mFilePosition;
}

char* VykBufferedFile::ReadString(char* buffer, size_t count, bool word)
{
    if (!mBuffer)
        return VykFile::ReadString(buffer, count, word);
    if (mWriting)
        SettleWrite();
    else
        SettleRead();
    char* text = VykFile::ReadString(buffer, count, word);
    const int64_t position = VykFile::Tell();
    if (position >= 0)
        mFilePosition = position;
    if (mWriting)
        VykFile::Seek(mFilePosition, 0);
    return text;
}

bool VykBufferedFile::Print(const char* format, ...)
{
    if (!mIsOpen)
        return false;
    va_list args;
    va_start(args, format);
    const VykFormattedText text(format, args);
    va_end(args);
    if (!text.IsValid())
        return false;
    if (text.GetLength() == 0)
        return true;
    return Write(text.GetText(), text.GetLength()) == text.GetLength();
}

bool VykBufferedFile::Truncate(int64_t)
{
    return false;
}

bool VykBufferedFile::EndOfFile()
{
    if (mBuffer && mEndCleared)
        return false;
    if (mBuffer && mReadAhead)
        return mBufferPosition >= mBufferLength && VykFile::EndOfFile();
    return VykFile::EndOfFile();
}

int64_t VykBufferedFile::GetSize()
{
    if (!mIsOpen)
        return 0;
    if (!mBuffer)
        return VykFile::GetSize();
    if (!mWriting) {
        // The seek to the end and back would have cleared the stream's
        // end-of-file state: noted, as for a seek inside the read-ahead.
        const int64_t size = vyk_buffered_file_detail::RegularFileSize(mFile);
        if (size >= 0) {
            if (VykFile::EndOfFile())
                mEndCleared = true;
            return size;
        }
    }
    // The file's own position is restored, so the buffer stays valid.
    const int64_t here = VykFile::Tell();
    int64_t size = 0;
    if (VykFile::Seek(0, 2))
        size = VykFile::Tell();
    VykFile::Seek(here, 0);
    if (mWriting && mFilePosition + mBufferLength > size)
        size = mFilePosition + mBufferLength;
    return size < 0 ? 0 : size;
}
