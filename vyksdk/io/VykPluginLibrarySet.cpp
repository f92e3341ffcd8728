/*
 * Loads plug-in libraries, lets each one register its plug-ins on a linked list, and starts and
 * stops those plug-ins. Initialize loads, initialises what was registered and then drops the
 * failures; Terminate stops the plug-ins before their libraries are freed. The folder and file
 * variants supply the loading and unloading, built on the helpers LoadAndRegister and
 * CallUnregistration. The list used is that of the container in the data, which may be another set
 * than the one that loads.
 */
#include "vyksdk/io/VykPluginLibrarySet.h"

#include "vyksdk/foundation/VykDynamicLibrary.h"
#include "vyksdk/foundation/VykFolderIterator.h"

#include <cstring>

namespace vyk_plugin_library_set_detail {

const char* const kRegistrationEntry = "VYKPluginRegistration";
const char* const kUnregistrationEntry = "VYKPluginUnregistration";

// The text after the last '.' of a name; empty when it has none.
const char* ExtensionOf(const char* name)
{
    // The result points into name, so it lives only as long as name does; "a.b.so" gives "so".
    const char* dot = strrchr(name, '.');
    return dot ? dot + 1 : "";
}

} // namespace vyk_plugin_library_set_detail

VykPluginLibrarySet* VykPluginLibrarySet::CreateFolderSet(const char* folder, const char* extension)
{
    return new VykPluginFolderSet(folder, extension);
}

VykPluginLibrarySet* VykPluginLibrarySet::CreateLibrarySet(const char* path)
{
    return new VykPluginFileSet(path);
}

VykPluginLibrarySet::VykPluginLibrarySet()
{
    mPlugins.MakeEmptyHead();
}

VykPluginLibrarySet::~VykPluginLibrarySet()
{
    // Unlinking clears each plug-in's own links, so its later destructor does not reach for this
    // destroyed head.
    while (mPlugins.next != &mPlugins)
        mPlugins.next->Unlink();
}

int VykPluginLibrarySet::Initialize(const VykPluginData& data)
{
    // Loaded already: loading again would register the libraries' plug-ins
    // a second time. The set stays as it is until Terminate.
    if (mLoaded)
        return mStatus;
    mStatus = eVykPluginsNone;
    mData = data;
    if (!mData.emitter)
        mData.emitter = &mListeners;
    if (!mData.container)
        mData.container = this;
    // Set whatever the loading finds: a set that loaded nothing still answers a second Initialize
    // with its status, and Terminate still runs UnloadLibraries.
    mLoaded = true;
    LoadLibraries(mData);

    // Plug-ins register with the data's container; the status speaks of that list.
    VykPluginLibrarySet* container = mData.container;
    const int count = container->GetPluginCount();
    if (count == 0)
        return mStatus;

    // Failures are gathered first, because Unregister clears the link's next, which the loop still
    // has to read. With 3 plug-ins, 1 failure gives eVykPluginsSomeFailed and 3 give
    // eVykPluginsAllFailed.
    VykArray<VykPluginModule*> failed;
    for (VykPluginLink* link = container->mPlugins.next; link != &container->mPlugins; link = link->next) {
        if (!link->module->Initialize(mData))
            failed.Add(link->module);
    }
    if (failed.GetCount() == 0)
        mStatus = eVykPluginsAllInitialized;
    else if (failed.GetCount() == count)
        mStatus = eVykPluginsAllFailed;
    else
        mStatus = eVykPluginsSomeFailed;
    for (VykPluginModule* plugin : failed)
        container->Unregister(plugin);
    return mStatus;
}

void VykPluginLibrarySet::Terminate()
{
    if (!mLoaded)
        return;
    VykPluginLibrarySet* container = mData.container ? mData.container : this;
    for (VykPluginLink* link = container->mPlugins.next; link != &container->mPlugins; link = link->next)
        link->module->Terminate();
    UnloadLibraries(mData);
    mLoaded = false;
    mStatus = eVykPluginsNone;
}

void VykPluginLibrarySet::Register(VykPluginModule* plugin)
{
    // A plug-in has a single link, so one already listed in another set is ignored too.
    if (!plugin || plugin->mLink.IsLinked())
        return;
    plugin->mLink.LinkBefore(&mPlugins);
}

void VykPluginLibrarySet::Unregister(VykPluginModule* plugin)
{
    if (!plugin)
        return;
    // Searching the list, instead of unlinking at once, leaves a plug-in that another set holds
    // where it is.
    for (VykPluginLink* link = mPlugins.next; link != &mPlugins; link = link->next) {
        if (link->module == plugin) {
            link->Unlink();
            return;
        }
    }
}

int VykPluginLibrarySet::GetPluginCount() const
{
    int count = 0;
    for (const VykPluginLink* link = mPlugins.next; link != &mPlugins; link = link->next)
        ++count;
    return count;
}

VykPluginModule* VykPluginLibrarySet::GetPlugin(int index) const
{
    if (index < 0)
        return nullptr;
    for (const VykPluginLink* link = mPlugins.next; link != &mPlugins; link = link->next) {
        if (index-- == 0)
            return link->module;
    }
    return nullptr;
}

void* VykPluginLibrarySet::LoadAndRegister(const char* path, VykPluginData& data, bool& registered)
{
    registered = false;
    void* handle = VykDynamicLibrary::Load(path);
    if (!handle)
        return nullptr;
    auto registration = reinterpret_cast<VykPluginRegistrationFunc>(
        VykDynamicLibrary::GetSymbol(handle, vyk_plugin_library_set_detail::kRegistrationEntry));
    if (registration) {
        registration(data.container, handle);
        registered = true;
    }
    return handle;
}

void VykPluginLibrarySet::CallUnregistration(void* handle, VykPluginData& data)
{
    auto unregistration = reinterpret_cast<VykPluginRegistrationFunc>(
        VykDynamicLibrary::GetSymbol(handle, vyk_plugin_library_set_detail::kUnregistrationEntry));
    if (unregistration)
        unregistration(data.container, handle);
}

VykPluginFolderSet::VykPluginFolderSet(const char* folder, const char* extension)
    : mFolder(folder), mExtension(extension ? extension : "so")
{
}

VykPluginFolderSet::~VykPluginFolderSet()
{
    // Called here because the base destructor can no longer reach this class's UnloadLibraries,
    // and mLibraries is still alive.
    Terminate();
}

bool VykPluginFolderSet::LoadLibraries(VykPluginData& data)
{
    // An empty name names no folder (with the pattern added it would be the root).
    if (mFolder.IsEmpty())
        return false;
    bool any = false;
    VykFolderIterator entries;
    if (!entries.Open(mFolder + "/*.*"))
        return false;
    do {
        if (entries.IsFolder())
            continue;
        const VykString name = entries.GetName();
        // For "libtool.so.1" the extension is "1", so a set over "so" skips it.
        if (mExtension.Compare(vyk_plugin_library_set_detail::ExtensionOf(name)) != 0)
            continue;
        bool registered = false;
        void* handle = LoadAndRegister(mFolder + "/" + name, data, registered);
        // A library without the registration entry point stays loaded but
        // is not recorded.
        if (handle && registered) {
            mLibraries.Add(handle);
            any = true;
        }
    } while (entries.Next());
    return any;
}

void VykPluginFolderSet::UnloadLibraries(VykPluginData& data)
{
    // The unregistration entry point is code inside the library, so it has to run before Free.
    for (void* handle : mLibraries) {
        CallUnregistration(handle, data);
        VykDynamicLibrary::Free(handle);
    }
    mLibraries.Clear();
}

VykPluginFileSet::VykPluginFileSet(const char* path) : mPath(path) {}

VykPluginFileSet::~VykPluginFileSet()
{
    Terminate();
}

bool VykPluginFileSet::LoadLibraries(VykPluginData& data)
{
    if (mLibrary)
        return false;
    bool registered = false;
    // The handle is kept even when nothing registered, so UnloadLibraries still frees such a
    // library; the folder set records only libraries that registered.
    mLibrary = LoadAndRegister(mPath, data, registered);
    return registered;
}

void VykPluginFileSet::UnloadLibraries(VykPluginData& data)
{
    if (!mLibrary)
        return;
    CallUnregistration(mLibrary, data);
    // A handle that could not be freed is kept, and LoadLibraries then refuses to load over it.
    if (VykDynamicLibrary::Free(mLibrary))
        mLibrary = nullptr;
}
