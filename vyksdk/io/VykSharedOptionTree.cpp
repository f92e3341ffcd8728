/*
 * Keeps one settings object per pair of registry generation and frame rate, so a repeated request
 * skips the build. A lookup tries the newest entry, then the whole list, and only then allocates.
 */
#include "vyksdk/io/VykSharedOptionTree.h"

#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/io/VykIOSettings.h"

VykSharedOptionTree::~VykSharedOptionTree()
{
    for (const Prototype& prototype : mPrototypes)
        prototype.settings->Destroy();
}

VykIOSettings* VykSharedOptionTree::Use(VykManager* manager, uint64_t generation)
{
    if (mBuilding || !manager)
        return nullptr;
    // The export frame rate's default is the time mode's rate when the tree is built.
    const double frameRate = VykGetFrameRate(VykGetGlobalTimeMode());
    if (!mPrototypes.empty()) {
        const Prototype& last = mPrototypes.back();
        if (last.generation == generation && last.frameRate == frameRate)
            return last.settings;
    }
    for (const Prototype& prototype : mPrototypes) {
        if (prototype.generation == generation && prototype.frameRate == frameRate)
            return prototype.settings;
    }
    // Constructing the object can call back into Use; the flag makes that inner call return null
    // instead of recursing.
    mBuilding = true;
    VykObject* made = nullptr;
    try {
        made = VykIOSettings::Allocate(manager, "IOSRoot", nullptr);
    } catch (...) {
        mBuilding = false;
        throw;
    }
    mBuilding = false;
    if (!made)
        return nullptr;
    auto* settings = static_cast<VykIOSettings*>(made);
    // Until push_back succeeds the list does not own the new object, so a throw must destroy it
    // here.
    try {
        mPrototypes.push_back({settings, generation, frameRate});
    } catch (...) {
        settings->Destroy();
        throw;
    }
    return settings;
}
