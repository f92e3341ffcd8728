// The abstract byte stream a caller may hand the SDK instead of a file name.
// A VykFile opened over a stream sends every operation to it; the stream
// stays the caller's and is never deleted by the SDK.
#pragma once

#include <cstdint>

class VykIOStream
{
public:
    // 0 never opened, 1 open, 2 closed.
    virtual int GetState() = 0;
    // streamData is the caller's own value, passed through untouched. True
    // when the stream is ready.
    virtual bool Open(void* streamData) = 0;
    virtual bool Close() = 0;
    // Ends the use of the stream (a temporary-file stream closes and deletes
    // its file).
    virtual bool Release() = 0;
    // The number of bytes written.
    virtual int Write(const void* data, int size) = 0;
    // The number of bytes read; 0 at the end.
    virtual int Read(void* buffer, int size) = 0;
    // Reads a text into buffer, one byte at a time through Read. At most
    // maxLength - 1 bytes are stored and the text is always NUL-terminated
    // inside the buffer: a maxLength of 1 gives the empty text without reading,
    // one below 1 writes nothing and gives null. With stopAtSpace a blank or a control byte 9 to 13 ends the
    // word and is consumed but not stored (leading white space is not
    // skipped); otherwise a CR or an LF is stored and ends the line. Null when
    // Read gave nothing before any byte was stored.
    virtual char* ReadString(char* buffer, int maxLength, bool stopAtSpace);
    // Reader and writer format indices to use; -1 lets the importer or
    // exporter choose by file name.
    virtual int GetReaderID() = 0;
    virtual int GetWriterID() = 0;
    // Origin 0 from the start, 1 from the current position, 2 from the end.
    virtual void Seek(const int64_t& offset, const int& origin) = 0;
    virtual int64_t GetPosition() = 0;
    virtual void SetPosition(int64_t position) = 0;
    // 0 when there is no error.
    virtual int GetError() = 0;
    virtual void ClearError() = 0;
    virtual ~VykIOStream() = default;
};
