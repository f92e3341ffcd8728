// The VYK 6 reader's "Video" and "BindingTable" records, whose bodies differ
// from the VYK 7 ones: a clip tells its embedding by "Version" 101 with its
// original name, and a binding table carries the files its URL names in
// "File" blocks. Extraction goes through the field layer's guarded
// extraction into the media folder.
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"

#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/document/VykDocument.h"

// True means that the record was recognised, not that it was read well: a failed creation also
// returns true, and the results of the two body readers are dropped. This keeps ReadObjectRecord
// from handing the same record to the shared readers.
bool VykNativeReader6::ReadMediaRecord(VykDocument* document, const char* recordName, const char* name,
                                       const char* fullName, VykObject* referenced)
{
    const VykString record(recordName);
    const bool video = record == "Video";
    if (!video && record != "BindingTable")
        return false;
    VykObject* object =
        mImpl->CreateOrCloneObject(video ? VykVideo::ClassId : VykBindingTable::ClassId, name, referenced);
    if (!object)
        return true;
    if (video)
        ReadVideo(static_cast<VykVideo*>(object));
    else
        ReadBindingTable(static_cast<VykBindingTable*>(object));
    Store(fullName, object);
    document->GetRootProperty().ConnectSrcObject(object);
    return true;
}

bool VykNativeReader6::ReadVideo(VykVideo* video)
{
    VykFieldIO& io = *mFieldIO;
    const VykObject* source = video->GetReferenceSource();
    // A clip cloned from a referenced clip takes just its property block; the separate fields, the
    // extraction and the repair below are left out for it.
    if (source && source->GetClassId().Is(VykVideo::ClassId)) {
        ReadProperties(video);
        return !video->GetFileName().IsEmpty();
    }
    ReadProperties(video);
    video->SetUseMipMap(io.ReadBoolField("UseMipMap", false));
    // With 101 the two original-file fields are read; with 100, or without the field, which counts
    // as 0, they are left alone.
    if (io.ReadIntField("Version", 0) > 100) {
        video->SetOriginalFormat(io.ReadBoolField("OriginalFormat", false));
        video->SetOriginalFilename(io.ReadStringField("OriginalFilename", ""));
    }
    // "Filename" repeats the "Path" the property block gave.
    VykString absolute = video->GetFileName();
    VykString relative = io.ReadStringField("RelativeFilename", "");
    // The clip gets its names only after this call, which is handed both and may point them at the
    // extracted file.
    mImpl->mediaRecords.ExtractMediaContent(absolute, relative, VykVideo::ClassId);
    video->SetFileName(absolute.Buffer());
    video->SetRelativeFileName(relative.Buffer());
    // The repair comes after the extraction, so that a file just written to disk is not looked for
    // too early. It replaces the absolute name alone; the relative one stays as set above.
    const VykString repaired = mImpl->mediaRecords.RepairMissingFile(absolute, relative);
    if (!repaired.IsEmpty()) {
        absolute = repaired;
        video->SetFileName(absolute.Buffer());
    }
    return !absolute.IsEmpty();
}

bool VykNativeReader6::ReadBindingTable(VykBindingTable* table)
{
    VykFieldIO& io = *mFieldIO;
    io.ReadIntField("Version", 100);
    const bool result = ReadProperties(table);
    mImpl->shadingRecords.ReadBindingEntries(table);
    // With extraction switched off the table keeps the URLs its property block gave.
    if (!mImpl->GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData", true))
        return result;
    VykString absoluteNames;
    VykString relativeNames;
    bool extracted = false;
    const int32_t files = io.GetFieldInstanceCount("File");
    for (int32_t i = 0; i < files; ++i) {
        if (!io.BeginReadFieldInstance("File", i))
            continue;
        if (io.BeginReadBlock()) {
            VykString absolute = io.ReadStringField("Filename", "");
            VykString relative = io.ReadStringField("RelativeFilename", "");
            // A block without "Content" (a file the writer did not find) adds nothing.
            if (mImpl->mediaRecords.ExtractMediaContent(absolute, relative, VykBindingTable::ClassId)) {
                // The separator depends on whether a name was added before, not on the index: if
                // block 0 adds nothing and blocks 1 and 2 give "a" and "b", the result is "a|b"
                // with no leading bar. Both lists grow together, so the same position in each
                // stands for the same file.
                if (extracted) {
                    absoluteNames += "|";
                    relativeNames += "|";
                }
                absoluteNames += absolute;
                relativeNames += relative;
                extracted = true;
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    if (extracted) {
        table->DescAbsoluteURL.Set(absoluteNames);
        table->DescRelativeURL.Set(relativeNames);
        // The entry holds a plain pointer, so the table must stay alive until
        // ApplyExtractedBindingUrls has run.
        mExtractedBindingUrls.push_back({table, absoluteNames, relativeNames});
    }
    return result;
}

void VykNativeReader6::ApplyExtractedBindingUrls()
{
    for (const ExtractedBindingUrls& entry : mExtractedBindingUrls) {
        entry.table->DescAbsoluteURL.Set(entry.absolute);
        entry.table->DescRelativeURL.Set(entry.relative);
    }
    // Emptied so that a second call does nothing. When a read stops before this step, the entries
    // stay until the next ReadObjectsSection clears them.
    mExtractedBindingUrls.clear();
}
