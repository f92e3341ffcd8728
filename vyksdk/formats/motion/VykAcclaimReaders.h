// The reader plug-ins of ASF skeletons and AMC motion. The ASF reader leaves
// the skeleton it read in the import motion settings, where a later AMC read
// with the same IO settings finds and animates it.
#pragma once

#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/foundation/VykString.h"

class VykImporter;
class VykMotionFile;
class VykProgressTracker;

// What both readers share: the open file object and its name.
class VykAcclaimReader : public VykFileReader
{
public:
    VykAcclaimReader(VykManager* manager, int readerId, VykStatus* status);
    ~VykAcclaimReader() override;

    using VykFileReader::FileOpen;
    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    // A read advances the progress per bone or frame; a cancel stops it and
    // leaves the scene as it was.
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress = progress; }

protected:
    virtual VykMotionFile* CreateFile() = 0;
    // Sets the status; always false.
    bool Fail(int code, const char* message);
    // The status of a file the read stopped in: "Import cancelled" (code 1)
    // or corrupted (code 7); always false.
    bool FailRead();
    // The document checks every read starts with; false with the status set.
    bool CheckDocument(VykDocument* document);

    VykMotionFile* mFile = nullptr;
    VykString mFileName;
    VykProgressTracker* mProgress = nullptr;
};

class VykAsfReader : public VykAcclaimReader
{
public:
    using VykAcclaimReader::VykAcclaimReader;
    bool GetReadOptions(bool parseFileAsNeeded) override;
    bool Read(VykDocument* document) override;

protected:
    VykMotionFile* CreateFile() override;
};

class VykAmcReader : public VykAcclaimReader
{
public:
    using VykAcclaimReader::VykAcclaimReader;
    bool GetReadOptions(bool parseFileAsNeeded) override;
    bool Read(VykDocument* document) override;

protected:
    VykMotionFile* CreateFile() override;
};

void* VykAsfReaderInfo(int request, int subFormat);
void* VykAmcReaderInfo(int request, int subFormat);
VykFileReader* VykCreateAsfReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
VykFileReader* VykCreateAmcReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
