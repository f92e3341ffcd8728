/*
 * Picks the one document to import from an extracted archive. A manifest at the top of the
 * extraction folder decides when it names a root; otherwise the archive must hold exactly one .dae
 * file. The result is a path from the extraction's own file list, or empty with the reason in why.
 */
#include "vyksdk/formats/zip/VykZipRootDocument.h"

#include "vyksdk/formats/zip/VykZipExtraction.h"
#include "vyksdk/foundation/VykXml.h"

#include <libxml/uri.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace vyk_zip_root_document_detail {

bool EndsWithNoCase(const std::string& text, const std::string& end)
{
    // The size test comes first, since a shorter text would put the start of the comparison before
    // its beginning.
    return text.size() >= end.size()
           && std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                         [](char a, char b) {
                             // tolower is undefined for negative values, which a plain char may
                             // hold for bytes above 127.
                             return std::tolower(static_cast<unsigned char>(a))
                                    == std::tolower(static_cast<unsigned char>(b));
                         });
}

// The text of the manifest's "dae_root" element, blanks trimmed and percent
// escapes decoded; empty when the file is no such manifest.
std::string ManifestRoot(const std::string& path)
{
    // XML_PARSE_NONET keeps the parser from fetching anything over the network.
    xmlDocPtr document =
        VykXmlReadDocumentFile(path.c_str(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!document)
        return std::string();
    std::string text;
    xmlNodePtr root = xmlDocGetRootElement(document);
    if (root && VykXmlIsNamed(root, "dae_root")) {
        if (xmlChar* content = xmlNodeGetContent(root)) {
            text = reinterpret_cast<const char*>(content);
            xmlFree(content);
        }
    }
    VykXmlFreeDocument(document);
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (text.empty())
        return text;
    // Length 0 means the whole string. "my%20scene.dae" becomes "my scene.dae", the form in which
    // the extracted file is listed.
    char* decoded = xmlURIUnescapeString(text.c_str(), 0, nullptr);
    if (!decoded)
        return std::string();
    text = decoded;
    xmlFree(decoded);
    return text;
}

} // namespace vyk_zip_root_document_detail

std::string VykZipRootDocument(const VykZipExtraction& extraction, std::string& why)
{
    using namespace vyk_zip_root_document_detail;
    const std::vector<std::string>& files = extraction.files;
    // The manifest sits at the top of the archive; its name's case may vary.
    const std::string& folder = extraction.folder;
    const auto found = std::find_if(files.begin(), files.end(), [&folder](const std::string& file) {
        // 13 is the length of "/manifest.xml". With the folder as prefix and this ending, the
        // exact size leaves no room for a subfolder, so "sub/manifest.xml" does not match.
        return file.size() == folder.size() + 13 && EndsWithNoCase(file, "/manifest.xml")
               && file.compare(0, folder.size(), folder) == 0;
    });
    const std::string named = found != files.end() ? ManifestRoot(*found) : std::string();
    // A missing, unreadable or empty manifest falls through to the search below, but a name that
    // leads nowhere fails without it.
    if (!named.empty()) {
        std::vector<std::string> parts;
        bool folderEntry = false;
        // The name was decoded before this check, so "%2e%2e/a.dae" is refused as climbing out
        // just like "../a.dae".
        if (VykZipEntryParts(named.c_str(), parts, folderEntry) && !folderEntry && !parts.empty()) {
            const std::string path = VykZipJoin(extraction.folder, parts);
            // Must equal a listed path exactly, case included; a file that was in the folder
            // before the extraction does not count.
            if (std::find(files.begin(), files.end(), path) != files.end())
                return path;
        }
        why = "Archive root document not found: " + named;
        return std::string();
    }
    std::string only;
    for (const std::string& file : files) {
        if (!EndsWithNoCase(file, ".dae"))
            continue;
        if (!only.empty()) {
            why = "Archive holds several documents and no manifest naming its root";
            return std::string();
        }
        only = file;
    }
    if (only.empty())
        why = "Archive holds no document";
    return only;
}
