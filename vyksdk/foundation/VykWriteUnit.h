// Makes the files written while it lives one unit (VykPlatformWriteSet): it
// joins the unit of the export that runs on the thread, or starts its own,
// whose files replace their targets only when Finish is told they are whole.
#pragma once

#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <optional>

class VykStatus;

class VykWriteUnit
{
public:
    VykWriteUnit();
    // An own unit that was not finished is discarded.
    ~VykWriteUnit();
    VykWriteUnit(const VykWriteUnit&) = delete;
    VykWriteUnit& operator=(const VykWriteUnit&) = delete;

    // complete tells whether the caller wrote everything it meant to. An own
    // unit then replaces its targets (or, when not complete, discards the
    // files); a joined one leaves that to its owner. True when the files
    // were complete and no write, flush, close or replacement failed.
    bool Finish(bool complete);

    // Sets status to code and "File not written: <path>: <cause>" when a
    // write of the unit failed; false (status untouched) when none did.
    bool ReportFailure(VykStatus& status, int code) const;

private:
    std::optional<VykPlatformWriteSet> mOwn;
    VykPlatformWriteSet* mSet;
    std::optional<VykPlatformWriteSet::Scope> mScope;
};

// Sets status to code and "<lead> <path>: <the system's text of error>".
void VykSetFileError(VykStatus& status, int code, const char* lead, const char* path, int error);
