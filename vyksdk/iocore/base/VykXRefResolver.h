// Turns "|"-separated file references into existing files: relative ones are
// looked for beside the owning document and then in named project folders;
// absolute ones that no longer exist are re-rooted through the same folders.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/iocore/base/VykXRefDocumentReader.h"

#include <cstddef>

class VykDocument;
class VykProperty;

// A named folder references are resolved against; extra is stored, never used by a look-up.
struct VykXRefProject
{
    VykString name;
    VykString extra;
    VykString folder;  // cleaned
};

class VykXRefResolver
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    VykXRefResolver() = default;
    // Frees every project.
    virtual ~VykXRefResolver();
    VykXRefResolver(const VykXRefResolver&) = delete;
    VykXRefResolver& operator=(const VykXRefResolver&) = delete;

    // ---- Reference lists: the non-empty texts between '|' characters
    static int GetUrlCount(const char* references);
    static int GetUrlCount(const VykProperty& property);
    // Entry index, cleaned; empty when there is no such entry.
    static VykString GetUrl(const char* references, int index);
    static VykString GetUrl(const VykProperty& property, int index);
    static bool IsRelativeUrl(const char* references, int index);
    static bool IsRelativeUrl(const VykProperty& property, int index);

    // ---- Resolution
    // True with the existing file or folder in output; false with the best
    // text there. document may be null.
    bool ResolveUrl(const char* reference, const VykDocument* document, VykString& output) const;
    bool ResolveUrl(const char* reference, const VykXRefDocumentUrls* urls, VykString& output) const;
    // A literal null: no document.
    bool ResolveUrl(const char* reference, std::nullptr_t, VykString& output) const
    {
        return ResolveUrl(reference, static_cast<const VykDocument*>(nullptr), output);
    }
    // The property's cleaned entry resolved against its owner's document.
    bool ResolveUrl(const VykProperty& property, int index, VykString& output) const;
    // The path resolved against the project folders only (and then by its
    // bare file name). False, output untouched, for a null path.
    bool ResolveInProjects(const char* path, VykString& output) const;
    // The first file whose name begins with path's file name (ignoring case)
    // and, unless extension is null, whose extension equals extension
    // (ignoring case; a leading '.' is dropped; empty matches files without
    // one). Relative paths are searched in the document's folders, then the
    // project folders.
    bool FindFirstMatchingFile(const char* path, const char* extension, const VykDocument* document,
                               VykString& output) const;
    bool FindFirstMatchingFile(const char* path, const char* extension, const VykXRefDocumentUrls* urls,
                               VykString& output) const;
    bool FindFirstMatchingFile(const char* path, const char* extension, std::nullptr_t, VykString& output) const
    {
        return FindFirstMatchingFile(path, extension, static_cast<const VykDocument*>(nullptr), output);
    }

    // ---- Projects (in registration order; look-ups by name take the first equal one)
    // Adds the project, or updates the first of that name; true.
    bool AddProject(const char* name, const char* folder);
    bool AddProject(const char* name, const char* extra, const char* folder);
    // A project named after the document, on its embedded folder, else the
    // media folder of its source document; false when both are empty.
    bool AddDocumentProject(const VykDocument* document);
    bool RemoveProject(const char* name);
    void RemoveAllProjects();
    int GetProjectCount() const { return mProjects.GetCount(); }
    // Null for an index out of range.
    const char* GetProjectName(int index) const;
    const char* GetProjectUrl(int index) const;
    // Null when no project has the name.
    const char* GetProjectUrl(const char* name) const;

    // ---- Helpers
    static bool PathExists(const char* path);
    // The first file of folder (joined with name's own folder part) whose
    // name begins with name's file name; see FindFirstMatchingFile.
    static bool FindFileInFolder(const char* folder, const char* name, const char* extension, VykString& output);
    static VykString MakeRelativePath(const char* folder, const char* target);
    // The URLs of the document's information object; hasInfo false (empty
    // texts) for a null document or one without an information object.
    static VykXRefDocumentUrls GetDocumentUrls(const VykDocument* document);
    // Puts the document reader in force; null takes it away. Called by the
    // process set-up, while no document exists.
    static void SetDocumentReader(const VykXRefDocumentReader* reader);
    // The folder of the document URL (media: its ".vym" folder), ending with
    // '/', cleaned; empty when the URL is.
    static VykString GetDocumentFolder(const VykXRefDocumentUrls& urls, bool media);
    static VykString GetSourceDocumentFolder(const VykXRefDocumentUrls& urls, bool media);
    // The embedded URL cleaned with '/' appended; empty when the URL is.
    static VykString GetEmbeddedFolder(const VykXRefDocumentUrls& urls);

private:
    const VykXRefProject* FindProject(const char* name) const;

    VykArray<VykXRefProject*> mProjects;
};
