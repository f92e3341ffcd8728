// The error record of the SDK: fallible operations take an optional pointer to
// one, clear it on entry and fill it on failure. A status holds a code, a message
// and, when asked to, the history of every message set on it.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"

#include <cstdarg>
#include <cstdint>

class VykStatus
{
public:
    // The codes with a standard message; 0 is success. Other values may be
    // stored with a message of the caller's own (SetCodeMessage).
    enum Code : int32_t {
        Success = 0,
        UnknownError = 1,
        InsufficientMemory = 2,
        InvalidParameter = 3,
        IndexOutOfRange = 4,
        InvalidPassword = 5,
        UnsupportedFileVersion = 6,
        InvalidFile = 7,
        MalformedScene = 8,
    };

    // Formatted messages hold at most this many bytes; longer ones are cut.
    static constexpr int kMaxMessageLength = 4096;

    VykStatus() = default;
    // The given code with an empty message.
    explicit VykStatus(int code) : mCode(code) {}
    VykStatus(const VykStatus& other);
    VykStatus& operator=(const VykStatus& other);
    ~VykStatus();

    // Code 0, empty message, history destroyed; the keep-history flag stays.
    void Clear();

    // Unless history is kept, clears the record first. Codes 1 to 8 then get
    // their standard message. Any other non-zero code is stored with the text
    // "Unknown error", so a failure is never reported as success; 0 leaves the
    // (cleared) record alone.
    void SetCode(int code);

    // A null or empty format is SetCode(code). Otherwise sets the code and the
    // printf-formatted message (numbers in the "C" locale's form, cut at
    // kMaxMessageLength bytes) and, when history is kept, adds the message to
    // the history. Any code is accepted.
    void SetCodeMessage(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void SetCodeMessageV(int code, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

    int GetCode() const { return mCode; }
    // The message, owned by the status.
    const char* GetErrorString() const { return mMessage.Buffer(); }

    // Sets the keep-history flag and returns its previous value; switching it
    // off destroys the history.
    bool KeepHistory(bool keep);

    // Takes the other's code and message when this code is 0; appends copies of
    // the other's history (and starts keeping history) when it has any.
    VykStatus& Merge(const VykStatus& other);

    // Appends to out new copies of the history, newest first, each distinct text
    // once (at its newest position); the caller owns and deletes the copies
    // (VykStatus::DeleteHistoryCopies). Returns out's count.
    int GetHistory(VykArray<VykString*>& out) const;

    // Deletes every string of an array filled by GetHistory and empties it.
    static void DeleteHistoryCopies(VykArray<VykString*>& strings);

    // The standard message of a code; the empty text for 0 and codes outside 1 to 8.
    static const char* GetStandardMessage(int code);

private:
    void AppendHistory(const VykString& text);
    void DestroyHistory();

    int32_t mCode = Success;
    VykString mMessage;
    bool mKeepHistory = false;
    // Owned copies of the messages set while history was kept, oldest first.
    VykArray<VykString*> mHistory;
};

using VykStatusCode = VykStatus::Code;
