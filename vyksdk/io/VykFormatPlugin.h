// What every file-format plug-in shares: the answer of its info callback, its
// creation for an importer or exporter, and the rows by which a format the
// SDK carries registers its readers and writers.
#pragma once

#include "vyksdk/io/VykFormatRegistry.h"

#include <span>

// The extension and description lists for those requests; null otherwise.
void* VykAnswerFormatInfo(int request, const char* const* extensions, const char* const* descriptions);

// A plug-in made for an importer or exporter: it reports into the host's
// status and reads the host's IO settings. Extra constructor arguments stand
// between the id and the status.
template <typename Plugin, typename Host, typename Manager, typename... Extra>
Plugin* VykCreateFormatPlugin(Manager* manager, Host* host, int id, Extra... extra)
{
    Plugin* plugin = new Plugin(manager, id, extra..., host ? &host->GetStatus() : nullptr);
    if (host)
        plugin->SetSettings(host->GetSettings());
    return plugin;
}

// One reader or writer plug-in of a built-in format: its callbacks for one
// registration call. native marks the plug-in whose first entry becomes the
// registry's native reader or writer; a reader's animationOption and
// currentTakeOption go to each of its entries (VykReaderEntry).
struct VykReaderPlugin
{
    VykReaderCreateFunc create;
    VykFormatInfoFunc info;
    VykIOSettingsFillFunc fill;
    bool native = false;
    const char* animationOption = nullptr;
    const char* currentTakeOption = nullptr;
};

struct VykWriterPlugin
{
    VykWriterCreateFunc create;
    VykFormatInfoFunc info;
    VykIOSettingsFillFunc fill;
    bool native = false;
};

// A format the SDK carries, as its folder gives it to the built-in format
// list: its reader and writer plug-ins in registration order; for the
// format that reads and writes documents nested in an open field file, that
// format, and for the one that defines the options of the motion-file
// records, their paths (null for the others).
struct VykFormatPlugins
{
    std::span<const VykReaderPlugin> readers;
    std::span<const VykWriterPlugin> writers;
    const VykNestedDocumentFormat* nestedDocuments = nullptr;
    const VykMotionFileOptionPaths* motionFileOptions = nullptr;
};
