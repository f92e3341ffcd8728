/*
 * Implements the importer's object class; construction is passed on to VykIOBase.
 */
#include "vyksdk/fileio/VykImporter.h"

VYK_OBJECT_IMPLEMENT(VykImporter)

VykImporter::VykImporter(VykManager* manager, const char* name)
    : VykIOBase(manager, name)
{
}

VykImporter::~VykImporter() = default;
