/*
 * Implements the exporter's object class; construction is passed on to VykIOBase.
 */
#include "vyksdk/fileio/VykExporter.h"

VYK_OBJECT_IMPLEMENT(VykExporter)

VykExporter::VykExporter(VykManager* manager, const char* name)
    : VykIOBase(manager, name)
{
}

VykExporter::~VykExporter() = default;
