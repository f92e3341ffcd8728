// The end the VYK 7 and 6 reads share: a read that fails leaves no trace of
// its media folder in the document, one that succeeds records it.
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "vyksdk/formats/vyk/v6/VykNativeReader6.h"
#include "vyksdk/formats/vyk/v7/VykNativeReader7.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vyk7_test::NativeVyk7;

class NativeReadTail : public NativeVyk7
{
};

TEST_F(NativeReadTail, OnlyASuccessfulReadRecordsTheMediaFolder)
{
    struct Case {
        const char* what;
        int format;  // the writer entry: 0 VYK 7 binary, 3 VYK 6 binary
        bool cut;    // the file loses its last byte: its footer is damaged
        bool read;
    };
    const Case cases[] = {
        {"VYK 7, whole", 0, false, true},
        {"VYK 7, cut", 0, true, false},
        {"VYK 6, whole", 3, false, true},
        {"VYK 6, cut", 3, true, false},
    };
    VykScene* scene = VykScene::Create(mManager, "myScene");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string whole = PathOf("tail.vyk");
        ASSERT_TRUE(Export(scene, whole, c.format));
        const std::string bytes = ReadAll(whole);
        const std::string path = c.cut ? MakeFile("cut.vyk", bytes.substr(0, bytes.size() - 1)) : whole;
        std::unique_ptr<VykFileReader> reader;
        if (c.format == 0)
            reader = std::make_unique<VykNativeReader7>(mManager, nullptr, 0, nullptr);
        else
            reader = std::make_unique<VykNativeReader6>(mManager, nullptr, 0, nullptr);
        ASSERT_TRUE(reader->FileOpen(path.c_str()));
        reader->SetEmbeddingExtractionFolder("/media/chosen/");
        VykDocument* read = VykDocument::Create(mManager, "plain");
        const VykDocumentInfo* before = read->GetDocumentInfo();
        EXPECT_EQ(reader->Read(read), c.read);
        const VykDocumentInfo* after = read->GetDocumentInfo();
        if (c.read) {
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(after->EmbeddedUrl.GetString(), "/media/chosen/");
        } else {
            EXPECT_EQ(after, before);
            EXPECT_EQ(after ? after->EmbeddedUrl.GetString() : VykString(), "") << "a failed read recorded media";
        }
    }
}

} // namespace
