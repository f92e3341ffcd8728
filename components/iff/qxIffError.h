// The IFF layer's error register: the last error code of the calling thread
// (0 none), the system error number kept with code 40, the end-of-input
// retry count, and the checks of programming errors.
#pragma once

// Codes of the register (see the stream functions for where each arises).
enum qxIffErrorCode {
    kQxIffEnd = 1,
    kQxIffNegativeType = 3,
    kQxIffShortGroup = 5,
    kQxIffShortPipeRead = 7,
    kQxIffNothingRead = 8,
    kQxIffShortFileRead = 9,
    kQxIffNotSupported = 10,
    kQxIffNotAFile = 11,
    kQxIffNotAtTop = 12,
    kQxIffOverflow = 13,
    kQxIffPropertyOutsideList = 14,
    kQxIffNoEndMarker = 15,
    kQxIffBadSize = 16,
    kQxIffGroupEndMismatch = 19,
    kQxIffBackwardSeek = 20,
    kQxIffNoName = 21,
    kQxIffBadMode = 24,
    kQxIffNoGroup = 25,
    kQxIffOpenSizeSkip = 27,
    kQxIffUnknownSize = 28,
    kQxIffChunkOpen = 29,
    kQxIffGroupRead = 31,
    kQxIffChunkRead = 32,
    kQxIffNoMemory = 33,
    kQxIffBadVariant = 34,
    kQxIffNoEntry = 35,
    kQxIffSystem = 40,
};

int qxIffGetError();
void qxIffSetError(int code);

// The system error number kept by the last failing system call (code 40).
int qxIffGetSystemError();
void qxIffSetSystemError(int number);
// Records errno as the system error and sets code 40; returns 40.
int qxIffSystemFailure();

// How many 1 ms waits a read at the end of input makes before giving up
// (negative values become 0); process-wide.
void qxIffSetEofRetries(int count);
int qxIffEofRetries();

// Prints "<source>:<line> assertion failed (<expression>)" and a line end to
// the standard error stream, then aborts.
[[noreturn]] void qxIffAssertFailed(const char* source, int line, const char* expression);

#define QX_IFF_ASSERT(source, expression) \
    ((expression) ? (void)0 : qxIffAssertFailed(source, __LINE__, #expression))
// The same with the expression's text given.
#define QX_IFF_ASSERT_TEXT(source, expression, text) \
    ((expression) ? (void)0 : qxIffAssertFailed(source, __LINE__, text))
