// The reader plug-in of BVH files: a skeleton of nodes (below "BVH:reference"
// unless that option is off) with one take of filtered curves.
#pragma once

#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/foundation/VykString.h"

class VykBvhFile;
class VykProgressTracker;
class VykScene;
class VykImporter;

class VykBvhReader : public VykFileReader
{
public:
    VykBvhReader(VykManager* manager, int readerId, VykStatus* status);
    ~VykBvhReader() override;

    using VykFileReader::FileOpen;
    bool FileOpen(const char* fileName) override;
    bool FileClose() override;
    bool IsFileOpen() override;
    // Resets the import motion settings and scans the motion header.
    bool GetReadOptions(bool parseFileAsNeeded) override;
    // Advances the progress per frame; a cancel stops the read, which then
    // takes away what it made.
    bool Read(VykDocument* document) override;
    void SetProgressHandler(VykProgressTracker* progress) override { mProgress = progress; }

private:
    // Builds the skeleton, reads its motion and records the take; false for a
    // file refused on the way (the caller takes away what was made).
    bool BuildScene(VykScene* scene);
    VykBvhFile* mFile = nullptr;
    VykProgressTracker* mProgress = nullptr;
    VykString mFileName;
};

void* VykBvhReaderInfo(int request, int subFormat);
VykFileReader* VykCreateBvhReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
