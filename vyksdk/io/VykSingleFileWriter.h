// The base of a writer that writes one VykFile from its FileCreate to its
// FileClose: the create, close and is-open every such format shares. The
// file and those the writer opens meanwhile are one unit (VykWriterFiles): a
// file is written beside its target and replaces it only when the close finds
// the document written and every write, flush and close whole.
#pragma once

#include "vyksdk/io/VykFileWriter.h"
#include "vyksdk/io/VykWriterFiles.h"
#include "vyksdk/foundation/VykString.h"

class VykDocument;
class VykFile;
class VykScene;

class VykSingleFileWriter : public VykFileWriter
{
public:
    // makeFolder: FileCreate first makes the file's folder and its missing
    // parents.
    VykSingleFileWriter(VykManager* manager, int writerId, VykStatus* status, bool makeFolder);
    // A file still open is closed into its unit, which keeps the earlier
    // target unless an export finishes it.
    ~VykSingleFileWriter() override;

    using VykFileWriter::FileCreate;
    // A document written before and not closed goes to its target first.
    // False, with the open-failure code and "File not created: <name>:
    // <cause>" in the status and the issue log, when name cannot be opened.
    bool FileCreate(const char* fileName) override;
    // Ends the unit; true when no file was open or the target now holds the
    // whole document. False otherwise, the status and issue log naming the
    // file and the cause ("File not written: ..."), the target as it was.
    bool FileClose() override;
    bool IsFileOpen() override;

protected:
    // The scene a Write writes; null with the status set when there is no
    // scene or no open file (VykSceneOfCall).
    VykScene* SceneToWrite(VykDocument* document);

    VykFile* mFile = nullptr;
    // The name given to FileCreate; empty while closed.
    VykString mFileName;
    VykWriterFiles mFiles;
    // Set by Write when the whole document reached the file: only then does
    // FileClose replace the target.
    bool mWritten = false;

private:
    bool mMakeFolder;
};
