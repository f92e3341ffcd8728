// The VYK format as the built-in format list registers it: the reader, which
// picks the version by the file (VykNativeReaderPicker.h), the VYK 7 and VYK 6
// writers in their binary, ASCII and encrypted forms, the option groups
// "Import|AdvOptGrp|FileFormat|Vyk" and "Export|AdvOptGrp|Vyk", and the
// VYK 5 layout of documents nested in an open field file. Its first reader
// and writer entries are the registry's native ones. The paths of the
// options are in common/VykNativeOptionPaths.h.
#pragma once

class VykExporter;
class VykFileWriter;
class VykIOSettings;
class VykManager;
class VykStatus;
struct VykFormatPlugins;

extern const VykFormatPlugins kVykNativeFormat;

// The option fillers: import for reader 0, export for writers 0 to 5. The
// registry runs the export filler once per entry: both return at once when
// their group exists, and add nothing when its parent is missing.
bool VykFillVykImportOptions(VykIOSettings* settings);
bool VykFillVykExportOptions(VykIOSettings* settings);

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
