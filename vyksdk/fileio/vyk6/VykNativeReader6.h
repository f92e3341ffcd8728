// The VYK 6 format reader (files of versions 6000 to 6999). The VYK reader
// entry's factory builds it for major version 6. It opens, closes and tells
// the version of a file; reading the content comes with its records, until
// then Read and GetReadOptions fail with code 1.
#pragma once

#include "vyksdk/fileio/VykFieldFileReader.h"

class VykNativeReader6 : public VykFieldFileReader
{
public:
    VykNativeReader6(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);

    // Open flags: bit 0 reads the global-settings preview at open, bit 1 the
    // statistics (on by default).
    bool FileOpen(const char* name, int openFlags) override;
    using VykFieldFileReader::FileOpen;
    bool GetReadOptions(bool parseFileAsNeeded) override;
    bool Read(VykDocument* document) override;

    // The registry's constructor hook for the 6.x probe.
    static VykFileReader* Construct(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);

protected:
    // The previews are read only from a file of major version 6: a probe of
    // another version's file reads nothing of it.
    void OnFileOpened() override;
    // Reads the previews the open flags ask for; nothing until the summary
    // records are read.
    virtual void ReadPreviews() {}

    bool mReadSettingsOnOpen = false;
    bool mReadStatisticsOnOpen = true;
};
