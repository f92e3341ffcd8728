// The reader plug-in of zip archives (".zip") and of zipped COLLADA documents
// (".zae"): FileOpen extracts every entry into a folder and picks the file to
// import: in a zip archive the first extracted file that a registered reader
// takes (an archive inside the archive is never opened), in a ".zae" the root
// document (VykZipRootDocument). Read imports that file with an importer of
// the same manager. The current folder is left alone. A folder the reader
// makes for an extraction is the manager's (VykManager::GetTemporaryFolders):
// it goes with the manager, since the imported scene names files in it, or at
// once when the open or the import fails or is cancelled, or when the reader
// is closed without a successful import.
#pragma once

#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/io/VykWorkProgress.h"
#include "vyksdk/formats/zip/VykZipExtraction.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/foundation/VykTemporaryFolders.h"

#include <memory>
#include <string>
#include <vector>

class VykImporter;

class VykZipReader : public VykFileReader
{
public:
    // extractionFolder: where archives are extracted; empty for a new private
    // folder below the temporary folder at each open, kept by the manager (by
    // the reader without one). rootDocument: the archive is a ".zae", whose
    // root document is imported.
    VykZipReader(VykManager* manager, int readerId, VykStatus* status, const char* extractionFolder = nullptr,
                 bool rootDocument = false);
    ~VykZipReader() override;

    using VykFileReader::FileOpen;
    // Extracts the archive and chooses the file to import; false, with the
    // status set, when extraction fails or no file can be imported.
    bool FileOpen(const char* fileName) override;
    // Forgets the extraction and the configured folder. A folder the reader
    // made goes now unless a Read imported from it.
    bool FileClose() override;
    bool IsFileOpen() override { return mExtraction != nullptr; }
    bool GetReadOptions(bool) override { return true; }
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress.SetTracker(progress); }
    // Imports the chosen file; its importer's failure status is copied. The
    // member's progress is this reader's progress, and a cancel of this
    // reader's run cancels the member's import. A failed or cancelled import
    // removes the folder the reader made.
    bool Read(VykDocument* document) override;

    const VykZipExtraction* GetExtraction() const { return mExtraction.get(); }
    const VykString& GetChosenFile() const { return mChosenFile; }

private:
    void Notice(const std::string& text);
    // The format index for a file, -1 for none (and for archives).
    int ReaderFor(const char* path) const;

    // The files FileOpen may choose, in order.
    std::vector<std::string> Candidates();
    // Where the folders the reader makes are kept: the manager's list, else
    // the reader's own.
    VykTemporaryFolders& Folders();
    // Removes the extraction's folder when the reader made it.
    void RemoveMadeFolder();
    // Forgets the folder the reader made, removing it unless imported from.
    void ReleaseMadeFolder();
    // FileOpen's work once the extraction's folder is known.
    bool OpenExtracted(const char* fileName);

    bool mRootDocument = false;
    std::unique_ptr<VykZipExtraction> mExtraction;
    VykString mConfiguredFolder;
    VykString mChosenFile;
    // The folder of the extraction, when the reader made it.
    std::string mMadeFolder;
    bool mFolderImported = false;
    VykTemporaryFolders mOwnFolders;
    VykWorkProgress mProgress;
};

void* VykZipReaderInfo(int request, int subFormat);
VykFileReader* VykCreateZipReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
void* VykZaeReaderInfo(int request, int subFormat);
VykFileReader* VykCreateZaeReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
