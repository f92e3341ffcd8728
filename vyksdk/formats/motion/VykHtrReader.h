// The reader plug-in of HTR files: a skeleton of nodes (below
// "HTR:reference" unless that option is off) with one take and a rest pose.
#pragma once

#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/foundation/VykString.h"

class VykHtrFile;
class VykProgressTracker;
class VykScene;
class VykImporter;

class VykHtrReader : public VykFileReader
{
public:
    VykHtrReader(VykManager* manager, int readerId, VykStatus* status);
    ~VykHtrReader() override;

    using VykFileReader::FileOpen;
    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    // Resets the import motion settings, both base options to true, and scans the header.
    bool GetReadOptions(bool parseFileAsNeeded) override;
    // Advances the progress per frame; a cancel stops the read, which then
    // takes away what it made.
    bool Read(VykDocument* document) override;
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress = progress; }

private:
    // Builds the skeleton, reads its motion and records the take; false for a
    // file refused on the way (the caller takes away what was made).
    bool BuildScene(VykScene* scene);
    bool Fail(const char* message);

    VykHtrFile* mFile = nullptr;
    VykProgressTracker* mProgress = nullptr;
    VykString mFileName;
};

void* VykHtrReaderInfo(int request, int subFormat);
VykFileReader* VykCreateHtrReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
