// The classes the kernel treats apart without seeing them: objects join the
// document they are connected to, a scene's sources all go with it, objects
// find their implementations. The level that has those classes names them.
#pragma once

class VykClassId;
class VykDocument;
class VykLibrary;
class VykObject;
class VykScene;

class VykKernelClassRoles
{
public:
    // The identifiers, null until the classes are registered.
    virtual const VykClassId& DocumentClass() const = 0;
    virtual const VykClassId& SceneClass() const = 0;
    virtual const VykClassId& ImplementationClass() const = 0;
    // A document as the object it is, and back: the kernel does not see the
    // document class, so it cannot convert the pointers itself.
    virtual VykObject* DocumentObject(VykDocument* document) const = 0;
    virtual VykDocument* ObjectDocument(VykObject* object) const = 0;
    // The library class (VykObject::GetLibrary), and an object of the scene or
    // library class as the scene or library it is. Without them an object
    // finds no scene and no library.
    virtual const VykClassId& LibraryClass() const;
    virtual VykScene* ObjectScene(VykObject* object) const;
    virtual VykLibrary* ObjectLibrary(VykObject* object) const;

protected:
    // Not destroyed through this interface; implementations stay trivially
    // destructible, so a global one outlives every static destructor.
    ~VykKernelClassRoles() = default;
};
