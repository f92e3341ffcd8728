// Copying one file's bytes to another path through the system, telling which
// side failed. Paths are UTF-8 with '/' or '\' separators.
#pragma once

enum class VykCopyFileResult {
    Done,
    // The source could not be opened or read.
    SourceFailed,
    // The destination exists and overwriting was not allowed.
    DestinationExists,
    // The destination could not be created or written.
    DestinationFailed,
};

// Copies the regular file at source to destination (created with the
// source's permission bits; replaced when overwrite is set, else refused when
// it exists). A partly written destination is removed. error (when given)
// receives the system's error number of the failure, 0 on success.
VykCopyFileResult VykPlatformCopyFile(const char* source, const char* destination, bool overwrite, int* error = nullptr);
