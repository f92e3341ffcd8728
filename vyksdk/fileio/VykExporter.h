// Exports a scene to a file through the format registry.
#pragma once

#include "vyksdk/fileio/VykIOBase.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykExporter : public VykIOBase
{
    VYK_OBJECT_DECLARE(VykExporter, VykIOBase)

protected:
    VykExporter(VykManager* manager, const char* name);
    ~VykExporter() override;
};
