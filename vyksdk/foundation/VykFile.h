// The SDK's file object: the run-time's buffered file functions over a UTF-8
// path, or a caller's VykIOStream. The field IO's buffered, chained and
// enciphered files derive from it and keep its slot order.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

class VykIOStream;

class VykFile
{
public:
    // Open modes.
    enum : int32_t {
        kModeRead = 1,      // "r"
        kModeReadWrite = 2, // "r+"
        kModeWrite = 3,     // "w"
        kModeWriteRead = 4, // "w+"
        kModeAppend = 5,    // "a"
    };

    VykFile() = default;
    VykFile(const VykFile&) = delete;
    VykFile& operator=(const VykFile&) = delete;

    // Closes the file when it is open.
    virtual ~VykFile();

    // Opens over the caller's stream (not owned) by asking it to open with
    // streamData; false for a null stream. An open object is closed first.
    // Returns whether the object is open.
    virtual bool OpenStream(VykIOStream* stream, void* streamData);

    // Opens the file at path in mode 1 to 5, binary ("b") or text ("t"). Mode 1
    // needs an existing file; a folder is refused in every mode. A refused
    // open leaves the object as it was; otherwise an open object is closed
    // first. Returns whether the object is open.
    virtual bool Open(const char* path, int mode, bool binary);

    // True when not open; otherwise the stream's close result, or whether the
    // run-time closed the file (mode and path are then reset).
    virtual bool Close();

    // Origin 0 start, 1 current position, 2 end; false when closed or when the
    // file cannot be positioned there.
    virtual bool Seek(int64_t offset, int origin);

    // The current position; 0 when closed, -1 when the file cannot tell it.
    virtual int64_t Tell();

    // The number of bytes read; 0 when closed.
    virtual size_t Read(void* buffer, size_t size);

    // Reads a line (word false: the line end is kept, see
    // VykFileUtils::ReadLine) or one blank-delimited word (word true) into
    // buffer, which holds count bytes; never writes past them. The buffer, or
    // null when closed or when nothing could be read.
    virtual char* ReadString(char* buffer, size_t count, bool word);

    // The number of bytes written; 0 when closed.
    virtual size_t Write(const void* data, size_t size);

    // Formats like printf, numbers in the "C" locale's form, and writes the
    // whole text (no length limit); false when closed or when the output fails.
    virtual bool Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The same over a va_list; the length written, or -1 when closed or when
    // the output fails.
    int64_t PrintV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Sets the size of a file opened by path; false when closed, over a stream
    // or on failure.
    virtual bool Truncate(int64_t size);

    // The run-time's end-of-file indicator; false when closed or over a stream.
    virtual bool EndOfFile();

    // The size, found by seeking to the end and back through the virtual
    // operations, so it works over streams and in subclasses; 0 when closed.
    virtual int64_t GetSize();

    // Hands out the heap block and byte size of a file that writes into
    // memory; a file on disk or over a stream leaves both outputs untouched.
    virtual void GetMemoryBuffer(void** buffer, int64_t* size);

    bool IsOpen() const { return mIsOpen; }
    bool IsOverStream() const { return mOverStream; }
    // The path while open by path, else the empty text.
    const VykString& GetFilePathName() const { return mPath; }
    // The open mode of a file opened by path; 0 otherwise.
    int32_t GetFileMode() const { return mMode; }
    // 0 when closed; otherwise the run-time's error indicator or the stream's error.
    int GetError() const;
    void ClearError();
    // The system's error number of the last open by path that was refused
    // (a folder gives "Is a directory"); 0 after an open that succeeded.
    int GetOpenError() const { return mOpenError; }

protected:
    // Records error as the cause of a refused open (also as the thread's
    // last error); false.
    bool RefuseOpen(int error);

    FILE* mFile = nullptr;
    VykIOStream* mStream = nullptr;
    bool mIsOpen = false;
    bool mOverStream = false;
    int32_t mMode = 0;
    VykString mPath;
    // The size of a regular file opened by path, as the open found it; -1
    // for anything else.
    int64_t mOpenSize = -1;
    int mOpenError = 0;
};
