// The file a VYK writer creates by name, kept as one write unit
// (VykWriterFiles) from its FileCreate to its FileClose: inside an export the
// exporter's unit; driven directly, one of its own, whose file replaces the
// earlier one only at a FileClose after a complete Write. It also says which
// file failed and why. A writer created over a stream has no unit.
#pragma once

#include "vyksdk/io/VykWriterFiles.h"

#include "vyksdk/foundation/VykString.h"

#include <functional>

class VykFieldIO;
class VykManager;
class VykStatus;

class VykNativeWriterFile
{
public:
    // Reports go to status (may be null) and manager's issue log.
    VykNativeWriterFile(VykManager* manager, VykStatus* status);

    // Makes the unit current on the thread while alive: the writer's calls
    // that open, write or close its file run inside one.
    using Scope = VykWriterFiles::Scope;
    const VykWriterFiles& Unit() const { return mFiles; }

    // A create by name: a file io still holds goes into the unit it was
    // created in, then create (which makes io and opens the file) runs in a
    // unit of its own. A file that cannot be created gives code 1 and "File
    // not created: <path>: <cause>" (or the write that failed), its unit
    // ended. Returns create's result.
    bool Create(VykFieldIO*& io, const std::function<bool()>& create);
    // A create over a stream: a file io still holds goes into its unit, which
    // ends; the stream has none.
    void BeginStream(VykFieldIO* io);
    // After a Write that gave written: false, with "File not written: <path>:
    // <cause>", when a write to the file failed.
    bool Written(bool written);
    // Closes and destroys io inside the unit (nothing without one). A file
    // created by name then ends its unit: false, with "File not written:
    // <path>: <cause>", when no Write completed or a write or the close
    // failed, the earlier file then kept. Otherwise the close's result.
    bool Close(VykFieldIO*& io);
    // Closes and destroys io inside the unit without ending it, for a writer
    // destroyed before its FileClose: the unit's end keeps the earlier file.
    void Drop(VykFieldIO*& io);

private:
    // Closes a file io still holds inside the unit it was created in.
    void CloseEarlier(VykFieldIO* io);

    VykManager* mManager;
    VykStatus* mStatus;
    VykWriterFiles mFiles;
    VykString mPath;
    // Whether the file open was created by name, and a Write completed into it.
    bool mToFile = false;
    bool mWritten = false;
};
