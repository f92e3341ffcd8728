// Gathers the shader files a binding table names in "DescAbsoluteURL",
// with every file they include, into one private temporary folder: each file
// is copied under a name free in the folder, the "#include" directives of the
// copies are rewritten to name the copies, and the table's list is replaced by
// the list of the copies.
#pragma once

#include "vyksdk/iocore/base/VykXRefResolver.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/materials/VykProcessor.h"
#include "vyksdk/kernel/VykObjectClass.h"
#include "vyksdk/kernel/VykStringList.h"

#include <cstdint>

class VykBindingTable;

// The bytes at most read from one shader file.
inline constexpr int64_t kVykShaderFileMaxBytes = 5 * 1024 * 1024;

// A fixed hash map of 30 buckets from a source file path to the path of its
// copy; new nodes go to the head of their bucket's chain.
class VykShaderFileMap
{
public:
    static constexpr int kBucketCount = 30;

    struct Node {
        VykString key;
        VykString copy;
        Node* next;
    };

    VykShaderFileMap();
    ~VykShaderFileMap() { Clear(); }
    VykShaderFileMap(const VykShaderFileMap&) = delete;
    VykShaderFileMap& operator=(const VykShaderFileMap&) = delete;

    static uint32_t Hash(const char* key);
    // The copy path of the key; null when absent.
    const char* Find(const char* key) const;
    void Insert(const char* key, const char* copy);
    void Clear();
    const Node* GetBucket(int index) const { return mBuckets[index]; }

private:
    VykArray<Node*> mBuckets;
};

// The include directives of one file: the text as written, from "#include"
// through the closing delimiter, and the resolved path of the included file.
class VykShaderIncludes
{
public:
    void Add(const char* directive, const char* path)
    {
        mDirectives.Add(directive);
        mPaths.Add(path);
    }
    int GetCount() const { return mPaths.GetCount(); }
    const char* GetDirective(int index) const { return mDirectives.GetStringAt(index); }
    const char* GetPath(int index) const { return mPaths.GetStringAt(index); }

private:
    VykStringList mDirectives;
    VykStringList mPaths;
};

class VykProcessorShaderDependency : public VykProcessor
{
    VYK_OBJECT_DECLARE(VykProcessorShaderDependency, VykProcessor)

    VykProperty RootProcessPath;        // "RootProcessPath", empty
    VykProperty CleanupOnDestroy;       // "CleanupOnDestroy", true
    VykProperty AdditionalIncludePaths; // "AdditionalIncludePaths", empty

    void DefineProperties(bool forceSet) override;
    void Destruct(bool recursive) override;
    // Gathers the files of a binding table; true (nothing done) for other
    // objects. False, the table unchanged, when the folder cannot be made,
    // the list is empty or a listed file fails.
    bool DoProcessObject(VykObject* object) override;

    // Appends the directives of the file whose names resolve through the
    // resolver's projects; false when the file cannot be read (or exceeds
    // 5 MiB) or a name does not resolve (the directives before it stay).
    virtual bool FindIncludes(const char* path, VykShaderIncludes& includes, const VykXRefResolver& resolver);
    // Writes the source to the copy with each directive naming the copy of
    // its file; false, nothing written, when an included file has no copy.
    virtual bool RewriteIncludes(const char* source, const char* copy, const VykShaderIncludes& includes);

    // Copies the file (once per table) and, recursively, what it includes.
    bool ProcessShaderFile(const char* path);
    // ProcessShaderFile on every entry of the table's "DescAbsoluteURL".
    bool ProcessTableFiles(VykBindingTable* table);
    // Deletes the temporary folder when this processor made it, and forgets
    // "RootProcessPath"; a folder a caller named is left on disk.
    void Cleanup();

    const VykShaderFileMap& GetFileMap() const { return mFiles; }

protected:
    VykProcessorShaderDependency(VykManager* manager, const char* name);
    ~VykProcessorShaderDependency() override;

private:
    VykShaderFileMap mFiles;
    VykXRefResolver mResolver;
    VykString mOwnFolder; // the folder this processor made; empty when none
};

// The text of a shader file up to its first NUL byte; false when it cannot be
// opened or holds more than kVykShaderFileMaxBytes bytes.
bool VykReadShaderText(const char* path, VykString& text);
// Appends to the list the "#include" directives of the text whose names the
// resolver resolves; false at the first that does not resolve.
bool VykScanShaderIncludes(const char* text, VykShaderIncludes& includes, const VykXRefResolver& resolver);
