// The base of a reader that reads one VykFile from its FileOpen to its
// FileClose: the open, close and is-open every such format shares, with the
// one open failure (VykFileOpenFailure.h).
#pragma once

#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/foundation/VykString.h"

class VykFile;
class VykScene;

class VykSingleFileReader : public VykFileReader
{
public:
    // binary: the file is opened in binary mode, else in text mode.
    VykSingleFileReader(VykManager* manager, int readerId, VykStatus* status, bool binary);
    ~VykSingleFileReader() override;

    using VykFileReader::FileOpen;
    // Closes an open file first. False, with the open-failure code and
    // "File not opened: <name>: <cause>", when name cannot be opened.
    bool FileOpen(const char* fileName) override;
    // Closes the file when open and forgets its name; true.
    bool FileClose() override;
    bool IsFileOpen() override;

protected:
    // The scene a Read fills; null with the status set when there is no
    // scene or no open file (VykSceneOfCall).
    VykScene* SceneToRead(VykDocument* document);

    VykFile* mFile = nullptr;
    // The name given to FileOpen; empty while closed.
    VykString mFileName;

private:
    bool mBinary;
};
