/*
 * Copies the shader files of a binding table and the files they include into one folder, then
 * points the table at the copies. DoProcessObject picks the folder, empties the file map and the
 * resolver, runs ProcessShaderFile on the listed files and writes the new list. ProcessShaderFile
 * copies one file, scans the source for directives, recurses into the included files and lastly
 * rewrites the copy. The steps share mFiles: it stops repeats and cycles, gives RewriteIncludes
 * the copy names and supplies the included files for the final list.
 */
#include "vyksdk/scene/materials/VykProcessorShaderDependency.h"

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykBindingTable.h"
#include "vyksdk/scene/materials/VykMaterialProperties.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>

VYK_OBJECT_IMPLEMENT(VykProcessorShaderDependency)

namespace vyk_processor_shader_dependency_detail {

using T = VykStandardDataType;
using K = VykMaterialDefault;
using P = VykProcessorShaderDependency;
constexpr VykEnumNames kNone = kVykNoEnumNames;

const VykMaterialPropertyRow<VykProcessorShaderDependency> kProperties[] = {
    {&P::RootProcessPath, {"RootProcessPath", T::KString, K::Text, {}, "", false, kNone}},
    {&P::CleanupOnDestroy, {"CleanupOnDestroy", T::Bool, K::Bool, {1}, nullptr, false, kNone}},
    {&P::AdditionalIncludePaths, {"AdditionalIncludePaths", T::KString, K::Text, {}, "", false, kNone}},
};

// Numbered copies a file name may take before the folder counts as full.
constexpr int kMaxNumberedCopies = 9997;
constexpr char kKeyword[] = "#include";
constexpr size_t kKeywordLength = sizeof(kKeyword) - 1;

// The process id as the proc file system names the running process; 0 when
// it cannot be read.
long ProcessId()
{
    std::error_code error;
    // The link's target is the process number as text, such as "4321", which is parsed as decimal.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self", error);
    return error ? 0 : std::strtol(self.filename().c_str(), nullptr, 10);
}

// A block from the allocation hooks, freed with the holder.
struct Buffer {
    // VykReadShaderText relies on the zero fill: it reads at most one byte less than the size, so
    // the last byte stays NUL.
    explicit Buffer(size_t size) : data(static_cast<char*>(VykCalloc(size, 1))) {}
    ~Buffer() { VykFree(data); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    char* data;
};

} // namespace vyk_processor_shader_dependency_detail

// ---- File map

VykShaderFileMap::VykShaderFileMap()
{
    // Every bucket needs a null head up front, since Find and Insert index the array without
    // checking its size.
    for (int i = 0; i < kBucketCount; ++i)
        mBuckets.Add(nullptr);
}

// Bytes are widened as signed values, so the result does not depend on whether the platform's char
// is signed. The key "a" gives 99425 after the multiplication, 99424 after the first shift,
// 3547834068 at the end, and so bucket 18 of 30. The hash also fixes the order in which included
// files enter the table's list.
uint32_t VykShaderFileMap::Hash(const char* key)
{
    uint32_t h = 0;
    for (const char* p = key; *p; ++p) {
        const int8_t c = static_cast<int8_t>(*p);
        h = (h + static_cast<uint32_t>(static_cast<int32_t>(c))) * 1025u;
        h ^= h >> 16;
    }
    h *= 9u;
    h ^= h >> 11;
    h *= 32769u;
    return h;
}

// Keys are compared byte for byte, so two spellings of one path count as two files.
const char* VykShaderFileMap::Find(const char* key) const
{
    if (!key)
        return nullptr;
    for (const Node* node = mBuckets[static_cast<int>(Hash(key) % kBucketCount)]; node; node = node->next)
        if (std::strcmp(node->key.Buffer(), key) == 0)
            return node->copy.Buffer();
    return nullptr;
}

// Does not look for an existing key; ProcessShaderFile calls Find first, so each path is inserted
// once per table.
void VykShaderFileMap::Insert(const char* key, const char* copy)
{
    const int bucket = static_cast<int>(Hash(key) % kBucketCount);
    // Built by placement in a block from VykMalloc, so Clear has to run the destructor by hand and
    // then call VykFree; a plain delete would not match.
    Node* node = new (VykMalloc(sizeof(Node))) Node{VykString(key), VykString(copy), mBuckets[bucket]};
    mBuckets[bucket] = node;
}

void VykShaderFileMap::Clear()
{
    for (int i = 0; i < mBuckets.GetCount(); ++i) {
        for (Node* node = mBuckets[i]; node;) {
            // Taken before the node is freed, as the link lives inside it.
            Node* next = node->next;
            node->~Node();
            VykFree(node);
            node = next;
        }
        mBuckets[i] = nullptr;
    }
}

// ---- Reading and scanning

bool VykReadShaderText(const char* path, VykString& text)
{
    using vyk_processor_shader_dependency_detail::Buffer;
    FILE* file = VykFileUtils::OpenFile(path, "r");
    if (!file)
        return false;
    const int64_t size = VykFileUtils::Size(path);
    // A buffer for the whole file (up to the limit) and its terminating NUL.
    const size_t capacity = static_cast<size_t>(size > 0 && size < kVykShaderFileMaxBytes ? size : kVykShaderFileMaxBytes);
    Buffer buffer(capacity + 1);
    const size_t read = std::fread(buffer.data, 1, capacity, file);
    // Only a full buffer followed by one more byte counts as too long, so a file of exactly the
    // limit is still accepted. It also catches a file that grew after its size was taken.
    const bool more = read == capacity && std::fgetc(file) != EOF;
    std::fclose(file);
    if (more)
        return false;
    text = VykString(buffer.data);
    return true;
}

bool VykScanShaderIncludes(const char* text, VykShaderIncludes& includes, const VykXRefResolver& resolver)
{
    using namespace vyk_processor_shader_dependency_detail;
    const size_t length = std::strlen(text);
    // Texts shorter than the keyword hold no directive.
    size_t i = 0;
    // The bound keeps memcmp inside the text and leaves at least one character after the keyword.
    while (i + kKeywordLength < length) {
        if (std::memcmp(text + i, kKeyword, kKeywordLength) != 0) {
            ++i;
            continue;
        }
        // The search starts at the keyword's last letter, which is no delimiter. For #include
        // "a.h" at i = 0 it starts at 7 and skips 2 characters, so open is 9, close is 13, the
        // name has 3 characters and the scan goes on at 14. With no delimiter left, open equals
        // length and close becomes null.
        const size_t open = std::strcspn(text + i + kKeywordLength - 1, "<\"") + i + kKeywordLength - 1;
        const char* close = open < length ? std::strchr(text + open + 1, text[open] == '<' ? '>' : '"') : nullptr;
        if (!close) {
            i += kKeywordLength;
            continue;
        }
        const size_t end = static_cast<size_t>(close - text);
        const VykString name(text + open + 1, end - open - 1);
        VykString resolved;
        if (!resolver.ResolveInProjects(name.Buffer(), resolved))
            return false;
        // The directive is kept exactly as written because RewriteIncludes later searches the
        // source for this very text.
        includes.Add(VykString(text + i, end - i + 1).Buffer(), resolved.Buffer());
        i = end + 1;
    }
    return true;
}

// ---- Processor

VykProcessorShaderDependency::VykProcessorShaderDependency(VykManager* manager, const char* name)
    : VykProcessor(manager, name)
{
}

VykProcessorShaderDependency::~VykProcessorShaderDependency() = default;

void VykProcessorShaderDependency::DefineProperties(bool forceSet)
{
    VykProcessor::DefineProperties(forceSet);
    VykDefineMaterialProperties(this, vyk_processor_shader_dependency_detail::kProperties, forceSet);
}

void VykProcessorShaderDependency::Destruct(bool recursive)
{
    // Cleanup reads and sets properties, so it comes before the base Destruct.
    if (CleanupOnDestroy.IsValid() && CleanupOnDestroy.GetBool())
        Cleanup();
    mFiles.Clear();
    mResolver.RemoveAllProjects();
    VykProcessor::Destruct(recursive);
}

void VykProcessorShaderDependency::Cleanup()
{
    const VykString root = RootProcessPath.GetString();
    if (root.IsEmpty())
        return;
    // Only a folder this processor made is deleted: a caller's path may name
    // a folder that holds other files.
    if (root == mOwnFolder)
        VykPathUtils::Delete(root.Buffer());
    // Both are forgotten together, so the next table processed has its folder set up afresh.
    mOwnFolder = VykString();
    RootProcessPath.Set("");
}

bool VykProcessorShaderDependency::DoProcessObject(VykObject* object)
{
    if (!object || !VykBindingTable::ClassId.IsValid() || !object->GetRuntimeClassId().Is(VykBindingTable::ClassId))
        return true;
    VykBindingTable* table = static_cast<VykBindingTable*>(object);
    // The folder is chosen once and then kept for later tables. With unique id 12 and process 4321
    // it is "vyk.shader.temp.12.4321/" below the temporary folder. The closing slash matters, for
    // ProcessShaderFile appends file names directly to the root; a path set by a caller needs one
    // too.
    if (RootProcessPath.GetString().IsEmpty()) {
        VykString root = VykPathUtils::GetTempFolder();
        root += "vyk.shader.temp.";
        root += static_cast<int>(static_cast<int32_t>(GetUniqueID()));
        root += ".";
        root += static_cast<int>(vyk_processor_shader_dependency_detail::ProcessId());
        root += "/";
        RootProcessPath.Set(root.Buffer());
        mOwnFolder = root;
    }
    const VykString root = RootProcessPath.GetString();
    if (root.IsEmpty() || !VykPathUtils::Create(VykPathUtils::GetFolderName(root.Buffer()).Buffer()))
        return false;
    // Each table starts with an empty map and so gets its own copies. Copies from earlier tables
    // stay in the folder, and a repeated file name then takes a number.
    mFiles.Clear();
    mResolver.RemoveAllProjects();

    const VykString list = table->DescAbsoluteURL.GetString();
    if (list.IsEmpty())
        return false;
    const int count = VykXRefResolver::GetUrlCount(list.Buffer());
    bool ok = true;
    // The call stands before "&& ok" so that the remaining entries are still processed after a
    // failure.
    for (int i = 0; i < count; ++i)
        ok = ProcessShaderFile(VykXRefResolver::GetUrl(list.Buffer(), i).Buffer()) && ok;
    if (!ok)
        return false;

    // The listed files first, then the included ones in bucket order.
    VykString updated;
    VykStringList written;
    // A path listed twice gives its copy twice, which keeps the listed entries in their places;
    // only the included files below are checked against the names already written.
    for (int i = 0; i < count; ++i) {
        const char* copy = mFiles.Find(VykXRefResolver::GetUrl(list.Buffer(), i).Buffer());
        if (!copy)
            continue;
        if (!updated.IsEmpty())
            updated += "|";
        updated += copy;
        written.Add(copy);
    }
    // Within a bucket the file inserted last comes first, so this order follows the hash and not
    // the order of the directives.
    for (int b = 0; b < VykShaderFileMap::kBucketCount; ++b)
        for (const VykShaderFileMap::Node* node = mFiles.GetBucket(b); node; node = node->next) {
            if (written.Find(node->copy.Buffer()) >= 0)
                continue;
            updated += "|";
            updated += node->copy;
            written.Add(node->copy.Buffer());
        }
    table->DescAbsoluteURL.Set(updated.Buffer());
    return true;
}

// Unlike DoProcessObject, this neither creates the folder, clears the map nor changes the table;
// "RootProcessPath" and its folder must be ready beforehand.
bool VykProcessorShaderDependency::ProcessTableFiles(VykBindingTable* table)
{
    if (!table)
        return false;
    const VykString list = table->DescAbsoluteURL.GetString();
    if (list.IsEmpty())
        return false;
    bool ok = true;
    for (int i = 0, count = VykXRefResolver::GetUrlCount(list.Buffer()); i < count; ++i)
        ok = ProcessShaderFile(VykXRefResolver::GetUrl(list.Buffer(), i).Buffer()) && ok;
    return ok;
}

bool VykProcessorShaderDependency::ProcessShaderFile(const char* path)
{
    using namespace vyk_processor_shader_dependency_detail;
    if (!path || !*path)
        return false;
    // Ends include cycles: when a includes b and b includes a, the second visit to a finds it in
    // the map and returns at once.
    if (mFiles.Find(path))
        return true;
    if (!VykFileUtils::Exist(path))
        return false;
    const VykString fileName = VykPathUtils::GetFileName(path, true);
    const VykString extension = VykPathUtils::GetExtensionName(path);
    const VykString root = RootProcessPath.GetString();
    VykString copy = root + fileName;
    // If "light.fx" is taken, the next names tried are "light.1.fx", "light.2.fx" and so on.
    for (int n = 1; VykFileUtils::Exist(copy.Buffer()); ++n) {
        if (n > kMaxNumberedCopies)
            return false;
        VykString numbered(n);
        numbered += ".";
        numbered += extension;
        copy = root + VykPathUtils::ChangeExtension(fileName.Buffer(), numbered.Buffer());
    }
    // The destination comes first. Copying now also reserves the name, so an included file with
    // the same name has to take another.
    if (!VykFileUtils::Copy(copy.Buffer(), path))
        return false;
    // Must come before the recursion below, or files that include each other would recurse without
    // end.
    mFiles.Insert(path, copy.Buffer());
    // Lets names resolve against the file's own folder. The projects of the including files stay
    // in place during the recursion, so their folders can serve nested includes as well.
    mResolver.AddProject(path, VykPathUtils::GetFolderName(path).Buffer());

    // A name that does not resolve ends the scan without failing the file:
    // the directives found before it are gathered and rewritten all the same.
    VykShaderIncludes includes;
    FindIncludes(path, includes, mResolver);
    bool result = true;
    for (int i = 0; i < includes.GetCount(); ++i)
        result = ProcessShaderFile(includes.GetPath(i)) && result;
    // Needs a copy of every gathered file, so it runs after the recursion and only if that
    // succeeded; otherwise the copy keeps the source's directives.
    if (result)
        RewriteIncludes(path, copy.Buffer(), includes);
    // Undoes AddProject, so that this folder does not affect files processed later.
    mResolver.RemoveProject(path);
    return result;
}

bool VykProcessorShaderDependency::FindIncludes(const char* path, VykShaderIncludes& includes,
                                                const VykXRefResolver& resolver)
{
    VykString text;
    return VykReadShaderText(path, text) && VykScanShaderIncludes(text.Buffer(), includes, resolver);
}

// Works from the source text, not from the copy, and prepares all replacements first, so a missing
// copy is noticed before anything is written.
bool VykProcessorShaderDependency::RewriteIncludes(const char* source, const char* copy,
                                                   const VykShaderIncludes& includes)
{
    const VykString root = RootProcessPath.GetString();
    VykStringList replacements;
    for (int i = 0; i < includes.GetCount(); ++i) {
        const char* included = mFiles.Find(includes.GetPath(i));
        if (!included)
            return false;
        VykString replacement("#include \"");
        // Relative to the root, so a copy "a.1.h" there is named as #include "a.1.h". Angle
        // brackets become quotes as well.
        replacement += VykPathUtils::GetRelativePath(root.Buffer(), included);
        replacement += "\"";
        replacements.Add(replacement.Buffer());
    }
    VykString text;
    if (!VykReadShaderText(source, text))
        return false;
    // Each pass replaces every occurrence of its directive; if the same directive was gathered
    // twice, the later pass finds nothing left to change.
    for (int i = 0; i < includes.GetCount(); ++i) {
        const char* directive = includes.GetDirective(i);
        const char* replacement = replacements.GetStringAt(i);
        if (std::strcmp(directive, replacement) == 0)
            continue;
        const size_t directiveLength = std::strlen(directive);
        const size_t replacementLength = std::strlen(replacement);
        size_t position = 0;
        while (!text.IsEmpty() && position < text.GetLen()) {
            const char* found = std::strstr(text.Buffer() + position, directive);
            if (!found)
                break;
            const size_t at = static_cast<size_t>(found - text.Buffer());
            VykString rewritten(text.Buffer(), at);
            rewritten += replacement;
            rewritten += found + directiveLength;
            // Assigned only once the new text is complete, because found points into the old
            // buffer.
            text = rewritten;
            // Resumes behind the inserted text, so a replacement is not searched again in this
            // pass.
            position = at + replacementLength;
        }
    }
    FILE* file = VykFileUtils::OpenFile(copy, "w");
    if (!file)
        return false;
    const size_t length = text.GetLen();
    const bool written = std::fwrite(text.Buffer(), 1, length, file) == length;
    // The close is evaluated first, so the file is closed even after a short write, and an error
    // while flushing counts as failure.
    return std::fclose(file) == 0 && written;
}
