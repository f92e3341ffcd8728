/*
 * Implements the embedded-file callback's object class; the constructor passes manager and name to
 * VykCallback.
 */
#include "vyksdk/fileio/VykEmbeddedFileCallback.h"

VYK_OBJECT_IMPLEMENT(VykEmbeddedFileCallback)

VykEmbeddedFileCallback::VykEmbeddedFileCallback(VykManager* manager, const char* name)
    : VykCallback(manager, name)
{
}

VykEmbeddedFileCallback::~VykEmbeddedFileCallback() = default;
