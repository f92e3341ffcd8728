/*
 * Construction forwards to the collection base and connects no objects itself.
 */
#include "vyksdk/objectmodel/VykDocument.h"

VYK_OBJECT_IMPLEMENT(VykDocument)

VykDocument::VykDocument(VykManager* manager, const char* name)
    : VykCollection(manager, name)
{
}

VykDocument::~VykDocument() = default;
