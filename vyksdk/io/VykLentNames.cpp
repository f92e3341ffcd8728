/*
 * Remembers what each object in a scene is called before an export, then sets back the names that
 * changed. Save has to come first, and Restore empties the record.
 */
#include "vyksdk/io/VykLentNames.h"

#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykObject.h"

void VykLentNames::Save(VykScene& scene)
{
    // A second Save drops what the first one kept, so saves do not nest.
    mNames.clear();
    const VykProperty root = scene.GetRootProperty();
    for (int i = 0; i < root.GetSrcObjectCount(); ++i) {
        if (VykObject* object = root.GetSrcObject(i))
            mNames.emplace(object, KeptName{object->GetUniqueID(), object->GetName()});
    }
}

void VykLentNames::Restore(VykScene& scene)
{
    // Looked up among the scene's objects: an object the export destroyed is
    // not touched.
    const VykProperty root = scene.GetRootProperty();
    for (int i = 0; !mNames.empty() && i < root.GetSrcObjectCount(); ++i) {
        VykObject* object = root.GetSrcObject(i);
        const auto saved = mNames.find(object);
        // Objects whose name did not change get no SetName call.
        if (saved != mNames.end() && saved->second.uniqueId == object->GetUniqueID() &&
            saved->second.name != object->GetName())
            object->SetName(saved->second.name.c_str());
    }
    mNames.clear();
}
