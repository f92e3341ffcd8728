// An asset library: a document holding shareable assets (materials, textures,
// lights and what they depend on) and other libraries, connected as sources
// of its root. Its settings ("SystemLibrary", "LocalizationPrefix") live on
// its document information; it translates texts through the XLIFF tables
// found for its localisation prefix.
#pragma once

#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/kernel/VykCriteria.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykLocalizationManager;
class VykImplementationFilter;

// The localisation prefix of a library that names none.
inline constexpr const char* kVykDefaultLocalizationPrefix = "VYKASSET";

// Lights, surface materials and textures, derived classes included.
bool VykIsShadingObject(const VykObject* object);
// The criteria form of VykIsShadingObject, which also admits environments.
VykCriteria VykShadingObjectCriteria();

class VykLibrary : public VykDocument
{
    VYK_OBJECT_DECLARE(VykLibrary, VykDocument)

    void Construct(const VykObject* source) override;
    void Destruct(bool recursive) override;
    // The library's translation of the text when its table has one, else the
    // object's.
    const char* Localize(const char* text, const char* defaultText = nullptr) const override;

    // The first destination of the root that is a library.
    VykLibrary* GetParentLibrary() const;
    // False without document information.
    bool SetSystemLibrary(bool value);
    bool IsSystemLibrary() const;
    void SetLocalizationPrefix(const char* prefix);
    // The stored prefix, "VYKASSET" when it is empty, "" without document information.
    VykString GetLocalizationPrefix() const;

    bool AddSubLibrary(VykLibrary* library);
    bool RemoveSubLibrary(VykLibrary* library);
    int GetSubLibraryCount() const;
    VykLibrary* GetSubLibrary(int index) const;

    // Refuses anything but a light, surface material or texture.
    bool AddShadingObject(VykObject* object);
    bool RemoveShadingObject(VykObject* object);
    // Count and index the shading objects among the root's sources; the filter
    // is accepted but not applied.
    int GetShadingObjectCount() const;
    int GetShadingObjectCount(const VykImplementationFilter& filter) const;
    VykObject* GetShadingObject(int index) const;
    VykObject* GetShadingObject(int index, const VykImplementationFilter& filter) const;

    // Clones the asset with its dependents into the container (which may be
    // null): the asset's clone is a reference whose properties are instanced
    // from the asset's, wired to the clones of its sources. Null for a null
    // asset or when the asset could not be cloned.
    static VykObject* CloneAsset(const VykObject* asset, VykObject* container);

    // Objects whose class is neither exactly VykCollection nor exactly
    // VykGlobalSettings.
    static VykCriteria GetAssetCriteria();
    // Objects other than implementations and binding tables (derived classes
    // included): what an asset brings along.
    static VykCriteria GetAssetDependentsCriteria();

    // Moves the source library's assets that match the criteria, with their
    // dependents, into this library; when this library has a file, their
    // referenced files are copied into its ".vym" media folder. True when the
    // source has no matching asset left.
    bool ImportAssets(VykLibrary* source);
    bool ImportAssets(VykLibrary* source, const VykCriteria& criteria);

    // Made on first use and registered with the manager.
    VykLocalizationManager* GetLocalizationManager() const;
    // The folder of the first "<prefix>-*.xlf" file found relative to this
    // library; "" when there is none.
    VykString FindLocalizationFolder(const char* prefix) const;

protected:
    VykLibrary(VykManager* manager, const char* name);
    ~VykLibrary() override;

private:
    mutable VykLocalizationManager* mLocalization = nullptr;
};

// Holds one object and destroys it (not recursively) when released or when
// the holder goes away.
class VykObjectDestroyer
{
public:
    explicit VykObjectDestroyer(VykObject* object = nullptr) : mObject(object) {}
    ~VykObjectDestroyer() { Release(); }
    VykObjectDestroyer(const VykObjectDestroyer&) = delete;
    VykObjectDestroyer& operator=(const VykObjectDestroyer&) = delete;

    void Release();
    VykObject* Get() const { return mObject; }

private:
    VykObject* mObject;
};
