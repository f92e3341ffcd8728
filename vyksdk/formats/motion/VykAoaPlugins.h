// The AOA and MCD reader and writer plug-ins: one class each, the MCD flag
// choosing the names.
#pragma once

#include "vyksdk/formats/motion/VykMarkerReader.h"
#include "vyksdk/formats/motion/VykMarkerWriter.h"

class VykExporter;
class VykImporter;

class VykOpticalReader : public VykMotionReader
{
public:
    VykOpticalReader(VykManager* manager, int readerId, bool mcd, VykStatus* status);
    VykMarkerFile* CreateMarkerFile(const char* fileName) override;
    // Optical segments, exact zeros occluded, occluded markers held at their
    // last position.
    bool ReadFormatOptions() override;
};

class VykOpticalWriter : public VykMotionWriter
{
public:
    VykOpticalWriter(VykManager* manager, int writerId, bool mcd, VykStatus* status);
    VykMarkerFile* CreateMarkerFile(const char* fileName) override;
    // Changes nothing: "MotionFromGlobalPosition" as it is.
    bool WriteFormatOptions() override;
};

void* VykAoaReaderInfo(int request, int subFormat);
void* VykMcdReaderInfo(int request, int subFormat);
void* VykAoaWriterInfo(int request, int subFormat);
void* VykMcdWriterInfo(int request, int subFormat);
VykFileReader* VykCreateAoaReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
VykFileReader* VykCreateMcdReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
VykFileWriter* VykCreateAoaWriter(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
VykFileWriter* VykCreateMcdWriter(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
