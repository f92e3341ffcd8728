// Reads a file, a file object or a caller's stream into a document through
// the reader that the manager's format registry creates for the chosen
// format, blocking or on a worker thread that the caller polls. The reader is
// opened at Initialize and stays open until the next Initialize or the end of
// the importer, so a second Import reads with the same reader.
#pragma once

#include "vyksdk/io/VykIOBase.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykTime.h"
#include "vyksdk/scene/document/VykStatistics.h"
#include "vyksdk/kernel/VykAxisSystem.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/kernel/VykSystemUnit.h"

class VykDocumentInfo;
class VykFieldIO;
class VykFile;
class VykFileReader;
class VykIOStream;
class VykTakeInfo;

class VykImporter : public VykIOBase
{
    VYK_OBJECT_DECLARE(VykImporter, VykIOBase)

    // Resets the importer (closing the reader, forgetting takes, scene info,
    // version, header info and the embedded-file callback), applies
    // SetSettings(settings, false), chooses a negative format index by the
    // file name (the native reader when no extension matches) and opens the
    // reader. False, with the status set, when it cannot be opened.
    bool Initialize(const char* fileName, int formatIndex = -1, VykIOSettings* settings = nullptr) override;
    // The same on a caller's stream; a negative index takes its reader id.
    bool Initialize(VykIOStream* stream, void* streamData, int formatIndex = -1, VykIOSettings* settings = nullptr);
    // The same on a file object (made with new), which the importer takes
    // over; the format is always the VYK reader (index 0).
    bool Initialize(VykFile* file, int formatIndex = 0, VykIOSettings* settings = nullptr);

    // Reads into the document, or starts a worker that does (true when it
    // started; poll with IsImporting). The status starts cleared: it tells
    // this import's outcome only. While a worker of this importer is busy, a
    // further import is refused (false) and leaves the worker's run and
    // status alone.
    bool Import(VykDocument* document, bool nonBlocking = false);
    // True while a worker is busy; then false once with result set to its
    // answer, and false with result untouched afterwards.
    bool IsImporting(bool& result);

    // Opens the reader when needed and asks its read options (parsing the
    // file as needed unless flag); on success reads the take list.
    bool GetImportOptions(bool flag = false);
    // Reads the options or a document of an already open field IO in the
    // version-5 layout; "File not created" without a field IO. The format
    // registry's nested document format reads them (VykNestedDocumentFormat.h).
    bool GetImportOptions(VykFieldIO* fieldIO);
    bool ImportFromOpenFile(VykDocument* document, VykFieldIO* fieldIO);

    bool IsNativeFormat() const;
    // True when the file name's extension is the native reader's, ignoring case.
    bool IsNativeExtension() const;


    // A null or empty folder sets the empty text.
    void SetEmbeddingExtractionFolder(const char* folder);
    const VykString& GetEmbeddingExtractionFolder() const { return mExtractionFolder; }
    // The two open flags of the next open (bits 0 and 1 of FileOpen's flags).
    void SetParseForGlobalSettings(bool parse) { mParseForGlobalSettings = parse; }
    void SetParseForStatistics(bool parse) { mParseForStatistics = parse; }
    // The flags a reader's open by name takes: 1 to read the global settings
    // at the open, 2 to read the statistics.
    int GetOpenFlags() const { return (mParseForGlobalSettings ? 1 : 0) + (mParseForStatistics ? 2 : 0); }

    // The file's version; majors 1 to 4 are reported as 5.0.0.
    void GetFileVersion(int& major, int& minor, int& revision) const;
    // False when either pointer is null.
    bool GetAxisInfo(VykAxisSystem* axisSystem, VykSystemUnit* systemUnit) const;
    bool GetStatistics(VykStatistics* statistics) const;
    // False when the file gave no mode.
    bool GetFrameRate(VykTimeMode& mode) const;
    // From the header info when it is valid.
    bool GetDefaultRenderResolution(VykString& cameraName, VykString& resolutionMode, double& width,
                                    double& height) const;

    // The takes and scene information of the file, read on first use after
    // an open; 0, null or empty (status code 1) when the read options fail.
    int GetTakeCount();
    VykTakeInfo* GetTakeInfo(int index);
    VykString GetActiveAnimStackName();
    VykDocumentInfo* GetSceneInfo();

    // The stored input; the VYK reader's factory reads them.
    VykFile* GetFileObject() const { return mFile; }
    VykIOStream* GetStream() const { return mStream; }
    void* GetStreamData() const { return mStreamData; }

    void Destruct(bool recursive) override;

protected:
    VykImporter(VykManager* manager, const char* name);
    ~VykImporter() override;

    bool RunCore(VykDocument* document) override;

private:
    // Closes the reader and forgets what the last Initialize read.
    void ResetAll();
    void Close();
    // Opens the reader on the file object, the stream or the file name; a
    // failure is reported by ReportFailure.
    bool Open(VykFile* file, bool onStream);
    bool OpenReader(VykFile* file, bool onStream);
    bool ReadTakeList();
    bool EnsureTakeList();
    void DestroyTakeList();
    void DestroySceneInfo();
    void SetProgressTotal();
    // Copies the reader's status when it reports into another record.
    void TakeReaderStatus();
    // Gives a refused import a non-zero code and a text that names the file
    // and the cause ("Import cancelled" when the progress was cancelled), and
    // posts it to the issue log once per run.
    void ReportFailure();
    // Ends a run that failed or was cancelled: the reader's status, reported
    // by ReportFailure, and the progress completed. Always false.
    bool Refuse();

    VykCollectingStatistics mStatistics;
    VykArray<VykTakeInfo*> mTakes;
    VykString mExtractionFolder;
    VykString mCurrentTakeName;
    VykAxisSystem mAxisSystem;
    VykSystemUnit mSystemUnit;
    VykFileReader* mReader = nullptr;
    VykFile* mFile = nullptr;
    VykIOStream* mStream = nullptr;
    void* mStreamData = nullptr;
    VykDocumentInfo* mSceneInfo = nullptr;
    VykTimeMode mTimeMode = static_cast<VykTimeMode>(0);
    int mMajor = 0;
    int mMinor = 0;
    int mRevision = 0;
    bool mParseForGlobalSettings = false;
    bool mParseForStatistics = true;
    bool mTakesRead = false;
    bool mImportContinuesRun = false;
};
