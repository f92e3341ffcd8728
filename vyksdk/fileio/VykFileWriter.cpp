/*
 * Supplies the defaults of a format writer, so a concrete writer overrides only what it supports:
 * streams are refused, and plug-in parameters, progress handler and embedded-file callback are
 * ignored. Manager, status and settings are plain pointers that the destructor does not free.
 */
#include "vyksdk/fileio/VykFileWriter.h"

#include "vyksdk/fileio/VykFormatRegistry.h"
#include "vyksdk/objectmodel/VykManager.h"

VykFileWriter::VykFileWriter(VykManager* manager, int writerId, VykStatus* status)
    : mManager(manager), mStatus(status), mWriterId(writerId)
{
}

VykFileWriter::~VykFileWriter() = default;

bool VykFileWriter::FileCreate(VykIOStream*, void*)
{
    return false;
}

void VykFileWriter::PluginWriteParameters(VykObject&) {}

VykIOSettings* VykFileWriter::GetSettings()
{
    return mSettings;
}

void VykFileWriter::SetSettings(VykIOSettings* settings)
{
    mSettings = settings;
}

void VykFileWriter::SetProgressHandler(VykProgressTracker*) {}

void VykFileWriter::SetEmbeddedFileCallback(VykEmbeddedFileCallback*) {}

bool VykFileWriter::SupportsStreams() const
{
    return false;
}

bool VykFileWriter::SetFileExportVersion(const VykString& version)
{
    mExportVersion = version;
    return true;
}

// Answers false as well when the writer has no manager or the manager has no registry.
bool VykFileWriter::IsBuiltIn() const
{
    const VykFormatRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    return registry && registry->IsBuiltInWriter(mWriterId);
}
