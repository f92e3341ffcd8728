// Reading a cache description of 10,000 channels beside libxml2 parsing the
// same file alone.
#include "components/qx/qxcache/qxCacheDescription.h"
#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/platform/VykPlatformDirectory.h"
#include "vyksdk/foundation/platform/VykPlatformDescriptor.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qx_cache_description_bench {

constexpr int32_t kChannels = 10000;

// Writes the description once into the temporary folder; removed at exit.
const std::string& DescriptionFile()
{
    // Runs on the first call only, so both benchmarks read the same file. Each calls
    // DescriptionFile before its loop, which keeps the writing out of the timing.
    static const std::string path = [] {
        char* folder = VykPlatformGetTempFolder();
        // The file name is appended without a separator, which is why the fallback folder ends in
        // a slash. The string copies the folder's text, so the folder can be freed right after.
        const std::string name =
            std::string(folder ? folder : "/tmp/") + "qxbench-" + std::to_string(VykPlatformProcessId()) + ".xml";
        VykFree(folder);
        qxCacheDescription description(qxString(name.c_str(), qxString::kUtf8));
        description.setCacheType(2);
        description.setVersion(qxString(u"2.0"));
        description.setTimeRange(0, 25000);
        for (int32_t i = 0; i < kChannels; ++i) {
            qxString channel;
            // Five digits keep all names equally long and distinct, from channel_00000 to
            // channel_09999.
            channel.Format("channel_%05d", i);
            description.addChannel(channel, 3, qxString(u"Points"), i % 2, 250, 0, 25000);
        }
        description.write();
        std::atexit([] { std::remove(DescriptionFile().c_str()); });
        return name;
    }();
    return path;
}

void ReadDescription(benchmark::State& state)
{
    const qxString path(DescriptionFile().c_str(), qxString::kUtf8);
    for (auto _ : state) {
        // A new description each time, so every iteration reads into an empty object and the
        // channel count cannot be left over from an earlier pass.
        qxCacheDescription description(path);
        if (!description.read() || description.channelCount() != kChannels)
            state.SkipWithError("the description did not read");
        benchmark::DoNotOptimize(description.channelCount());
    }
}
BENCHMARK(ReadDescription)->Unit(benchmark::kMillisecond);

// Includes building and freeing the document tree but takes nothing out of it, so the gap to
// ReadDescription is what the description adds to the parse. XML_PARSE_NONET keeps the parser from
// fetching anything over the network.
void LibXml2ParseAlone(benchmark::State& state)
{
    const std::string& path = DescriptionFile();
    for (auto _ : state) {
        xmlDocPtr document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(document);
        xmlFreeDoc(document);
    }
}
BENCHMARK(LibXml2ParseAlone)->Unit(benchmark::kMillisecond);

} // namespace qx_cache_description_bench
