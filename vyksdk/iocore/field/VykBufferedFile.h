// A file on disk read or written through one read-ahead or write-behind
// buffer, so that many small requests reach the system in buffer-sized pieces.
#pragma once

#include "vyksdk/foundation/VykFile.h"

#include <cstddef>
#include <cstdint>

class VykBufferedFile : public VykFile
{
public:
    static constexpr int64_t kDefaultCapacity = 8192;
    static constexpr int64_t kLargestSmallCapacity = 32768;
    static constexpr int64_t kLargeCapacity = 33554432;

    VykBufferedFile() = default;
    // Writes pending bytes, frees the buffer and closes the file.
    ~VykBufferedFile() override;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // The buffer size used by the next Open: 0 means 8192; more than 32768
    // means 33554432.
    void SetCapacity(int64_t capacity) { mCapacity = capacity; }
    int64_t GetCapacity() const { return mCapacity; }
    // The next Open may use a buffer of up to this many bytes (0: the
    // capacity alone). A record reader moving forward through a large file
    // in short skips then finds them in the read-ahead, and a record writer
    // going back to complete a record header finds it in the pending bytes.
    // A read never takes more than the file's size and one byte; a write
    // starts at the capacity and grows as its pending bytes need.
    void SetMinimumBuffer(int64_t bytes) { mMinimumBuffer = bytes; }

    // Modes 1 and 2 open the file for reading only; 3 and 4 for writing;
    // any other mode fails. The file is always opened binary.
    bool Open(const char* path, int mode, bool binary) override;
    // Writes pending bytes, frees the buffer and closes the file; false when
    // pending bytes could not be written or the file did not close.
    bool Close() override;
    bool Seek(int64_t offset, int origin) override;
    int64_t Tell() override;
    size_t Read(void* buffer, size_t size) override;
    // The line or word read of VykFile at the logical position; never writes
    // past count bytes.
    char* ReadString(char* buffer, size_t count, bool word) override;
    // The number of bytes taken; once the file refuses bytes (a failed
    // write-behind), 0 from then on.
    size_t Write(const void* data, size_t size) override;
    // True when the whole formatted text was taken.
    bool Print(const char* format, ...) override __attribute__((format(printf, 2, 3)));
    bool Truncate(int64_t size) override;
    bool EndOfFile() override;
    // The file's size, pending bytes included; 0 when closed.
    int64_t GetSize() override;

    // Writes size bytes over bytes written before at the file offset when
    // they all still wait in the write-behind buffer: nothing moves and no
    // system call is made. False, with nothing written, otherwise.
    bool OverwritePending(int64_t offset, const void* data, size_t size);

    bool IsReading() const { return mBuffer && !mWriting; }
    bool IsWriting() const { return mBuffer && mWriting; }

private:
    // Writes the pending bytes at filePosition; false when the file took
    // fewer. The buffer is emptied and filePosition moves past them.
    bool FlushPending();
    // Turns a writing buffer into a plain file position at the logical
    // position (pending bytes written first).
    bool SettleWrite();
    // Drops the read-ahead and puts the file at the logical position.
    void SettleRead();
    // Clears the stream's end-of-file state when mEndCleared says so.
    void ClearStreamEnd();
    // A write-behind file sent back before its buffer (to rewrite a header)
    // writes there at the offset, leaving the stream at the end of what it
    // wrote, so that coming back costs nothing. StartPatching is false when
    // the stream's bytes cannot be settled first; EndPatching puts the stream
    // at the patch position for whatever comes next.
    bool StartPatching(int64_t offset);
    void EndPatching();
    void ReleaseBuffer();
    // Enlarges a write-behind buffer, up to its largest size, so that size
    // more bytes fit after the write position.
    void GrowForPending(size_t size);

    int64_t mCapacity = kDefaultCapacity;
    int64_t mMinimumBuffer = 0;
    // The size of the buffer of the open file, and the most it may grow to
    // (the larger of the capacity and the minimum buffer).
    int64_t mBufferCapacity = 0;
    int64_t mLargestBuffer = 0;
    uint8_t* mBuffer = nullptr;
    bool mReadAhead = false;
    // A seek or size query that the stream did not see would have cleared
    // its end-of-file state: it counts as cleared until the stream is used.
    bool mEndCleared = false;
    int64_t mBufferPosition = 0;
    int64_t mBufferLength = 0;
    int64_t mFilePosition = 0;
    bool mWriting = false;
    bool mWriteFailed = false;
    // Only a regular file is written at an offset; any other keeps seeking.
    bool mPatchable = false;
    bool mPatching = false;
    int64_t mPatchPosition = 0;
};
