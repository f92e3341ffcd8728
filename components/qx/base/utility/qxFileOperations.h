// Direct file operations on local paths. Each takes narrow text (locale
// encoding), wide text or a qxPath; texts are normalised as paths first.
#pragma once

#include "components/qx/base/utility/qxPath.h"
#include "components/qx/base/utility/qxStatus.h"

// The operations' own codes: a missing source and an existing destination
// of qxFileCopy, a failed rename of qxFileMove.
constexpr int32_t kQxCopySourceMissing = 2;
constexpr int32_t kQxCopyDestinationExists = 3;
constexpr int32_t kQxMoveRenameFailed = 6;

// Deletes a file; code 1 with the system's text on failure.
qxStatus qxFileRemove(const qxPath& path);
qxStatus qxFileRemove(const char* path);
qxStatus qxFileRemove(const char16_t* path);

// Copies a file, refusing an existing destination unless overwrite is set.
// Failures carry "Error copying <source> to <destination>: <system text>"
// with code 2 for a missing source, 3 for an existing destination, else 1.
qxStatus qxFileCopy(const qxPath& source, const qxPath& destination, bool overwrite);
qxStatus qxFileCopy(const char* source, const char* destination, bool overwrite);
qxStatus qxFileCopy(const char16_t* source, const char16_t* destination, bool overwrite);

// qxFileCopy, then removal of the source when the copy succeeded (the
// removal's status is not reported).
qxStatus qxFileCopyThenRemove(const qxPath& source, const qxPath& destination, bool overwrite);
qxStatus qxFileCopyThenRemove(const char* source, const char* destination, bool overwrite);
qxStatus qxFileCopyThenRemove(const char16_t* source, const char16_t* destination, bool overwrite);

// A rename within one directory (code 6 with the reason on failure), else a
// copy with overwrite followed by removal of the source.
qxStatus qxFileMove(const qxPath& source, const qxPath& destination);
qxStatus qxFileMove(const char* source, const char* destination);
qxStatus qxFileMove(const char16_t* source, const char16_t* destination);
