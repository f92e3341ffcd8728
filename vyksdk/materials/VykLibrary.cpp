#include "vyksdk/materials/VykLibrary.h"

VYK_OBJECT_IMPLEMENT(VykLibrary)

VykLibrary::VykLibrary(VykManager* manager, const char* name)
    : VykDocument(manager, name)
{
}

VykLibrary::~VykLibrary() = default;
