/*
 * Plugs two file types into the import and export framework; they differ in extension and display
 * names but share one parser. The info functions answer with the extension and description lists,
 * and the create functions build a reader or writer with the flag that picks its names. Both kinds
 * then open the same marker file class, one for reading and one for writing, and the reader also
 * puts fixed marker options into the import settings.
 */
#include "vyksdk/formats/motion/VykAoaPlugins.h"

#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/motion/VykAoaFile.h"
#include "vyksdk/formats/motion/VykMarkerOptionPaths.h"
#include "vyksdk/formats/motion/VykMotionOptionPaths.h"

namespace vyk_aoa_plugins_detail {

// The null entry ends each list, so a further extension has to go before it.
const char* const kAoaExtensions[] = {"aoa", nullptr};
const char* const kAoaDescriptions[] = {"Adaptive Optics AOA (*.aoa)", nullptr};
const char* const kMcdExtensions[] = {"mcd", nullptr};
const char* const kMcdDescriptions[] = {"Superfluo MCD (*.mcd)", nullptr};

} // namespace vyk_aoa_plugins_detail

VykOpticalReader::VykOpticalReader(VykManager* manager, int readerId, bool mcd, VykStatus* status)
    : VykMotionReader(manager, readerId, status)
{
    mDescription = mcd ? "Superfluo MCD File Importer" : "Adaptive Optics AOA File Importer";
    mShortName = mcd ? "MCD" : "AOA";
}

VykMarkerFile* VykOpticalReader::CreateMarkerFile(const char* fileName)
{
    return VykOpenMarkerFile<VykAoaFile>(fileName, "r");
}

// Overwrites whatever the settings held for these three options; without settings nothing is set
// and the result is false.
bool VykOpticalReader::ReadFormatOptions()
{
    if (!mSettings)
        return false;
    mSettings->SetBool(kVykMarkerOpticalSegments, true);
    mSettings->SetBool(kVykMarkerExactZero, true);
    return mSettings->SetBool(kVykMarkerCarryOccluded, true);
}

VykOpticalWriter::VykOpticalWriter(VykManager* manager, int writerId, bool mcd, VykStatus* status)
    : VykMotionWriter(manager, writerId, status)
{
    mDescription = mcd ? "Superfluo MCD File Exporter" : "Adaptive Optics AOA File Exporter";
}

VykMarkerFile* VykOpticalWriter::CreateMarkerFile(const char* fileName)
{
    return VykOpenMarkerFile<VykAoaFile>(fileName, "w");
}

// The return value is the option itself: false without settings, and false is also the default
// handed to the lookup.
bool VykOpticalWriter::WriteFormatOptions()
{
    return mSettings && mSettings->GetBool(kVykMotionExportFromGlobal, false);
}

void* VykAoaReaderInfo(int request, int)
{
    using namespace vyk_aoa_plugins_detail;
    return VykAnswerFormatInfo(request, kAoaExtensions, kAoaDescriptions);
}

void* VykMcdReaderInfo(int request, int)
{
    using namespace vyk_aoa_plugins_detail;
    return VykAnswerFormatInfo(request, kMcdExtensions, kMcdDescriptions);
}

// Writers answer with the reader's lists, so a change to the extensions reaches both directions.
void* VykAoaWriterInfo(int request, int subFormat)
{
    return VykAoaReaderInfo(request, subFormat);
}

void* VykMcdWriterInfo(int request, int subFormat)
{
    return VykMcdReaderInfo(request, subFormat);
}

// The sub-format is ignored; the last argument is the MCD flag.
VykFileReader* VykCreateAoaReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateFormatPlugin<VykOpticalReader>(manager, importer, readerId, false);
}

VykFileReader* VykCreateMcdReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateFormatPlugin<VykOpticalReader>(manager, importer, readerId, true);
}

VykFileWriter* VykCreateAoaWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<VykOpticalWriter>(manager, exporter, writerId, false);
}

VykFileWriter* VykCreateMcdWriter(VykManager* manager, VykExporter* exporter, int, int writerId)
{
    return VykCreateFormatPlugin<VykOpticalWriter>(manager, exporter, writerId, true);
}
