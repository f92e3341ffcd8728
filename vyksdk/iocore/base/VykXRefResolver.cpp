/*
 * Finds the files that external references name. ResolveUrl looks for one exact path,
 * FindFirstMatchingFile for a file whose name begins with the given one; for a relative path both
 * try the document's folders first and then the project folders in the order of mProjects. The
 * document's URLs come from the reader put in force by SetDocumentReader, and
 * CollectDocumentFolders turns them into at most five folders. The resolver owns its projects:
 * AddProject allocates them, and RemoveProject, RemoveAllProjects or the destructor frees them.
 */
#include "vyksdk/iocore/base/VykXRefResolver.h"

#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykFolderIterator.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/kernel/VykObject.h"
#include "vyksdk/kernel/VykProperty.h"

#include <cstring>
#include <new>

namespace vyk_xref_resolver_detail {

const char* const kSeparators = "|";

// The reader in force; constant-initialised, so it is in place before and
// after main alike.
constinit const VykXRefDocumentReader* gDocumentReader = nullptr;

// A cleaned folder with one '/' behind it; empty for an empty folder.
VykString AsFolder(const char* folder)
{
    VykString cleaned = VykPathUtils::Clean(folder);
    if (cleaned.IsEmpty())
        return cleaned;
    // The trailing '/' matters to MakeRelativePath, which appends a file name directly to the
    // result.
    if (cleaned[static_cast<int>(cleaned.GetLen()) - 1] != '/')
        cleaned += '/';
    return cleaned;
}

// The document folders in their order of trial. A document whose URLs are
// empty has no folder to look in: empty folders are left out rather than
// searched as the root of the file system.
int CollectDocumentFolders(const VykXRefDocumentUrls& urls, VykString (&folders)[5])
{
    // The order is the search priority: the embedded folder, then the document's own folder and
    // its media folder, then the same two for the source document.
    const VykString candidates[5] = {
        VykXRefResolver::GetEmbeddedFolder(urls),
        VykXRefResolver::GetDocumentFolder(urls, false),
        VykXRefResolver::GetDocumentFolder(urls, true),
        VykXRefResolver::GetSourceDocumentFolder(urls, false),
        VykXRefResolver::GetSourceDocumentFolder(urls, true),
    };
    int count = 0;
    for (const VykString& folder : candidates) {
        // Packs the folders that are left to the front, so callers read the first count elements
        // and ignore the rest.
        if (!folder.IsEmpty())
            folders[count++] = folder;
    }
    return count;
}

// The folder holding the file a URL names (its ".vym" media folder when
// media is set), ending with '/'; "./" for a bare file name; empty for an empty URL.
VykString FolderOfUrl(const VykString& url, bool media)
{
    if (url.IsEmpty())
        return VykString();
    // The media folder lies beside the file and shares its base name: "/p/a.x" with media set
    // gives "/p/a.vym/", without it "/p/".
    if (media)
        return AsFolder(VykPathUtils::ChangeExtension(url, ".vym"));
    const VykString folder = VykPathUtils::GetFolderName(url);
    // An empty folder would be dropped by CollectDocumentFolders, so a bare file name has to yield
    // the current folder explicitly.
    return folder.IsEmpty() ? VykString("./") : AsFolder(folder);
}

} // namespace vyk_xref_resolver_detail

VykXRefResolver::~VykXRefResolver()
{
    RemoveAllProjects();
}

int VykXRefResolver::GetUrlCount(const char* references)
{
    // One string can hold several references: "a.png|b.png" counts as 2, and a null string as 0.
    return references ? VykString(references).GetTokenCount(vyk_xref_resolver_detail::kSeparators) : 0;
}

int VykXRefResolver::GetUrlCount(const VykProperty& property)
{
    return property.IsValid() ? GetUrlCount(property.GetString()) : 0;
}

VykString VykXRefResolver::GetUrl(const char* references, int index)
{
    if (!references || index < 0)
        return VykString();
    const VykString entry = VykString(references).GetToken(index, vyk_xref_resolver_detail::kSeparators);
    // An empty token goes back uncleaned; IsRelativeUrl relies on it being empty to answer false.
    return entry.IsEmpty() ? entry : VykPathUtils::Clean(entry);
}

VykString VykXRefResolver::GetUrl(const VykProperty& property, int index)
{
    return property.IsValid() ? GetUrl(property.GetString(), index) : VykString();
}

bool VykXRefResolver::IsRelativeUrl(const char* references, int index)
{
    const VykString url = GetUrl(references, index);
    return !url.IsEmpty() && VykPathUtils::IsRelative(url);
}

bool VykXRefResolver::IsRelativeUrl(const VykProperty& property, int index)
{
    const VykString url = GetUrl(property, index);
    return !url.IsEmpty() && VykPathUtils::IsRelative(url);
}

bool VykXRefResolver::ResolveUrl(const char* reference, const VykDocument* document, VykString& output) const
{
    // The cast picks the overload that takes URLs; a bare nullptr would fit the document overload
    // equally well and not compile.
    if (!document)
        return ResolveUrl(reference, static_cast<const VykXRefDocumentUrls*>(nullptr), output);
    const VykXRefDocumentUrls urls = GetDocumentUrls(document);
    return ResolveUrl(reference, &urls, output);
}

bool VykXRefResolver::ResolveUrl(const char* reference, const VykXRefDocumentUrls* urls, VykString& output) const
{
    if (!reference || !reference[0]) {
        output = "";
        return false;
    }
    VykString folders[5];
    // Without URLs the count is 0, so both folder loops below are skipped and the projects alone
    // are searched.
    const int folderCount = urls ? vyk_xref_resolver_detail::CollectDocumentFolders(*urls, folders) : 0;

    if (VykPathUtils::IsRelative(reference)) {
        for (int i = 0; i < folderCount; ++i) {
            const VykString candidate = VykPathUtils::Bind(folders[i], reference);
            if (PathExists(candidate)) {
                output = candidate;
                return true;
            }
        }
        // No document folder has the file, so the projects decide both the result and what output
        // holds on failure.
        return ResolveInProjects(reference, output);
    }

    // An absolute reference that exists is taken as written, before any search.
    if (PathExists(reference)) {
        output = reference;
        return true;
    }
    for (int i = 0; i < folderCount; ++i) {
        // Carries a moved tree over to the projects: with the document folder "/old/scene/", the
        // reference "/old/scene/tex/w.png" becomes "tex/w.png", which is then looked up below each
        // project folder.
        if (ResolveInProjects(MakeRelativePath(folders[i], reference), output))
            return true;
    }
    // The failed tries above may have left their own paths in output, so the reference is put
    // back.
    output = reference;
    return false;
}

bool VykXRefResolver::ResolveUrl(const VykProperty& property, int index, VykString& output) const
{
    const VykString url = GetUrl(property, index);
    const VykObject* owner = property.IsValid() ? property.GetOwner() : nullptr;
    // An invalid property gives an empty URL and no owner, which ends in an empty output and
    // false.
    return ResolveUrl(url.Buffer(), owner ? owner->GetDocument() : nullptr, output);
}

bool VykXRefResolver::ResolveInProjects(const char* path, VykString& output) const
{
    if (!path)
        return false;
    // An absolute path is not searched for in the projects: it is cleaned into output, and the
    // result tells whether it exists.
    if (!VykPathUtils::IsRelative(path)) {
        output = VykPathUtils::Clean(path);
        return PathExists(path);
    }
    for (const VykXRefProject* project : mProjects) {
        const VykString candidate = VykPathUtils::Bind(project->folder, path);
        if (PathExists(candidate)) {
            output = VykPathUtils::Clean(candidate);
            return true;
        }
    }
    // Last, the bare file name: a file that moved within a project is still found.
    const VykString fileName = VykPathUtils::GetFileName(path, true);
    // The comparison ends the recursion: "tex/w.png" is retried once as "w.png", whose file name
    // equals the path. If that fails too, output holds the bare name.
    if (!fileName.IsEmpty() && fileName.Compare(path) != 0)
        return ResolveInProjects(fileName, output);
    output = VykPathUtils::Clean(path);
    return false;
}

bool VykXRefResolver::FindFirstMatchingFile(const char* path, const char* extension, const VykDocument* document,
                                            VykString& output) const
{
    if (!document)
        return FindFirstMatchingFile(path, extension, static_cast<const VykXRefDocumentUrls*>(nullptr), output);
    const VykXRefDocumentUrls urls = GetDocumentUrls(document);
    return FindFirstMatchingFile(path, extension, &urls, output);
}

bool VykXRefResolver::FindFirstMatchingFile(const char* path, const char* extension,
                                            const VykXRefDocumentUrls* urls, VykString& output) const
{
    if (!path)
        return false;
    // Callers may pass ".png" or "png"; FindFileInFolder compares extensions without the dot.
    if (extension && extension[0] == '.')
        ++extension;

    // An absolute path is searched in its own folder alone, with no fallback to the document or
    // the projects.
    if (!VykPathUtils::IsRelative(path)) {
        const VykString folder = VykPathUtils::GetFolderName(path);
        const VykString name = VykPathUtils::GetFileName(path, true);
        return FindFileInFolder(folder, name, extension, output);
    }

    if (urls && urls->hasInfo) {
        VykString folders[5];
        const int folderCount = vyk_xref_resolver_detail::CollectDocumentFolders(*urls, folders);
        // The path may carry subfolders; FindFileInFolder splits them off and adds them to each
        // folder.
        for (int i = 0; i < folderCount; ++i) {
            if (FindFileInFolder(folders[i], path, extension, output))
                return true;
        }
    }
    for (const VykXRefProject* project : mProjects) {
        if (FindFileInFolder(project->folder, path, extension, output))
            return true;
    }
    return false;
}

bool VykXRefResolver::AddProject(const char* name, const char* folder)
{
    return AddProject(name, "", folder);
}

bool VykXRefResolver::AddProject(const char* name, const char* extra, const char* folder)
{
    if (!name)
        return false;
    // A known name reuses its project, which keeps its place in the search order and has just
    // extra and folder replaced. The cast is sound because the resolver itself allocated the
    // object as non-const.
    VykXRefProject* project = const_cast<VykXRefProject*>(FindProject(name));
    if (!project) {
        project = new (VykMalloc(sizeof(VykXRefProject))) VykXRefProject();
        try {
            mProjects.Add(project);
        } catch (...) {
            // The array has not taken the pointer when Add throws, so the project must be freed
            // here or it would leak.
            project->~VykXRefProject();
            VykFree(project);
            throw;
        }
        project->name = name;
    }
    project->extra = extra ? extra : "";
    project->folder = VykPathUtils::Clean(folder ? folder : "");
    return true;
}

bool VykXRefResolver::AddDocumentProject(const VykDocument* document)
{
    if (!document)
        return false;
    const VykXRefDocumentUrls urls = GetDocumentUrls(document);
    VykString folder = urls.embeddedUrl;
    // Without an embedded folder, the media folder of the source document serves instead; the
    // document's own URL is not consulted.
    if (folder.IsEmpty())
        folder = GetSourceDocumentFolder(urls, true);
    if (folder.IsEmpty())
        return false;
    const VykXRefDocumentReader* reader = vyk_xref_resolver_detail::gDocumentReader;
    return AddProject(reader ? reader->GetName(*document) : "", folder);
}

bool VykXRefResolver::RemoveProject(const char* name)
{
    if (!name)
        return false;
    for (int i = 0; i < mProjects.GetCount(); ++i) {
        VykXRefProject* project = mProjects[i];
        if (project->name.Compare(name) == 0) {
            // Removal shifts the later projects down, which is harmless as the loop is left at
            // once. AddProject keeps names unique, so no second match can follow.
            mProjects.RemoveAt(i);
            project->~VykXRefProject();
            VykFree(project);
            return true;
        }
    }
    return false;
}

void VykXRefResolver::RemoveAllProjects()
{
    for (VykXRefProject* project : mProjects) {
        project->~VykXRefProject();
        VykFree(project);
    }
    // The array still holds the freed pointers until this call; afterwards the resolver can take
    // new projects.
    mProjects.Clear();
}

const char* VykXRefResolver::GetProjectName(int index) const
{
    // The text belongs to the project, so the pointer must not be kept past the project's removal.
    return index >= 0 && index < mProjects.GetCount() ? mProjects[index]->name.Buffer() : nullptr;
}

const char* VykXRefResolver::GetProjectUrl(int index) const
{
    return index >= 0 && index < mProjects.GetCount() ? mProjects[index]->folder.Buffer() : nullptr;
}

const char* VykXRefResolver::GetProjectUrl(const char* name) const
{
    const VykXRefProject* project = FindProject(name);
    return project ? project->folder.Buffer() : nullptr;
}

const VykXRefProject* VykXRefResolver::FindProject(const char* name) const
{
    if (!name)
        return nullptr;
    for (const VykXRefProject* project : mProjects) {
        if (project->name.Compare(name) == 0)
            return project;
    }
    return nullptr;
}

bool VykXRefResolver::PathExists(const char* path)
{
    if (!path || !path[0])
        return false;
    // Folders count as well as files, so a reference to a folder resolves too.
    return VykFileUtils::Exist(path) || VykPathUtils::FolderExists(path);
}

bool VykXRefResolver::FindFileInFolder(const char* folder, const char* name, const char* extension,
                                       VykString& output)
{
    if (!folder || !name)
        return false;
    const char* lastSeparator = nullptr;
    for (const char* c = name; *c; ++c) {
        // Both kinds of slash split the name, on every platform: "tex\wood" gives the folder part
        // "tex" and the file name "wood".
        if (*c == '/' || *c == '\\')
            lastSeparator = c;
    }
    const VykString folderPart = lastSeparator ? VykString(name, static_cast<size_t>(lastSeparator - name)) : VykString();
    const char* fileName = lastSeparator ? lastSeparator + 1 : name;
    const size_t fileNameLength = strlen(fileName);

    const VykString search =
        VykPathUtils::GetFullPath(folderPart.IsEmpty() ? VykString(folder) : VykPathUtils::Bind(folder, folderPart, true));
    if (search.IsEmpty())
        return false;

    VykFolderIterator entries;
    if (!entries.Open(VykPathUtils::Bind(search, "*.*")))
        return false;
    // Open already stands on the first entry, so the body runs before Next; continue jumps to the
    // loop condition and so still advances.
    do {
        if (entries.IsFolder())
            continue;
        const VykString entry = entries.GetName();
        // A prefix match that ignores case: "wood" accepts "Wood_01.png", whose first 4 characters
        // agree, and skips the shorter "woo". An empty file name, from a path ending in a
        // separator, matches every file.
        if (entry.GetLen() < fileNameLength || VykCompareNoCase(entry.Left(static_cast<int>(fileNameLength)), fileName) != 0)
            continue;
        // A null extension accepts any file; otherwise the whole extension must agree, ignoring
        // case.
        if (extension && VykCompareNoCase(entries.GetExtension(), extension) != 0)
            continue;
        // The first match in the iterator's order wins; output is untouched when nothing matches.
        output = VykPathUtils::Bind(search, entry, true);
        return true;
    } while (entries.Next());
    return false;
}

VykString VykXRefResolver::MakeRelativePath(const char* folder, const char* target)
{
    // AsFolder supplies the '/' that makes "/p/scene" plus "x" the file "/p/scene/x" and not
    // "/p/scenex".
    const VykString cleanFolder = vyk_xref_resolver_detail::AsFolder(VykPathUtils::GetFullPath(folder));
    const VykString cleanTarget = VykPathUtils::GetFullPath(target);
    // The base names a file inside the folder, so that the folder itself is the base.
    return VykPathUtils::GetRelativePath(cleanFolder + "x", cleanTarget);
}

VykXRefDocumentUrls VykXRefResolver::GetDocumentUrls(const VykDocument* document)
{
    const VykXRefDocumentReader* reader = vyk_xref_resolver_detail::gDocumentReader;
    // Without a document or a reader the URLs are empty and hasInfo is false, so callers find no
    // document folders and need no check of their own.
    return document && reader ? reader->GetUrls(*document) : VykXRefDocumentUrls();
}

void VykXRefResolver::SetDocumentReader(const VykXRefDocumentReader* reader)
{
    // Stores the pointer without owning it; null takes the reader out of force.
    vyk_xref_resolver_detail::gDocumentReader = reader;
}

VykString VykXRefResolver::GetDocumentFolder(const VykXRefDocumentUrls& urls, bool media)
{
    return vyk_xref_resolver_detail::FolderOfUrl(urls.documentUrl, media);
}

VykString VykXRefResolver::GetSourceDocumentFolder(const VykXRefDocumentUrls& urls, bool media)
{
    return vyk_xref_resolver_detail::FolderOfUrl(urls.srcDocumentUrl, media);
}

VykString VykXRefResolver::GetEmbeddedFolder(const VykXRefDocumentUrls& urls)
{
    // This URL already names a folder, so no file name is cut off as FolderOfUrl does.
    return vyk_xref_resolver_detail::AsFolder(urls.embeddedUrl);
}
