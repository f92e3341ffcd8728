// An AMC motion file: per frame one line of values per bone of an ASF
// skeleton read before. Reading turns them into the bones' curves; writing
// prints one frame of a bound skeleton at a time.
#pragma once

#include "vyksdk/formats/motion/VykMotionFile.h"
#include "vyksdk/foundation/VykTime.h"

#include <cstdint>

class VykAffineMatrix;
struct VykAsfBone;
class VykAsfSkeleton;
class VykIOSettings;
class VykScene;

class VykAmcFile : public VykMotionFile
{
public:
    explicit VykAmcFile(bool reportEnabled);
    ~VykAmcFile() override;

    void SetSettings(VykIOSettings* settings) { mSettings = settings; }

    // The rate, range and number of frames into the import options.
    bool ReadHeader();
    // The bones' curves, one key per frame and channel, then filtered. Runs
    // the header scan first when it has not run on this file.
    bool Read(VykScene* scene, VykAsfSkeleton* skeleton, bool baseTranslationInOffset,
              bool baseRotationInPreRotation);

    void WriteHeader(VykAsfSkeleton* skeleton, bool frameRateUsed, double rate, bool frameRange, int32_t first,
                     int32_t last);
    void WriteFrame(VykAsfSkeleton* skeleton, VykTime time, int32_t frameNumber, const VykAffineMatrix* parent);

private:
    // boneLines receives the number of bone lines the frame held.
    bool ReadFrame(VykAsfSkeleton* skeleton, int64_t time, bool baseT, bool baseR, int32_t& boneLines);
    void WriteBoneValues(VykAsfSkeleton* skeleton, VykAsfBone* bone, VykTime time, const VykAffineMatrix* parent);
    bool AtFrameLine() const;

    VykMotionKeyword mKeywords[11] = {{":FORMAT", 0},       {":FULLY-SPECIFIED", 0},    {":DEGREES", 0},
                                      {":ASF-FILE", 0},     {":ASF-PATH", 0},           {":SAMPLES-PER-SECOND", 0},
                                      {":FRAME-RANGE", 0},  {":KEYFRAME-LIST", 0},      {":SMPTE", 0},
                                      {":", 0},             {"", 0}};
    VykIOSettings* mSettings = nullptr;
    bool mHeaderRead = false;
};
