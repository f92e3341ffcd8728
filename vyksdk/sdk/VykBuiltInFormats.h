// The formats the SDK carries itself, registered into every new format
// registry, and the VYK reader's factory that picks the reader by the major
// version of the file.
#pragma once

#include <span>

class VykExporter;
class VykFileReader;
class VykFileWriter;
class VykFormatRegistry;
class VykImporter;
class VykManager;
class VykStatus;

// Registers the built-in readers and then writers in their fixed order (the
// order makes their format indexes), marks them built-in and sets the
// registry's native reader and writer indexes; called by the constructor.
void VykRegisterBuiltInFormats(VykFormatRegistry& registry);

// Builds one VYK reader: (manager, importer, reader id, importer's status).
using VykNativeReaderConstructor = VykFileReader* (*)(VykManager* manager, VykImporter* importer, int readerId,
                                                      VykStatus* status);

// One VYK reader the factory tries, with the major versions it accepts.
struct VykNativeReaderProbe
{
    VykNativeReaderConstructor create;
    int lowestMajor;
    int highestMajor;
};

// The VYK reader entry's create callback: picks among the built-in 5.x, 6.x
// and 7.x readers by the version of the importer's input.
VykFileReader* VykCreateNativeReader(VykManager* manager, VykImporter* importer, int subFormat, int readerId);

// The factory itself over any probe list, the last probe being the newest
// reader. A file the importer names is opened once, as the importer opens
// it, by the newest reader, which tells its version: the reader of that
// version's probe comes back with the file open (the newest itself, or a
// second reader that opens it in its place). Otherwise (a file object, a
// stream, or a file that this finds no reader for) it opens the input with
// each probe in order, reads its version and builds a fresh, unopened reader
// of the first probe whose range holds the major version. An importer
// without input gets the last probe's reader unprobed. Null when no probe
// fits; a major version above 7 is then reported on the importer's status
// (code 6). Once a probe fits, the errors of earlier probes are cleared and
// the status keeps its history.
VykFileReader* VykCreateNativeReaderWith(std::span<const VykNativeReaderProbe> probes, VykManager* manager,
                                         VykImporter* importer, int readerId);

// Builds one VYK writer: (manager, exporter, file type, writer id, exporter's status).
using VykNativeWriterConstructor = VykFileWriter* (*)(VykManager* manager, VykExporter* exporter, int fileType,
                                                      int writerId, VykStatus* status);

// The file type of a VYK writer sub-format: 0 binary gives 1, 1 ASCII gives
// 0, 2 encrypted gives 2; -1 for any other index.
int VykNativeFileTypeOfSubFormat(int subFormat);

// The VYK writers' create callbacks build through this: null for a sub-format
// outside 0 to 2 or a null constructor.
VykFileWriter* VykCreateNativeWriterWith(VykNativeWriterConstructor create, VykManager* manager,
                                         VykExporter* exporter, int subFormat, int writerId);

// The info callbacks of the VYK rows (requests of VykFormatInfoRequest).
void* VykNativeReaderInfo(int request, int subFormat);
void* VykNativeWriter7Info(int request, int subFormat);
void* VykNativeWriter6Info(int request, int subFormat);
