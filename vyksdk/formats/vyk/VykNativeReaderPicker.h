// The VYK reader entry's factory, which picks the 5.x, 6.x or 7.x reader by
// the major version of the importer's input.
#pragma once

#include <span>

class VykFileReader;
class VykImporter;
class VykManager;
class VykStatus;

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
