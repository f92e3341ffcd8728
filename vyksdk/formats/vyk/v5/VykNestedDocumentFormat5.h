// Documents nested in an open field file, read and written in the VYK 5
// layout: the SDK's nested document format.
#pragma once

#include "vyksdk/io/VykNestedDocumentFormat.h"

class VykNestedDocumentFormat5 final : public VykNestedDocumentFormat
{
public:
    bool ReadOptions(VykImporter& importer, VykFieldIO* fieldIO) const override;
    bool ReadDocument(VykImporter& importer, VykDocument* document, VykFieldIO* fieldIO) const override;
    bool WriteDocument(VykExporter& exporter, VykDocument* document, VykFieldIO* fieldIO) const override;
};
