// What every file-format plug-in shares: the answer of its info callback and
// its creation for an importer or exporter.
#pragma once

// The extension and description lists for those requests; null otherwise.
void* VykAnswerFormatInfo(int request, const char* const* extensions, const char* const* descriptions);

// A plug-in made for an importer or exporter: it reports into the host's
// status and reads the host's IO settings.
template <typename Plugin, typename Host, typename Manager>
Plugin* VykCreateFormatPlugin(Manager* manager, Host* host, int id)
{
    Plugin* plugin = new Plugin(manager, id, host ? &host->GetStatus() : nullptr);
    if (host)
        plugin->SetSettings(host->GetSettings());
    return plugin;
}
