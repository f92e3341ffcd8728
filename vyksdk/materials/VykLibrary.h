// An asset library: a document holding shareable assets.
#pragma once

#include "vyksdk/objectmodel/VykDocument.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykLibrary : public VykDocument
{
    VYK_OBJECT_DECLARE(VykLibrary, VykDocument)

protected:
    VykLibrary(VykManager* manager, const char* name);
    ~VykLibrary() override;
};
