// What the include options of an import leave out (animation, cameras,
// lights, deformations, skins, audio), taken away from what a read brought
// into a document, whatever the reader. Only objects the read added are
// touched: a merge import keeps the caller's own content as it was.
#pragma once

#include "vyksdk/foundation/VykString.h"

#include <cstdint>
#include <unordered_set>

class VykDocument;
class VykIOSettings;

class VykImportIncludeFilter
{
public:
    // Reads the switches. Only when one of them is off are the document's
    // members recorded, to tell the read's objects from those it held
    // before. formatAnimationOption (null for none) is the path of the
    // reader's own animation switch, which counts as the include option too.
    VykImportIncludeFilter(const VykIOSettings* settings, const char* formatAnimationOption, VykDocument* document);

    // Whether some switch leaves something out.
    bool IsActive() const { return mActive; }
    // Destroys what the switches leave out among the objects the document
    // gained since construction. Run only after a read that succeeded.
    void Apply();

private:
    VykDocument* mDocument = nullptr;
    bool mActive = false;
    bool mAnimation = true;
    bool mCameras = true;
    bool mLights = true;
    bool mDeformations = true;
    bool mSkins = true;
    bool mAudio = true;
    // Unique ids of the members held before the read (an address may be
    // taken again by a new object).
    std::unordered_set<uint64_t> mBefore;
    // The active stack's name before the read, given back when the one the
    // read chose is gone.
    VykString mActiveBefore;
};
