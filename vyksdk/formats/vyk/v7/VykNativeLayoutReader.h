// The base of the VYK 6 and VYK 7 readers: a field-file reader whose records
// the shared record readers read in the layout it is made with, and the
// queries both answer alike from what the open read.
#pragma once
#include "vyksdk/io/VykFieldFileReader.h"
#include "vyksdk/formats/vyk/common/VykNativeOptionsPass.h"
#include "vyksdk/formats/vyk/v7/VykNativeReadLayout.h"

class VykFieldIO;
class VykImporter;
class VykNativeReader7Impl;

class VykNativeLayoutReader : public VykFieldFileReader
{
public:
    ~VykNativeLayoutReader() override;

    bool GetReadOptions(bool parseFileAsNeeded) override;
    // With a given field IO the options are read from it, the reader's own
    // file staying as it was.
    virtual bool GetReadOptions(VykFieldIO* fieldIO, bool parseAll) = 0;
    // The object counts read at open.
    bool GetStatistics(VykStatistics* statistics) override;
    // The axis system and unit of the global settings read at open.
    bool GetAxisInfo(VykAxisSystem* axisSystem, VykSystemUnit* systemUnit) override;
    bool GetFrameRate(VykTimeMode& mode) override;
    // The takes the read options found; those still selected at the read
    // are handed to the scene.
    VykArray<VykTakeInfo*>* GetTakeInfo() override;
    // Reads a plug-in's parameters from the property block of the open record.
    void PluginReadParameters(VykObject& parameters) override;
    void SetProgressHandler(VykProgressTracker* progress) override;
    // The folder embedded media are extracted to; the file must be open.
    void SetEmbeddingExtractionFolder(const char* folder) override;

protected:
    VykNativeLayoutReader(VykManager* manager, VykImporter* importer, int readerId, VykStatus* status,
                          const VykNativeReadLayout& layout);
    // The read-options pass, its main section scanned by the shared record
    // readers, on fieldIO when given (the reader's own file staying as it
    // was), else on the open file.
    bool RunOptionsPass(VykFieldIO* fieldIO, bool parseAll, VykNativeOptionsPass pass);

    VykNativeReader7Impl* mImpl;
};
