// Every node of an option tree described as text, by path: what tests compare
// between trees.
#pragma once

#include "vyksdk/io/VykIOSettings.h"

#include <map>
#include <string>

namespace vyk_io_settings_snapshot {

// Everything a preset may carry for one node, as text.
inline std::string Describe(const VykIOSettings& settings, const VykProperty& node)
{
    std::string text = "flags=" + std::to_string(node.GetFlags() & 0x7fffff);
    text += " label=" + std::string(settings.GetLabel(node).Buffer());
    const int type = node.GetPropertyType();
    if (type == eVykEnum) {
        int32_t selected = -9;
        node.Get(selected);
        text += " selected=" + std::to_string(selected) + " items=";
        for (int i = 0; i < node.GetEnumCount(); ++i)
            text += std::string(node.GetEnumValue(i)) + ";";
    } else if (type == eVykDouble) {
        text += " v=" + std::to_string(node.GetDouble());
    } else {
        text += " v=" + std::string(node.GetString().Buffer());
    }
    if (node.HasMinLimit())
        text += " min=" + std::to_string(node.GetMinLimit());
    if (node.HasMaxLimit())
        text += " max=" + std::to_string(node.GetMaxLimit());
    return text;
}

// Every node below the root by path; with savedOnly, only the nodes a preset holds.
inline std::map<std::string, std::string> Snapshot(const VykIOSettings& settings, bool savedOnly)
{
    std::map<std::string, std::string> nodes;
    struct Walker
    {
        const VykIOSettings& settings;
        bool savedOnly;
        std::map<std::string, std::string>& nodes;
        void Walk(const VykProperty& node, const std::string& path)
        {
            for (VykProperty child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
                if (savedOnly && child.GetFlag(eVykIOSNotSaved))
                    continue;
                const std::string childPath = path.empty() ? child.GetName() : path + "|" + child.GetName();
                nodes[childPath] = Describe(settings, child);
                Walk(child, childPath);
            }
        }
    } walker{settings, savedOnly, nodes};
    walker.Walk(settings.GetRootProperty(), "");
    return nodes;
}

} // namespace vyk_io_settings_snapshot
