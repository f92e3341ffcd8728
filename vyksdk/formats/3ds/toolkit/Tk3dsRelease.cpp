// Release level: the M3D_VERSION and MESH_VERSION values and the keyframer
// header's revision; keyframer settings in KFHDR, KFCURTIME and KFSEG.
#include "vyksdk/formats/3ds/toolkit/Tk3dsRelease.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsChunk.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkData.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsChunkRecords.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsDatabase.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsMemory.h"
#include "vyksdk/formats/3ds/toolkit/Tk3dsNodeChunks.h"

#include <initializer_list>

namespace {

// Both tables are indexed by release level, 0 to 3: level 2 stands for version 3 and revision 5.
// The two functions below are the inverse and must change along with them.
constexpr uint32_t kTk3dsVersionOfLevel[] = {1, 2, 3, 4};
constexpr uint16_t kTk3dsRevisionOfLevel[] = {1, 2, 5, 6};

Tk3dsRelease Tk3dsLevelOfVersion(uint32_t version)
{
    // Anything unknown counts as the newest level, so 0 and 9 give 3 just as 4 does.
    return version == 1 ? 0 : version == 2 ? 1 : version == 3 ? 2 : 3;
}

Tk3dsRelease Tk3dsLevelOfRevision(uint16_t revision)
{
    // The revisions have a gap: 3 and 4 belong to no level and give 3.
    return revision == 1 ? 0 : revision == 2 ? 1 : revision == 5 ? 2 : 3;
}

bool Tk3dsIsMeshOrProject(const Tk3dsDatabase* db)
{
    const int32_t kind = GetDatabaseType3ds(db);
    return kind == kTk3dsMeshFile || kind == kTk3dsProjectFile;
}

// The getters' checks: false (and 3 to return) without a usable database.
bool Tk3dsReleaseGetterCheck(Tk3dsDatabase* db)
{
    // Tested before the arguments, so that an earlier error is kept and not replaced by a new one.
    if (ErrorPending3ds())
        return false;
    if (!db) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return false;
    }
    if (!db->root) {
        RaiseError3ds(kTk3dsErrInvalidDatabase);
        return false;
    }
    return true;
}

void Tk3dsSetVersionChild(Tk3dsChunk* parent, Tk3dsChunkTag tag, Tk3dsRelease level)
{
    Tk3dsChunk* chunk = nullptr;
    SetChildChunk3ds(parent, tag, &chunk);
    auto* data = static_cast<Tk3dsDwordData*>(NewChunkData3ds(chunk));
    // A level out of range is stored as 0, which Tk3dsLevelOfVersion reads back as level 3.
    if (data)
        data->value = level >= 0 && level <= 3 ? kTk3dsVersionOfLevel[level] : 0;
}

uint32_t Tk3dsLoadedDword(Tk3dsChunk* chunk, uint32_t otherwise)
{
    const auto* data = chunk ? static_cast<const Tk3dsDwordData*>(LoadChunkData3ds(chunk)) : nullptr;
    // The fallback covers a null chunk and a chunk whose data can't be loaded alike.
    return data ? data->value : otherwise;
}

} // namespace

Tk3dsRelease GetM3dVersion3ds(Tk3dsDatabase* db)
{
    // A root of another tag is no error; it just yields 3. Since 3 is also a real level, the
    // caller can't tell the two apart from the result.
    if (!Tk3dsReleaseGetterCheck(db) || db->root->tag != Tk3dsChunkTag::M3DMAGIC)
        return 3;
    Tk3dsChunk* chunk = nullptr;
    FindChunkDeep3ds(db->root, Tk3dsChunkTag::M3D_VERSION, &chunk);
    return chunk ? Tk3dsLevelOfVersion(Tk3dsLoadedDword(chunk, 0)) : 3;
}

Tk3dsRelease GetMeshVersion3ds(Tk3dsDatabase* db)
{
    if (!Tk3dsReleaseGetterCheck(db) || !Tk3dsIsMeshOrProject(db))
        return 3;
    Tk3dsChunk* chunk = nullptr;
    FindChunkDeep3ds(db->root, Tk3dsChunkTag::MESH_VERSION, &chunk);
    return chunk ? Tk3dsLevelOfVersion(Tk3dsLoadedDword(chunk, 0)) : 3;
}

Tk3dsRelease GetKeyframerRevision3ds(Tk3dsDatabase* db)
{
    // Without a keyframer section the answer is 3 at once, and the tree isn't searched for a
    // KFHDR.
    if (!Tk3dsReleaseGetterCheck(db) || !Tk3dsIsMeshOrProject(db) || !FindKeyframerSection3ds(db))
        return 3;
    Tk3dsChunk* chunk = nullptr;
    FindChunkDeep3ds(db->root, Tk3dsChunkTag::KFHDR, &chunk);
    const auto* header = chunk ? static_cast<const Tk3dsKeyframerHeaderData*>(LoadChunkData3ds(chunk)) : nullptr;
    return header ? Tk3dsLevelOfRevision(header->revision) : 3;
}

Tk3dsRelease GetDatabaseRelease3ds(Tk3dsDatabase* db)
{
    // Each kind is judged by one chunk only: a mesh file by M3D_VERSION, a project by
    // MESH_VERSION. A material file is level 2 whatever it holds.
    switch (GetDatabaseType3ds(db)) {
    case kTk3dsMeshFile: return GetM3dVersion3ds(db);
    case kTk3dsProjectFile: return GetMeshVersion3ds(db);
    case kTk3dsMaterialFile: return 2;
    default: return 3;
    }
}

void SetM3dVersion3ds(Tk3dsDatabase* db, Tk3dsRelease level)
{
    if (ErrorPending3ds())
        return;
    if (!db) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // A missing root raises kTk3dsErrInvalidData here, while the getters raise
    // kTk3dsErrInvalidDatabase, so callers telling errors apart must expect both.
    if (!db->root) {
        RaiseError3ds(kTk3dsErrInvalidData);
        return;
    }
    if (db->root->tag == Tk3dsChunkTag::M3DMAGIC)
        Tk3dsSetVersionChild(db->root, Tk3dsChunkTag::M3D_VERSION, level);
}

void SetMeshVersion3ds(Tk3dsDatabase* db, Tk3dsRelease level)
{
    if (ErrorPending3ds())
        return;
    if (!db) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!db->root) {
        RaiseError3ds(kTk3dsErrInvalidData);
        return;
    }
    if (!Tk3dsIsMeshOrProject(db))
        return;
    // MESH_VERSION lives below MDATA, so a database without that section gets one first.
    Tk3dsChunk* section = FindMeshSection3ds(db);
    if (!section)
        section = NewChildChunk3ds(Tk3dsChunkTag::MDATA, db->root);
    if (section)
        Tk3dsSetVersionChild(section, Tk3dsChunkTag::MESH_VERSION, level);
}

void SetKeyframerRevision3ds(Tk3dsDatabase* db, Tk3dsRelease level)
{
    // Shares the getters' checks, and with them their error for a missing root.
    if (!Tk3dsReleaseGetterCheck(db) || !Tk3dsIsMeshOrProject(db))
        return;
    Tk3dsChunk* section = FindKeyframerSection3ds(db);
    if (!section)
        section = NewChildChunk3ds(Tk3dsChunkTag::KFDATA, db->root);
    Tk3dsChunk* chunk = nullptr;
    if (section)
        FindChunkDeep3ds(section, Tk3dsChunkTag::KFHDR, &chunk);
    // An existing KFHDR is edited in place and keeps its file name and length. A new one gets an
    // empty name and 30 frames, the same length InitKeyframerSettings3ds starts from.
    Tk3dsKeyframerHeaderData* header = nullptr;
    if (chunk) {
        header = static_cast<Tk3dsKeyframerHeaderData*>(EditChunkData3ds(chunk));
    } else if (section) {
        chunk = NewChildChunk3ds(Tk3dsChunkTag::KFHDR, section);
        header = chunk ? static_cast<Tk3dsKeyframerHeaderData*>(NewChunkData3ds(chunk)) : nullptr;
        if (header) {
            header->fileName = DupString3ds("");
            header->animationLength = 30;
        }
    }
    // A level out of range leaves the revision alone, unlike the version chunks, which get 0. The
    // section and header made above remain.
    if (header && level >= 0 && level <= 3)
        header->revision = kTk3dsRevisionOfLevel[level];
}

void SetDatabaseRelease3ds(Tk3dsDatabase* db, Tk3dsRelease level)
{
    switch (GetDatabaseType3ds(db)) {
    case kTk3dsMeshFile:
        // A mesh file runs on into the project case and gets all three values; a project gets only
        // the mesh version and the keyframer revision. Other kinds are left unchanged.
        SetM3dVersion3ds(db, level);
        [[fallthrough]];
    case kTk3dsProjectFile:
        SetMeshVersion3ds(db, level);
        SetKeyframerRevision3ds(db, level);
        break;
    default:
        break;
    }
}

void InitKeyframerSettings3ds(Tk3dsKeyframerSettings** place)
{
    if (!place) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    // A block the caller already has is reused, and its old values are overwritten by the
    // defaults: 30 frames, current frame 0, and an unused segment from 0 to 30.
    if (!*place)
        *place = static_cast<Tk3dsKeyframerSettings*>(Alloc3ds("3dskey", 1, sizeof(Tk3dsKeyframerSettings)));
    **place = {30, 0, false, 0, 30};
}

void FreeKeyframerSettings3ds(Tk3dsKeyframerSettings** place)
{
    if (!place || !*place)
        return;
    // Clearing the pointer afterwards makes a second call do nothing and lets
    // InitKeyframerSettings3ds allocate again.
    Free3ds(*place);
    *place = nullptr;
}

void InitKeyframerFrames3ds(Tk3dsKeyframerFrames* frames)
{
    if (frames)
        *frames = {30, 0};
}

void InitKeyframerSegment3ds(Tk3dsKeyframerSegment* segment)
{
    if (segment)
        *segment = {false, 0, 30};
}

void PutKeyframerFrames3ds(Tk3dsDatabase* db, const Tk3dsKeyframerFrames* frames)
{
    Tk3dsChunk* section = nullptr;
    // Uses db without a test, so the caller has to check the database first, as
    // PutKeyframerSettings3ds does.
    GetKeyframerSection3ds(db->root, &section);
    if (!section)
        return;
    Tk3dsChunk* chunk = nullptr;
    FindChunkDeep3ds(section, Tk3dsChunkTag::KFHDR, &chunk);
    if (chunk) {
        // Editing keeps the header's revision and file name; only the length changes.
        if (auto* header = static_cast<Tk3dsKeyframerHeaderData*>(EditChunkData3ds(chunk)))
            header->animationLength = static_cast<uint32_t>(frames->animationLength);
    } else if ((chunk = NewChildChunk3ds(Tk3dsChunkTag::KFHDR, section))) {
        auto* header = static_cast<Tk3dsKeyframerHeaderData*>(NewChunkData3ds(chunk));
        // Revision 5 is level 2 in the tables above, so setting frames in a database without a
        // KFHDR also fixes its keyframer release.
        header->revision = 5;
        header->fileName = DupString3ds("");
        header->animationLength = static_cast<uint32_t>(frames->animationLength);
    }
    // Cleared so that the KFHDR chunk can't pass for a KFCURTIME when none is found.
    chunk = nullptr;
    FindChunkDeep3ds(section, Tk3dsChunkTag::KFCURTIME, &chunk);
    if (!chunk)
        chunk = NewChildChunk3ds(Tk3dsChunkTag::KFCURTIME, section);
    // Frames are signed in the settings and unsigned in the chunk. -1 is stored as 0xFFFFFFFF, and
    // GetKeyframerFrames3ds casts it back to -1.
    if (auto* frame = chunk ? static_cast<Tk3dsDwordData*>(EnsureChunkData3ds(chunk)) : nullptr)
        frame->value = static_cast<uint32_t>(frames->currentFrame);
}

void PutKeyframerSegment3ds(Tk3dsDatabase* db, const Tk3dsKeyframerSegment* segment)
{
    Tk3dsChunk* section = nullptr;
    GetKeyframerSection3ds(db->root, &section);
    if (!section)
        return;
    Tk3dsChunk* chunk = nullptr;
    // Whether a segment is in use is told by the presence of KFSEG data, not by a flag in the
    // file. An unused segment therefore empties an existing chunk and never creates one; its begin
    // and end are not kept.
    if (segment->used) {
        SetChildChunk3ds(section, Tk3dsChunkTag::KFSEG, &chunk);
        if (auto* data = static_cast<Tk3dsSegmentData*>(NewChunkData3ds(chunk)))
            *data = {static_cast<uint32_t>(segment->begin), static_cast<uint32_t>(segment->end)};
    } else {
        FindSibling3ds(section->children, Tk3dsChunkTag::KFSEG, &chunk);
        if (chunk)
            EmptyChunk3ds(chunk);
    }
}

void PutKeyframerSettings3ds(Tk3dsDatabase* db, const Tk3dsKeyframerSettings* settings)
{
    if (!settings && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!CheckDatabaseKind3ds(db, false))
        return;
    const Tk3dsKeyframerFrames frames = {settings->animationLength, settings->currentFrame};
    PutKeyframerFrames3ds(db, &frames);
    const Tk3dsKeyframerSegment segment = {settings->segmentUsed, settings->segmentBegin, settings->segmentEnd};
    // The segment is left alone when writing the frames failed.
    if (!ErrorPending3ds())
        PutKeyframerSegment3ds(db, &segment);
}

void GetKeyframerFrames3ds(Tk3dsDatabase* db, Tk3dsKeyframerFrames* frames)
{
    Tk3dsChunk* section = nullptr;
    // Fetching the section creates a missing KFDATA, so even this read can add a chunk to the
    // database.
    GetKeyframerSection3ds(db->root, &section);
    if (!section)
        return;
    Tk3dsChunk* chunk = nullptr;
    // Values without a chunk stay as the caller set them, so frames must be filled beforehand, as
    // GetKeyframerSettings3ds does with InitKeyframerFrames3ds.
    FindSibling3ds(section->children, Tk3dsChunkTag::KFHDR, &chunk);
    if (const auto* header = chunk ? static_cast<const Tk3dsKeyframerHeaderData*>(LoadChunkData3ds(chunk)) : nullptr)
        frames->animationLength = static_cast<int32_t>(header->animationLength);
    // The length has been copied out by now; header must not be used after this.
    DropLoadedData3ds(chunk);
    chunk = nullptr;
    FindSibling3ds(section->children, Tk3dsChunkTag::KFCURTIME, &chunk);
    if (chunk)
        frames->currentFrame = static_cast<int32_t>(Tk3dsLoadedDword(chunk, 0));
}

void GetKeyframerSegment3ds(Tk3dsDatabase* db, Tk3dsKeyframerSegment* segment)
{
    Tk3dsChunk* section = nullptr;
    GetKeyframerSection3ds(db->root, &section);
    Tk3dsChunk* chunk = nullptr;
    if (section)
        FindSibling3ds(section->children, Tk3dsChunkTag::KFSEG, &chunk);
    // Finding data is what sets used to true. Without it the segment isn't touched and keeps the
    // caller's defaults.
    if (const auto* data = chunk ? static_cast<const Tk3dsSegmentData*>(LoadChunkData3ds(chunk)) : nullptr) {
        *segment = {true, static_cast<int32_t>(data->firstFrame), static_cast<int32_t>(data->lastFrame)};
        DropLoadedData3ds(chunk);
    }
}

void GetKeyframerSettings3ds(Tk3dsDatabase* db, Tk3dsKeyframerSettings** place)
{
    if (!place && !ErrorPending3ds()) {
        RaiseError3ds(kTk3dsErrInvalidArg);
        return;
    }
    if (!CheckDatabaseKind3ds(db, false))
        return;
    // Defaults go in first and the database's values over them, so a database without keyframer
    // chunks gives 30 frames and an unused segment.
    InitKeyframerSettings3ds(place);
    Tk3dsKeyframerFrames frames;
    InitKeyframerFrames3ds(&frames);
    GetKeyframerFrames3ds(db, &frames);
    Tk3dsKeyframerSegment segment;
    InitKeyframerSegment3ds(&segment);
    GetKeyframerSegment3ds(db, &segment);
    **place = {frames.animationLength, frames.currentFrame, segment.used, segment.begin, segment.end};
}

void CopyKeyframerSettings3ds(Tk3dsDatabase* destination, Tk3dsDatabase* source)
{
    if (!CheckDatabaseKind3ds(source, false) || !CheckDatabaseKind3ds(destination, false))
        return;
    Tk3dsChunk* from = nullptr;
    // The source is only searched, not passed to GetKeyframerSection3ds, which would insert a
    // section into it. With none there, the destination stays as it is.
    FindSibling3ds(source->root->children, Tk3dsChunkTag::KFDATA, &from);
    if (!from)
        return;
    Tk3dsChunk* to = nullptr;
    GetKeyframerSection3ds(destination->root, &to);
    for (Tk3dsChunkTag tag : {Tk3dsChunkTag::KFHDR, Tk3dsChunkTag::KFCURTIME, Tk3dsChunkTag::KFSEG}) {
        Tk3dsChunk* chunk = nullptr;
        FindSibling3ds(from->children, tag, &chunk);
        // A chunk the source lacks is passed over, so the destination keeps its own. Once an error
        // is pending, the remaining tags are passed over too.
        if (!chunk || !to || ErrorPending3ds())
            continue;
        Tk3dsChunk* old = nullptr;
        FindSibling3ds(to->children, tag, &old);
        // The old chunk is emptied before the copy goes in, so that the destination doesn't end up
        // with two filled chunks of one tag.
        if (old)
            EmptyChunk3ds(old);
        Tk3dsChunk* copy = nullptr;
        CopyChunkTree3ds(chunk, &copy);
        InsertChildInOrder3ds(to, copy);
    }
}
