// The files a writer writes from its FileCreate to its FileClose, kept as one
// unit (VykPlatformWriteSet): inside an export the exporter's unit, which
// the exporter finishes; otherwise a unit of the writer's own, whose files
// replace their targets only when the close finds every write complete. A
// writer destroyed before its close leaves every target as it was.
#pragma once

#include "vyksdk/foundation/platform/VykPlatformWriteSet.h"

#include <memory>
#include <optional>

class VykManager;
class VykStatus;

class VykWriterFiles
{
public:
    VykWriterFiles() = default;
    // An own unit that was not finished is abandoned.
    ~VykWriterFiles();
    VykWriterFiles(const VykWriterFiles&) = delete;
    VykWriterFiles& operator=(const VykWriterFiles&) = delete;

    // Starts the unit of a create: joins the unit current on the thread, else
    // starts one of its own (an earlier own unit is abandoned first).
    void Begin();

    // Makes the unit current on the thread while alive, so that the files a
    // writer's call opens join it; nothing before Begin.
    class Scope
    {
    public:
        explicit Scope(const VykWriterFiles& files);

    private:
        std::optional<VykPlatformWriteSet::Scope> mScope;
    };

    // Ends the unit. An own unit replaces its targets when complete, else
    // discards its files; a joined one leaves that to its owner. True when
    // complete and no write, flush, close or replacement failed.
    bool Finish(bool complete);

    // When a write of the unit failed: status and issue log get code and
    // "File not written: <path>: <cause>", and the result is true.
    bool ReportWriteFailure(VykManager* manager, VykStatus* status, int code) const;

private:
    std::unique_ptr<VykPlatformWriteSet> mOwn;
    VykPlatformWriteSet* mSet = nullptr;
};
