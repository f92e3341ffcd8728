// The VYK 5 format reader (files of major version below 6). The VYK reader
// entry's factory builds it for those versions. It opens, closes and tells
// the version of a file; reading the content comes with its records, until
// then Read and GetReadOptions fail with code 1.
#pragma once

#include "vyksdk/fileio/VykFieldFileReader.h"

class VykNativeReader5 : public VykFieldFileReader
{
public:
    VykNativeReader5(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);

    // The flags are ignored.
    bool FileOpen(const char* name, int openFlags) override;
    using VykFieldFileReader::FileOpen;
    bool GetReadOptions(bool parseFileAsNeeded) override;
    bool Read(VykDocument* document) override;

    // The registry's constructor hook for the 5.x probe.
    static VykFileReader* Construct(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status);
};
