// The common base of the importer and the exporter.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykIOBase : public VykObject
{
    VYK_OBJECT_DECLARE(VykIOBase, VykObject)

protected:
    VykIOBase(VykManager* manager, const char* name);
    ~VykIOBase() override;
};
