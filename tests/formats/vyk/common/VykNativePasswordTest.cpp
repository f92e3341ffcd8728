// The password of a written VYK file: an encrypted file, or a binary one
// whose caller turned protection on, is written only with a password, which
// a reader then needs; without one nothing is written, the file already at
// the path is kept, and the status and the issue log say once what to set.
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "vyksdk/formats/vyk/v6/VykNativeWriter6.h"
#include "vyksdk/formats/vyk/v7/VykNativeWriter7.h"
#include "vyksdk/io/VykOptionPaths.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vyk_native_password_test {

constexpr const char* kRefusal = "No password given for an encrypted file: ";
constexpr const char* kOldBytes = "the user's earlier file";

// What an export leaves.
enum class Outcome
{
    Refused,    // nothing written, the old file kept
    Protected,  // read only with the password
    Open,       // read without a password
};

// The texts of the postings of range that hold text.
int PostingsHolding(const VykIssueLog& log, VykIssueRange range, const std::string& text)
{
    int count = 0;
    const int end = range.end < 0 ? log.GetPostingCount() : range.end;
    for (int i = range.first; i < end; ++i) {
        const VykIssuePosting* posting = log.GetPostingAt(i);
        const VykString* detail = posting && posting->entry ? posting->entry->GetDetail(posting->textIndex) : nullptr;
        if (detail && std::string(detail->Buffer()).find(text) != std::string::npos)
            ++count;
    }
    return count;
}

class NativePassword : public vyk7_test::NativeVyk7
{
protected:
    void SetUp() override
    {
        NativeVyk7::SetUp();
        mLog = VykIssueLog::Create(mManager, "", "");
        mScene = VykScene::Create(mManager, "protected");
        mScene->GetRootNode()->AddChild(VykNode::Create(mScene, "node"));
    }

    // Exports the scene over an earlier file at path with the writer entry;
    // the exporter's status text ("" when written) and the postings of its
    // run that hold the refusal.
    std::string ExportOver(const std::string& path, int format, int& refusals)
    {
        MakeFile(path.substr(path.rfind('/') + 1), kOldBytes);
        VykExporter* exporter = VykExporter::Create(mManager, "");
        EXPECT_TRUE(exporter->Initialize(path.c_str(), format, mSettings));
        const bool written = exporter->Export(mScene, false);
        std::string message = written ? "" : exporter->GetStatus().GetErrorString();
        if (!written) {
            EXPECT_EQ(exporter->GetStatus().GetCode(), VykStatus::InvalidPassword) << message;
        }
        refusals = PostingsHolding(*mLog, exporter->GetIssueRange(), kRefusal);
        exporter->Destroy();
        return message;
    }

    // The importer's status code when path is read with password.
    int ImportWith(const std::string& path, const char* password)
    {
        mSettings->SetString(kVykImportVykPassword, password);
        VykScene* read = VykScene::Create(mManager, "read");
        const int code = Import(read, path);
        read->Destroy();
        return code;
    }

    void ExpectOutcome(const std::string& path, int format, Outcome expected)
    {
        int refusals = 0;
        const std::string message = ExportOver(path, format, refusals);
        if (expected == Outcome::Refused) {
            EXPECT_EQ(message.rfind(kRefusal + path, 0), 0u) << message;
            EXPECT_NE(message.find(kVykExportVykPassword), std::string::npos) << message;
            EXPECT_EQ(refusals, 1);
            EXPECT_EQ(ReadAll(path), kOldBytes);
            return;
        }
        ASSERT_EQ(message, "");
        EXPECT_EQ(refusals, 0);
        if (expected == Outcome::Open) {
            EXPECT_EQ(ImportWith(path, ""), 0);
            return;
        }
        EXPECT_EQ(ImportWith(path, ""), VykStatus::InvalidPassword);
        EXPECT_EQ(ImportWith(path, "wrong"), VykStatus::InvalidPassword);
        EXPECT_EQ(ImportWith(path, "secret"), 0);
    }

    VykIssueLog* mLog = nullptr;
    VykScene* mScene = nullptr;
};

TEST_F(NativePassword, AFileIsProtectedWhenAskedAndRefusedWithoutAPassword)
{
    // The registry's writer entries: VYK 7 binary, ASCII, encrypted; VYK 6 the same.
    struct Form
    {
        const char* name;
        int format;
    };
    const Form forms[] = {{"7 binary", 0}, {"7 ascii", 1}, {"7 encrypted", 2},
                          {"6 binary", 3}, {"6 ascii", 4}, {"6 encrypted", 5}};
    struct Case
    {
        bool enabled;
        const char* password;
        // For a binary, a text and an encrypted file.
        Outcome binary;
        Outcome ascii;
        Outcome encrypted;
    };
    const Case cases[] = {
        {false, "", Outcome::Open, Outcome::Open, Outcome::Refused},
        {false, "secret", Outcome::Open, Outcome::Open, Outcome::Protected},
        {true, "", Outcome::Refused, Outcome::Refused, Outcome::Refused},
        {true, "secret", Outcome::Protected, Outcome::Open, Outcome::Protected},
    };
    for (const Case& c : cases) {
        mSettings->SetBool(kVykExportVykPasswordEnabled, c.enabled);
        mSettings->SetString(kVykExportVykPassword, c.password);
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(form.name) + (c.enabled ? ", enabled, \"" : ", not enabled, \"") + c.password +
                         "\"");
            const int kind = form.format % 3;
            const Outcome expected = kind == 0 ? c.binary : kind == 1 ? c.ascii : c.encrypted;
            ExpectOutcome(PathOf("out" + std::to_string(form.format) + ".vyk"), form.format, expected);
        }
    }
}

TEST_F(NativePassword, AWriterDrivenDirectlyRefusesBeforeWritingAndKeepsTheEarlierFile)
{
    // A writer without an exporter has no options: an encrypted file has no
    // password, a binary one was not asked for one.
    using Construct = VykFileWriter* (*)(VykManager*, VykExporter*, int, int, VykStatus*);
    struct Case
    {
        const char* name;
        Construct construct;
        int fileType;
        bool written;
    };
    const Case cases[] = {
        {"7 encrypted", &VykNativeWriter7::Construct, 2, false},
        {"6 encrypted", &VykNativeWriter6::Construct, 2, false},
        {"7 binary", &VykNativeWriter7::Construct, 1, true},
        {"6 binary", &VykNativeWriter6::Construct, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = MakeFile("direct.vyk", kOldBytes);
        VykStatus status;
        std::unique_ptr<VykFileWriter> writer(c.construct(mManager, nullptr, c.fileType, 0, &status));
        const int postings = mLog->GetPostingCount();
        ASSERT_TRUE(writer->FileCreate(path.c_str())) << status.GetErrorString();
        EXPECT_EQ(writer->Write(mScene), c.written) << status.GetErrorString();
        EXPECT_EQ(writer->FileClose(), c.written) << status.GetErrorString();
        const std::string message = status.GetErrorString();
        if (c.written) {
            EXPECT_EQ(status.GetCode(), VykStatus::Success) << message;
            EXPECT_NE(ReadAll(path), kOldBytes);
            continue;
        }
        EXPECT_EQ(status.GetCode(), VykStatus::InvalidPassword);
        EXPECT_EQ(message.rfind(kRefusal + path, 0), 0u) << message;
        EXPECT_EQ(PostingsHolding(*mLog, VykIssueRange{postings, -1}, kRefusal), 1);
        EXPECT_EQ(ReadAll(path), kOldBytes);
    }
}

} // namespace vyk_native_password_test
