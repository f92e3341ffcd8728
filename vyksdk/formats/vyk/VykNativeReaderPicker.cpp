#include "vyksdk/formats/vyk/VykNativeReaderPicker.h"

#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7.h"
#include "vyksdk/io/VykFieldFileReader.h"
#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/foundation/VykFile.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykStatus.h"

#include <climits>

namespace vyk_native_reader_picker_detail {

// The newest major version this SDK reads.
constexpr int kNewestReadableMajor = 7;

// The VYK readers in probe order: 5.x (every major below 6), 6.x and 7.x
// (7 and 8; the importer refuses 8 after the open).
constexpr VykNativeReaderProbe kNativeReaderProbes[] = {
    {&VykNativeReader5::Construct, INT_MIN, 5},
    {&VykNativeReader6::Construct, 6, 6},
    {&VykNativeReader7::Construct, 7, 8},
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

} // namespace vyk_native_reader_picker_detail

VykFileReader* VykCreateNativeReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return VykCreateNativeReaderWith(vyk_native_reader_picker_detail::kNativeReaderProbes, manager, importer, readerId);
}

VykFileReader* VykCreateNativeReaderWith(std::span<const VykNativeReaderProbe> probes, VykManager* manager,
                                         VykImporter* importer, int readerId)
{
    using namespace vyk_native_reader_picker_detail;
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
