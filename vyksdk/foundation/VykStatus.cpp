/*
 * Keeps the outcome of an operation as a code, a message and an optional list of past messages.
 * SetCode and SetCodeMessageV fill the same fields and, while history is kept, append a copy of
 * the message through AppendHistory. The history array holds raw pointers, so its strings are made
 * by NewCopy and destroyed by DeleteCopy, whether they sit in mHistory or in an array filled by
 * GetHistory. Copying, merging and reading the history duplicate the strings, so no two statuses
 * share one.
 */
#include "vyksdk/foundation/VykStatus.h"

#include "vyksdk/foundation/VykNumberText.h"

#include <cstdio>
#include <new>
#include <utility>

namespace vyk_status_detail {

// Indexed directly by code, so the order must follow VykStatus::Code; entry 0 is the empty text
// for success and unlisted codes.
const char* const kStandardMessages[] = {
    "",
    "Unknown error",
    "Insufficient memory",
    "Invalid parameter",
    "Index out of range",
    "Invalid password",
    "Unsupported file version",
    "Invalid file",
    "Malformed scene",
};

// A heap copy of text, made through the allocation hooks.
VykString* NewCopy(const VykString& text)
{
    void* block = VykMalloc(sizeof(VykString));
    // Placement new does not give the block back through VykFree when the string's constructor
    // throws, so that is done here.
    try {
        return new (block) VykString(text);
    } catch (...) {
        VykFree(block);
        throw;
    }
}

void DeleteCopy(VykString* text)
{
    if (!text)
        return;
    text->~VykString();
    VykFree(text);
}

// Adds a copy of text to strings; nothing leaks when the array cannot grow.
void AddCopy(VykArray<VykString*>& strings, const VykString& text)
{
    VykString* copy = NewCopy(text);
    try {
        strings.Add(copy);
    } catch (...) {
        DeleteCopy(copy);
        throw;
    }
}

void DeleteAll(VykArray<VykString*>& strings)
{
    for (VykString* text : strings)
        DeleteCopy(text);
    strings.Clear();
}

} // namespace vyk_status_detail

VykStatus::VykStatus(const VykStatus& other)
    : mCode(other.mCode), mMessage(other.mMessage), mKeepHistory(other.mKeepHistory)
{
    try {
        for (const VykString* text : other.mHistory)
            vyk_status_detail::AddCopy(mHistory, *text);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the copies made so far are
        // deleted here.
        DestroyHistory();
        throw;
    }
}

VykStatus& VykStatus::operator=(const VykStatus& other)
{
    if (this == &other)
        return *this;
    // Copy first, so a failed copy leaves this status as it was.
    VykArray<VykString*> history;
    try {
        for (const VykString* text : other.mHistory)
            vyk_status_detail::AddCopy(history, *text);
        mMessage = other.mMessage;
    } catch (...) {
        vyk_status_detail::DeleteAll(history);
        throw;
    }
    DestroyHistory();
    mHistory = std::move(history);
    mCode = other.mCode;
    mKeepHistory = other.mKeepHistory;
    return *this;
}

VykStatus::~VykStatus()
{
    DestroyHistory();
}

void VykStatus::Clear()
{
    mCode = Success;
    mMessage.Clear();
    DestroyHistory();
}

const char* VykStatus::GetStandardMessage(int code)
{
    if (code < UnknownError || code > MalformedScene)
        return vyk_status_detail::kStandardMessages[0];
    return vyk_status_detail::kStandardMessages[code];
}

void VykStatus::SetCode(int code)
{
    if (!mKeepHistory)
        Clear();
    if (code == Success)
        return;
    // Code 42, for example, is stored as 42 with the text "Unknown error", whereas
    // GetStandardMessage(42) gives the empty text.
    const char* message = code >= UnknownError && code <= MalformedScene
                              ? vyk_status_detail::kStandardMessages[code]
                              : vyk_status_detail::kStandardMessages[UnknownError];
    mCode = code;
    mMessage = message;
    if (mKeepHistory)
        AppendHistory(mMessage);
}

void VykStatus::SetCodeMessage(int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    try {
        SetCodeMessageV(code, format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void VykStatus::SetCodeMessageV(int code, const char* format, va_list args)
{
    if (!format || !*format) {
        SetCode(code);
        return;
    }
    // Formatted aside before mMessage changes, so an argument may point into this status's own
    // message.
    char buffer[kMaxMessageLength + 1];
    const int written = VykFormatTextV(buffer, sizeof(buffer), format, args);
    if (written < 0)
        buffer[0] = '\0';
    mCode = code;
    mMessage = buffer;
    if (mKeepHistory)
        AppendHistory(mMessage);
}

bool VykStatus::KeepHistory(bool keep)
{
    const bool previous = mKeepHistory;
    mKeepHistory = keep;
    if (!keep)
        DestroyHistory();
    return previous;
}

VykStatus& VykStatus::Merge(const VykStatus& other)
{
    // The first failure wins: code 3 merged with code 7 stays 3, but the other's history is still
    // appended.
    if (mCode == Success) {
        mCode = other.mCode;
        mMessage = other.mMessage;
    }
    // Counted first: merging a status into itself appends each entry once.
    const int count = other.mHistory.GetCount();
    if (count > 0) {
        mKeepHistory = true;
        for (int i = 0; i < count; ++i)
            vyk_status_detail::AddCopy(mHistory, *other.mHistory[i]);
    }
    return *this;
}

int VykStatus::GetHistory(VykArray<VykString*>& out) const
{
    const int first = out.GetCount();
    const int count = mHistory.GetCount();
    if (count > 0)
        out.Reserve(first + count);
    // Backward, since mHistory is oldest first: a history of A, B, B is appended as B, B, A and
    // reduced below to B, A.
    for (int i = count - 1; i >= 0; --i)
        vyk_status_detail::AddCopy(out, *mHistory[i]);
    // Keep the newest occurrence of each text: drop later (older) repeats.
    for (int i = first; i < out.GetCount(); ++i) {
        // Going down from the end keeps the indexes still to be visited valid after RemoveAt. With
        // i starting at first, strings the caller already had in out are neither compared nor
        // removed.
        for (int j = out.GetCount() - 1; j > i; --j) {
            if (*out[j] == *out[i]) {
                vyk_status_detail::DeleteCopy(out[j]);
                out.RemoveAt(j);
            }
        }
    }
    return out.GetCount();
}

void VykStatus::DeleteHistoryCopies(VykArray<VykString*>& strings)
{
    vyk_status_detail::DeleteAll(strings);
}

void VykStatus::AppendHistory(const VykString& text)
{
    vyk_status_detail::AddCopy(mHistory, text);
}

void VykStatus::DestroyHistory()
{
    vyk_status_detail::DeleteAll(mHistory);
}
