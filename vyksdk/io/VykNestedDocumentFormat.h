// The format of a document nested in an open field file (character poses),
// which VykImporter::GetImportOptions(VykFieldIO*), ImportFromOpenFile and
// VykExporter::ExportToOpenFile read and write with. It sits among the
// formats, above the IO framework: the built-in format list installs it into
// each format registry (VykFormatRegistry::SetNestedDocumentFormat).
#pragma once

class VykDocument;
class VykExporter;
class VykFieldIO;
class VykImporter;

class VykNestedDocumentFormat
{
public:
    // Each reads or writes at the field IO's position; false on failure, the
    // importer's or exporter's status telling why when the format knows.
    virtual bool ReadOptions(VykImporter& importer, VykFieldIO* fieldIO) const = 0;
    virtual bool ReadDocument(VykImporter& importer, VykDocument* document, VykFieldIO* fieldIO) const = 0;
    virtual bool WriteDocument(VykExporter& exporter, VykDocument* document, VykFieldIO* fieldIO) const = 0;

protected:
    // Constant objects that outlive every registry: never destroyed through this.
    ~VykNestedDocumentFormat() = default;
};
