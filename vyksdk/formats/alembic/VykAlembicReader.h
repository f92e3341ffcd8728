// The built-in reader of Alembic archives (".abc"): opens the archive
// through the one VykAlembicArchive it owns and imports it into a scene.
// Each reader reports into a status record of its own. There is no writer.
#pragma once

#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/foundation/VykStatus.h"

class VykAlembicArchive;
class VykImporter;

class VykAlembicReader : public VykFileReader
{
public:
    VykAlembicReader(VykManager* manager, int readerId);
    ~VykAlembicReader() override;

    // 1.0.0.
    bool GetVersion(int& major, int& minor, int& revision) override;
    using VykFileReader::FileOpen;
    // False once closed; a file that cannot be opened gives the open-failure
    // code and "File not opened: <name>: <cause>".
    bool FileOpen(const char* fileName) override;
    // Destroys the archive: the reader cannot open a file again.
    bool FileClose() override;
    bool IsFileOpen() override;
    bool GetReadOptions(bool parseFileAsNeeded) override;
    // Imports into a scene; "Invalid document handle" for a null document,
    // false without text for a document that is not a scene.
    bool Read(VykDocument* document) override;
    void SetProgressHandler(VykProgressTracker* progress) override;

    VykAlembicArchive* GetArchive() const { return mArchive; }

private:
    VykStatus mOwnStatus;
    VykAlembicArchive* mArchive = nullptr;
};

// The registry's callbacks of the Alembic row: {"abc"} and
// {"Alembic ABC (*.abc)"}, and a reader holding the importer's settings.
void* VykAlembicReaderInfo(int request, int subFormat);
VykFileReader* VykCreateAlembicReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
