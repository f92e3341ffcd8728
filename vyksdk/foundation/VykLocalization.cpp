/*
 * Keeps translations in memory, reads and writes them as XLIFF, and manages one family of language
 * files. A table handle points to a Record, where entries sorted by key refer to texts held once
 * in a pool. Reading walks the XML tree and gathers id and source text until a target turns them
 * into an entry through Add. The manager scans its folder once, then loads tables on request and
 * hands out copies of handles it owns. Its methods share one lock and call each other while
 * holding it, so the lock has to be re-entrant.
 */
#include "vyksdk/foundation/VykLocalization.h"

#include "vyksdk/foundation/VykAscii.h"

#include "vyksdk/foundation/VykFolderIterator.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <new>

namespace vyk_localization_detail {

const char* const kXliffNamespace = "urn:oasis:names:tc:xliff:document:1.2";

// Byte order of C texts.
struct TextOrder
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// The three pointers refer to texts in the record's pool or to the literal "", so an entry owns
// nothing and can be copied or overwritten freely.
struct Entry
{
    const char* id;
    const char* source;
    const char* target;
};

bool IsEmpty(const char* text)
{
    return !text || !*text;
}

} // namespace vyk_localization_detail

struct VykLocalizationTable::Record
{
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    ~Record()
    {
        // The entries go first because their keys and texts point into the pool, whose strings are
        // freed next.
        mEntries.Clear();
        for (auto* node = mPool.First(); node; node = mPool.Next(node))
            VykFree(const_cast<char*>(node->key));
        mPool.Clear();
    }

    // The pool's copy of text, made once.
    const char* Pooled(const char* text)
    {
        if (const auto* node = mPool.Find(text))
            return node->key;
        char* copy = VykStrDup(text);
        // Until the insertion succeeds nothing but this function knows the copy, so a throwing
        // Insert has to free it here.
        try {
            mPool.Insert(copy, 0);
        } catch (...) {
            VykFree(copy);
            throw;
        }
        return copy;
    }

    VykString mLanguage;
    VykMap<const char*, vyk_localization_detail::Entry, vyk_localization_detail::TextOrder> mEntries;
    VykMap<const char*, int, vyk_localization_detail::TextOrder> mPool;
};

// Reading XLIFF.
namespace vyk_localization_detail {

// The walk hands over one node at a time, so the id and the source text wait here until a target
// element arrives.
struct ReadState
{
    VykLocalizationTable* table;
    const char* language;
    VykString id;
    VykString source;
};

VykString Attribute(xmlNode* node, const char* name)
{
    return VykXmlGetAttributeString(node, name, nullptr);
}

// The value of xml:lang; empty when absent.
VykString LangAttribute(xmlNode* node)
{
    // xml:lang lives in the reserved XML namespace, hence the look-up by namespace. libxml2
    // returns an allocated copy, which is released once the text has been taken over.
    xmlChar* value = xmlGetNsProp(node, BAD_CAST "lang", XML_XML_NAMESPACE);
    VykString text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// Looks at the first child only: a target made of "Open " and then an inline element gives "Open
// ", and one that starts with an element gives null. The pointer belongs to the document, so
// callers copy the text before xmlFreeDoc.
const char* FirstText(xmlNode* node)
{
    xmlNode* child = node->children;
    if (!child || child->type != XML_TEXT_NODE || !child->content)
        return nullptr;
    return reinterpret_cast<const char*>(child->content);
}

// Returning false keeps the walk out of a node's children, which is how a file section for another
// language is skipped whole. A section that names no target language is accepted.
bool VisitXliffNode(xmlNode* node, void* user)
{
    ReadState& state = *static_cast<ReadState*>(user);
    // Only elements hold units; the children of an entity reference are the
    // entity's declaration, which must not be walked.
    if (node->type != XML_ELEMENT_NODE)
        return false;
    if (VykXmlIsNamed(node, "file")) {
        if (Attribute(node, "source-language") != "en")
            return false;
        const VykString target = Attribute(node, "target-language");
        return target.IsEmpty() || target == state.language;
    }
    if (VykXmlIsNamed(node, "trans-unit")) {
        state.id = Attribute(node, "id");
        return true;
    }
    if (VykXmlIsNamed(node, "source")) {
        const VykString lang = LangAttribute(node);
        // A source marked as another language than English must not become a key, so the text held
        // is dropped; a unit with an id can still be added.
        if (!lang.IsEmpty() && lang != "en") {
            state.source.Clear();
            return true;
        }
        if (const char* text = FirstText(node))
            state.source = text;
        return true;
    }
    if (VykXmlIsNamed(node, "target")) {
        // With neither id nor source there would be no key to file the target under.
        if (state.id.IsEmpty() && state.source.IsEmpty())
            return true;
        const VykString lang = LangAttribute(node);
        if (!lang.IsEmpty() && lang != state.language)
            return true;
        const char* text = FirstText(node);
        if (!text)
            return true;
        if (!state.id.IsEmpty())
            state.table->Add(state.id, state.source, text);
        else
            state.table->Add(state.source, state.source, text);
        return true;
    }
    return true;
}

// Parses a whole file; null when it is missing, not a regular file or not
// well-formed XML. The file is read by the SDK's own file layer and parsed
// from memory without network access, DTDs or external entities.
xmlDoc* ParseFile(const char* fileName)
{
    if (IsEmpty(fileName))
        return nullptr;
    // The two flags stop libxml2 from reporting problems itself; a bad file shows only as a null
    // document.
    return VykXmlReadDocumentFile(fileName, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
}

} // namespace vyk_localization_detail

// The handle has no destructor, so the record lives until Destroy is called on one of its copies.
VykLocalizationTable VykLocalizationTable::Create(const char* language)
{
    Record* record = new Record;
    record->mLanguage = language;
    return VykLocalizationTable(record);
}

VykLocalizationTable VykLocalizationTable::Load(const char* language, const char* fileName)
{
    VykLocalizationTable table = Create(language);
    // Destroying the table on failure makes a null handle the sign of an unreadable file. A
    // readable file without matching units still gives a table, with no entries.
    if (!table.Read(fileName))
        table.Destroy();
    return table;
}

// Only this handle becomes null. Copies keep the old pointer and still report IsNull() as false,
// so their holders must drop them.
void VykLocalizationTable::Destroy()
{
    delete mRecord;
    mRecord = nullptr;
}

const char* VykLocalizationTable::GetLanguage() const
{
    return mRecord ? mRecord->mLanguage.Buffer() : "";
}

// A hit returns pooled text that lasts until the table is destroyed; a miss returns one of the
// caller's own pointers. With text and def both null the result is null.
const char* VykLocalizationTable::Lookup(const char* text, const char* def) const
{
    if (mRecord && !vyk_localization_detail::IsEmpty(text)) {
        if (const auto* node = mRecord->mEntries.Find(text))
            return node->value.target;
    }
    return def ? def : text;
}

bool VykLocalizationTable::Contains(const char* text) const
{
    return mRecord && !vyk_localization_detail::IsEmpty(text) && mRecord->mEntries.Find(text);
}

void VykLocalizationTable::Add(const char* id, const char* source, const char* target)
{
    namespace detail = vyk_localization_detail;
    if (!mRecord || !target)
        return;
    if (detail::IsEmpty(id) && detail::IsEmpty(source))
        return;
    // The map stores the key as a bare pointer, so the texts are pooled first and the key is taken
    // from the pooled copies, never from the arguments.
    detail::Entry entry;
    entry.target = mRecord->Pooled(target);
    entry.id = detail::IsEmpty(id) ? "" : mRecord->Pooled(id);
    entry.source = detail::IsEmpty(source) ? "" : mRecord->Pooled(source);
    const char* key = *entry.id ? entry.id : entry.source;
    // Ids and sources share one key space: adding id "Open" and later an entry without id whose
    // source is "Open" leaves one entry, the later one. Replaced texts stay in the pool until the
    // record goes.
    if (auto* node = mRecord->mEntries.Find(key)) {
        node->value = entry;
        return;
    }
    mRecord->mEntries.Insert(key, entry);
}

int VykLocalizationTable::GetEntryCount() const
{
    return mRecord ? mRecord->mEntries.GetCount() : 0;
}

bool VykLocalizationTable::GetEntry(int index, VykString* id, VykString* source, VykString* target) const
{
    // A null handle counts 0 entries, so this test also guards the use of mRecord below.
    if (index < 0 || index >= GetEntryCount())
        return false;
    const auto* node = mRecord->mEntries.First();
    for (int i = 0; i < index; ++i)
        node = mRecord->mEntries.Next(node);
    if (id)
        *id = node->value.id;
    if (source)
        *source = node->value.source;
    if (target)
        *target = node->value.target;
    return true;
}

bool VykLocalizationTable::Read(const char* fileName) const
{
    if (!mRecord)
        return false;
    xmlDoc* document = vyk_localization_detail::ParseFile(fileName);
    if (!document)
        return false;
    // Add is not const, so the walk works through a second handle to the same record. Entries from
    // the file join those already held and replace them where keys match. The extra handle frees
    // nothing when it goes out of scope.
    VykLocalizationTable self(mRecord);
    vyk_localization_detail::ReadState state{&self, mRecord->mLanguage.Buffer(), VykString(), VykString()};
    if (xmlNode* root = xmlDocGetRootElement(document))
        VykXmlWalk(root, vyk_localization_detail::VisitXliffNode, &state);
    xmlFreeDoc(document);
    return true;
}

bool VykLocalizationTable::Save(const char* fileName) const
{
    if (vyk_localization_detail::IsEmpty(fileName) || !mRecord)
        return false;
    const VykString folder = VykPathUtils::GetFolderName(fileName);
    // Nothing here creates folders, so a named folder has to exist; a name without a folder part
    // goes straight on.
    if (!folder.IsEmpty() && !VykPathUtils::FolderExists(folder))
        return false;
    VykXmlWriter writer;
    writer.BeginElement("xliff");
    writer.AddAttribute("version", "1.2");
    writer.AddAttribute("xmlns", vyk_localization_detail::kXliffNamespace);
    writer.BeginElement("file");
    writer.AddAttribute("source-language", "en");
    writer.AddAttribute("target-language", mRecord->mLanguage);
    writer.AddAttribute("datatype", "VYK");
    writer.BeginElement("body");
    for (const auto* node = mRecord->mEntries.First(); node; node = mRecord->mEntries.Next(node)) {
        const vyk_localization_detail::Entry& entry = node->value;
        writer.BeginElement("trans-unit");
        // An entry keyed by its source is written without an id attribute, so that reading the
        // file back keys it by the source again.
        if (*entry.id)
            writer.AddAttribute("id", entry.id);
        if (*entry.source)
            writer.AddElement("source", entry.source);
        writer.AddElement("target", entry.target);
        writer.EndElement();
    }
    return writer.IsValid() && writer.Save(fileName);
}

// As the order of the manager's map, this makes "EN" and "en" the same language.
bool VykLanguageOrder::operator()(const VykString& a, const VykString& b) const
{
    return VykCompareNoCase(a, b) < 0;
}

VykLocalizationManager::VykLocalizationManager() : VykMutex(false), mExtension("xlf") {}

VykLocalizationManager::~VykLocalizationManager()
{
    // Handles do not free their records, so the loaded tables must be destroyed explicitly.
    Reset();
}

VykString VykLocalizationManager::GetFolder()
{
    VykMutexGuard guard(*this);
    return mFolder;
}

void VykLocalizationManager::SetFolder(const char* folder)
{
    VykMutexGuard guard(*this);
    if (!vyk_localization_detail::IsEmpty(folder))
        mFolder = folder;
}

VykString VykLocalizationManager::GetPrefix()
{
    VykMutexGuard guard(*this);
    return mPrefix;
}

void VykLocalizationManager::SetPrefix(const char* prefix)
{
    VykMutexGuard guard(*this);
    if (!vyk_localization_detail::IsEmpty(prefix))
        mPrefix = prefix;
}

// With prefix "menu" and language "de" the name is "menu-de.xlf", the pattern ListFolder takes
// apart again.
VykString VykLocalizationManager::GetFileName(const char* language)
{
    VykMutexGuard guard(*this);
    const VykString name = mPrefix + "-" + language + "." + mExtension;
    return VykPathUtils::Bind(mFolder.IsEmpty() ? "./" : mFolder.Buffer(), name, true);
}

void VykLocalizationManager::ListFolder()
{
    const VykString folder = mFolder.IsEmpty() ? VykString("./") : mFolder;
    const int prefixLength = static_cast<int>(mPrefix.GetLen());
    VykFolderIterator iterator;
    if (!iterator.Open(folder))
        return;
    do {
        if (iterator.IsFolder())
            continue;
        const VykString name = iterator.GetName();
        // "<prefix>-<language>.<extension>", the prefix in any letter case and
        // the extension exactly; a name without "-" or language is no table.
        if (name.Left(prefixLength).CompareNoCase(mPrefix) != 0 || name[prefixLength] != '-')
            continue;
        if (VykPathUtils::GetExtensionName(name) != mExtension)
            continue;
        // For "menu-de.xlf" and prefix "menu" this is 11 - 4 - 1 - 3 - 1 = 2, and Mid(5, 2) gives
        // "de". "menu-.xlf" gives 0 and is skipped.
        const int languageLength =
            static_cast<int>(name.GetLen()) - prefixLength - 1 - static_cast<int>(mExtension.GetLen()) - 1;
        if (languageLength < 1)
            continue;
        const VykString language = name.Mid(prefixLength + 1, languageLength);
        // Names that differ only in letter case are one language; the file met first keeps the
        // place.
        if (mLanguages.Find(language))
            continue;
        // The table stays null, so listing parses no file; GetTable loads it on request.
        Language entry;
        entry.fileName = VykPathUtils::Bind(folder, name, true);
        mLanguages.Insert(language, entry);
    } while (iterator.Next());
    iterator.Close();
}

void VykLocalizationManager::Scan()
{
    // Checked once without the lock to keep later calls cheap, and again under it in case another
    // thread has scanned meanwhile.
    if (mScanned.load())
        return;
    VykMutexGuard guard(*this);
    if (mScanned.load())
        return;
    // With an empty prefix nothing is listed, yet the scan counts as done: files for a prefix set
    // afterwards are listed only after Reset.
    if (mLanguages.GetCount() <= 1 && !mPrefix.IsEmpty())
        ListFolder();
    // Must come before GetTable, which calls Scan again on this thread; with the flag still false
    // the two would recurse without end.
    mScanned.store(true);
    if (mCurrent.IsNull())
        mCurrent = GetTable("en");
}

// The current table is a copy of a handle in the map, so it is only nulled, not destroyed a second
// time. The next scan starts from "en" again, whatever language was set before.
void VykLocalizationManager::Reset()
{
    VykMutexGuard guard(*this);
    for (auto* node = mLanguages.First(); node; node = mLanguages.Next(node))
        node->value.table.Destroy();
    mLanguages.Clear();
    mCurrent = VykLocalizationTable();
    mScanned.store(false);
}

int VykLocalizationManager::GetLanguageCount()
{
    Scan();
    VykMutexGuard guard(*this);
    return mLanguages.GetCount();
}

// Indices follow the sorted names and can shift when GetTable adds a language: with "en" and "fr"
// listed, adding "de" moves "en" from 0 to 1.
VykString VykLocalizationManager::GetLanguage(int index)
{
    Scan();
    VykMutexGuard guard(*this);
    if (index < 0 || index >= mLanguages.GetCount())
        return VykString();
    const auto* node = mLanguages.First();
    for (int i = 0; i < index; ++i)
        node = mLanguages.Next(node);
    return node->key;
}

VykLocalizationTable VykLocalizationManager::GetTable(const char* language)
{
    if (vyk_localization_detail::IsEmpty(language))
        return VykLocalizationTable();
    VykMutexGuard guard(*this);
    Scan();
    const VykString key(language);
    if (auto* node = mLanguages.Find(key)) {
        // Loaded under the listed spelling of the language, not the requested one; that spelling
        // is also what the file's target-language is compared with.
        if (node->value.table.IsNull())
            node->value.table = VykLocalizationTable::Load(node->key, node->value.fileName);
        return node->value.table;
    }
    // A language the scan did not list is tried under its expected file name. Only a successful
    // load is inserted, so failed requests do not show up among the languages.
    Language entry;
    entry.fileName = GetFileName(language);
    entry.table = VykLocalizationTable::Load(language, entry.fileName);
    if (entry.table.IsNull())
        return entry.table;
    mLanguages.Insert(key, entry);
    return entry.table;
}

VykLocalizationTable VykLocalizationManager::GetCurrentTable()
{
    VykMutexGuard guard(*this);
    Scan();
    return mCurrent;
}

bool VykLocalizationManager::SetCurrentLanguage(const char* language)
{
    VykMutexGuard guard(*this);
    Scan();
    // The language already in use succeeds without a look-up. A null language falls through to
    // GetTable, whose null handle makes the call return false.
    if (!mCurrent.IsNull() && language &&
        VykCompareNoCase(mCurrent.GetLanguage(), language) == 0)
        return true;
    const VykLocalizationTable table = GetTable(language);
    if (table.IsNull())
        return false;
    // The previous table needs no release, since the map still owns it.
    mCurrent = table;
    return true;
}
