// A document: a collection that owns the objects connected to it.
#pragma once

#include "vyksdk/objectmodel/VykCollection.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykDocument : public VykCollection
{
    VYK_OBJECT_DECLARE(VykDocument, VykCollection)

protected:
    VykDocument(VykManager* manager, const char* name);
    ~VykDocument() override;
};
