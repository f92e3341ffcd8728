/*
 * Lets TRC marker files be read and written through the common motion plug-ins. The info functions
 * answer requests from the two lists below, the create functions build a reader or a writer, and
 * each of these opens a VykTrcFile and sets its own format options. Both sides share that one file
 * class, so the open mode "r" or "w" is what tells them apart there.
 */
#include "vyksdk/formats/motion/VykTrcPlugins.h"

#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/motion/VykMarkerOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"
#include "vyksdk/formats/motion/VykTrcFile.h"

namespace vyk_trc_plugins_detail {

// Null ends each list, and a description stands at the same place as its extension; reader and
// writer answer from the same pair.
const char* const kExtensions[] = {"trc", nullptr};
const char* const kDescriptions[] = {"Motion Analysis TRC (*.trc)", nullptr};

} // namespace vyk_trc_plugins_detail

VykTrcReader::VykTrcReader(VykManager* manager, int readerId, VykStatus* status)
    : VykMotionReader(manager, readerId, status)
{
    mDescription = "Motion Analysis TRC File Importer";
    mShortName = "TRC";
}

VykMarkerFile* VykTrcReader::CreateMarkerFile(const char* fileName)
{
    return VykOpenMarkerFile<VykTrcFile>(fileName, "r");
}

bool VykTrcReader::ReadFormatOptions()
{
    if (!mSettings)
        return false;
    // Both values are written over whatever the settings held under these paths, so a caller's own
    // choice does not survive this call.
    mSettings->SetBool(kVykMarkerOpticalSegments, true);
    return mSettings->SetBool(kVykMarkerCarryOccluded, true);
}

VykTrcWriter::VykTrcWriter(VykManager* manager, int writerId, VykStatus* status)
    : VykMotionWriter(manager, writerId, status)
{
    mDescription = "Motion Analysis TRC File Exporter";
}

VykMarkerFile* VykTrcWriter::CreateMarkerFile(const char* fileName)
{
    return VykOpenMarkerFile<VykTrcFile>(fileName, "w");
}

bool VykTrcWriter::WriteFormatOptions()
{
    if (!mSettings)
        return false;
    mSettings->SetBool(kVykMarkerGapsAsValid, false);
    return mSettings->SetBool(kVykMotionExportFromGlobal, false);
}

void* VykTrcReaderInfo(int request, int)
{
    using namespace vyk_trc_plugins_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

void* VykTrcWriterInfo(int request, int)
{
    using namespace vyk_trc_plugins_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

VykFileReader* VykCreateTrcReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateFormatPlugin<VykTrcReader>(manager, importer, readerId);
}

VykFileWriter* VykCreateTrcWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<VykTrcWriter>(manager, exporter, writerId);
}
