// Plug-in extensions: objects that dynamic libraries create and register with
// the plug-in library set that loaded them. They are told when scenes are read
// or written and can keep their own parameters in VYK files.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/kernel/VykListenerList.h"

#include <cstddef>

class VykManager;
class VykObject;
class VykPluginLibrarySet;
class VykPluginModule;
class VykScene;

// Identifies a plug-in; the manager finds plug-ins by both texts, compared exactly.
struct VykPluginDefinition
{
    VykString name;
    VykString version;
};

// What a plug-in receives at initialisation.
struct VykPluginData
{
    VykListenerList* emitter = nullptr;    // where the manager's plug-in events reach the plug-in
    VykManager* manager = nullptr;
    VykPluginLibrarySet* container = nullptr;  // the set that holds the plug-in
};

// A link of a set's circular list of plug-ins; a head has no module.
struct VykPluginLink
{
    VykPluginLink* next = nullptr;
    VykPluginLink* prev = nullptr;
    VykPluginModule* module = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void MakeEmptyHead()
    {
        next = this;
        prev = this;
    }
    void LinkBefore(VykPluginLink* at);
    void Unlink();
};

class VykPluginModule
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    // moduleHandle is the library that creates the plug-in.
    VykPluginModule(const VykPluginDefinition& definition, void* moduleHandle);
    VykPluginModule(const VykPluginModule&) = delete;
    VykPluginModule& operator=(const VykPluginModule&) = delete;

    // The virtual operations in the slot order plug-in libraries are built
    // against: the destructor comes last.
    virtual bool SpecificInitialize() = 0;
    virtual bool SpecificTerminate() = 0;
    virtual void WriteBegin(VykScene& scene);
    virtual void WriteParameters(VykObject& parameters);
    virtual void WriteEnd(VykScene& scene);
    virtual void ReadBegin(VykScene& scene);
    virtual void ReadParameters(VykObject& parameters);
    virtual void ReadEnd(VykScene& scene);
    // The plug-in's own operation: the SDK never calls it. Its place in the
    // slot order is part of what plug-in libraries are built against.
    virtual void Reserved() = 0;
    // Unlinks the plug-in from its set's list.
    virtual ~VykPluginModule();

    // Once only: stores the data, creates the "PluginSettings" object in the
    // data's manager and returns SpecificInitialize's result, which becomes
    // the initialised flag. True at once when already initialised. A failure
    // destroys the settings object again.
    bool Initialize(const VykPluginData& data);
    // False when not initialised; otherwise SpecificTerminate's result, after
    // which the settings object is destroyed and the flag cleared.
    bool Terminate();
    bool IsInitialized() const { return mInitialized; }

    const VykPluginDefinition& GetDefinition() const { return mDefinition; }
    void* GetModuleHandle() const { return mModule; }
    const VykPluginData& GetData() const { return mData; }
    VykObject* GetSettings() const { return mSettings; }
    VykListenerList& GetListeners() { return mListeners; }

private:
    friend class VykPluginLibrarySet;

    VykListenerList mListeners;
    VykPluginLink mLink;
    VykPluginData mData;
    VykPluginDefinition mDefinition;
    void* mModule;
    VykObject* mSettings = nullptr;
    bool mInitialized = false;
};
