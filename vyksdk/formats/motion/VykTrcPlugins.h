// The TRC reader and writer plug-ins over the marker reader and writer.
#pragma once

#include "vyksdk/formats/motion/VykMarkerReader.h"
#include "vyksdk/formats/motion/VykMarkerWriter.h"

class VykExporter;
class VykImporter;

class VykTrcReader : public VykMotionReader
{
public:
    VykTrcReader(VykManager* manager, int readerId, VykStatus* status);
    VykMarkerFile* CreateMarkerFile(const char* fileName) override;
    // Optical segments, occluded markers held at their last position.
    bool ReadFormatOptions() override;
};

class VykTrcWriter : public VykMotionWriter
{
public:
    VykTrcWriter(VykManager* manager, int writerId, VykStatus* status);
    VykMarkerFile* CreateMarkerFile(const char* fileName) override;
    // Gaps written as gaps, markers from the scene's root.
    bool WriteFormatOptions() override;
};

void* VykTrcReaderInfo(int request, int subFormat);
void* VykTrcWriterInfo(int request, int subFormat);
VykFileReader* VykCreateTrcReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
VykFileWriter* VykCreateTrcWriter(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
