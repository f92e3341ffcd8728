// The object's document, scene and library: the first destination of its root
// of that class. Defined at the scene level, which knows those classes.
#include "vyksdk/kernel/VykObject.h"

#include "vyksdk/scene/materials/VykLibrary.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykKernelRoles.h"

VykDocument* VykObject::GetDocument() const
{
    return static_cast<VykDocument*>(VykFirstDestinationOfClass(this, VykDocument::ClassId));
}

VykDocument* VykObject::GetRootDocument() const
{
    VykDocument* document = GetDocument();
    if (!document) {
        const bool isDocument = VykDocument::ClassId.IsValid() && GetClassId().Is(VykDocument::ClassId);
        return isDocument ? static_cast<VykDocument*>(const_cast<VykObject*>(this)) : nullptr;
    }
    // Documents may be nested in a loop: stop before a document comes round again.
    VykArray<VykDocument*> seen;
    seen.Add(document);
    for (VykDocument* outer = document->GetDocument(); outer && seen.Find(outer) < 0; outer = outer->GetDocument()) {
        seen.Add(outer);
        document = outer;
    }
    return document;
}

VykScene* VykObject::GetScene() const
{
    return static_cast<VykScene*>(VykFirstDestinationOfClass(this, VykScene::ClassId));
}

VykLibrary* VykObject::GetLibrary() const
{
    return static_cast<VykLibrary*>(VykFirstDestinationOfClass(this, VykLibrary::ClassId));
}
