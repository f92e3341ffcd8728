// Imports a file into a scene through the format registry.
#pragma once

#include "vyksdk/fileio/VykIOBase.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykImporter : public VykIOBase
{
    VYK_OBJECT_DECLARE(VykImporter, VykIOBase)

protected:
    VykImporter(VykManager* manager, const char* name);
    ~VykImporter() override;
};
