/*
 * Imports a BVH motion file into a scene. FileOpen creates the file object, GetReadOptions reads
 * the header, and Read takes the hierarchy, builds the nodes, reads the motion and then records
 * the take. The reader owns the file object between opening and closing, and its presence is what
 * marks the file as open. Failures return false and, where a status object was given, leave a
 * message in it.
 */
#include "vyksdk/fileio/motion/VykBvhReader.h"

#include "vyksdk/fileio/VykFormatRegistry.h"
#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/fileio/VykImporter.h"
#include "vyksdk/fileio/VykMotionFileSettings.h"
#include "vyksdk/fileio/motion/VykBvhFile.h"
#include "vyksdk/fileio/motion/VykMotionOptionPaths.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/nodes/VykNode.h"
#include "vyksdk/objectmodel/VykScene.h"
#include "vyksdk/objectmodel/VykTakeInfo.h"

namespace vyk_bvh_reader_detail {

const char* const kExtensions[] = {"bvh", nullptr};
const char* const kDescriptions[] = {"Biovision BVH (*.bvh)", nullptr};
constexpr const char* kNotOpened = "File not opened";
constexpr const char* kCorrupted = "File is corrupted (or invalid)";

} // namespace vyk_bvh_reader_detail

VykBvhReader::VykBvhReader(VykManager* manager, int readerId, VykStatus* status)
    : VykFileReader(manager, readerId, status)
{
}

VykBvhReader::~VykBvhReader()
{
    delete mFile;
}

bool VykBvhReader::FileOpen(const char* fileName)
{
    // Reopening closes the earlier file first, since the pointer is about to be overwritten and
    // its object would leak.
    if (mFile)
        FileClose();
    mFile = new VykBvhFile;
    mFile->SetSettings(mSettings);
    if (fileName && mFile->Open(fileName, "r")) {
        mFileName = fileName;
        return true;
    }
    // A failed open drops the new object again, so that IsFileOpen stays false.
    delete mFile;
    mFile = nullptr;
    if (mStatus)
        mStatus->SetCodeMessage(1, "%s", vyk_bvh_reader_detail::kNotOpened);
    return false;
}

bool VykBvhReader::FileClose()
{
    if (!mFile) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "%s", vyk_bvh_reader_detail::kNotOpened);
        return false;
    }
    delete mFile;
    mFile = nullptr;
    mFileName = "";
    return true;
}

bool VykBvhReader::IsFileOpen()
{
    return mFile != nullptr;
}

bool VykBvhReader::GetReadOptions(bool)
{
    using namespace vyk_bvh_reader_detail;
    if (!mFile) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "%s", kNotOpened);
        return false;
    }
    if (mSettings)
        mSettings->GetImportMotionSettings().Init(0);
    // Settings may have been assigned after FileOpen, so the file gets the current pointer before
    // it parses anything.
    mFile->SetSettings(mSettings);
    if (mFile->ReadHeader())
        return true;
    if (mStatus)
        mStatus->SetCodeMessage(1, "%s", kCorrupted);
    return false;
}

bool VykBvhReader::Read(VykDocument* document)
{
    using namespace vyk_bvh_reader_detail;
    const auto fail = [this](const char* message) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "%s", message);
        return false;
    };
    if (!document)
        return fail("Invalid document handle");
    if (!document->GetClassId().Is(VykScene::ClassId))
        return fail("Document not supported");
    if (!mFile)
        return fail(kNotOpened);
    // Settings are optional while reading the header but required here, because the options below
    // are read without further checks.
    if (!mSettings)
        return fail(kCorrupted);
    mFile->SetSettings(mSettings);
    if (!mFile->ReadHierarchy())
        return fail(kCorrupted);

    VykScene* scene = static_cast<VykScene*>(document);
    // The take is named after the file name.
    const VykString take = VykPathUtils::GetFileName(mFileName.Buffer(), false);
    VykNode* parent = scene->GetRootNode();
    // With the option on, the skeleton hangs below an extra node; otherwise it goes straight under
    // the scene root. The parent chosen here is also where the name check below starts.
    if (mSettings->GetBool(kVykBvhCreateReferenceNode, true)) {
        VykNode* reference = VykNode::Create(mManager, "BVH:reference");
        parent->AddChild(reference);
        parent = reference;
    }
    mFile->BuildScene(mManager, scene, parent, take.Buffer());
    // Each child's subtree is checked on its own, with a fresh string to collect names.
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        VykString names;
        if (!CheckDuplicateNodeNames(parent->GetChild(i), names, 0))
            return fail(kCorrupted);
    }
    if (!mFile->ReadMotion())
        return fail(kCorrupted);

    const VykTime start = mSettings->GetTime(kVykMotionImportStart, VykTime(0));
    VykTime stop = start;
    const int frames = mSettings->GetInt(kVykMotionImportFrameCount, 0);
    // The last key falls one period short of count times period: from start 0, 3 frames at a
    // period of 10 end at 20. With no frames, stop stays equal to start.
    if (frames > 0) {
        VykTime period;
        mSettings->GetImportMotionSettings().GetFramePeriod(period);
        if (period.Get() <= 0)
            period = VykTime(VykTime::GetFrameDuration());
        int64_t span = 0;
        int64_t end = 0;
        // A span that does not fit in 64 bits leaves the take with zero length instead of a
        // wrapped end time.
        if (!__builtin_mul_overflow(period.Get(), static_cast<int64_t>(frames - 1), &span) &&
            !__builtin_add_overflow(start.Get(), span, &end))
            stop = VykTime(end);
    }
    VykTakeInfo info;
    info.name = take;
    info.localTimeSpan.Set(start, stop);
    info.referenceTimeSpan.Set(start, stop);
    scene->SetTakeInfo(info);
    scene->ActiveAnimStackName.Set(take.Buffer());
    return true;
}

void* VykBvhReaderInfo(int request, int)
{
    using namespace vyk_bvh_reader_detail;
    // Both tables end with a null entry. The casts only serve the untyped return value, so callers
    // must not write through it.
    switch (request) {
    case eExtensions:
        return const_cast<char**>(kExtensions);
    case eDescriptions:
        return const_cast<char**>(kDescriptions);
    default:
        return nullptr;
    }
}

VykFileReader* VykCreateBvhReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    // Without an importer the reader gets no status and no settings, so its errors show only in
    // the return values.
    VykBvhReader* reader = new VykBvhReader(manager, readerId, importer ? &importer->GetStatus() : nullptr);
    if (importer)
        reader->SetSettings(importer->GetSettings());
    return reader;
}
