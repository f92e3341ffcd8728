// The VYK export options that choose the file: "ExportFileVersion" names the
// version a writer writes when its caller set none (a writer chosen by the
// file name takes the VYK 6 writer for a VYK 6 version), "AsciiVyk" the
// ASCII form of a writer chosen by the file name; a writer chosen by index
// keeps its form and major version and notes a version it cannot write.
#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"

#include <fstream>
#include <string>

namespace vyk_native_option_version_test {

using vyk7_test::NativeVyk7;

class NativeOptionVersion : public NativeVyk7
{
protected:
    void SetUp() override
    {
        NativeVyk7::SetUp();
        mLog = VykIssueLog::Create(mManager, "", "");
    }

    // Selects the option's item of that text.
    void ChooseVersion(const char* identifier)
    {
        const VykProperty option = mSettings->FindProperty(kVykExportVykFileVersion);
        const int index = VykIOSettings::FindEnumItemIn(option, identifier, false);
        ASSERT_GE(index, 0) << identifier;
        mSettings->SetEnum(kVykExportVykFileVersion, index);
    }

    int Notes() const
    {
        const VykIssueEntry* entry = mLog->GetEntry(VykIssueLog::eConversionLimit);
        return entry ? entry->GetDetailCount() : 0;
    }

    struct Written
    {
        int headerVersion = 0;
        bool ascii = false;
        int notes = 0;
    };

    // Writes a one-node scene with the writer entry (-1: by the file name),
    // reads it back and tells its header version and form.
    Written WriteOne(const std::string& name, int format, const char* callerVersion = nullptr)
    {
        Written written;
        VykScene* scene = VykScene::Create(mManager, "scene");
        VykNode* node = VykNode::Create(scene, "node");
        scene->GetRootNode()->AddChild(node);
        const int before = Notes();
        const std::string path = PathOf(name);
        EXPECT_TRUE(Export(scene, path, format, callerVersion));
        written.notes = Notes() - before;
        scene->Destroy();

        std::ifstream in(path, std::ios::binary);
        written.ascii = in.get() == ';';
        VykImporter* importer = VykImporter::Create(mManager, "");
        EXPECT_TRUE(importer->Initialize(path.c_str(), -1, mSettings));
        int major = 0;
        int minor = 0;
        int revision = 0;
        importer->GetFileVersion(major, minor, revision);
        written.headerVersion = major * 1000 + minor * 100 + revision;
        importer->Destroy();
        VykScene* read = VykScene::Create(mManager, "read");
        EXPECT_EQ(Import(read, path), 0);
        EXPECT_NE(read->FindNodeByName("node"), nullptr);
        read->Destroy();
        return written;
    }

    VykIssueLog* mLog = nullptr;
};

TEST_F(NativeOptionVersion, EveryVersionOfTheOptionIsWrittenByTheWriterChosenByTheFileName)
{
    const struct {
        const char* identifier;
        int headerVersion;
    } cases[] = {
        {"VYK202000", 7700}, {"VYK201900", 7700}, {"VYK201800", 7500}, {"VYK201600", 7500},
        {"VYK201400", 7400}, {"VYK201300", 7300}, {"VYK201200", 7200}, {"VYK201100", 7100},
        {"VYK201000", 6100}, {"VYK200900", 6100}, {"VYK200611", 6100},
    };
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        ChooseVersion(c.identifier);
        const Written written = WriteOne("version" + std::to_string(count++) + ".vyk", -1);
        EXPECT_EQ(written.headerVersion, c.headerVersion);
        EXPECT_FALSE(written.ascii);
        EXPECT_EQ(written.notes, 0);
    }
    EXPECT_EQ(count, static_cast<int>(mSettings->FindProperty(kVykExportVykFileVersion).GetEnumCount()));
}

TEST_F(NativeOptionVersion, AWriterChosenByIndexKeepsItsMajorVersionAndNotesOneItCannotWrite)
{
    const struct {
        int format;
        const char* identifier;
        const char* callerVersion;
        int headerVersion;
        int notes;
    } cases[] = {
        // VYK binary: a VYK 6 version is noted, the newest VYK 7 written.
        {0, "VYK201000", nullptr, 7700, 1},
        {0, "VYK201300", nullptr, 7300, 0},
        // VYK 6.0 binary: a VYK 7 version is noted, VYK 6 written; the
        // option's default names no choice.
        {3, "VYK201400", nullptr, 6100, 1},
        {3, "VYK202000", nullptr, 6100, 0},
        {3, "VYK200900", nullptr, 6100, 0},
        // The caller's version keeps priority over the option's.
        {-1, "VYK201000", "VYK201400", 7400, 0},
        {0, "VYK201000", "VYK201200", 7200, 0},
    };
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + c.identifier);
        ChooseVersion(c.identifier);
        const Written written = WriteOne("indexed" + std::to_string(count++) + ".vyk", c.format, c.callerVersion);
        EXPECT_EQ(written.headerVersion, c.headerVersion);
        EXPECT_EQ(written.notes, c.notes);
    }
}

TEST_F(NativeOptionVersion, TheAsciiTypeActsOnAWriterChosenByTheFileName)
{
    const struct {
        int format;
        const char* identifier;
        bool ascii;
        int headerVersion;
    } cases[] = {
        {-1, "VYK202000", true, 7700},
        {-1, "VYK201000", true, 6100},
        // Chosen by index: the writer's own form.
        {0, "VYK202000", false, 7700},
        {3, "VYK202000", false, 6100},
    };
    mSettings->SetEnum(kVykExportVykAscii, 1);
    int count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " " + c.identifier);
        ChooseVersion(c.identifier);
        const Written written = WriteOne("typed" + std::to_string(count++) + ".vyk", c.format);
        EXPECT_EQ(written.ascii, c.ascii);
        EXPECT_EQ(written.headerVersion, c.headerVersion);
    }
}

} // namespace vyk_native_option_version_test
