/*
 * Links a plug-in into its set's circular list and takes it through its initialise and terminate
 * cycle. The mInitialized flag guards both ends: Initialize creates the settings object before the
 * plug-in's own start code runs, and Terminate destroys it after the plug-in's own stop code. The
 * scene hooks do nothing unless a plug-in overrides them.
 */
#include "vyksdk/io/VykPluginModule.h"

#include "vyksdk/kernel/VykObject.h"

void VykPluginLink::LinkBefore(VykPluginLink* at)
{
    next = at;
    // Read before at->prev is overwritten below; for an empty list it is the head itself.
    prev = at->prev;
    at->prev->next = this;
    at->prev = this;
}

void VykPluginLink::Unlink()
{
    // A null next marks an unlinked plug-in, so a second Unlink, as from the destructor, does
    // nothing.
    if (!next)
        return;
    prev->next = next;
    next->prev = prev;
    next = nullptr;
    prev = nullptr;
}

VykPluginModule::VykPluginModule(const VykPluginDefinition& definition, void* moduleHandle)
    : mDefinition(definition), mModule(moduleHandle)
{
    mLink.module = this;
}

VykPluginModule::~VykPluginModule()
{
    mLink.Unlink();
}

void VykPluginModule::WriteBegin(VykScene&) {}

void VykPluginModule::WriteParameters(VykObject&) {}

void VykPluginModule::WriteEnd(VykScene&) {}

void VykPluginModule::ReadBegin(VykScene&) {}

void VykPluginModule::ReadParameters(VykObject&) {}

void VykPluginModule::ReadEnd(VykScene&) {}

bool VykPluginModule::Initialize(const VykPluginData& data)
{
    if (mInitialized)
        return true;
    mData = data;
    if (data.manager)
        mSettings = VykObject::Create(data.manager, "PluginSettings");
    mInitialized = SpecificInitialize();
    // A plug-in that failed is never terminated: its settings object would
    // stay in the manager with nobody to destroy it.
    if (!mInitialized && mSettings) {
        mSettings->Destroy();
        mSettings = nullptr;
    }
    return mInitialized;
}

bool VykPluginModule::Terminate()
{
    if (!mInitialized)
        return false;
    const bool result = SpecificTerminate();
    if (mSettings) {
        mSettings->Destroy();
        mSettings = nullptr;
    }
    mInitialized = false;
    return result;
}
