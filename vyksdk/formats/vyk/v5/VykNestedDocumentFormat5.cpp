/*
 * Reads and writes a document nested in a field file that is already open: each call builds a
 * version 5 reader or writer on the stack, ties it to the manager and status of the importer or
 * exporter, and hands it the caller's field IO, so no state stays here between calls.
 */
#include "vyksdk/formats/vyk/v5/VykNestedDocumentFormat5.h"

#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"

bool VykNestedDocumentFormat5::ReadOptions(VykImporter& importer, VykFieldIO* fieldIO) const
{
    VykNativeReader5 reader(importer.GetManager(), &importer, -1, &importer.GetStatus());
    return reader.ReadOptionsFrom(fieldIO, true);
}

bool VykNestedDocumentFormat5::ReadDocument(VykImporter& importer, VykDocument* document, VykFieldIO* fieldIO) const
{
    VykNativeReader5 reader(importer.GetManager(), &importer, -1, &importer.GetStatus());
    return reader.ReadDocument(document, fieldIO);
}

bool VykNestedDocumentFormat5::WriteDocument(VykExporter& exporter, VykDocument* document, VykFieldIO* fieldIO) const
{
    VykNativeWriter5 writer(exporter.GetManager(), &exporter, -1, &exporter.GetStatus());
    return writer.WriteDocument(document, fieldIO);
}
