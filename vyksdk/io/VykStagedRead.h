// A read that goes into a staging document of the target's own class and
// manager, so that a refused read leaves the caller's document exactly as it
// was. Commit moves what the read left into the target, as if it had been
// read there; whatever is not committed is destroyed with the staging
// document when the staged read ends.
#pragma once

#include <cstdint>

class VykDocument;
class VykObject;

class VykStagedRead
{
public:
    // Makes the staging document, named like the target and holding its
    // document-level values. A target of another class than VykScene or
    // VykDocument, or a failed creation, leaves none: the read then goes
    // into the target itself.
    explicit VykStagedRead(VykDocument* target);
    ~VykStagedRead();
    VykStagedRead(const VykStagedRead&) = delete;
    VykStagedRead& operator=(const VykStagedRead&) = delete;

    // The document the read goes into: the staging one, else the target.
    VykDocument* GetDocument() const;
    // Moves the content into the target. A read that emptied the staging
    // scene (as the native readers do before filling it) empties the target
    // first and gives it the staging scene's name, values, settings, takes
    // and document information; otherwise the target keeps its own and the
    // read's objects join it.
    void Commit();

private:
    VykDocument* mTarget = nullptr;
    VykDocument* mStaging = nullptr;
    // The unique ids of what the staging document held before the read, to
    // tell what the read replaced (a new object may take a freed address).
    uint64_t mStartInfo = 0;
    uint64_t mStartGlobalSettings = 0;
};
