// The SDK's documents, scenes, libraries and implementations as the classes
// the kernel treats apart.
#pragma once

#include "vyksdk/kernel/VykKernelClassRoles.h"

class VykSceneClassRoles final : public VykKernelClassRoles
{
public:
    const VykClassId& DocumentClass() const override;
    const VykClassId& SceneClass() const override;
    const VykClassId& ImplementationClass() const override;
    VykObject* DocumentObject(VykDocument* document) const override;
    VykDocument* ObjectDocument(VykObject* object) const override;
    const VykClassId& LibraryClass() const override;
    VykScene* ObjectScene(VykObject* object) const override;
    VykLibrary* ObjectLibrary(VykObject* object) const override;
};
