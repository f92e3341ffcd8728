// The release level a database follows (its version chunks and keyframer
// header revision) and the keyframer settings: animation length, current
// frame and active segment.
#pragma once

#include <cstdint>

struct Tk3dsDatabase;

// 0 release 1, 1 release 2, 2 release 3, 3 any other release.
using Tk3dsRelease = int32_t;

Tk3dsRelease GetDatabaseRelease3ds(Tk3dsDatabase* db);
void SetDatabaseRelease3ds(Tk3dsDatabase* db, Tk3dsRelease level);
Tk3dsRelease GetM3dVersion3ds(Tk3dsDatabase* db);
void SetM3dVersion3ds(Tk3dsDatabase* db, Tk3dsRelease level);
Tk3dsRelease GetMeshVersion3ds(Tk3dsDatabase* db);
void SetMeshVersion3ds(Tk3dsDatabase* db, Tk3dsRelease level);
Tk3dsRelease GetKeyframerRevision3ds(Tk3dsDatabase* db);
void SetKeyframerRevision3ds(Tk3dsDatabase* db, Tk3dsRelease level);

struct Tk3dsKeyframerSettings
{
    int32_t animationLength;
    int32_t currentFrame;
    bool segmentUsed;
    int32_t segmentBegin;
    int32_t segmentEnd;
};

struct Tk3dsKeyframerFrames
{
    int32_t animationLength;
    int32_t currentFrame;
};

struct Tk3dsKeyframerSegment
{
    bool used;
    int32_t begin;
    int32_t end;
};

void InitKeyframerSettings3ds(Tk3dsKeyframerSettings** place);
void FreeKeyframerSettings3ds(Tk3dsKeyframerSettings** place);
void PutKeyframerSettings3ds(Tk3dsDatabase* db, const Tk3dsKeyframerSettings* settings);
void GetKeyframerSettings3ds(Tk3dsDatabase* db, Tk3dsKeyframerSettings** place);
void CopyKeyframerSettings3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source);
void InitKeyframerFrames3ds(Tk3dsKeyframerFrames* frames);
void InitKeyframerSegment3ds(Tk3dsKeyframerSegment* segment);
void PutKeyframerFrames3ds(Tk3dsDatabase* db, const Tk3dsKeyframerFrames* frames);
void GetKeyframerFrames3ds(Tk3dsDatabase* db, Tk3dsKeyframerFrames* frames);
void PutKeyframerSegment3ds(Tk3dsDatabase* db, const Tk3dsKeyframerSegment* segment);
void GetKeyframerSegment3ds(Tk3dsDatabase* db, Tk3dsKeyframerSegment* segment);
