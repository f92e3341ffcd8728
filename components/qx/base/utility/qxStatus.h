// The outcome of every fallible operation of the cache library's base
// utilities: an int32 code (0 success, -1 a failure outside the table, 1 to 19
// the table codes) and an optional owned message, deep-copied with the status.
#pragma once

#include "components/qx/base/utility/qxString.h"

#include <cstdarg>
#include <cstdint>
#include <memory>

enum qxStatusCode : int32_t {
    qxStatusOk = 0,
    qxStatusFailure = -1,
    qxStatusNotImplemented = 1,
    qxStatusFileExists = 2,
    qxStatusEndOfFile = 3,
    qxStatusIOError = 4,
    qxStatusNoWritePermission = 5,
    qxStatusNoReadPermission = 6,
    qxStatusNoOverwritePermission = 7,
    qxStatusFileNotOpen = 8,
    qxStatusFileOpen = 9,
    qxStatusNotADirectory = 10,
    qxStatusNotAFile = 11,
    qxStatusPathTooLong = 12,
    qxStatusDirectoryNotEmpty = 13,
    qxStatusSyscall = 14,
    qxStatusInvalidUrl = 15,
    qxStatusPermissionDenied = 16,
    qxStatusAuthenticationFailed = 17,
    qxStatusFileDoesNotExist = 18,
    qxStatusParentOfRoot = 19,
};

constexpr int32_t kQxStatusTextCount = 20;
// The texts of codes 0 to 19; entry 0 is empty.
extern const char* const qxStatusTexts[kQxStatusTextCount];

class qxStatus
{
public:
    qxStatus() = default;
    qxStatus(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    qxStatus(int32_t code, const char* format, va_list args);
    qxStatus(int32_t code, const char16_t* format, ...);
    qxStatus(int32_t code, const char16_t* format, va_list args);
    qxStatus(int32_t code, const qxString& message);
    qxStatus(const qxStatus& other);
    virtual ~qxStatus();

    // The code with its table text as message (none for code 0 or a code
    // outside the table).
    static qxStatus fromCode(int32_t code);

    // Replaces the message; a null or empty format leaves none.
    void setMessage(const char* format, va_list args);
    void setMessage(const char16_t* format, va_list args);
    void setMessage(const qxString& message);
    void setCode(int32_t code) { mCode = code; }

    int32_t code() const { return mCode; }
    bool ok() const { return mCode == 0; }
    // The message in the locale's narrow encoding; empty when there is none.
    // Valid while the status and its message are unchanged.
    const char* message() const;
    // The message string, or null when there is none.
    const qxString* messageString() const { return mMessage.get(); }

    qxStatus& operator=(const qxStatus& other);
    void swap(qxStatus& other);
    // Codes equal and messages both absent or both present and equal.
    bool operator==(const qxStatus& other) const;
    bool operator!=(const qxStatus& other) const { return !(*this == other); }

private:
    int32_t mCode = 0;
    std::unique_ptr<qxString> mMessage;
};
