// A set of plug-in libraries loaded together (every matching file of a folder,
// or one library file) and the plug-in extensions their registration entry
// points registered with it.
#pragma once

#include "vyksdk/io/VykPluginModule.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykListenerList.h"

#include <cstddef>

// The library entry points "VYKPluginRegistration" and "VYKPluginUnregistration":
// (the set to register with, the library's handle).
extern "C" {
typedef void (*VykPluginRegistrationFunc)(VykPluginLibrarySet* set, void* moduleHandle);
}

// Status of the last Initialize.
enum VykPluginSetStatus : int {
    eVykPluginsAllInitialized = 0,
    eVykPluginsNone = 1,
    eVykPluginsAllFailed = 2,
    eVykPluginsSomeFailed = 3,
};

class VykPluginLibrarySet
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    // A set over every file of folder whose extension (text after the last
    // '.') equals extension exactly; null takes the platform's "so".
    static VykPluginLibrarySet* CreateFolderSet(const char* folder, const char* extension);
    // A set over one library file.
    static VykPluginLibrarySet* CreateLibrarySet(const char* path);

    // Terminates what is still loaded, then unlinks every plug-in still listed.
    virtual ~VykPluginLibrarySet();
    VykPluginLibrarySet(const VykPluginLibrarySet&) = delete;
    VykPluginLibrarySet& operator=(const VykPluginLibrarySet&) = delete;

    // Loads the libraries (their registration entry points register plug-ins
    // with data.container, this set when null), initialises every registered
    // plug-in and unregisters those that failed. Returns and keeps the status.
    // A set already initialised and not terminated since changes nothing and
    // returns its status.
    int Initialize(const VykPluginData& data);
    // Terminates every plug-in, calls each library's unregistration entry
    // point, frees the libraries and sets the status to 1.
    void Terminate();
    int GetStatus() const { return mStatus; }

    // Appends the plug-in at the end of the list (ignored when null or already listed).
    void Register(VykPluginModule* plugin);
    // Removes the plug-in from the list; one that is not listed is ignored.
    void Unregister(VykPluginModule* plugin);

    int GetPluginCount() const;
    // The plug-ins in registration order; null out of range.
    VykPluginModule* GetPlugin(int index) const;
    VykListenerList& GetListeners() { return mListeners; }

protected:
    VykPluginLibrarySet();

    // Loads the libraries and calls their registration entry points; true
    // when at least one library registered.
    virtual bool LoadLibraries(VykPluginData& data) = 0;
    virtual void UnloadLibraries(VykPluginData& data) = 0;

    // Loads path; calls its registration entry point when it has one. Returns
    // the handle (null when it did not load); registered tells whether the
    // entry point was called.
    static void* LoadAndRegister(const char* path, VykPluginData& data, bool& registered);
    static void CallUnregistration(void* handle, VykPluginData& data);

private:
    VykListenerList mListeners;
    VykPluginLink mPlugins;
    VykPluginData mData;
    int mStatus = eVykPluginsNone;
    bool mLoaded = false;
};

// Every file of a folder with the given extension.
class VykPluginFolderSet : public VykPluginLibrarySet
{
public:
    VykPluginFolderSet(const char* folder, const char* extension);
    ~VykPluginFolderSet() override;

protected:
    bool LoadLibraries(VykPluginData& data) override;
    void UnloadLibraries(VykPluginData& data) override;

private:
    VykString mFolder;
    VykString mExtension;
    VykArray<void*> mLibraries;
};

// One library file.
class VykPluginFileSet : public VykPluginLibrarySet
{
public:
    explicit VykPluginFileSet(const char* path);
    ~VykPluginFileSet() override;

protected:
    bool LoadLibraries(VykPluginData& data) override;
    void UnloadLibraries(VykPluginData& data) override;

private:
    VykString mPath;
    void* mLibrary = nullptr;
};
