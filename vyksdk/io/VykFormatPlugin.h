// What every file-format plug-in shares: the answer of its info callback and
// its creation for an importer or exporter.
#pragma once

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
