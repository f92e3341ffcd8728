// The object's document, scene and library: the first destination of its root
// of that class. The kernel knows those classes through its class roles only.
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/kernel/VykKernelClassRoles.h"
#include "vyksdk/kernel/VykKernelRoles.h"
#include "vyksdk/kernel/VykObject.h"

VykDocument* VykObject::GetDocument() const
{
    const VykKernelClassRoles* classes = VykKernelRoles::InForce().classes;
    VykObject* document = classes ? VykFirstDestinationOfClass(this, classes->DocumentClass()) : nullptr;
    return document ? classes->ObjectDocument(document) : nullptr;
}

VykDocument* VykObject::GetRootDocument() const
{
    const VykKernelClassRoles* classes = VykKernelRoles::InForce().classes;
    VykDocument* document = GetDocument();
    if (!document) {
        const bool isDocument = classes && VykIsOfKernelClass(this, classes->DocumentClass());
        return isDocument ? classes->ObjectDocument(const_cast<VykObject*>(this)) : nullptr;
    }
    // Documents may be nested in a loop: stop before a document comes round again.
    VykArray<VykDocument*> seen;
    seen.Add(document);
    for (VykDocument* outer = classes->DocumentObject(document)->GetDocument(); outer && seen.Find(outer) < 0;
         outer = classes->DocumentObject(outer)->GetDocument()) {
        seen.Add(outer);
        document = outer;
    }
    return document;
}

VykScene* VykObject::GetScene() const
{
    const VykKernelClassRoles* classes = VykKernelRoles::InForce().classes;
    VykObject* scene = classes ? VykFirstDestinationOfClass(this, classes->SceneClass()) : nullptr;
    return scene ? classes->ObjectScene(scene) : nullptr;
}

VykLibrary* VykObject::GetLibrary() const
{
    const VykKernelClassRoles* classes = VykKernelRoles::InForce().classes;
    VykObject* library = classes ? VykFirstDestinationOfClass(this, classes->LibraryClass()) : nullptr;
    return library ? classes->ObjectLibrary(library) : nullptr;
}
