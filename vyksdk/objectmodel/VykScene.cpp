/*
 * Construction only passes the manager and name on to VykDocument.
 */
#include "vyksdk/objectmodel/VykScene.h"

VYK_OBJECT_IMPLEMENT(VykScene)

VykScene::VykScene(VykManager* manager, const char* name)
    : VykDocument(manager, name)
{
}

VykScene::~VykScene() = default;
