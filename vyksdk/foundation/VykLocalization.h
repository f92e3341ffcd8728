// Localisation: XLIFF 1.2 translation tables (one language each) and the
// manager that finds a family of tables (a file-name prefix in a folder),
// loads them on demand and keeps a current language.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykMap.h"
#include "vyksdk/foundation/VykMutex.h"
#include "vyksdk/foundation/VykString.h"

#include <atomic>
#include <cstddef>

// A handle to one language's translations, looked up by identifier or by the
// English source text. Copies of a handle share the table; Destroy ends it.
// Every operation accepts a null handle and then finds nothing.
class VykLocalizationTable
{
public:
    VykLocalizationTable() = default;

    static VykLocalizationTable Create(const char* language);
    // A table read from an XLIFF file; a null handle when the file does not exist
    // or cannot be parsed.
    static VykLocalizationTable Load(const char* language, const char* fileName);

    // Releases the entries, their texts and the language; the handle becomes null.
    void Destroy();

    bool IsNull() const { return mRecord == nullptr; }
    explicit operator bool() const { return mRecord != nullptr; }
    bool operator==(const VykLocalizationTable& other) const { return mRecord == other.mRecord; }

    // "" for a null handle.
    const char* GetLanguage() const;

    // The target of the entry keyed by text when there is one; otherwise def when
    // it is not null; otherwise text. An empty text never matches.
    const char* Lookup(const char* text, const char* def = nullptr) const;
    bool Contains(const char* text) const;

    // Adds an entry keyed by the id, or by the source when the id is empty;
    // nothing without a target or without a key. A key present already gets the
    // new texts.
    void Add(const char* id, const char* source, const char* target);

    int GetEntryCount() const;
    // The entry at index in key order; each output that is given receives its
    // text. False for an index outside the entries.
    bool GetEntry(int index, VykString* id, VykString* source, VykString* target) const;

    // Reads an XLIFF file into this table; false for a null handle or a file that
    // does not exist or cannot be parsed.
    bool Read(const char* fileName) const;
    // Writes the table as XLIFF; false for a null or empty name, a null handle or
    // a failed write.
    bool Save(const char* fileName) const;

private:
    struct Record;
    explicit VykLocalizationTable(Record* record) : mRecord(record) {}

    Record* mRecord = nullptr;
};

// Case-insensitive (ASCII) order of language names.
struct VykLanguageOrder
{
    bool operator()(const VykString& a, const VykString& b) const;
};

// One family of tables: the files "<prefix>-<language>.<extension>" in a folder.
// Tables are loaded at their first request and stay owned by the manager until
// Reset or destruction. Every operation holds the manager's own (re-entrant) lock.
class VykLocalizationManager : public VykMutex
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    VykLocalizationManager();
    ~VykLocalizationManager() override;
    VykLocalizationManager(const VykLocalizationManager&) = delete;
    VykLocalizationManager& operator=(const VykLocalizationManager&) = delete;

    // An empty folder stands for the current folder. Setting null or "" is ignored.
    VykString GetFolder();
    void SetFolder(const char* folder);
    VykString GetPrefix();
    void SetPrefix(const char* prefix);

    // The file of a language: folder, prefix, "-", language, ".", extension.
    VykString GetFileName(const char* language);

    // Lists the folder's table files once; later calls do nothing until Reset.
    void Scan();
    // Destroys every loaded table and forgets the languages, so that the next
    // request scans again. Handles given out before must not be used afterwards.
    void Reset();

    // The languages found, in case-insensitive order; "" for an index outside them.
    int GetLanguageCount();
    VykString GetLanguage(int index);

    // The table of a language (matched ignoring case), loaded on its first
    // request; a null handle when there is none. A table that cannot be loaded
    // is tried again at the next request.
    VykLocalizationTable GetTable(const char* language);
    // After the first scan: the current table ("en" unless set), possibly null.
    VykLocalizationTable GetCurrentTable();
    // Makes the language's table current; false, keeping the current table, when
    // the language has no loadable table.
    bool SetCurrentLanguage(const char* language);

private:
    // A language as listed or requested: its table (null until loaded) and the
    // file it is read from.
    struct Language
    {
        VykLocalizationTable table;
        VykString fileName;
    };

    void ListFolder();

    VykString mFolder;
    VykString mPrefix;
    VykString mExtension;
    std::atomic<bool> mScanned{false};
    VykMap<VykString, Language, VykLanguageOrder> mLanguages;
    VykLocalizationTable mCurrent;
};
