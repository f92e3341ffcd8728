// The C3D reader and writer plug-ins over the marker reader and writer.
#pragma once

#include "vyksdk/formats/motion/VykMarkerReader.h"
#include "vyksdk/formats/motion/VykMarkerWriter.h"

class VykExporter;
class VykImporter;

class VykC3dReader : public VykMotionReader
{
public:
    VykC3dReader(VykManager* manager, int readerId, VykStatus* status);
    VykMarkerFile* CreateMarkerFile(const char* fileName) override;
    // Optical segments, occluded markers held at their last position, actor
    // prefixes; a "TIMECODES" parameter added to the start.
    bool ReadFormatOptions() override;
};

class VykC3dWriter : public VykMotionWriter
{
public:
    VykC3dWriter(VykManager* manager, int writerId, VykStatus* status);
    VykMarkerFile* CreateMarkerFile(const char* fileName) override;
    // Gaps written as gaps, real storage, markers from the scene's root.
    bool WriteFormatOptions() override;

protected:
    // The header's 16-bit frame words hold frames 0 to 65535 only.
    bool AcceptsFrames(const VykMotionExportFrames& frames) override;
};

void* VykC3dReaderInfo(int request, int subFormat);
void* VykC3dWriterInfo(int request, int subFormat);
VykFileReader* VykCreateC3dReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);
VykFileWriter* VykCreateC3dWriter(VykManager* manager, VykExporter* exporter, int subFormat, int writerId);
