/*
 * Tests localization tables, which map a key to a translated text, and the manager that finds such
 * tables on disk from a folder, a prefix and a language. Table tests build entries in memory or
 * load XLIFF files, then compare the whole content through EntriesOf, so surplus entries and a
 * changed order fail as well as wrong texts. Tests that write files use the fixture, which gives
 * them a folder of their own, while those that only read share one folder of prepared tables.
 * Tables made or loaded directly are released with Destroy; those obtained from a manager are left
 * to it.
 */
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykLocalization.h"
#include "vyksdk/foundation/VykPathUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vyk_localization_test {

// Joined by literal concatenation, so the macro has to expand to a string literal.
const char* const kFixtures = VYK_TEST_DATA_DIR "/xliff";

// Holds copies of an entry's texts, so a list of them stays valid after the table is destroyed.
struct EntryText
{
    std::string id;
    std::string source;
    std::string target;
    // The vector comparisons in the tests rest on this operator, which compares id, source and
    // target.
    bool operator==(const EntryText&) const = default;
};

// gtest finds this by argument-dependent lookup when a comparison fails, so it has to stay in the
// namespace of EntryText.
std::ostream& operator<<(std::ostream& out, const EntryText& e)
{
    return out << "{" << e.id << ", " << e.source << ", " << e.target << "}";
}

// Reads by index and keeps the table's own order. The expected lists show that order running by
// key, not by insertion.
std::vector<EntryText> EntriesOf(const VykLocalizationTable& table)
{
    std::vector<EntryText> entries;
    for (int i = 0; i < table.GetEntryCount(); ++i) {
        VykString id, source, target;
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(table.GetEntry(i, &id, &source, &target));
        entries.push_back({id.Buffer(), source.Buffer(), target.Buffer()});
    }
    return entries;
}

std::vector<std::string> LanguagesOf(VykLocalizationManager& manager)
{
    std::vector<std::string> languages;
    for (int i = 0; i < manager.GetLanguageCount(); ++i)
        languages.emplace_back(manager.GetLanguage(i).Buffer());
    return languages;
}

// A temporary folder of the test's own, removed afterwards.
class Localization : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mStamp = VykPathUtils::GetTempFileName("", "vykxlftest");
        // Checked before the folder name is derived: an empty stamp would turn it into a plain
        // ".d" in the working directory.
        ASSERT_FALSE(mStamp.IsEmpty());
        mFolder = mStamp + ".d";
        ASSERT_TRUE(VykPathUtils::Create(mFolder));
    }
    // gtest calls this even when an ASSERT in SetUp has failed and the test body was skipped.
    void TearDown() override
    {
        VykPathUtils::Delete(mFolder);
        VykFileUtils::Delete(mStamp);
    }

    // Returns a temporary, which lives until the end of the full expression and so outlasts the
    // call it is passed to.
    VykString PathOf(const char* name) const { return VykPathUtils::Bind(mFolder, name); }

    // Returns void because of the ASSERT inside. A failed open leaves only this helper; the
    // calling test goes on.
    static void WriteAll(const char* path, const char* text)
    {
        std::FILE* file = VykFileUtils::OpenFile(path, "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    }

    // A file that cannot be opened gives an empty string, the same as an empty file. Appending by
    // count keeps NUL bytes.
    static std::string ReadAll(const char* path)
    {
        std::string content;
        std::FILE* file = VykFileUtils::OpenFile(path, "rb");
        if (!file)
            return content;
        char chunk[4096];
        size_t read = 0;
        while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            content.append(chunk, read);
        std::fclose(file);
        return content;
    }

    VykString mStamp;
    VykString mFolder;
};

} // namespace vyk_localization_test

using vyk_localization_test::EntryText;
using vyk_localization_test::Localization;

TEST(LocalizationTable, LooksUpByKeyAndFallsBackToDefaultOrText)
{
    VykLocalizationTable table = VykLocalizationTable::Create("fr");
    // An empty id makes the source the key, so this entry is found as "Open". The next one is
    // stored under "E1", and its source "Close" is no key.
    table.Add("", "Open", "Ouvrir");
    table.Add("E1", "Close", "Fermer");
    struct Case
    {
        const char* text;
        const char* def;
        const char* expected;
        bool contained;
    };
    const Case cases[] = {
        {"Open", nullptr, "Ouvrir", true}, {"E1", "x", "Fermer", true},   {"Close", nullptr, "Close", false},
        {"open", "dflt", "dflt", false},   {"", "dflt", "dflt", false},   {"", nullptr, "", false},
    };
    for (const Case& c : cases) {
        // A miss gives the default if there is one and the text itself otherwise: "Close" with
        // null gives "Close", and "open" gives "dflt" because the case of a key matters.
        EXPECT_STREQ(table.Lookup(c.text, c.def), c.expected) << c.text;
        EXPECT_EQ(table.Contains(c.text), c.contained) << c.text;
    }
    // Null text without a default comes back as null, so the result of a lookup is not always a
    // string.
    EXPECT_EQ(table.Lookup(nullptr), nullptr);
    EXPECT_STREQ(table.GetLanguage(), "fr");
    // Destroy also resets the handle, and the checks below go on using that same handle.
    table.Destroy();
    EXPECT_TRUE(table.IsNull());

    // A null table translates nothing.
    EXPECT_STREQ(table.Lookup("Open"), "Open");
    EXPECT_STREQ(table.Lookup("Open", "d"), "d");
    EXPECT_FALSE(table.Contains("Open"));
    EXPECT_STREQ(table.GetLanguage(), "");
    EXPECT_EQ(table.GetEntryCount(), 0);
    table.Add("a", "b", "c");
    EXPECT_EQ(table.GetEntryCount(), 0);
}

TEST(LocalizationTable, AddsUnderTheIdOrTheSourceAndReplacesEqualKeys)
{
    VykLocalizationTable table = VykLocalizationTable::Create("de");
    table.Add("", "Open", "Oeffnen");
    // An id alone is enough for a key. The next Add with "K" replaces source and target together.
    table.Add("K", "", "Ka");
    table.Add("K", "Source", "Kb");  // same key: the later texts win
    table.Add("", "", "nothing");    // no key
    table.Add(nullptr, nullptr, "nothing");
    // A null target keeps the entry out although its key is valid, so six calls to Add leave two
    // entries.
    table.Add("NoTarget", "x", nullptr);
    EXPECT_EQ(vyk_localization_test::EntriesOf(table),
              (std::vector<EntryText>{{"K", "Source", "Kb"}, {"", "Open", "Oeffnen"}}));

    // Filled beforehand, so that an output set to empty can be told from one left alone.
    VykString id("keep"), target("keep");
    // Index 1 is "Open", stored without an id, so the output becomes empty. Null output pointers
    // are skipped.
    EXPECT_TRUE(table.GetEntry(1, &id, nullptr, nullptr));
    EXPECT_EQ(id, "");
    // Two entries make 2 the first index out of range; the call fails and leaves the output as it
    // was.
    EXPECT_FALSE(table.GetEntry(2, nullptr, nullptr, &target));
    EXPECT_FALSE(table.GetEntry(-1, nullptr, nullptr, &target));
    EXPECT_EQ(target, "keep");
    table.Destroy();
}

TEST(LocalizationTable, ReadsOnlyTheUnitsMeantForItsLanguage)
{
    const VykString file = VykPathUtils::Bind(vyk_localization_test::kFixtures, "VYKLOG-fr.xlf");
    VykLocalizationTable table = VykLocalizationTable::Load("fr", file);
    ASSERT_FALSE(table.IsNull());
    // "Close" has no source element and keeps the one read before it; the unit
    // whose source is not English, the Italian target, the empty target and the
    // files for another source or target language add nothing.
    EXPECT_EQ(vyk_localization_test::EntriesOf(table), (std::vector<EntryText>{
                                                           {"Close", "Open", "Fermer"},
                                                           {"Lang", "Language", "Langue"},
                                                           {"Marks", "Less < and &", "Moins < et &"},
                                                           {"Open", "Open", "Ouvrir"},
                                                           {"Twice", "Twice", "Deux fois"},
                                                       }));
    table.Destroy();

    // Read for another language, the same file gives only that language's units.
    VykLocalizationTable other = VykLocalizationTable::Create("es");
    // Read fills an existing table and selects units by the language that table was created with.
    EXPECT_TRUE(other.Read(file));
    EXPECT_EQ(vyk_localization_test::EntriesOf(other), (std::vector<EntryText>{{"ForSpanish", "For", "Para"}}));
    other.Destroy();
    // The file is the same one as before; the call fails because the table has been destroyed.
    EXPECT_FALSE(other.Read(file));
}

TEST_F(Localization, RefusesMissingAndMalformedFilesAndExternalEntities)
{
    WriteAll(PathOf("secret.txt"), "SECRET");
    // The elements are left open, so the XML is not well formed. Load has to give a null table,
    // not a partly filled one.
    WriteAll(PathOf("broken.xlf"), "<xliff><file source-language=\"en\"><body>");
    // The entity points at a file that really exists, so an expansion would show as "xSECRET" in
    // the target. Unit B follows to show that reading goes on after the reference.
    const std::string entity = std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE xliff [<!ENTITY e SYSTEM \"file://") +
                               PathOf("secret.txt").Buffer() +
                               "\">]>\n<xliff><file source-language=\"en\"><body><trans-unit id=\"A\">"
                               "<target>x&e;</target></trans-unit><trans-unit id=\"B\"><target>b</target>"
                               "</trans-unit></body></file></xliff>";
    WriteAll(PathOf("entity.xlf"), entity.c_str());

    EXPECT_TRUE(VykLocalizationTable::Load("en", PathOf("missing.xlf")).IsNull());
    EXPECT_TRUE(VykLocalizationTable::Load("en", PathOf("broken.xlf")).IsNull());
    EXPECT_TRUE(VykLocalizationTable::Load("en", "").IsNull());
    EXPECT_TRUE(VykLocalizationTable::Load("en", nullptr).IsNull());

    VykLocalizationTable table = VykLocalizationTable::Load("en", PathOf("entity.xlf"));
    ASSERT_FALSE(table.IsNull());
    // The reference adds nothing and "x" stays. Both sources are empty because no unit before them
    // has one to take over.
    EXPECT_EQ(vyk_localization_test::EntriesOf(table), (std::vector<EntryText>{{"A", "", "x"}, {"B", "", "b"}}));
    table.Destroy();
}

TEST_F(Localization, ReadsATableNamedWithBackslashes)
{
    ASSERT_TRUE(VykPathUtils::Create(PathOf("tables")));
    WriteAll(PathOf("tables/t.xlf"), "<xliff><file source-language=\"en\"><body><trans-unit id=\"A\">"
                                     "<target>a</target></trans-unit></body></file></xliff>");
    VykString name = PathOf("tables/t.xlf");
    // Replaces every separator of the full path, not just the last, so Load has to convert all of
    // them to reach the file.
    name.ReplaceChar('/', '\\');
    VykLocalizationTable table = VykLocalizationTable::Load("en", name);
    ASSERT_FALSE(table.IsNull());
    EXPECT_EQ(vyk_localization_test::EntriesOf(table), (std::vector<EntryText>{{"A", "", "a"}}));
    table.Destroy();
}

TEST_F(Localization, SavedTablesReadBackUnchanged)
{
    VykLocalizationTable table = VykLocalizationTable::Create("fr");
    // The three entries differ in what they lack or contain: no id, markup characters with
    // non-ASCII text, and no source.
    table.Add("", "Save", "Enregistrer");
    table.Add("Marks", "a < b & \"c\"", "a < b & \u00ab c \u00bb");
    table.Add("NoSource", "", "Sans source");
    const VykString path = PathOf("VYKLOG-fr.xlf");
    ASSERT_TRUE(table.Save(path));

    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("<xliff version=\"1.2\" xmlns=\"urn:oasis:names:tc:xliff:document:1.2\">"),
              std::string::npos);
    EXPECT_NE(text.find("<file source-language=\"en\" target-language=\"fr\" datatype=\"VYK\">"), std::string::npos);
    EXPECT_NE(text.find("<trans-unit>"), std::string::npos);  // no id attribute for an entry without one
    EXPECT_NE(text.find("<source>Save</source>"), std::string::npos);
    EXPECT_NE(text.find("<target>Enregistrer</target>"), std::string::npos);
    // The fragment stops before the quote, since XML allows a quote in text either plain or
    // escaped.
    EXPECT_NE(text.find("a &lt; b &amp;"), std::string::npos);

    // Every key translates as before. (A unit without an id reads back with its
    // source as id, and one without a source takes the source read before it.)
    VykLocalizationTable loaded = VykLocalizationTable::Load("fr", path);
    ASSERT_FALSE(loaded.IsNull());
    EXPECT_STREQ(loaded.GetLanguage(), "fr");
    // The loop below only asks for known keys, so this count is what catches surplus entries.
    ASSERT_EQ(loaded.GetEntryCount(), table.GetEntryCount());
    for (const EntryText& entry : vyk_localization_test::EntriesOf(table)) {
        // The same key rule as in Add: the entry without an id is looked up by its source "Save".
        const std::string key = entry.id.empty() ? entry.source : entry.id;
        // With the default "missing" a lost key fails clearly instead of falling back to its own
        // text.
        EXPECT_STREQ(loaded.Lookup(key.c_str(), "missing"), entry.target.c_str()) << key;
    }

    // From then on a save and a load change nothing.
    const VykString again = PathOf("again.xlf");
    // The first load has already filled in ids, for example "Save" for the unit without one, so
    // only this second round can be compared entry by entry.
    ASSERT_TRUE(loaded.Save(again));
    VykLocalizationTable reloaded = VykLocalizationTable::Load("fr", again);
    EXPECT_EQ(vyk_localization_test::EntriesOf(reloaded), vyk_localization_test::EntriesOf(loaded));
    reloaded.Destroy();
    loaded.Destroy();

    EXPECT_FALSE(table.Save(""));
    EXPECT_FALSE(table.Save(nullptr));
    // Save does not create missing folders.
    EXPECT_FALSE(table.Save(PathOf("no/such/folder/x.xlf")));
    table.Destroy();
    // The path worked above; a destroyed table refuses it.
    EXPECT_FALSE(table.Save(path));
}

TEST(LocalizationManager, ListsTheLanguagesOfItsFamilyWhateverTheirPrefixCase)
{
    VykLocalizationManager manager;
    manager.SetFolder(vyk_localization_test::kFixtures);
    manager.SetPrefix("VYKLOG");
    // Not listed: VYKLOG-fr.txt and VYKLOG-es.XLF (extension), notes.xlf (prefix),
    // VYKLOG.xlf (no language) and VYKLOGS-it.xlf (no "-" after the prefix).
    EXPECT_EQ(vyk_localization_test::LanguagesOf(manager), (std::vector<std::string>{"DE", "en", "fr"}));
    // No language was chosen, and "en" is current although it is not the first in the list.
    EXPECT_STREQ(manager.GetCurrentTable().GetLanguage(), "en");
    EXPECT_STREQ(manager.GetCurrentTable().Lookup("SceneLoaded"), "Scene {name} loaded");
    EXPECT_EQ(manager.GetLanguage(3), "");
    EXPECT_EQ(manager.GetLanguage(-1), "");

    // The mis-cased file is found under any case of its language and read
    // under the language as listed.
    const VykLocalizationTable german = manager.GetTable("de");
    ASSERT_FALSE(german.IsNull());
    EXPECT_STREQ(german.GetLanguage(), "DE");
    EXPECT_STREQ(german.Lookup("E12"), "Fehler {x}");
    EXPECT_EQ(manager.GetTable("De"), german);

    // The only Spanish file is VYKLOG-es.XLF. Leniency about case covers the prefix and the
    // language, not the extension.
    EXPECT_TRUE(manager.GetTable("es").IsNull());
    EXPECT_TRUE(manager.GetTable("").IsNull());
    EXPECT_TRUE(manager.GetTable(nullptr).IsNull());
}

TEST(LocalizationManager, SwitchesTheCurrentLanguageOnlyToALoadableTable)
{
    VykLocalizationManager manager;
    manager.SetFolder(vyk_localization_test::kFixtures);
    manager.SetPrefix("VYKLOG");
    struct Case
    {
        const char* language;
        bool accepted;
        const char* current;
    };
    // The rows share one manager and depend on their order: "it" is refused and leaves the "fr" of
    // the row before. An accepted language is reported as its file spells it, so "de" gives "DE".
    const Case cases[] = {
        {"FR", true, "fr"}, {"it", false, "fr"}, {nullptr, false, "fr"},
        {"fr", true, "fr"}, {"de", true, "DE"},  {"EN", true, "en"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager.SetCurrentLanguage(c.language), c.accepted) << (c.language ? c.language : "(null)");
        EXPECT_STREQ(manager.GetCurrentTable().GetLanguage(), c.current);
    }
}

TEST_F(Localization, ManagerFindsNothingWithoutFilesAndScansAgainAfterReset)
{
    VykLocalizationManager* manager = new VykLocalizationManager();
    manager->SetFolder(mFolder);
    manager->SetPrefix("APP");
    EXPECT_EQ(manager->GetLanguageCount(), 0);
    // Without an "en" file there is no current table, yet a lookup through the null table still
    // returns the text.
    EXPECT_TRUE(manager->GetCurrentTable().IsNull());
    EXPECT_FALSE(manager->SetCurrentLanguage("en"));
    EXPECT_STREQ(manager->GetCurrentTable().Lookup("Open"), "Open");

    // Files added later are seen after Reset, or at once when asked for by name.
    WriteAll(PathOf("APP-it.xlf"), "<xliff><file source-language=\"en\"><body><trans-unit>"
                                   "<source>Open</source><target>Apri</target></trans-unit></body></file></xliff>");
    // Still 0: the earlier scan is kept, and the new file goes unnoticed.
    EXPECT_EQ(manager->GetLanguageCount(), 0);
    // Asking by name reaches the file without a Reset and also adds the language to the list, so
    // the count below is 1.
    const VykLocalizationTable italian = manager->GetTable("it");
    ASSERT_FALSE(italian.IsNull());
    EXPECT_STREQ(italian.Lookup("Open"), "Apri");
    EXPECT_EQ(manager->GetLanguageCount(), 1);

    // A table without units still counts as loadable: it is listed and becomes the current one.
    WriteAll(PathOf("APP-en.xlf"), "<xliff><file source-language=\"en\"><body/></file></xliff>");
    manager->Reset();
    EXPECT_EQ(vyk_localization_test::LanguagesOf(*manager), (std::vector<std::string>{"en", "it"}));
    EXPECT_STREQ(manager->GetCurrentTable().GetLanguage(), "en");
    delete manager;
}

TEST(LocalizationManager, KeepsFolderAndPrefixWhenGivenNothingAndNamesFiles)
{
    VykLocalizationManager manager;
    EXPECT_EQ(manager.GetFolder(), "");
    EXPECT_EQ(manager.GetPrefix(), "");
    // The name is folder, prefix, "-", language and ".xlf"; empty parts simply drop out.
    EXPECT_EQ(manager.GetFileName("en"), "-en.xlf");
    manager.SetPrefix("VYKLOG");
    // Empty and null are ignored, so a prefix once set cannot be cleared this way. The folder
    // below behaves the same.
    manager.SetPrefix("");
    manager.SetPrefix(nullptr);
    EXPECT_EQ(manager.GetPrefix(), "VYKLOG");
    EXPECT_EQ(manager.GetFileName("en"), "VYKLOG-en.xlf");
    manager.SetFolder("/data/tables/");
    manager.SetFolder("");
    EXPECT_EQ(manager.GetFolder(), "/data/tables/");
    // The folder keeps its trailing slash, and no second one is put in.
    EXPECT_EQ(manager.GetFileName("fr"), "/data/tables/VYKLOG-fr.xlf");
}

TEST(LocalizationManager, StaysConsistentWhileThreadsResetAndReadIt)
{
    VykLocalizationManager manager;
    manager.SetFolder(vyk_localization_test::kFixtures);
    manager.SetPrefix("VYKLOG");
    // Results are not checked inside the threads, because a Reset may fall between two calls. The
    // threads are there to provoke a crash or a broken list.
    auto reader = [&manager] {
        for (int i = 0; i < 100; ++i) {
            manager.SetCurrentLanguage(i % 2 ? "fr" : "de");
            manager.GetLanguageCount();
            manager.GetLanguage(1);
        }
    };
    auto resetter = [&manager] {
        for (int i = 0; i < 100; ++i)
            manager.Reset();
    };
    std::thread a(reader);
    std::thread b(reader);
    std::thread c(resetter);
    // All three threads hold a reference to the manager, so they must end before it goes out of
    // scope and before the list is checked.
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(vyk_localization_test::LanguagesOf(manager), (std::vector<std::string>{"DE", "en", "fr"}));
}
