// Writes a document to a file or a caller's stream through the writer that
// the manager's format registry creates for the chosen format, blocking or on
// a worker thread that the caller polls.
#pragma once

#include "vyksdk/io/VykIOBase.h"
#include "vyksdk/kernel/VykObjectClass.h"

#include <memory>

class VykFieldIO;
class VykFileWriter;
class VykIOStream;
class VykPlatformWriteSet;

class VykExporter : public VykIOBase
{
    VYK_OBJECT_DECLARE(VykExporter, VykIOBase)

    // Releases the writer and any finished worker, clears the status and the
    // header's render resolution, forgets the stream and the embedded-file
    // callback and applies SetSettings(settings, false). A negative format
    // index is chosen by the file name (the native writer when no extension
    // matches). Always true; a name that cannot be written fails at Export.
    bool Initialize(const char* fileName, int formatIndex = -1, VykIOSettings* settings = nullptr) override;
    // The same for a caller's stream; a negative index takes the stream's
    // writer id. The file name keeps its value.
    bool Initialize(VykIOStream* stream, void* streamData, int formatIndex = -1, VykIOSettings* settings = nullptr);

    // Writes the document, or starts a worker that does (true when it
    // started; poll with IsExporting). The files go to temporary files that
    // replace their targets only when the whole export has succeeded: a
    // failed or cancelled export ("Export cancelled") leaves the previous
    // files as they were, and a write that fails names the file and the cause.
    // The status starts cleared: it tells this export's outcome only.
    // While a worker of this exporter is busy, a further export is refused
    // (false) and leaves the worker's run and status alone.
    bool Export(VykDocument* document, bool nonBlocking = false);
    // True while a worker is busy; then false once with result set to its
    // answer, and false with result untouched afterwards.
    bool IsExporting(bool& result);

    // Creates the writer when there is none and asks its write options;
    // "File not created" and false when no writer can be created.
    bool GetExportOptions();
    // The writer, the export version and the output, without writing; the
    // writer keeps the output until the next release, which discards it.
    // The status starts cleared, as for an export.
    bool CreateOutput();
    // Releases the writer and any finished worker; settings, file name and
    // callbacks stay.
    void Reset();

    bool IsNativeFormat() const;
    // Whether Initialize chose the writer by the file name's extension (no
    // format index given): a writer factory may then honour the options
    // that choose among the forms of the format.
    bool IsWriterChosenByExtension() const { return mChosenByExtension; }
    // The registry's version identifiers of the format; null when it has none.
    const char* const* GetCurrentWritableVersions() const;

    // Stores the version and the int option; with a writer, also hands it
    // both options (the double only when it is not negligible) and the
    // version, and returns its answer.
    bool SetFileExportVersion(const VykString& version, int option = 0);
    const VykString& GetFileExportVersion() const { return mExportVersion; }
    void SetExportOptionDouble(double value) { mExportOptionDouble = value; }
    double GetExportOptionDouble() const { return mExportOptionDouble; }
    int GetExportOptionInt() const { return mExportOptionInt; }

    // Stored in the header info only for a non-empty mode and positive sizes.
    void SetDefaultRenderResolution(const VykString& cameraName, const VykString& resolutionMode, double width,
                                    double height);

    // The process-wide time-code definition VYK writers store: 0 for 0, 127
    // for anything else. Destroying an exporter sets it back to 127.
    static void SetTimeCodeDefinition(int value);

    // Writes the document into an already open field IO in the version-5
    // layout. "File not created" without a field IO. The format registry's
    // nested document format writes it (VykNestedDocumentFormat.h).
    bool ExportToOpenFile(VykDocument* document, VykFieldIO* fieldIO);
    bool ExportToOpenFile(VykFieldIO* fieldIO);

    // The name of the file an export really writes: the native writers add
    // ".vyk" to a name whose extension is neither "vyk" nor "tmp".
    VykString GetWrittenFileName() const;

    void Destruct(bool recursive) override;

protected:
    VykExporter(VykManager* manager, const char* name);
    ~VykExporter() override;

    bool RunCore(VykDocument* document) override;

private:
    // The export core; RunCore reports its failure.
    bool WriteDocument(VykDocument* document);
    // Makes a failure's text name the output file ("<text>: <path>") where
    // the writer's text does not; a stream or a refused extension names none.
    void NameOutput();
    // Steps shared by Export and CreateOutput: the writer, its version and
    // its output. False with the status set on failure.
    bool PrepareOutput();
    // Sets "File not created" for a writer whose failed create gave no cause.
    void ReportUncreatedFile();
    void DestroyWriter();
    void Release();
    // Replaces the targets with the written files when the export succeeded,
    // otherwise discards them; sets the status of a write that failed or was
    // cancelled. Returns whether the export succeeded.
    bool FinishFiles(bool written);
    // Initialize's common steps: release, clear, forget the stream and the
    // embedded-file callback, SetSettings(settings, false).
    void ResetForInitialize(VykIOSettings* settings);

    VykString mExportVersion;
    VykFileWriter* mWriter = nullptr;
    // The files of the running export, replaced only once all are written.
    std::unique_ptr<VykPlatformWriteSet> mFiles;
    VykIOStream* mStream = nullptr;
    void* mStreamData = nullptr;
    double mExportOptionDouble = 0.0;
    int mExportOptionInt = 0;
    // Why Initialize refused the file name (an extension no writer has);
    // empty when it did not.
    VykString mRefusal;
    bool mChosenByExtension = false;
};
