// The "Takes" section: the take list of the read options, the take files
// beside the file, and the takes handed to the scene after a read.
#include "vyksdk/formats/vyk/v7/VykTakeRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/formats/vyk/common/VykFieldBlocks.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionPaths.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykTakeInfo.h"

#include <cstring>

namespace vyk_take_record_reader_detail {

void ReadTakeFields(VykFieldIO& io, VykTakeInfo& take)
{
    take.description = io.ReadStringField("Comments", "");
    take.localTimeSpan = io.ReadTimeSpanField("LocalTime");
    take.referenceTimeSpan = io.ReadTimeSpanField("ReferenceTime");
}

} // namespace vyk_take_record_reader_detail

bool VykIsPlainTakeFileName(const char* name)
{
    if (!name || !*name)
        return false;
    // "walk.tak" passes; "sub/walk.tak", "..\walk.tak" and "C:walk.tak" do not, as each could lead
    // to another folder.
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':'))
        return false;
    return std::strcmp(name, "..") != 0 && std::strcmp(name, ".") != 0;
}

bool VykReadTakeFile(const char* path, const std::function<void(VykFieldIO&)>& read)
{
    // Each round has its own status and field reader, so a failed open in the first mode leaves
    // nothing behind for the second.
    for (const bool version7 : {false, true}) {
        VykStatus status;
        VykFieldIO takeFile(false, &status);
        takeFile.SetVersion7Mode(version7);
        if (!takeFile.OpenFile(path))
            continue;
        bool opened = true;
        // The main section is opened only when opening the file has not already put the reader in
        // a section.
        if (takeFile.GetSectionIndex() < 0)
            opened = takeFile.OpenMainSection();
        if (opened)
            read(takeFile);
        takeFile.Close();
        // The first mode that opens the file decides: if its main section then fails to open, the
        // answer is false and the other mode is not tried.
        return opened;
    }
    return false;
}

void VykReadTakeRecordFields(VykFieldIO& io, const std::function<void(VykFieldIO&)>& read)
{
    if (!io.BeginReadField("FileName")) {
        read(io);
        return;
    }
    const VykString fileName = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
    // Leaving the field puts the reader back at the level of the record, where read(io) below
    // looks for its fields.
    io.EndReadField();
    // A take file lies beside the file it belongs to: only a plain name is
    // ever opened.
    bool opened = false;
    if (VykIsPlainTakeFileName(fileName.Buffer())) {
        const VykString path(io.GetFullFilePath(fileName.Buffer()));
        opened = VykReadTakeFile(path.Buffer(), read);
    }
    // Either the take file or the record is read, not both. Before version 2, a record whose take
    // file does not open yields no fields, and ReadTakeInfos still lists the take by its name.
    if (!opened && io.IsVersion2OrLater())
        read(io);
}

void VykTakeRecordReader::ReadTakeInfos()
{
    using namespace vyk_take_record_reader_detail;
    VykArray<VykTakeInfo*>& takeInfos = mRecords.takeInfos;
    VykIOSettings* settings = mRecords.settings;
    // The list owns its takes, so pointers to them from an earlier read are dead after this loop.
    for (VykTakeInfo* take : takeInfos)
        delete take;
    takeInfos.Clear();
    // Emptied before the section is looked for, so that a file without "Takes" does not keep the
    // current take of an earlier read.
    if (settings)
        settings->SetString(kVykImportVykCurrentTakeName, "");
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadField("Takes"))
        return;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return;
    }
    const VykString current = io.ReadStringField("Current", "");
    if (settings)
        settings->SetString(kVykImportVykCurrentTakeName, current.Buffer());
    bool currentFound = false;
    const int32_t count = io.GetFieldInstanceCount("Take");
    for (int32_t i = 0; i < count; ++i) {
        if (!io.BeginReadFieldInstance("Take", i))
            continue;
        auto* take = new VykTakeInfo();
        take->name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        if (io.BeginReadBlock()) {
            // The lambda must read through its own parameter: that may be the take file's reader
            // instead of this one.
            VykReadTakeRecordFields(io, [take](VykFieldIO& from) { ReadTakeFields(from, *take); });
            io.EndReadBlock();
        }
        take->importName = take->name;
        takeInfos.Add(take);
        io.EndReadField();
        if (take->name == current)
            currentFound = true;
    }
    io.EndReadBlock();
    io.EndReadField();
    // With "Current" naming "Walk" but only "Idle" and "Run" listed, the setting becomes "Idle".
    if (!currentFound && settings)
        settings->SetString(kVykImportVykCurrentTakeName,
                            takeInfos.GetCount() == 0 ? "" : takeInfos[0]->name.Buffer());
}

// Walks the file's takes again but takes the data from the list, so ReadTakeInfos must have filled
// it before; what was changed in the list since then, such as the selection, counts here.
void VykTakeRecordReader::ApplyTakeInfos(VykDocument* document)
{
    const VykArray<VykTakeInfo*>& takeInfos = mRecords.takeInfos;
    VykFieldIO& io = *mRecords.fieldIO;
    if (!document)
        return;
    VykInFieldBlock(io, "Takes", [&] {
        VykForEachFieldInstance(io, "Take", [&] {
            const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
            // Leaves the lambda only, so the walk goes on with the next take.
            if (name.IsEmpty())
                return;
            for (VykTakeInfo* take : takeInfos) {
                // The search ends at the first entry of that name, selected or not; a later entry
                // with the same name is not reached.
                if (take->name == name) {
                    if (take->select)
                        document->SetTakeInfo(*take);
                    break;
                }
            }
        });
    });
}
