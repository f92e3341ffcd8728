/*
 * Imports a document packed in a zip archive by extracting the archive and handing one extracted
 * file to a second importer of the same manager. FileOpen settles the folder and OpenExtracted
 * extracts, takes the first candidate that ReaderFor finds a reader for and checks that it opens;
 * Read then imports that file with a fresh importer, so it needs a FileOpen that succeeded.
 * mMadeFolder and mFolderImported carry the fate of a folder made for the extraction from call to
 * call, until FileClose or the next FileOpen settles it.
 */
#include "vyksdk/formats/zip/VykZipReader.h"

#include "vyksdk/io/VykFormatPlugin.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/zip/VykZipRootDocument.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/kernel/VykManager.h"

#include <string>

namespace vyk_zip_reader_detail {

// Copies a member's failure; the extracted member's path, which the member's
// importer closes the text with, is dropped: the archive's importer names the
// archive, the path the caller knows.
void TakeMemberStatus(VykStatus* status, const VykStatus& member, const char* memberPath)
{
    if (!status)
        return;
    *status = member;
    const std::string text = member.GetErrorString();
    const std::string tail = std::string(": ") + memberPath;
    // For the member /tmp/a/s.dae, "Bad header: /tmp/a/s.dae" becomes "Bad header". A text that
    // ends otherwise, or is nothing but the tail, stays as copied above. The text goes through
    // "%s" because it may hold percent signs of its own.
    if (text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        status->SetCodeMessage(member.GetCode(), "%s", text.substr(0, text.size() - tail.size()).c_str());
}

// These lists are handed on without a length, so the closing nullptr marks their end.
// kArchiveExtensions has none because ReaderFor walks it with a range loop and would compare
// against the null.
const char* const kExtensions[] = {"zip", nullptr};
const char* const kDescriptions[] = {"(*.zip)", nullptr};
const char* const kZaeExtensions[] = {"zae", nullptr};
const char* const kZaeDescriptions[] = {"Collada ZAE (*.zae)", nullptr};
// The archives this plug-in reads, never opened from inside an archive.
const char* const kArchiveExtensions[] = {"zip", "zae"};

// Without an importer the reader gets no status to fill and no folder, so each FileOpen extracts
// into a folder the reader makes.
VykFileReader* CreateReader(VykManager* manager, VykImporter* importer, int readerId, bool rootDocument)
{
    const char* folder = importer ? importer->GetEmbeddingExtractionFolder().Buffer() : nullptr;
    auto* reader =
        new VykZipReader(manager, readerId, importer ? &importer->GetStatus() : nullptr, folder, rootDocument);
    if (importer)
        reader->SetSettings(importer->GetSettings());
    return reader;
}

// An importer of the manager that destroys itself.
struct ZipImporter
{
    // Null when Create fails, so users test it before the first call.
    VykImporter* importer;
    ZipImporter(VykManager* manager, const std::string& folder) : importer(VykImporter::Create(manager, ""))
    {
        if (importer)
            importer->SetEmbeddingExtractionFolder(folder.c_str());
    }
    ~ZipImporter()
    {
        if (importer)
            importer->Destroy();
    }
    ZipImporter(const ZipImporter&) = delete;
    ZipImporter& operator=(const ZipImporter&) = delete;
};

// Passes the percentages of a member's import on to the archive's progress,
// and the archive's cancel back to the member's import. The member's end is
// left to the archive's importer, which completes the run itself.
struct MemberProgress
{
    VykWorkProgress* archive = nullptr;
    // The highest percentage passed on so far. Reports are absolute but Step takes increments: 30
    // and then 45 give steps of 30 and 15.
    float percent = 0.0f;

    static bool Report(void* data, float percent, const char*)
    {
        auto* self = static_cast<MemberProgress*>(data);
        // A repeated or falling percentage would give a zero or negative step, so it only answers
        // whether to go on.
        if (percent >= 100.0f || percent <= self->percent)
            return !self->archive->IsCancelled();
        const float step = percent - self->percent;
        self->percent = percent;
        return self->archive->Step(step);
    }
};

} // namespace vyk_zip_reader_detail

VykZipReader::VykZipReader(VykManager* manager, int readerId, VykStatus* status, const char* extractionFolder,
                           bool rootDocument)
    : VykFileReader(manager, readerId, status), mRootDocument(rootDocument),
      mConfiguredFolder(extractionFolder ? extractionFolder : "")
{
}

VykZipReader::~VykZipReader()
{
    // A reader destroyed while open still gives up a made folder that no import used.
    FileClose();
}

void VykZipReader::Notice(const std::string& text)
{
    if (VykIssueLog* log = mManager ? mManager->GetUserNotification() : nullptr)
        log->AddDetail(VykIssueLog::eReadingOrWriting, VykString(text.c_str()));
}

// Only the last extension of the file name counts, so a dot in a folder's name finds no reader.
// Archive extensions are refused in any case ("B.ZIP" gives -1) before the registry is asked,
// which would otherwise lead back to this reader.
int VykZipReader::ReaderFor(const char* path) const
{
    const VykFormatRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    const VykString name = VykPathUtils::GetFileName(path, true);
    const int dot = name.ReverseFind('.');
    if (!registry || dot < 0)
        return -1;
    const VykString extension = name.Mid(dot + 1);
    for (const char* archive : vyk_zip_reader_detail::kArchiveExtensions)
        if (extension.CompareNoCase(archive) == 0)
            return -1;
    return registry->FindReaderByExtension(extension.Buffer());
}

// In root document mode this gives one file or none. The reason for none goes out as a notice,
// while OpenExtracted reports unsupported content.
std::vector<std::string> VykZipReader::Candidates()
{
    if (!mRootDocument)
        return mExtraction->files;
    std::string why;
    const std::string root = VykZipRootDocument(*mExtraction, why);
    if (root.empty()) {
        Notice(why);
        return {};
    }
    return {root};
}

VykTemporaryFolders& VykZipReader::Folders()
{
    return mManager ? mManager->GetTemporaryFolders() : mOwnFolders;
}

void VykZipReader::RemoveMadeFolder()
{
    if (!mMadeFolder.empty())
        Folders().Remove(mMadeFolder.c_str());
    mMadeFolder.clear();
    mFolderImported = false;
}

// After a successful import only the path is forgotten: the folder stays in the list that Folders
// returns, since the scene may still name files in it.
void VykZipReader::ReleaseMadeFolder()
{
    if (!mFolderImported)
        RemoveMadeFolder();
    mMadeFolder.clear();
    mFolderImported = false;
}

bool VykZipReader::FileOpen(const char* fileName)
{
    using namespace vyk_zip_reader_detail;
    if (!fileName)
        return false;
    // Settles the folder of an earlier open first, since mMadeFolder holds one path and is
    // overwritten below.
    ReleaseMadeFolder();
    mExtraction = std::make_unique<VykZipExtraction>();
    mExtraction->folder = mConfiguredFolder.Buffer();
    mChosenFile = "";
    if (mConfiguredFolder.IsEmpty()) {
        mMadeFolder = Folders().Make("vykzip-").Buffer();
        if (mMadeFolder.empty()) {
            if (mStatus)
                mStatus->SetCodeMessage(1, "File not opened");
            return false;
        }
        // Extract now sees a folder that is not empty and makes none of its own, which leaves the
        // removal to RemoveMadeFolder.
        mExtraction->folder = mMadeFolder;
    }
    const bool opened = OpenExtracted(fileName);
    if (!opened)
        RemoveMadeFolder();
    return opened;
}

bool VykZipReader::OpenExtracted(const char* fileName)
{
    using namespace vyk_zip_reader_detail;
    if (!mExtraction->Extract(fileName, [this](const std::string& text) { Notice(text); })) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "%s", mExtraction->error.c_str());
        return false;
    }
    for (const std::string& file : Candidates()) {
        const int index = ReaderFor(file.c_str());
        // Files without a reader are passed over, but the first one with a reader decides: if it
        // fails to open, the loop returns its failure and tries no later file.
        if (index < 0)
            continue;
        mChosenFile = file.c_str();
        // This importer only proves that the file opens and is destroyed on return; Read creates
        // its own.
        ZipImporter opener(mManager, mExtraction->folder);
        bool opened = false;
        if (opener.importer) {
            opened = opener.importer->Initialize(file.c_str(), index, mSettings);
            if (!opened)
                vyk_zip_reader_detail::TakeMemberStatus(mStatus, opener.importer->GetStatus(), file.c_str());
        }
        // An empty name makes a later Read report unsupported content instead of importing a file
        // that did not open.
        if (!opened)
            mChosenFile = "";
        return opened;
    }
    if (mStatus)
        mStatus->SetCodeMessage(1, "Unsupported file content");
    return false;
}

bool VykZipReader::FileClose()
{
    mExtraction.reset();
    mChosenFile = "";
    // With the configured folder forgotten, an open after this close extracts into a folder the
    // reader makes.
    mConfiguredFolder = "";
    ReleaseMadeFolder();
    return true;
}

bool VykZipReader::Read(VykDocument* document)
{
    using namespace vyk_zip_reader_detail;
    if (!document) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "Invalid document handle");
        return false;
    }
    if (!mExtraction) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "Cannot access file content");
        return false;
    }
    if (mChosenFile.IsEmpty()) {
        if (mStatus)
            mStatus->SetCodeMessage(1, "Unsupported file content");
        return false;
    }
    const int index = ReaderFor(mChosenFile.Buffer());
    ZipImporter reader(mManager, mExtraction->folder);
    if (!reader.importer || index < 0) {
        RemoveMadeFolder();
        return false;
    }
    VykIOSettings* settings = mManager ? mManager->GetIOSettings() : nullptr;
    const bool initialized = reader.importer->Initialize(mChosenFile.Buffer(), index, settings);
    MemberProgress member{&mProgress};
    // The run is 100 units long, so the member's percentages serve as steps unchanged.
    mProgress.Begin(100.0);
    if (initialized && mProgress.GetTracker())
        reader.importer->SetProgressCallback(&MemberProgress::Report, &member);
    const bool read = initialized && reader.importer->Import(document);
    // A failed Initialize ends here too, because read is then false without Import being called.
    if (!read)
        TakeMemberStatus(mStatus, reader.importer->GetStatus(), mChosenFile.Buffer());
    if (!read)
        RemoveMadeFolder();
    // Comes after RemoveMadeFolder, which resets the flag. True keeps ReleaseMadeFolder from
    // deleting the folder.
    mFolderImported = read;
    return read;
}

void* VykZipReaderInfo(int request, int)
{
    using namespace vyk_zip_reader_detail;
    return VykAnswerFormatInfo(request, kExtensions, kDescriptions);
}

VykFileReader* VykCreateZipReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return vyk_zip_reader_detail::CreateReader(manager, importer, readerId, false);
}

void* VykZaeReaderInfo(int request, int)
{
    using namespace vyk_zip_reader_detail;
    return VykAnswerFormatInfo(request, kZaeExtensions, kZaeDescriptions);
}

VykFileReader* VykCreateZaeReader(VykManager* manager, VykImporter* importer, int, int readerId)
{
    return vyk_zip_reader_detail::CreateReader(manager, importer, readerId, true);
}
