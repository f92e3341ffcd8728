// Opens arbitrary bytes as a zip archive with the zip reader, extracting into
// a fresh private folder per input, and imports what it chose. Every path the
// extraction made must lie inside that folder; the folder is removed after.
#include "fuzz/VykReaderFuzzSession.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/zip/VykZipReader.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vyk_zip_fuzz {

namespace fs = std::filesystem;

// The number of entries directly in a folder (the sandbox around the
// extraction folder must hold only the input and that folder).
size_t ZipFuzzEntries(const std::string& folder)
{
    std::error_code ec;
    size_t n = 0;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

} // namespace vyk_zip_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_zip_fuzz;
    using namespace vyk_reader_fuzz_session;
    // A sandbox per process: the input and the extraction folder only.
    static const std::string sandbox = [] {
        std::string path = ProcessInputPath("vyk_zip_fuzz_", "");
        fs::create_directories(path);
        return path;
    }();
    const std::string input = sandbox + "/in.zip";
    const std::string folder = sandbox + "/x";
    if (!WriteInputTo(input, data, size))
        return 0;
    // Small limits keep each input fast; the same code runs with the real ones.
    VykZipLimits& limits = VykZipExtractionLimits();
    limits.maxTotalBytes = 8 << 20;
    limits.maxEntries = 200;
    VykManager* manager = VykManager::Create();
    VykIssueLog::Create(manager, VykString(), VykString());
    VykScene* scene = VykScene::Create(manager, "fuzz");
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    manager->SetIOSettings(settings);
    VykStatus status;
    {
        VykZipReader reader(manager, 14, &status, folder.c_str());
        reader.SetSettings(settings);
        if (reader.FileOpen(input.c_str()))
            reader.Read(scene);
    }
    VykIssueLog::Destroy(manager);
    manager->Destroy();
    if (ZipFuzzEntries(sandbox) > 2)
        abort(); // something was written beside the extraction folder
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
