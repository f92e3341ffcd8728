// The file object the field IO talks to: the bottom of a chain owning one
// backend file (plain, buffered, memory or caller stream), or a layer that
// forwards every operation to the chained file beneath it.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

class VykBufferedFile;
class VykFile;
class VykIOStream;

class VykChainedFile
{
public:
    // Chain modes.
    enum : int32_t {
        kChainClosed = 0,
        kChainReading = 1,
        kChainWritingStream = 2,
        kChainWriting = 3,
    };

    // A closed chained file with no backend; inner (may be null) becomes the
    // layer beneath, destroyed with this object when ownsInner is set.
    explicit VykChainedFile(int64_t startOffset = 0, VykChainedFile* inner = nullptr, int32_t mode = kChainClosed,
                            bool ownsInner = false);
    VykChainedFile(const VykChainedFile&) = delete;
    VykChainedFile& operator=(const VykChainedFile&) = delete;

    // Destroys the inner layer and the backend it owns; an attached file is
    // only forgotten.
    virtual ~VykChainedFile();

    // Chained files and their layers live in blocks of the allocation hooks.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Opens over a caller stream (not owned) with the stdio-style mode text
    // ("rb", "w+b", "w+t"): reading when the text holds an 'r', else writing
    // to a stream. False (mode 0) when the stream does not open.
    virtual bool OpenStream(VykIOStream* stream, void* streamData, const char* modeText);

    // Opens a file on disk in mode 1 to 5 through a buffered backend of
    // cacheKB KB, or a plain file when cacheKB is 0. Mode 1 reads; every
    // other mode writes. False (mode 0) when the file does not open.
    virtual bool Open(const char* path, int mode, bool binary, uint32_t cacheKB);

    // Closes the layer beneath or the backend; the chain mode becomes 0.
    virtual bool Close();
    virtual bool Seek(int64_t offset, int origin);
    virtual int64_t Tell();
    virtual size_t Read(void* buffer, size_t size);
    virtual char* ReadString(char* buffer, size_t count, bool word);
    virtual size_t Write(const void* data, size_t size);
    // Formats like printf and writes the whole text beneath; false when the
    // chain is not open or when not every byte was written.
    virtual bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual bool Truncate(int64_t size);
    virtual bool EndOfFile();
    virtual int64_t GetSize();
    // Asks the innermost backend for its memory block and size; a chain over
    // a file on disk or a stream leaves both outputs untouched.
    virtual void GetMemoryBuffer(void** buffer, int64_t* size);
    // Comes after the operations shared with the file objects, which keep
    // their order. Writes size bytes over bytes written before at offset
    // when they still wait in the write-behind buffer of this chain's own
    // buffered backend: the position stays. False, with nothing written,
    // otherwise (a layer, which may change the bytes, always answers
    // false); the caller then seeks there and writes.
    virtual bool OverwritePending(int64_t offset, const void* data, size_t size);

    // Opens for reading over a memory block (a growable memory file that
    // starts with the block; not freed here). False for a null block.
    bool OpenMemory(void* data, uint64_t size);
    // Uses the caller's open file without owning it. The chain mode follows
    // the file's open mode: 1 reads; 3, 4 and 5 write; any other gives 0.
    // False only for a null file.
    bool Attach(VykFile* file);

    // These ask the backend of the innermost chained file.
    bool IsOpen() const;
    // The backend's path while it is open by path, else the empty text.
    const VykString& GetFilePathName() const;
    // The backend's open mode (1 to 5); 0 without a backend.
    int32_t GetFileMode() const;
    int GetError() const;
    void ClearError();

    // The chain mode (kChainClosed ... kChainWriting) of this layer.
    int32_t GetChainMode() const { return mMode; }
    int64_t GetStartOffset() const { return mStartOffset; }
    VykChainedFile* GetInner() const { return mInner; }
    // The backend of this layer; null for a layer over an inner one.
    VykFile* GetBackend() const { return mBackend; }

protected:
    // Destroys an owned backend (an attached one is only forgotten).
    void DropBackend();
    // The innermost chained file of the chain.
    const VykChainedFile* Innermost() const;

    int64_t mStartOffset = 0;
    VykChainedFile* mInner = nullptr;
    int32_t mMode = kChainClosed;
    VykFile* mBackend = nullptr;
    // The backend when it is the buffered file Open made; else null.
    VykBufferedFile* mBufferedBackend = nullptr;
    // Whether the backend is a memory file, told when it is set: such a file
    // has no run-time file error to ask.
    bool mBackendInMemory = false;
    bool mOwnsInner = false;
    bool mOwnsBackend = true;
    VykString mNoPath;
};

// A printf-style text formatted into a 16 KB local buffer, or into a heap
// block of the allocation hooks when it does not fit there, so that no text
// is ever cut. The file objects of the stream layer format through it.
class VykFormattedText
{
public:
    VykFormattedText(const char* format, va_list args);
    ~VykFormattedText();
    VykFormattedText(const VykFormattedText&) = delete;
    VykFormattedText& operator=(const VykFormattedText&) = delete;

    // False when the format was null or could not be formatted.
    bool IsValid() const { return mText != nullptr; }
    const char* GetText() const { return mText; }
    size_t GetLength() const { return mLength; }

private:
    char mLocal[16384];
    char* mHeap = nullptr;
    const char* mText = nullptr;
    size_t mLength = 0;
};
