/*
 * Keeps two tables, one of readers and one of writers, in which an entry's position is its format
 * index. Registration asks a plug-in's info callback for its lists and turns each usable row into
 * an entry, appended or put in the place of one with the same extension. Look-ups by text or file
 * name scan a table for an index, and creation and the other queries go from that index back to
 * the entry. Entries leave a table only by replacement or with the registry, so an index once
 * given stays in range, though a replacement can change what it names.
 */
#include "vyksdk/io/VykFormatRegistry.h"

#include "vyksdk/foundation/VykAscii.h"
#include "vyksdk/foundation/VykDynamicLibrary.h"
#include "vyksdk/foundation/VykString.h"

#include <cstring>
#include <new>

namespace vyk_format_registry_detail {

// Bounds on what a plug-in's info callback may hand back: lists are read up to
// their terminator, but never further than this, and texts longer than these
// limits are taken as broken and not registered.
constexpr int kMaxSubFormats = 1024;
constexpr size_t kMaxExtensionLength = 64;
constexpr size_t kMaxDescriptionLength = 1024;

// Scans at most maxLength + 1 characters, so a text without a terminator is not followed further.
// With a limit of 64, a text of 64 characters passes and one of 65 stops the scan at 65 and is
// refused.
bool IsUsableText(const char* text, size_t maxLength, bool allowEmpty)
{
    if (!text)
        return false;
    const size_t length = strnlen(text, maxLength + 1);
    return length <= maxLength && (allowEmpty || length > 0);
}

// The answer is a pointer to one byte, not the flag itself. A callback that answers null, as
// VykAnswerFormatInfo does for this request, counts as not native.
bool ReadNativeFlag(VykFormatInfoFunc info, int subFormat)
{
    const void* answer = info(eNativeFlag, subFormat);
    return answer && *static_cast<const unsigned char*>(answer) != 0;
}

// A linear scan in which the lowest index wins, so when two plug-ins list the same extension
// without replace, the earlier registration is the one found. Entries always hold a non-null
// extension, because RegisterEntries refuses null ones.
template <typename Entry>
int FindByExtension(const VykArray<Entry*>& entries, const char* text)
{
    if (!text)
        return -1;
    for (int i = 0; i < entries.GetCount(); ++i) {
        if (VykCompareNoCase(entries[i]->extension, text) == 0)
            return i;
    }
    return -1;
}

// Unlike extensions, descriptions take no part in replacement, so several entries may share one;
// the lowest index is returned.
template <typename Entry>
int FindByDescription(const VykArray<Entry*>& entries, const char* text)
{
    if (!text)
        return -1;
    for (int i = 0; i < entries.GetCount(); ++i) {
        if (VykCompareNoCase(entries[i]->description, text) == 0)
            return i;
    }
    return -1;
}

// The extension of a file name as the registry looks it up: the text after the
// last '.' of the whole name, lower-cased. False when there is no dot.
bool GetLookupExtension(const char* fileName, VykString& extension)
{
    if (!fileName)
        return false;
    const char* dot = strrchr(fileName, '.');
    if (!dot)
        return false;
    // "Walk.Take1.BVH" gives "bvh". Directories are not split off, so "data.v2/walk" gives
    // "v2/walk", and a name ending in a dot gives an empty text; these still count as having an
    // extension and are left to the look-up to miss.
    extension = VykString(dot + 1).Lower();
    return true;
}

// Shared registration of readers and writers: one entry per listed extension.
// makeEntry builds the entry of sub-format i (its create, fill and, for
// writers, version fields filled in).
template <typename Entry, typename MakeEntry>
void RegisterEntries(VykArray<Entry*>& entries, VykFormatInfoFunc info, bool replace, bool builtIn,
                     int& firstIndex, int& count, MakeEntry makeEntry)
{
    // Set before the early returns, so a caller reads "nothing registered" whichever check ends
    // the call.
    firstIndex = -1;
    count = 0;
    if (!info)
        return;
    // Both lists cover the whole plug-in, so they are asked for with sub-format 0; a row's
    // position in them becomes its sub-format.
    const auto* extensions = static_cast<const char* const*>(info(eExtensions, 0));
    const auto* descriptions = static_cast<const char* const*>(info(eDescriptions, 0));
    if (!extensions || !descriptions)
        return;
    const int countBefore = entries.GetCount();
    for (int i = 0; i < kMaxSubFormats && extensions[i]; ++i) {
        // The description list must be as long as the extension list; a
        // shorter one ends the registration rather than reading past it.
        if (!descriptions[i])
            break;
        // A skipped row still uses up its position: if row 1 of three is refused, the entries made
        // have sub-formats 0 and 2, which keeps them in step with the plug-in's own numbering.
        if (!IsUsableText(extensions[i], kMaxExtensionLength, false)
            || !IsUsableText(descriptions[i], kMaxDescriptionLength, true))
            continue;
        // The memory comes from VykMalloc, so an entry has to be destroyed by hand and given to
        // VykFree, as the replacement below and FreeEntries do; a plain delete would not match.
        Entry* entry = new (VykMalloc(sizeof(Entry))) Entry();
        entry->extension = extensions[i];
        entry->description = descriptions[i];
        entry->firstIndex = countBefore;
        entry->subFormat = i;
        makeEntry(*entry, i);
        entry->native = ReadNativeFlag(info, i);
        entry->builtIn = builtIn;

        // The search also sees entries made earlier in this call, so with replace a repeated
        // extension in one list ends as a single entry, the later row's. The new entry is complete
        // before the old one is destroyed.
        int index = replace ? FindByExtension(entries, entry->extension) : -1;
        if (index >= 0) {
            entries[index]->~Entry();
            VykFree(entries[index]);
            entries[index] = entry;
        } else {
            // Until Add succeeds the array does not hold the entry, so it would leak if growing
            // the array threw.
            try {
                index = entries.Add(entry);
            } catch (...) {
                VykFree(entry);
                throw;
            }
        }
        // With replace, the entries made need not be neighbours: replacing index 2 and then
        // appending at 7 gives firstIndex 2 and count 2. Only without replace do they run on from
        // firstIndex.
        if (firstIndex == -1)
            firstIndex = index;
        ++count;
    }
}

template <typename Entry>
void FreeEntries(VykArray<Entry*>& entries)
{
    // The array holds bare pointers, so Clear alone would leak the entries.
    for (Entry* entry : entries) {
        entry->~Entry();
        VykFree(entry);
    }
    entries.Clear();
}

// Loads a format library and returns its two entry points; both null (and the
// library released) when it does not load or lacks either.
bool LoadFormatLibrary(const char* path, const char* createName, const char* infoName, void*& create,
                       void*& info)
{
    create = nullptr;
    info = nullptr;
    void* library = VykDynamicLibrary::Load(path);
    if (!library)
        return false;
    // On success the library handle is not kept or released: the entries will hold pointers to its
    // functions and texts, which unloading would leave dangling.
    create = VykDynamicLibrary::GetSymbol(library, createName);
    info = VykDynamicLibrary::GetSymbol(library, infoName);
    if (create && info)
        return true;
    create = nullptr;
    info = nullptr;
    VykDynamicLibrary::Free(library);
    return false;
}

} // namespace vyk_format_registry_detail

VykFormatRegistry::VykFormatRegistry(FormatList formats)
{
    if (formats)
        formats(*this);
}

// The registry owns its entries but not the texts, version lists and option paths they point to,
// so those are left alone.
VykFormatRegistry::~VykFormatRegistry()
{
    vyk_format_registry_detail::FreeEntries(mReaders);
    vyk_format_registry_detail::FreeEntries(mWriters);
}

void VykFormatRegistry::RegisterReader(VykReaderCreateFunc create, VykFormatInfoFunc info, int& firstIndex,
                                       int& count, VykIOSettingsFillFunc fill, bool replace)
{
    // Moves even if the call ends up making no entry, which at worst makes an option tree look
    // outdated when it is not.
    ++mGeneration;
    vyk_format_registry_detail::RegisterEntries(mReaders, info, replace, mBuiltIn, firstIndex, count,
                                                [&](VykReaderEntry& entry, int) {
                                                    entry.create = create;
                                                    entry.fill = fill;
                                                });
}

void VykFormatRegistry::RegisterWriter(VykWriterCreateFunc create, VykFormatInfoFunc info, int& firstIndex,
                                       int& count, VykIOSettingsFillFunc fill, bool replace)
{
    ++mGeneration;
    vyk_format_registry_detail::RegisterEntries(mWriters, info, replace, mBuiltIn, firstIndex, count,
                                                [&](VykWriterEntry& entry, int subFormat) {
                                                    // Asked once per sub-format, as formats of one
                                                    // plug-in may write different versions. The pointer
                                                    // is kept, so the list has to outlive the entry.
                                                    entry.versions =
                                                        static_cast<const char* const*>(info(eVersions, subFormat));
                                                    entry.create = create;
                                                    entry.fill = fill;
                                                });
}

void VykFormatRegistry::RegisterReaderLibrary(const char* path, int& firstIndex, int& count, bool replace)
{
    // A library that loads moves the generation twice, here and in RegisterReader, so it should be
    // compared for a difference and not read as a count of registrations.
    ++mGeneration;
    firstIndex = -1;
    count = 0;
    void* create = nullptr;
    void* info = nullptr;
    if (!vyk_format_registry_detail::LoadFormatLibrary(path, "CreateReader", "GetInfoReader", create, info))
        return;
    // The library has no entry point for an option filler, so its entries get none and
    // FillReaderIOSettings passes over them.
    RegisterReader(reinterpret_cast<VykReaderCreateFunc>(create), reinterpret_cast<VykFormatInfoFunc>(info),
                   firstIndex, count, nullptr, replace);
}

void VykFormatRegistry::RegisterWriterLibrary(const char* path, int& firstIndex, int& count, bool replace)
{
    ++mGeneration;
    firstIndex = -1;
    count = 0;
    void* create = nullptr;
    void* info = nullptr;
    if (!vyk_format_registry_detail::LoadFormatLibrary(path, "CreateWriter", "GetInfoWriter", create, info))
        return;
    RegisterWriter(reinterpret_cast<VykWriterCreateFunc>(create), reinterpret_cast<VykFormatInfoFunc>(info),
                   firstIndex, count, nullptr, replace);
}

// The range check the reader queries rely on: the -1 of a failed look-up can be passed straight on
// and yields null or false.
const VykReaderEntry* VykFormatRegistry::GetReaderEntry(int index) const
{
    return index >= 0 && index < mReaders.GetCount() ? mReaders[index] : nullptr;
}

const VykWriterEntry* VykFormatRegistry::GetWriterEntry(int index) const
{
    return index >= 0 && index < mWriters.GetCount() ? mWriters[index] : nullptr;
}

VykFileReader* VykFormatRegistry::CreateReader(VykManager* manager, VykImporter* importer, int formatIndex) const
{
    const VykReaderEntry* entry = GetReaderEntry(formatIndex);
    if (!entry || !entry->create)
        return nullptr;
    // The two numbers differ as soon as other formats come first: with 5 readers present, the
    // second extension of a new plug-in is created with sub-format 1 and format index 6.
    return entry->create(manager, importer, entry->subFormat, formatIndex);
}

VykFileWriter* VykFormatRegistry::CreateWriter(VykManager* manager, VykExporter* exporter, int formatIndex) const
{
    const VykWriterEntry* entry = GetWriterEntry(formatIndex);
    if (!entry || !entry->create)
        return nullptr;
    return entry->create(manager, exporter, entry->subFormat, formatIndex);
}

int VykFormatRegistry::FindReaderByExtension(const char* extension) const
{
    return vyk_format_registry_detail::FindByExtension(mReaders, extension);
}

int VykFormatRegistry::FindWriterByExtension(const char* extension) const
{
    return vyk_format_registry_detail::FindByExtension(mWriters, extension);
}

int VykFormatRegistry::FindReaderByDescription(const char* description) const
{
    return vyk_format_registry_detail::FindByDescription(mReaders, description);
}

int VykFormatRegistry::FindWriterByDescription(const char* description) const
{
    return vyk_format_registry_detail::FindByDescription(mWriters, description);
}

bool VykFormatRegistry::DetectReaderFileFormat(const char* fileName, int& formatIndex) const
{
    VykString extension;
    if (!vyk_format_registry_detail::GetLookupExtension(fileName, extension))
        return false;
    // On a miss this overwrites the caller's index with -1, while a name without a dot returned
    // above and left it as it was.
    formatIndex = FindReaderByExtension(extension);
    return formatIndex != -1;
}

bool VykFormatRegistry::DetectWriterFileFormat(const char* fileName, int& formatIndex) const
{
    VykString extension;
    if (!vyk_format_registry_detail::GetLookupExtension(fileName, extension))
        return false;
    formatIndex = FindWriterByExtension(extension);
    return formatIndex != -1;
}

const char* VykFormatRegistry::GetReaderFormatExtension(int index) const
{
    const VykReaderEntry* entry = GetReaderEntry(index);
    return entry ? entry->extension : nullptr;
}

const char* VykFormatRegistry::GetWriterFormatExtension(int index) const
{
    const VykWriterEntry* entry = GetWriterEntry(index);
    return entry ? entry->extension : nullptr;
}

const char* VykFormatRegistry::GetReaderFormatDescription(int index) const
{
    const VykReaderEntry* entry = GetReaderEntry(index);
    return entry ? entry->description : nullptr;
}

const char* VykFormatRegistry::GetWriterFormatDescription(int index) const
{
    const VykWriterEntry* entry = GetWriterEntry(index);
    return entry ? entry->description : nullptr;
}

const char* const* VykFormatRegistry::GetWritableVersions(int writerIndex) const
{
    // Null stands both for an index out of range and for a writer whose plug-in lists no versions.
    const VykWriterEntry* entry = GetWriterEntry(writerIndex);
    return entry ? entry->versions : nullptr;
}

bool VykFormatRegistry::IsNativeReader(int index) const
{
    const VykReaderEntry* entry = GetReaderEntry(index);
    return entry && entry->native;
}

bool VykFormatRegistry::IsNativeWriter(int index) const
{
    const VykWriterEntry* entry = GetWriterEntry(index);
    return entry && entry->native;
}

bool VykFormatRegistry::IsBuiltInReader(int index) const
{
    const VykReaderEntry* entry = GetReaderEntry(index);
    return entry && entry->builtIn;
}

bool VykFormatRegistry::IsBuiltInWriter(int index) const
{
    const VykWriterEntry* entry = GetWriterEntry(index);
    return entry && entry->builtIn;
}

// The member pointer lets one body serve both options. A null path clears the entry's option, and
// the native copy too if the index is the native reader's.
bool VykFormatRegistry::SetReaderOption(int index, const char* VykReaderEntry::*field, const char*& native,
                                        const char* path)
{
    if (index < 0 || index >= mReaders.GetCount())
        return false;
    mReaders[index]->*field = path;
    // The native index must be set before the option is given, or the copy is not updated. As
    // mNativeReader starts at -1 and index is at least 0 here, nothing matches before then.
    if (index == mNativeReader)
        native = path;
    return true;
}

const char* VykFormatRegistry::GetReaderAnimationOption(int index) const
{
    // A native entry without a switch of its own keeps the native reader's.
    const VykReaderEntry* entry = GetReaderEntry(index);
    if (!entry)
        return nullptr;
    // Three cases: an entry with its own option returns it, a non-native one without returns null,
    // and a native one without returns the registry's copy. That copy outlives a replaced entry,
    // whose successor starts with null options.
    return entry->animationOption || !entry->native ? entry->animationOption : mNativeAnimationOption;
}

bool VykFormatRegistry::SetReaderAnimationOption(int index, const char* path)
{
    return SetReaderOption(index, &VykReaderEntry::animationOption, mNativeAnimationOption, path);
}

const char* VykFormatRegistry::GetReaderCurrentTakeOption(int index) const
{
    // Every reader without an option of its own names the native reader's,
    // which the importer has always read the current take from.
    const VykReaderEntry* entry = GetReaderEntry(index);
    if (!entry)
        return nullptr;
    // The native flag is not looked at here, unlike for the animation option, so a non-native
    // reader falls back too.
    return entry->currentTakeOption ? entry->currentTakeOption : mNativeCurrentTakeOption;
}

bool VykFormatRegistry::SetReaderCurrentTakeOption(int index, const char* path)
{
    return SetReaderOption(index, &VykReaderEntry::currentTakeOption, mNativeCurrentTakeOption, path);
}

void VykFormatRegistry::FillReaderIOSettings(VykIOSettings* settings) const
{
    // A format with three extensions has three entries and so gets its filler run three times on
    // the same settings; a filler has to cope with finding its options already there.
    for (const VykReaderEntry* entry : mReaders) {
        if (entry->fill)
            entry->fill(settings);
    }
}

void VykFormatRegistry::FillWriterIOSettings(VykIOSettings* settings) const
{
    for (const VykWriterEntry* entry : mWriters) {
        if (entry->fill)
            entry->fill(settings);
    }
}
