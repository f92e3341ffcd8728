// A scene: a document with a root node, global settings and an evaluator.
#pragma once

#include "vyksdk/objectmodel/VykDocument.h"
#include "vyksdk/objectmodel/VykObjectClass.h"

class VykScene : public VykDocument
{
    VYK_OBJECT_DECLARE(VykScene, VykDocument)

protected:
    VykScene(VykManager* manager, const char* name);
    ~VykScene() override;
};
