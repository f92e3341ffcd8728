// A blob value's byte count comes from the file: the reader checks it
// against the bytes the value's block holds before it sizes anything, and a
// blob shorter than its count is refused like short embedded content.
#include "tests/formats/vyk/v7/VykNativeVyk7CraftedFile.h"
#include "tests/formats/vyk/v7/VykNativeVyk7TestSupport.h"
#include "tests/support/VykAddressSpaceLimit.h"

#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/kernel/VykProperty.h"

#include <climits>
#include <cstring>
#include <string>

namespace vyk7_test {

class NativeVyk7BlobCount : public NativeVyk7
{
protected:
    // A scene file whose global settings hold the user blob "b" claiming
    // count bytes, of which present follow in one "BinaryData" chunk.
    std::string WriteBlobFile(int32_t count, const std::string& present, bool binary)
    {
        const std::string path = PathOf(std::string("blob") + std::to_string(mFiles++) + ".vyk");
        CraftedFile file;
        file.binary = binary;
        file.after = [&](VykFieldIO& io) {
            io.BeginWriteField("GlobalSettings");
            io.BeginWriteBlock();
            io.BeginWriteField("Properties70");
            io.BeginWriteBlock();
            io.BeginWriteField("P");
            io.WriteString("b");
            io.WriteString("Blob");
            io.WriteString("");
            io.WriteString("U");
            io.WriteInt(count);
            io.BeginWriteBlock();
            io.BeginWriteField("BinaryData");
            io.WriteRaw(present.data(), static_cast<int32_t>(present.size()));
            io.EndWriteField();
            io.EndWriteBlockAndField();
            io.EndWriteBlockAndField();
            io.EndWriteBlockAndField();
        };
        file.Write(path);
        return path;
    }

    // Imports the file; the blob's size, -1 when the status is not the
    // damaged-chunk error.
    int64_t ReadBlobSize(const std::string& path)
    {
        VykImporter* importer = VykImporter::Create(mManager, "");
        int64_t size = -1;
        if (importer->Initialize(path.c_str(), -1, mSettings)) {
            VykScene* read = VykScene::Create(mManager, "target");
            importer->Import(read, false);
            const VykStatus& status = importer->GetStatus();
            if (status.GetCode() == VykStatus::UnknownError &&
                std::strcmp(status.GetErrorString(), "Error decoding binary data chunk. The file may be corrupted.") == 0)
                size = read->GetGlobalSettings()->FindProperty("b").GetBlob().GetSize();
        }
        importer->Destroy();
        return size;
    }

    int mFiles = 0;
};

TEST_F(NativeVyk7BlobCount, ACountBeyondTheBytesPresentIsAnErrorAndSizesNothing)
{
#ifdef VYK_ADDRESS_LIMIT_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory leaves no address-space limit to set";
#else
    const struct {
        const char* what;
        int32_t count;
        bool binary;
    } cases[] = {
        {"binary, the largest count", INT32_MAX, true},
        {"ascii, the largest count", INT32_MAX, false},
        {"binary, six bytes short", 10, true},
        {"ascii, six bytes short", 10, false},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases)
        paths.push_back(WriteBlobFile(c.count, "abcd", c.binary));
    // In a child whose address space may grow by 256 MiB only: a count
    // that sized the blob would not get its block.
    VykExpectWithinAddressHeadroom([&] {
        bool asExpected = true;
        for (const std::string& path : paths)
            asExpected = ReadBlobSize(path) == 0 && asExpected;
        return asExpected;
    });
#endif
    // A blob whose count its bytes meet still reads.
    for (const bool binary : {true, false}) {
        SCOPED_TRACE(binary ? "whole, binary" : "whole, ascii");
        const std::string path = WriteBlobFile(4, "abcd", binary);
        VykScene* read = VykScene::Create(mManager, "target");
        ASSERT_EQ(Import(read, path), 0);
        const VykBlob blob = read->GetGlobalSettings()->FindProperty("b").GetBlob();
        ASSERT_EQ(blob.GetSize(), 4);
        EXPECT_EQ(std::string(static_cast<const char*>(blob.GetData()), 4), "abcd");
    }
}

} // namespace vyk7_test
