/*
 * Builds, copies and compares operation results made of a code and an optional heap-held message.
 * Formatted constructors and the table lookup in fromCode all go through setMessage, which decides
 * whether a message exists at all. A null message pointer means "no message" and is distinct from
 * a message that is present but empty; comparison and copying keep that difference.
 */
#include "components/qx/base/utility/qxStatus.h"

#include <utility>

// The index is the status code, so the order must follow the values of qxStatusCode. Entry 0 is
// empty, which makes setMessage store no message for success.
const char* const qxStatusTexts[kQxStatusTextCount] = {
    "",
    "Not Implemented",
    "File Exists",
    "End Of File",
    "An I/O problem has occurred",
    "No write permission",
    "No read permission",
    "No Overwrite permission",
    "File is not open",
    "File is open",
    "Resource is not a directory",
    "Resource is not a file",
    "The path is too long",
    "The directory is not empty",
    "ErrSyscall",
    "The URL is invalid",
    "Permission Denied",
    "Authentication Failed",
    "File does not exist",
    "Cannot become the parent of a root directory",
};

qxStatus::qxStatus(int32_t code, const char* format, ...) : mCode(code)
{
    va_list args;
    va_start(args, format);
    setMessage(format, args);
    va_end(args);
}

qxStatus::qxStatus(int32_t code, const char* format, va_list args) : mCode(code)
{
    setMessage(format, args);
}

qxStatus::qxStatus(int32_t code, const char16_t* format, ...) : mCode(code)
{
    va_list args;
    va_start(args, format);
    setMessage(format, args);
    va_end(args);
}

qxStatus::qxStatus(int32_t code, const char16_t* format, va_list args) : mCode(code)
{
    setMessage(format, args);
}

qxStatus::qxStatus(int32_t code, const qxString& message) : mCode(code), mMessage(std::make_unique<qxString>(message))
{
}

qxStatus::qxStatus(const qxStatus& other) : mCode(other.mCode)
{
    if (other.mMessage)
        mMessage = std::make_unique<qxString>(*other.mMessage);
}

qxStatus::~qxStatus() = default;

namespace qx_status_detail {

// Called without further arguments, this supplies the valid, empty va_list that the constructor
// needs.
qxStatus FromText(int32_t code, const char* text, ...)
{
    va_list args;
    va_start(args, text);
    qxStatus status(code, text, args);
    va_end(args);
    return status;
}

} // namespace qx_status_detail

qxStatus qxStatus::fromCode(int32_t code)
{
    // The range is tested before the table is indexed: -1 or 20 gives a status with that code and
    // no message, while 19 still finds its text.
    if (code < 0 || code >= kQxStatusTextCount) {
        qxStatus status;
        status.setCode(code);
        return status;
    }
    // The table texts hold no conversion.
    return qx_status_detail::FromText(code, qxStatusTexts[code]);
}

void qxStatus::setMessage(const char* format, va_list args)
{
    // The old message goes first, so a null, empty or failing format leaves none behind.
    mMessage.reset();
    if (!format || !*format)
        return;
    auto message = std::make_unique<qxString>();
    // Format returns a length, or -1 on failure. A length of 0 still counts as success and stores
    // an empty message.
    if (message->Format(format, args) >= 0)
        mMessage = std::move(message);
}

void qxStatus::setMessage(const char16_t* format, va_list args)
{
    mMessage.reset();
    if (!format || !*format)
        return;
    auto message = std::make_unique<qxString>();
    if (message->FormatWide(format, args) >= 0)
        mMessage = std::move(message);
}

void qxStatus::setMessage(const qxString& message)
{
    // An empty string is stored as a message here, unlike an empty format.
    mMessage = std::make_unique<qxString>(message);
}

const char* qxStatus::message() const
{
    return mMessage ? mMessage->GetNarrow(qxString::kLocale) : "";
}

qxStatus& qxStatus::operator=(const qxStatus& other)
{
    if (this != &other) {
        // The copy is made before this object changes, so a failed allocation leaves it intact;
        // the old message is freed with the temporary.
        qxStatus copy(other);
        swap(copy);
    }
    return *this;
}

void qxStatus::swap(qxStatus& other)
{
    std::swap(mCode, other.mCode);
    mMessage.swap(other.mMessage);
}

bool qxStatus::operator==(const qxStatus& other) const
{
    if (mCode != other.mCode)
        return false;
    // With a message missing on either side, the two are equal only if both are missing, so none
    // and empty differ.
    if (!mMessage || !other.mMessage)
        return !mMessage && !other.mMessage;
    return *mMessage == *other.mMessage;
}
