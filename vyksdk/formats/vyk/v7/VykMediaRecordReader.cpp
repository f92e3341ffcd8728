// The media of a VYK read: video and audio clips with their "Content"
// extracted into the media folder, a stereo camera's precomp file, the
// "Embedding" section with its consumers, and container records with their
// template files. Names from the file never lead outside the media folder.
#include "vyksdk/formats/vyk/v7/VykMediaRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/formats/vyk/v7/VykChunkSink.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/platform/VykPlatformError.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykContainer.h"
#include "vyksdk/scene/materials/VykAudio.h"
#include "vyksdk/scene/materials/VykMediaClip.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCameraStereo.h"
#include "vyksdk/scene/document/VykContainerTemplate.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstring>

namespace vyk_native_reader7_media_detail {

// A part of a path that names something inside its folder.
bool IsPlainPart(const char* begin, const char* end)
{
    // An empty part comes from a leading, trailing or doubled separator, so refusing it also
    // refuses absolute paths such as "/a".
    const size_t length = static_cast<size_t>(end - begin);
    if (length == 0 || (length == 1 && begin[0] == '.') || (length == 2 && begin[0] == '.' && begin[1] == '.'))
        return false;
    // Both slashes and the colon are refused whatever separator the caller splits on. Template
    // names are split on ".", so a slash would otherwise stay hidden inside a part.
    for (const char* c = begin; c < end; ++c) {
        if (*c == '/' || *c == '\\' || *c == ':')
            return false;
    }
    return true;
}

// A relative path of plain parts joined with "/": nothing absolute, no
// "." or "..", no other separator, no drive.
bool IsInsideName(const char* name, char separator)
{
    // A null or empty name counts as invalid, so callers need no check of their own.
    if (!name || !*name)
        return false;
    const char* begin = name;
    // The terminating zero closes the last part just as a separator does, so that part is checked
    // too. With "/", "a/b.png" passes as "a" and "b.png", while "a/../b" fails at its second part
    // and "a/" at its empty last one.
    for (const char* c = name;; ++c) {
        if (*c == separator || *c == '\0') {
            if (!IsPlainPart(begin, c))
                return false;
            if (*c == '\0')
                return true;
            begin = c + 1;
        }
    }
}

// Writes into the target file and counts the bytes; a failure is reported
// with the messages of damaged binary data.
class MediaFileSink : public VykChunkSink
{
public:
    // The target is given as a root and a path relative to it, and both go to the file sink
    // unchanged. The status may be null; then failures show only in the return values.
    MediaFileSink(const char* root, const char* relative, VykStatus* status)
        : mFile(root, relative), mStatus(status)
    {
    }
    bool Begin(int32_t size) override
    {
        // A failure to open the target has its own message, apart from the one for damaged data.
        mBegun = mFile.Begin(size);
        if (!mBegun && mStatus)
            mStatus->SetCodeMessage(VykStatus::UnknownError, "Error decoding binary data chunk. Cannot write data.");
        return mBegun;
    }
    bool Write(const void* data, int32_t length) override
    {
        // Only successful writes are counted, so comparing GetWritten() with the announced size
        // shows whether the whole content arrived.
        const bool written = mFile.Write(data, length);
        if (written)
            mWritten += length;
        else
            ReportDamaged();
        return written;
    }
    void ReportDamaged()
    {
        if (mStatus)
            mStatus->SetCodeMessage(VykStatus::UnknownError,
                                    "Error decoding binary data chunk. The file may be corrupted.");
    }
    bool IsBegun() const { return mBegun; }
    int64_t GetWritten() const { return mWritten; }
    // Must be called only once the content is complete, and its result must be checked: the file
    // can still fail to take its name here.
    bool Finish() { return mFile.Finish(); }
    int GetError() const { return mFile.GetError(); }

private:
    VykFileChunkSink mFile;
    VykStatus* mStatus;
    int64_t mWritten = 0;
    bool mBegun = false;
};

// The media folder of the file, resolved on first need with the folder the
// import options ask for (empty: none).
VykString MediaFolder(VykNativeReader7Impl& impl, bool create)
{
    // An empty option is passed on as null, meaning that no particular folder is requested. The
    // create flag is left to the caller, since a folder is not needed when a callback takes the
    // files.
    const VykString requested = impl.GetStringOption("Import|IncludeGrp|EmbedTexture|ExtractFolder", "");
    return impl.fieldIO->GetMediaFolder(create, requested.IsEmpty() ? nullptr : requested.Buffer());
}

// A warning of the issue log, when the manager has one.
void Warn(VykNativeReader7Impl& impl, const VykString& text)
{
    if (VykIssueLog* log = impl.manager ? impl.manager->GetUserNotification() : nullptr)
        log->AddDetail(VykIssueLog::eReadingOrWriting, text, eVykIssueWarning);
}

// A media file the last extraction refused (a symbolic link where it would
// go): a warning naming the file and the cause; the object keeps its stored
// names and the import goes on.
void ReportRefused(VykNativeReader7Impl& impl, const VykString& stored)
{
    // An empty refusal text means the last extraction was not refused. The text belongs to that
    // extraction, so this has to run before another one starts.
    const VykString& refusal = impl.fieldIO->GetExtractionRefusal();
    if (refusal.IsEmpty())
        return;
    VykString detail = "Embedded file ";
    detail += stored;
    detail += " not extracted: ";
    detail += refusal;
    Warn(impl, detail);
}

// A media file the last extraction could not put into its media folder: a
// warning in the issue log and the status (which keeps an earlier error).
// The import goes on: the object names where the bytes are, or its stored
// names when they went nowhere.
void ReportUnplaced(VykNativeReader7Impl& impl, const VykString& stored, const VykString& placed, bool extracted)
{
    // A refusal is reported by itself, since it need not come with an unplaced file.
    ReportRefused(impl, stored);
    if (!impl.fieldIO->WasExtractionUnplaced())
        return;
    // Only a status still at 0 is set, so the first error of the import stays the one the caller
    // sees.
    if (impl.status && impl.status->GetCode() == 0)
        impl.status->SetCodeMessage(VykStatus::UnknownError, "Unable to create .vym folder to extract embedded files");
    VykIssueLog* log = impl.manager ? impl.manager->GetUserNotification() : nullptr;
    if (!log)
        return;
    VykString detail = "Embedded file ";
    detail += stored;
    // The result decides the wording: with a success the detail also names the place where the
    // bytes went, otherwise it ends after "not extracted".
    detail += extracted ? " extracted outside the media folder to " : " not extracted";
    if (extracted)
        detail += placed;
    log->AddDetail(VykIssueLog::eReadingOrWriting, detail);
}

} // namespace vyk_native_reader7_media_detail

bool VykMediaRecordReader::ReadClipProperties(VykMediaClip* clip, const VykClassId& classId)
{
    // The source is fetched before the properties are read. False is returned for a clip whose
    // reference source is of the given class; the callers then leave its file names alone and
    // extract nothing.
    const VykObject* source = clip->GetReferenceSource();
    mRecords.propertyBlocks.ReadObjectProperties(clip);
    return !source || !source->GetClassId().Is(classId);
}

bool VykMediaRecordReader::ReadVideo(VykVideo* video)
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (!ReadClipProperties(video, VykVideo::ClassId))
        return true;
    video->SetUseMipMap(io.ReadBoolField("UseMipMap", false));
    // The absolute name comes from the properties just read, the relative one from a field of the
    // record, so ReadClipProperties has to run first.
    SetMediaClipFile(video, video->GetFileName(), io.ReadStringField("RelativeFilename", ""), VykVideo::ClassId);
    return true;
}

bool VykMediaRecordReader::ReadAudio(VykAudio* audio)
{
    // Unlike a video, an audio clip has both of its names in its properties, so no field is read
    // here.
    if (ReadClipProperties(audio, VykAudio::ClassId))
        SetMediaClipFile(audio, audio->GetFileName(), audio->GetRelativeFileName(), VykAudio::ClassId);
    return true;
}

// Looks for a clip's missing file under its relative name and returns the path found. An empty
// result means there is nothing to repair.
VykString VykMediaRecordReader::RepairMissingFile(const VykString& absolute, const VykString& relative)
{
    VykFieldIO& io = *mRecords.fieldIO;
    // No repair is tried when extraction is turned off, when a callback handles embedded files,
    // when the absolute file exists, or when there is no relative name to go by.
    if (!mRecords.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData", true) ||
        io.HasEmbeddedFileCallback() || (!absolute.IsEmpty() && VykFileUtils::Exist(absolute.Buffer())) ||
        relative.IsEmpty())
        return VykString();
    const VykString beside = VykPathUtils::Clean(io.GetFullFilePath(relative.Buffer()));
    // A folder can exist under that name too, and it must not be taken for the media file.
    if (beside.IsEmpty() || !VykFileUtils::Exist(beside.Buffer()) || VykPathUtils::FolderExists(beside.Buffer()))
        return VykString();
    return beside;
}

void VykMediaRecordReader::ExtractStereoPrecomp(VykCameraStereo* stereo)
{
    using namespace vyk_native_reader7_media_detail;
    if (!stereo || !mRecords.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData", true))
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    VykString fileName = stereo->PrecompFileName.GetString();
    VykString relativeName = stereo->RelativePrecompFileName.GetString();
    // The field is tried last, so it is opened only when both names are set, and each early return
    // leaves no field open.
    if (fileName.IsEmpty() || relativeName.IsEmpty() || !io.BeginReadField("PrecompFileContent"))
        return;
    const VykString folder = MediaFolder(mRecords, true);
    // Kept because the extraction takes the name by reference and may change it; the warning
    // should show the name from the file.
    const VykString stored = fileName;
    io.ExtractEmbeddedFile(fileName, relativeName, folder.Buffer(), nullptr, VykCameraStereo::ClassId);
    io.EndReadField();
    ReportRefused(mRecords, stored);
}

// Both names arrive by value, so the extraction can rewrite them here without touching the
// caller's strings.
void VykMediaRecordReader::SetMediaClipFile(VykMediaClip* clip, VykString absolute, VykString relative,
                                            const VykClassId& classId)
{
    clip->SetOriginalFormat(true);
    // Set before the extraction, while the name is still the one stored in the record; the file
    // name set afterwards may point to the extracted file.
    clip->SetOriginalFilename(absolute.Buffer());
    ExtractMediaContent(absolute, relative, classId);
    clip->SetFileName(absolute.Buffer());
    clip->SetRelativeFileName(relative.Buffer());
    // Runs on the names as the extraction left them, so a file just extracted is found and needs
    // no repair. A repair replaces only the absolute name.
    const VykString repaired = RepairMissingFile(absolute, relative);
    if (!repaired.IsEmpty())
        clip->SetFileName(repaired.Buffer());
}

bool VykMediaRecordReader::ExtractMediaContent(VykString& absolute, VykString& relative, const VykClassId& classId)
{
    using namespace vyk_native_reader7_media_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    // Most of the work is skipped when the record has no "Content"; the names then stay as they
    // were read.
    if (!mRecords.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData", true) ||
        io.GetFieldInstanceCount("Content") == 0)
        return false;
    // With a callback the folder is looked up but not created, so an import that hands its files
    // to the callback leaves no empty folder.
    const VykString folder = MediaFolder(mRecords, !io.HasEmbeddedFileCallback());
    if (!io.BeginReadFieldInstance("Content", 0))
        return false;
    const VykString stored = absolute;
    bool extracted = false;
    const bool result = io.ExtractEmbeddedFile(absolute, relative, folder.Buffer(), &extracted, classId);
    io.EndReadField();
    // Reported after the field is closed, and on success as well, since a file may have been
    // extracted outside its media folder.
    ReportUnplaced(mRecords, stored, absolute, result);
    return result;
}

// Extracts each file of the "Embedding" section and then points its consumers at it. The result is
// true in every case; problems are passed on through the status.
bool VykMediaRecordReader::ReadEmbedding()
{
    VykStatus* const status = mRecords.status;
    using namespace vyk_native_reader7_media_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (!mRecords.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData", true) ||
        !io.BeginReadField("Embedding"))
        return true;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return true;
    }
    const int32_t files = io.GetFieldInstanceCount("File");
    VykString folder;
    // The folder is asked for only when there are files, so an empty section creates none. Without
    // a folder the loop below does not run.
    if (files > 0) {
        folder = MediaFolder(mRecords, true);
        if (folder.IsEmpty() && status)
            status->SetCodeMessage(VykStatus::UnknownError, "Unable to create .vym folder to extract embedded files");
    }
    // An error in the status, even one from before this section, stops the loop: after an invalid
    // name the remaining files are not read. With a null status the loop goes on to the next file.
    for (int32_t i = 0; i < files && !folder.IsEmpty() && (!status || status->GetCode() == 0); ++i) {
        if (!io.BeginReadFieldInstance("File", i))
            continue;
        if (io.BeginReadBlock()) {
            const VykString name = io.ReadStringField("Filename", "");
            // The name is checked before it becomes part of a path on disk. A refused name gets
            // neither its content nor its consumers read.
            if (!IsInsideName(name.Buffer(), '/')) {
                if (status)
                    status->SetCodeMessage(VykStatus::UnknownError, "Invalid embedded file name %s", name.Buffer());
            } else {
                // The content comes before the consumers, so a property is changed only after the
                // extraction has been tried.
                ReadEmbeddedFile(folder, name);
                if (io.GetFieldInstanceCount("Consumers") > 0)
                    ReadConsumers(name);
            }
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
    return true;
}

void VykMediaRecordReader::ReadEmbeddedFile(const VykString& folder, const VykString& name)
{
    VykStatus* const status = mRecords.status;
    using namespace vyk_native_reader7_media_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadField("Content"))
        return;
    // The first value is the byte count that the data must match. A field without values gives -1
    // and is reported as damaged below.
    const int32_t size = io.GetRemainingValueCount() > 0 ? io.ReadInt() : -1;
    VykString root;
    VykString relative;
    // Splits the folder into a root and a path under it. The file name is appended to the relative
    // part, so the sink gets the whole path below the root.
    io.GetContainedRoot(folder, root, relative);
    VykAppendSeparator(relative);
    relative += name;
    MediaFileSink sink(root.Buffer(), relative.Buffer(), status);
    if (size < 0) {
        sink.ReportDamaged();
    } else {
        const bool read = mRecords.propertyBlocks.ReadBinaryData(sink, size);
        // Reading can succeed and still deliver too little: 60 bytes written of an announced 100
        // gives read true and complete false, which is reported. When reading itself failed, an
        // error already in the status is kept.
        const bool complete = read && sink.GetWritten() == size;
        // Content cut short, or a block that is missing; a file not complete
        // never takes its name.
        if (read != complete || (!read && status && status->GetCode() == 0))
            sink.ReportDamaged();
        if (complete && !sink.Finish())
            sink.ReportDamaged();
    }
    // A link on the way to the target also gets a warning with the full path, since the status
    // message speaks only of damaged data.
    if (sink.GetError() == kVykErrorLink) {
        VykString detail = "Embedded file ";
        detail += VykPathUtils::Bind(folder.Buffer(), name.Buffer());
        detail += " not extracted: a symbolic link stands in the way";
        Warn(mRecords, detail);
    }
    io.EndReadField();
}

void VykMediaRecordReader::ReadConsumers(const VykString& fileName)
{
    VykFieldIO& io = *mRecords.fieldIO;
    if (!io.BeginReadField("Consumers"))
        return;
    if (!io.BeginReadBlock()) {
        io.EndReadField();
        return;
    }
    const int32_t consumers = io.GetFieldInstanceCount("Consumer");
    for (int32_t i = 0; i < consumers; ++i) {
        if (!io.BeginReadFieldInstance("Consumer", i))
            continue;
        // A consumer has three values in a fixed order: object id, property path, index of the
        // URL. One with fewer is passed over, but its field is still closed.
        if (io.GetRemainingValueCount() >= 3) {
            const int64_t id = io.ReadInt64();
            const VykString path = io.ReadString();
            const int32_t index = io.ReadInt();
            VykObject* object = mRecords.FindObjectById(id);
            // The path is split at "|" to reach nested properties. An unknown object or path gives
            // an invalid property, whose URL count is then taken as 0.
            VykProperty property = object ? object->GetRootProperty().FindHierarchical(path.Buffer(), "|") : VykProperty();
            const int32_t urls = property.IsValid() ? VykXRefResolver::GetUrlCount(property) : 0;
            // The index must fall within the property's present URLs; the property is not
            // extended. One that already names the file is not set again.
            if (index >= 0 && index < urls && VykXRefResolver::GetUrl(property, index) != fileName) {
                VykString joined;
                // The property holds its URLs as one string joined with "|", so the whole string
                // is rebuilt to replace one entry. With URLs a, b, c, index 1 and file t.png, the
                // result is "a|t.png|c".
                for (int32_t u = 0; u < urls; ++u) {
                    if (u > 0)
                        joined += "|";
                    joined += u == index ? fileName : VykXRefResolver::GetUrl(property, u);
                }
                property.Set(joined);
            }
        }
        io.EndReadField();
    }
    io.EndReadBlock();
    io.EndReadField();
}

// Extracts one "Content" instance of the current record as a template file. The path is set only
// on success, so on failure the caller's string stays unchanged.
bool VykMediaRecordReader::ExtractTemplate(const VykString& templateName, int32_t instance, VykString& path)
{
    VykStatus* const status = mRecords.status;
    using namespace vyk_native_reader7_media_detail;
    VykFieldIO& io = *mRecords.fieldIO;
    // Template names separate their parts with ".", so "Tools.Crate" passes, while "Tools..Crate"
    // fails for its empty part and "Tools/Crate" for its slash.
    if (!IsInsideName(templateName.Buffer(), '.')) {
        if (status)
            status->SetCodeMessage(VykStatus::UnknownError, "Invalid template name %s", templateName.Buffer());
        return false;
    }
    // The media folder first, so that the requested folder counts for templates too.
    MediaFolder(mRecords, true);
    const VykString folder = io.GetTemplatesFolder(templateName.Buffer(), true);
    if (folder.IsEmpty())
        return false;
    // The last part names the file: "Tools.Crate" gives "Crate.template". A name without a dot is
    // used whole.
    const char* last = std::strrchr(templateName.Buffer(), '.');
    VykString file = last ? last + 1 : templateName.Buffer();
    file += ".template";
    VykString name = VykPathUtils::Bind(folder.Buffer(), file.Buffer());
    // Both names start as the full target path, and the extraction may change either.
    VykString relative = name;
    if (!io.BeginReadFieldInstance("Content", instance))
        return false;
    bool extracted = false;
    const VykString stored = name;
    const bool result = io.ExtractEmbeddedFile(name, relative, folder.Buffer(), &extracted, VykContainer::ClassId);
    io.EndReadField();
    ReportUnplaced(mRecords, stored, name, result);
    if (result)
        path = name;
    return result;
}

bool VykMediaRecordReader::ReadContainer(VykContainer* container)
{
    VykFieldIO& io = *mRecords.fieldIO;
    // Read for the record's sake only; the value does not affect what follows.
    io.ReadIntField("Version", 100);
    mRecords.propertyBlocks.ReadObjectProperties(container);
    const int32_t contents = io.GetFieldInstanceCount("Content");
    if (!mRecords.GetBoolOption("Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData", true) || contents == 0)
        return true;
    VykString path;
    // Instance 0 holds the container's own template. It has to be on disk first, because the names
    // of the templates it extends come from parsing it.
    bool result = ExtractTemplate(container->TemplateName.GetString(), 0, path);
    VykContainerTemplate* containerTemplate = container->GetContainerTemplate();
    // A failed extraction returns false; a container without a template object returns true, as
    // there is nothing to parse into.
    if (!result || !containerTemplate)
        return result;
    containerTemplate->ContainerTemplatePath.Set(path);
    VykArray<VykString*> extended;
    containerTemplate->ParseTemplate(path.Buffer(), extended);
    // The extended template i takes its content from instance i + 1, as 0 is used already. With 3
    // contents and 4 extended names, only the first two are extracted, from instances 1 and 2.
    for (int i = 0; i < extended.GetCount() && i + 1 < contents; ++i) {
        VykString extendedPath;
        result = ExtractTemplate(*extended[i], i + 1, extendedPath);
    }
    // The array holds pointers to the strings that ParseTemplate filled in, so they are freed here
    // once the loop has used them.
    VykContainerTemplate::FreeStringList(extended);
    return result;
}
