/*
 * Records the scene's source objects at construction, then destroys in Undo those absent from that
 * record. With a null scene both steps do nothing.
 */
#include "vyksdk/fileio/VykReadRollback.h"

#include "vyksdk/objectmodel/VykObject.h"
#include "vyksdk/objectmodel/VykScene.h"

#include <vector>

VykReadRollback::VykReadRollback(VykScene* scene) : mScene(scene)
{
    if (!mScene)
        return;
    const VykProperty members = mScene->GetRootProperty();
    for (int i = 0; i < members.GetSrcObjectCount(); ++i)
        mMembers.insert(members.GetSrcObject(i));
}

void VykReadRollback::Undo()
{
    if (!mScene)
        return;
    // New objects are gathered before any is destroyed, so the index loop does not run over a list
    // that destruction may change.
    std::vector<VykObject*> made;
    const VykProperty members = mScene->GetRootProperty();
    for (int i = 0; i < members.GetSrcObjectCount(); ++i) {
        VykObject* object = members.GetSrcObject(i);
        if (object && !mMembers.count(object))
            made.push_back(object);
    }
    // Newest first: an object goes before those it was made from.
    for (auto at = made.rbegin(); at != made.rend(); ++at)
        (*at)->Destroy();
}
