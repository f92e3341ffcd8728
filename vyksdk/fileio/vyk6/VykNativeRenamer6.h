// The renaming strategy of VYK 6 files. Names must not clash with "SCENE" (in
// any letter case) nor with each other: the writer appends "_ncl1_" and a
// counter to each name it changes, the reader strips the suffix again.
#pragma once

#include "vyksdk/fileio/VykRenamingStrategy.h"

#include <cstdint>

class VykNativeRenamer6 : public VykClashRenamer
{
public:
    VykNativeRenamer6() = default;

    // Encodes every name of the named kinds after VykAudio, except node
    // attributes that are shapes; true when any name changed.
    bool EncodeScene(VykScene* scene) override;
    // Unless skipSceneTest is set, a name equal to "SCENE" in any letter case
    // first gets "_ncl1_" and the next value of the process-wide counter; the
    // result then makes duplicates unique as VykClashRenamer does. True when
    // a suffix was appended.
    bool EncodeName(VykNameRecord& record, bool skipSceneTest) override;

    // Whether EncodeName has run since construction.
    bool HasEncoded() const { return mEncoded; }

private:
    bool mEncoded = false;
};
