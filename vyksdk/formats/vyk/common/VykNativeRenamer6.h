// The renaming strategy of VYK 6 files. Names must not clash with "SCENE" (in
// any letter case) nor with each other: the writer appends "_ncl1_" and a
// counter to each name it changes and marks literal a name that the reader's
// decoding would change, the reader strips the suffix or the mark again.
#pragma once

#include "vyksdk/io/VykRenamingStrategy.h"

#include <cstdint>
#include <vector>

class VykNativeRenamer6 : public VykClashRenamer
{
public:
    VykNativeRenamer6() = default;

    // Encodes every name of the named kinds after VykAudio, except node
    // attributes that are shapes; true when any name changed.
    bool EncodeScene(VykScene* scene) override;
    // Unless skipSceneTest is set, a name equal to "SCENE" in any letter case
    // gets "_ncl1_" and the next value of the process-wide counter; other
    // names are encoded as VykClashRenamer does. True when the name changed.
    bool EncodeName(VykNameRecord& record, bool skipSceneTest) override;

    // Whether EncodeName has run since construction.
    bool HasEncoded() const { return mEncoded; }

private:
    bool mEncoded = false;
};

// For its lifetime the scene's names are encoded as VykNativeRenamer6 encodes
// them for a file; afterwards each object renamed has its name, initial name
// and namespace back.
class VykEncodedSceneNames6
{
public:
    explicit VykEncodedSceneNames6(VykScene& scene);
    ~VykEncodedSceneNames6();
    VykEncodedSceneNames6(const VykEncodedSceneNames6&) = delete;
    VykEncodedSceneNames6& operator=(const VykEncodedSceneNames6&) = delete;

private:
    struct Former
    {
        VykObject* object;
        VykString name;
        VykString initialName;
        VykString nameSpace;
    };
    std::vector<Former> mFormer;
};
