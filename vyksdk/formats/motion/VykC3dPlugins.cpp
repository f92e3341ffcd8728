/*
 * Connects the C3D marker file class to the SDK's generic motion reader and writer. The two
 * factories at the end build a plug-in, and its CreateMarkerFile opens a VykC3dFile through one
 * shared helper that differs only in the mode, "rb" or "wb". The format-option methods then write
 * C3D choices into the shared settings object, and the writer also vets the frame range, because
 * the header stores frame numbers in 16 bits.
 */
#include "vyksdk/formats/motion/VykC3dPlugins.h"

#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/motion/VykC3dFile.h"
#include "vyksdk/formats/motion/VykMarkerOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionPlugins.h"
#include "vyksdk/foundation/VykFileUtils.h"

namespace vyk_c3d_plugins_detail {

// A null entry ends each list; reader and writer hand out the same two.
const char* const kExtensions[] = {"c3d", nullptr};
const char* const kDescriptions[] = {"Vicon C3D (*.c3d)", nullptr};

// A C3D file that knows the plug-in's settings, opened in mode; null when
// it cannot be opened. A folder opens for reading on some systems and then
// fails at the first read: it is refused here.
VykMarkerFile* C3dOpenFile(const char* fileName, const char* mode, VykIOSettings* settings)
{
    VykFileStatus status;
    if (fileName && VykFileUtils::Stat(fileName, &status) && (status.mode & kVykFileTypeMask) == kVykFileTypeFolder)
        return nullptr;
    VykC3dFile* file = new VykC3dFile;
    // The settings go in before Open, so they are in place while the file is being opened.
    file->SetSettings(settings);
    if (file->Open(fileName, mode))
        return file;
    // Nobody else holds the object yet, so a failed open has to free it here.
    delete file;
    return nullptr;
}

} // namespace vyk_c3d_plugins_detail

VykC3dReader::VykC3dReader(VykManager* manager, int readerId, VykStatus* status)
    : VykMotionReader(manager, readerId, status)
{
    mDescription = "Vicon C3D File Importer";
    mShortName = "C3D";
}

VykMarkerFile* VykC3dReader::CreateMarkerFile(const char* fileName)
{
    return vyk_c3d_plugins_detail::C3dOpenFile(fileName, "rb", mSettings);
}

bool VykC3dReader::ReadFormatOptions()
{
    if (!mSettings)
        return false;
    mSettings->SetBool(kVykMarkerOpticalSegments, true);
    mSettings->SetBool(kVykMarkerCarryOccluded, true);
    mSettings->SetBool(kVykMarkerActorPrefix, true);
    // The options step runs where the header read left the stream: at the
    // start of the parameter section.
    int32_t code[4] = {};
    // The downcast holds as long as mMarkerFile comes from CreateMarkerFile, which builds nothing
    // but a VykC3dFile.
    if (mMarkerFile && static_cast<VykC3dFile*>(mMarkerFile)->ReadTimeCode(code)) {
        VykTime offset(0);
        offset.SetTime(code[0], code[1], code[2], code[3]);
        // The time code is added to the start already stored, zero if none is set, so running this
        // step again on the same settings would shift the start a second time.
        const VykTime start = mSettings->GetTime(kVykMotionImportStart, VykTime(0));
        mSettings->SetTime(kVykMotionImportStart, start + offset);
    }
    return true;
}

VykC3dWriter::VykC3dWriter(VykManager* manager, int writerId, VykStatus* status)
    : VykMotionWriter(manager, writerId, status)
{
    mDescription = "Vicon C3D File Exporter";
}

VykMarkerFile* VykC3dWriter::CreateMarkerFile(const char* fileName)
{
    return vyk_c3d_plugins_detail::C3dOpenFile(fileName, "wb", mSettings);
}

bool VykC3dWriter::WriteFormatOptions()
{
    if (!mSettings)
        return false;
    mSettings->SetBool(kVykMarkerGapsAsValid, false);
    mSettings->SetBool(kVykMarkerC3dRealFormat, true);
    return mSettings->SetBool(kVykMotionExportFromGlobal, false);
}

bool VykC3dWriter::AcceptsFrames(const VykMotionExportFrames& frames)
{
    // Ticks per second over ticks per frame: a period of a thirtieth of a second gives 30.
    const double rate = static_cast<double>(VykTime::kTicksPerSecond) / static_cast<double>(frames.period.Get());
    int64_t first = 0;
    // The order matters: first is meaningful only once FrameOfTime succeeds, and bounding it
    // before the count is added keeps a huge start time from overflowing the sum. The last frame
    // is first + count - 1, so one frame starting at kMaxFrame passes and two do not.
    if (frames.count >= 1 && VykC3dFile::FrameOfTime(frames.start.GetSecondDouble(), rate, first) && first >= 0 &&
        first <= VykC3dFile::kMaxFrame && first + frames.count - 1 <= VykC3dFile::kMaxFrame)
        return true;
    return VykMotionFail(mStatus, 1, "Vicon C3D only support frame range [0, 65536]");
}

void* VykC3dReaderInfo(int request, int)
{
    using namespace vyk_c3d_plugins_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

void* VykC3dWriterInfo(int request, int)
{
    using namespace vyk_c3d_plugins_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

VykFileReader* VykCreateC3dReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateFormatPlugin<VykC3dReader>(manager, importer, readerId);
}

VykFileWriter* VykCreateC3dWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<VykC3dWriter>(manager, exporter, writerId);
}
