#include "vyksdk/sdk/VykBuiltInFormats.h"

#include "vyksdk/io/VykFieldFileReader.h"
#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykFormatOptions.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/formats/3ds/Vyk3dsReader.h"
#include "vyksdk/io/VykNativeVersions.h"
#include "vyksdk/formats/3ds/Vyk3dsWriter.h"
#include "vyksdk/formats/alembic/VykAlembicReader.h"
#include "vyksdk/formats/collada/VykColladaReader.h"
#include "vyksdk/formats/collada/VykColladaWriter.h"
#include "vyksdk/formats/dxf/VykDxfReader.h"
#include "vyksdk/formats/dxf/VykDxfWriter.h"
#include "vyksdk/formats/motion/VykAcclaimReaders.h"
#include "vyksdk/formats/motion/VykAcclaimWriters.h"
#include "vyksdk/formats/motion/VykAoaPlugins.h"
#include "vyksdk/formats/motion/VykBvhReader.h"
#include "vyksdk/formats/motion/VykBvhWriter.h"
#include "vyksdk/formats/motion/VykC3dPlugins.h"
#include "vyksdk/formats/motion/VykHtrReader.h"
#include "vyksdk/formats/motion/VykHtrWriter.h"
#include "vyksdk/formats/motion/VykTrcPlugins.h"
#include "vyksdk/formats/obj/VykObjReader.h"
#include "vyksdk/formats/obj/VykObjWriter.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionVersion.h"
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/formats/vyk/v5/VykNestedDocumentFormat5.h"
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7.h"
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7.h"
#include "vyksdk/formats/zip/VykZipReader.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykStatus.h"

#include <climits>

namespace vyk_builtin_formats_detail {

// One plug-in the SDK carries itself; native marks the plug-in whose first
// entry becomes the registry's native reader or writer.
struct BuiltInReader
{
    VykReaderCreateFunc create;
    VykFormatInfoFunc info;
    VykIOSettingsFillFunc fill;
    bool native;
};

struct BuiltInWriter
{
    VykWriterCreateFunc create;
    VykFormatInfoFunc info;
    VykIOSettingsFillFunc fill;
    bool native;
};

// The newest major version this SDK reads.
constexpr int kNewestReadableMajor = 7;

// The VYK readers in probe order: 5.x (every major below 6), 6.x and 7.x
// (7 and 8; the importer refuses 8 after the open).
constexpr VykNativeReaderProbe kNativeReaderProbes[] = {
    {&VykNativeReader5::Construct, INT_MIN, 5},
    {&VykNativeReader6::Construct, 6, 6},
    {&VykNativeReader7::Construct, 7, 8},
};

// The VYK 7 and VYK 6 writer constructors.
constexpr VykNativeWriterConstructor kNativeWriter7 = &VykNativeWriter7::Construct;
constexpr VykNativeWriterConstructor kNativeWriter6 = &VykNativeWriter6::Construct;

const unsigned char kNative = 1;

// Documents nested in an open field file are read and written as VYK 5.
constinit const VykNestedDocumentFormat5 kNestedDocuments;

const char* const kReaderExtensions[] = {"vyk", nullptr};
const char* const kReaderDescriptions[] = {"VYK (*.vyk)", nullptr};

const char* const kWriterExtensions[] = {"vyk", "vyk", "vyk", nullptr};
const char* const kWriter7Descriptions[] = {"VYK binary (*.vyk)", "VYK ascii (*.vyk)", "VYK encrypted (*.vyk)",
                                            nullptr};
const char* const kWriter6Descriptions[] = {"VYK 6.0 binary (*.vyk)", "VYK 6.0 ascii (*.vyk)",
                                            "VYK 6.0 encrypted (*.vyk)", nullptr};

// Requests 2 to 4 are answered, for sub-formats 0 to 2 only, from the
// constant version lists of the writer of that major version.
void* AnswerWriterInfo(int request, int subFormat, const char* const* descriptions, int major)
{
    switch (request) {
    case eExtensions:
        return const_cast<char**>(kWriterExtensions);
    case eDescriptions:
        return const_cast<char**>(descriptions);
    case eVersions:
    case eCompatibilityTexts:
    case eUILabels:
        if (subFormat < 0 || subFormat > 2)
            return nullptr;
        return const_cast<char**>(VykGetNativeVersionList(major, request));
    case eNativeFlag:
        return const_cast<unsigned char*>(&kNative);
    default:
        return nullptr;
    }
}

VykFileReader* CreateVykReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId)
{
    return VykCreateNativeReader(manager, importer, subFormat, readerId);
}

// A VYK writer that the exporter chose by the file name's extension takes
// its form from the VYK options: "ASCII" writes the ASCII form, a VYK 6
// version (when the caller set no version) the VYK 6 writer. A writer chosen
// by index keeps its own form and major version.
VykFileWriter* CreateVykWriter7(VykManager* manager, VykExporter* exporter, int subFormat, int writerId)
{
    VykNativeWriterConstructor create = kNativeWriter7;
    const VykIOSettings* settings = exporter ? exporter->GetSettings() : nullptr;
    if (settings && exporter->IsWriterChosenByExtension()) {
        if (subFormat == 0 && settings->GetEnum(kVykExportVykAscii, 0) == 1)
            subFormat = 1;
        if (exporter->GetFileExportVersion().IsEmpty() &&
            VykIsListedVersion(kVykNative6Versions, settings->GetEnumText(kVykExportVykFileVersion, "")))
            create = kNativeWriter6;
    }
    return VykCreateNativeWriterWith(create, manager, exporter, subFormat, writerId);
}

VykFileWriter* CreateVykWriter6(VykManager* manager, VykExporter* exporter, int subFormat, int writerId)
{
    return VykCreateNativeWriterWith(kNativeWriter6, manager, exporter, subFormat, writerId);
}

// The registration order is the order of format indexes. The formats join
// these tables in their row's position as their readers and writers are built.
constexpr BuiltInReader kReaders[] = {
    {&CreateVykReader, &VykNativeReaderInfo, &VykFillVykImportOptions, true},
    {&VykCreateDxfReader, &VykDxfReaderInfo, &VykFillDxfImportOptions, false},
    {&VykCreateObjReader, &VykObjReaderInfo, &VykFillObjImportOptions, false},
    {&VykCreate3dsReader, &Vyk3dsReaderInfo, &VykFill3dsImportOptions, false},
    {&VykCreateColladaReader, &VykColladaReaderInfo, nullptr, false},
    {&VykCreateAlembicReader, &VykAlembicReaderInfo, nullptr, false},
    {&VykCreateBvhReader, &VykBvhReaderInfo, &VykFillBvhImportOptions, false},
    {&VykCreateHtrReader, &VykHtrReaderInfo, &VykFillHtrImportOptions, false},
    {&VykCreateTrcReader, &VykTrcReaderInfo, &VykFillTrcImportOptions, false},
    {&VykCreateAsfReader, &VykAsfReaderInfo, &VykFillAsfImportOptions, false},
    {&VykCreateAmcReader, &VykAmcReaderInfo, &VykFillAmcImportOptions, false},
    {&VykCreateC3dReader, &VykC3dReaderInfo, &VykFillMotionBaseImportOptions, false},
    {&VykCreateAoaReader, &VykAoaReaderInfo, &VykFillMotionBaseImportOptions, false},
    {&VykCreateMcdReader, &VykMcdReaderInfo, &VykFillMotionBaseImportOptions, false},
    {&VykCreateZipReader, &VykZipReaderInfo, nullptr, false},
    // Appended: the indexes above are kept by callers and stored files.
    {&VykCreateZaeReader, &VykZaeReaderInfo, nullptr, false},
};
constexpr BuiltInWriter kWriters[] = {
    {&CreateVykWriter7, &VykNativeWriter7Info, &VykFillVykExportOptions, true},
    {&CreateVykWriter6, &VykNativeWriter6Info, &VykFillVykExportOptions, false},
    {&VykCreateDxfWriter, &VykDxfWriterInfo, &VykFillDxfExportOptions, false},
    {&VykCreateObjWriter, &VykObjWriterInfo, &VykFillObjExportOptions, false},
    {&VykColladaWriter::Create, &VykColladaWriter::Info, &VykFillColladaExportOptions, false},
    {&VykCreateBvhWriter, &VykBvhWriterInfo, &VykFillBvhExportOptions, false},
    {&VykCreateHtrWriter, &VykHtrWriterInfo, &VykFillHtrExportOptions, false},
    {&VykCreateTrcWriter, &VykTrcWriterInfo, &VykFillTrcExportOptions, false},
    {&VykCreateAsfWriter, &VykAsfWriterInfo, &VykFillAsfExportOptions, false},
    {&VykCreateAmcWriter, &VykAmcWriterInfo, &VykFillAmcExportOptions, false},
    {&VykCreateC3dWriter, &VykC3dWriterInfo, &VykFillMotionBaseExportOptions, false},
    {&VykCreateAoaWriter, &VykAoaWriterInfo, &VykFillMotionBaseExportOptions, false},
    {&VykCreateMcdWriter, &VykMcdWriterInfo, &VykFillMotionBaseExportOptions, false},
    {&Vyk3dsWriter::Create, &Vyk3dsWriter::Info, &VykFill3dsExportOptions, false},
};

// How a probe opens the importer's input.
enum class Input { None, Name, Stream };

bool OpenInput(VykFileReader& reader, Input input, const VykString& name, VykImporter& importer)
{
    switch (input) {
    case Input::Name:
        return reader.FileOpen(name.Buffer());
    case Input::Stream:
        return reader.FileOpen(importer.GetStream(), importer.GetStreamData());
    case Input::None:
        break;
    }
    return false;
}

// The probe whose range holds major; null for none.
const VykNativeReaderProbe* ProbeOfMajor(std::span<const VykNativeReaderProbe> probes, int major)
{
    for (const VykNativeReaderProbe& probe : probes) {
        if (probe.create && major >= probe.lowestMajor && major <= probe.highestMajor)
            return &probe;
    }
    return nullptr;
}

// The reader built by probe and opened on the importer's file as the importer
// opens it; null (and nothing kept) when it does not open or its version is
// outside the probe's range. major is the version it read, 0 when none.
VykFileReader* OpenedReader(const VykNativeReaderProbe& probe, VykManager* manager, VykImporter& importer,
                            int readerId, VykStatus* status, int& major)
{
    major = 0;
    VykFileReader* reader = probe.create ? probe.create(manager, &importer, readerId, status) : nullptr;
    if (!reader)
        return nullptr;
    const bool opened = reader->FileOpen(importer.GetFileName().Buffer(), importer.GetOpenFlags());
    int minor = 0;
    int revision = 0;
    if (!reader->GetVersion(major, minor, revision))
        major = 0;
    if (opened && major >= probe.lowestMajor && major <= probe.highestMajor) {
        reader->MarkOpenedForImporter();
        return reader;
    }
    if (opened)
        reader->FileClose();
    delete reader;
    return nullptr;
}

// An importer's file by name opened once: the newest reader opens it as the
// importer would and tells its version; a file of its range keeps that
// reader open, a file of another probe's range is opened by that probe's
// reader instead. Null when neither fits (the caller then probes in order);
// newestMajor is the version the newest reader read.
VykFileReader* OpenByVersion(std::span<const VykNativeReaderProbe> probes, VykManager* manager,
                             VykImporter& importer, int readerId, VykStatus* status, int& newestMajor)
{
    VykFileReader* reader = OpenedReader(probes.back(), manager, importer, readerId, status, newestMajor);
    if (reader)
        return reader;
    const VykNativeReaderProbe* fitting = newestMajor != 0 ? ProbeOfMajor(probes, newestMajor) : nullptr;
    if (!fitting || fitting == &probes.back())
        return nullptr;
    int major = 0;
    return OpenedReader(*fitting, manager, importer, readerId, status, major);
}

} // namespace vyk_builtin_formats_detail

void* VykNativeReaderInfo(int request, int)
{
    using namespace vyk_builtin_formats_detail;
    switch (request) {
    case eExtensions:
        return const_cast<char**>(kReaderExtensions);
    case eDescriptions:
        return const_cast<char**>(kReaderDescriptions);
    case eNativeFlag:
        return const_cast<unsigned char*>(&kNative);
    default:
        return nullptr;
    }
}

void* VykNativeWriter7Info(int request, int subFormat)
{
    using namespace vyk_builtin_formats_detail;
    return AnswerWriterInfo(request, subFormat, kWriter7Descriptions, 7);
}

void* VykNativeWriter6Info(int request, int subFormat)
{
    using namespace vyk_builtin_formats_detail;
    return AnswerWriterInfo(request, subFormat, kWriter6Descriptions, 6);
}

int VykNativeFileTypeOfSubFormat(int subFormat)
{
    static constexpr int kFileTypes[] = {1, 0, 2};
    return subFormat >= 0 && subFormat <= 2 ? kFileTypes[subFormat] : -1;
}

VykFileWriter* VykCreateNativeWriterWith(VykNativeWriterConstructor create, VykManager* manager,
                                         VykExporter* exporter, int subFormat, int writerId)
{
    const int fileType = VykNativeFileTypeOfSubFormat(subFormat);
    if (fileType < 0 || !create)
        return nullptr;
    return create(manager, exporter, fileType, writerId, exporter ? &exporter->GetStatus() : nullptr);
}

VykFileReader* VykCreateNativeReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateNativeReaderWith(vyk_builtin_formats_detail::kNativeReaderProbes, manager, importer, readerId);
}

VykFileReader* VykCreateNativeReaderWith(std::span<const VykNativeReaderProbe> probes, VykManager* manager,
                                         VykImporter* importer, int readerId)
{
    using namespace vyk_builtin_formats_detail;
    if (probes.empty())
        return nullptr;
    VykStatus* status = importer ? &importer->GetStatus() : nullptr;

    Input input = Input::None;
    VykString name;
    if (importer) {
        name = importer->GetFileName();
        if (name.IsEmpty()) {
            // A file object is probed through its path: a probe's open would
            // take the importer's object over. One over a stream, or whose
            // path is gone, is left to the newest reader unprobed.
            const VykFile* file = importer->GetFileObject();
            if (file && !file->IsOverStream() && VykFileUtils::Exist(file->GetFilePathName()))
                name = file->GetFilePathName();
        }
        if (!name.IsEmpty())
            input = Input::Name;
        else if (!importer->GetFileObject() && importer->GetStream())
            input = Input::Stream;
    }

    VykFileReader* result = nullptr;
    if (input == Input::None) {
        const VykNativeReaderProbe& newest = probes.back();
        result = newest.create ? newest.create(manager, importer, readerId, status) : nullptr;
    } else {
        const VykStatus before = status ? *status : VykStatus();
        int newestMajor = 0;
        // A file named by the importer is opened for it here, once; the
        // probes below run only when that finds no reader.
        const bool byName = input == Input::Name && !importer->GetFileName().IsEmpty();
        bool probed = false;
        if (byName) {
            int lookedMajor = 0;
            result = OpenByVersion(probes, manager, *importer, readerId, status, lookedMajor);
            // A version that no reader takes needs no probing.
            if (!result && lookedMajor > kNewestReadableMajor && !ProbeOfMajor(probes, lookedMajor)) {
                newestMajor = lookedMajor;
                probed = true;
            }
        }
        for (const VykNativeReaderProbe& probe : probes) {
            if (result || probed)
                break;
            if (!probe.create)
                continue;
            VykFileReader* reader = probe.create(manager, importer, readerId, status);
            if (!reader)
                continue;
            // The probe needs the version and whether the file opens; the
            // reader built for the importer reads the rest at its own open.
            if (auto* fieldReader = dynamic_cast<VykFieldFileReader*>(reader))
                fieldReader->SetProbeOpen(true);
            const bool opened = OpenInput(*reader, input, name, *importer);
            // A probe that refuses the file may still have read its version.
            int major = 0;
            int minor = 0;
            int revision = 0;
            reader->GetVersion(major, minor, revision);
            if (opened)
                reader->FileClose();
            delete reader;
            if (major > newestMajor)
                newestMajor = major;
            if (opened && major >= probe.lowestMajor && major <= probe.highestMajor) {
                result = probe.create(manager, importer, readerId, status);
                break;
            }
        }
        if (status) {
            if (result) {
                *status = before;
            } else if (newestMajor > kNewestReadableMajor) {
                status->SetCodeMessage(VykStatus::UnsupportedFileVersion,
                                       "VYK File version %d is not supported in this product", newestMajor);
            }
        }
    }
    if (result && status)
        status->KeepHistory(true);
    return result;
}

VykFormatRegistry::VykFormatRegistry() { VykRegisterBuiltInFormats(*this); }

void VykRegisterBuiltInFormats(VykFormatRegistry& registry)
{
    using namespace vyk_builtin_formats_detail;
    registry.SetNativeReaderFormat(-1);
    registry.SetNativeWriterFormat(-1);
    registry.SetBuiltInFlag(true);
    for (const BuiltInReader& reader : kReaders) {
        int first = -1;
        int count = 0;
        registry.RegisterReader(reader.create, reader.info, first, count, reader.fill, false);
        if (reader.native && first >= 0)
            registry.SetNativeReaderFormat(first);
    }
    for (const BuiltInWriter& writer : kWriters) {
        int first = -1;
        int count = 0;
        registry.RegisterWriter(writer.create, writer.info, first, count, writer.fill, false);
        if (writer.native && first >= 0)
            registry.SetNativeWriterFormat(first);
    }
    registry.SetNestedDocumentFormat(&kNestedDocuments);
    registry.SetBuiltInFlag(false);
}
