/*
 * Supplies the shared half of a format writer: defaults for the optional operations, two scene
 * checks and the loops that bring the plug-ins into a write. A concrete writer overrides what it
 * supports and calls the plug-in loops itself at the points its format needs. The loops ask the
 * manager for its plug-in list on each call and do nothing without a manager. Settings and status
 * are borrowed pointers that the destructor leaves alone.
 */
#include "vyksdk/io/VykFileWriter.h"

#include "vyksdk/io/VykFileReader.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykPluginModule.h"
#include "vyksdk/io/VykRenamingStrategy.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstring>

VykFileWriter::VykFileWriter(VykManager* manager, int writerId, VykStatus* status)
    : mManager(manager), mStatus(status), mWriterId(writerId)
{
}

VykFileWriter::~VykFileWriter() = default;

bool VykFileWriter::FileCreate(VykIOStream*, void*)
{
    return false;
}

// With this empty default, PluginsWriteParameters still writes each field, with an empty block in
// it.
void VykFileWriter::PluginWriteParameters(VykObject&) {}

VykNode* VykFileWriter::FindRootNode(VykScene& scene)
{
    VykNode* node = scene.GetRootNode();
    // The root's own selection is not looked at. With root, A and B in a chain and B selected, the
    // result is B; if A is unselected and has two children, it is null.
    if (!node || node->GetChildCount() != 1)
        return nullptr;
    while (node->GetChildCount() == 1) {
        node = node->GetChild(0);
        if (!node)
            return nullptr;
        if (node->IsSelected())
            return node;
    }
    return nullptr;
}

bool VykFileWriter::CheckSpaceInNodeNameRecursive(VykNode* node, VykString& names)
{
    // The walk needs no recursion, so a hierarchy of any depth is checked.
    bool clean = true;
    VykForEachNode(node, [&](VykNode* next) {
        const char* name = next->GetName();
        // A null name is skipped. A name with several blanks is added once, but two nodes sharing
        // such a name add it twice.
        if (name && strpbrk(name, " \t\n")) {
            names += "\n    ";
            names += name;
            clean = false;
        }
        // Keeps the walk going after a hit, so that names collects them all.
        return true;
    });
    return clean;
}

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

bool VykFileWriter::IsBuiltIn() const
{
    const VykFormatRegistry* registry = mManager ? mManager->GetIOPluginRegistry() : nullptr;
    return registry && registry->IsBuiltInWriter(mWriterId);
}

void VykFileWriter::PluginsWriteBegin(VykScene& scene)
{
    if (!mManager)
        return;
    VykArray<VykPluginModule*> plugins;
    mManager->GetPlugins(plugins);
    for (VykPluginModule* plugin : plugins)
        plugin->WriteBegin(scene);
}

void VykFileWriter::PluginsWriteEnd(VykScene& scene)
{
    if (!mManager)
        return;
    VykArray<VykPluginModule*> plugins;
    mManager->GetPlugins(plugins);
    for (VykPluginModule* plugin : plugins)
        plugin->WriteEnd(scene);
}

void VykFileWriter::PluginsWriteParameters(VykFieldIO& fieldIO, bool writeId)
{
    if (!mManager)
        return;
    VykArray<VykPluginModule*> plugins;
    mManager->GetPlugins(plugins);
    for (VykPluginModule* plugin : plugins) {
        VykObject* parameters = VykCreatePluginParameters(mManager, *plugin);
        if (!parameters)
            continue;
        // The plug-in fills the object first, since PluginWriteParameters below reads from it.
        plugin->WriteParameters(*parameters);
        fieldIO.BeginWriteField("PluginParameters");
        if (writeId)
            fieldIO.WriteInt64(static_cast<int64_t>(reinterpret_cast<intptr_t>(parameters)));
        fieldIO.WriteString(plugin->GetDefinition().name.Buffer());
        fieldIO.WriteString(plugin->GetDefinition().version.Buffer());
        fieldIO.BeginWriteBlock();
        PluginWriteParameters(*parameters);
        fieldIO.EndWriteBlock();
        fieldIO.EndWriteField();
        // The object lives for one field only, so an address written above serves as an id and not
        // as a usable pointer.
        parameters->Destroy();
    }
}
