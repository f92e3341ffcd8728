// Imports arbitrary bytes as a TRC file (first byte even) or an AOA file
// (first byte odd), options step included, then writes the markers it made
// back out in the same format, so both the readers and the writers see
// hostile headers, names and frames.
#include "fuzz/VykReaderFuzzSession.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/formats/motion/VykAoaPlugins.h"
#include "vyksdk/formats/motion/VykTrcPlugins.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Runs one marker file through a reader and, if that succeeds, a matching writer, holding both by
// their motion base classes so a single path serves both formats. The first byte only picks the
// format; the remaining bytes become the file. The manager, scene and option tree are made anew on
// each call, and the reader and writer share that one tree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_reader_fuzz_session;
    // An empty input has no byte to choose by, and size - 1 below would wrap round.
    if (size == 0)
        return 0;
    // Only the lowest bit counts: 0x54 gives TRC and 0x41 gives AOA.
    const bool trc = (data[0] & 1) == 0;
    static const std::string trcInput = ProcessInputPath("vyk_marker_fuzz_", ".trc");
    static const std::string aoaInput = ProcessInputPath("vyk_marker_fuzz_", ".aoa");
    static const std::string output = ProcessInputPath("vyk_marker_fuzz_out_", trc ? ".trc" : ".aoa");
    const std::string& input = trc ? trcInput : aoaInput;
    // A one-byte input writes an empty file. This return comes before the manager exists, so
    // nothing needs destroying.
    if (!WriteInputTo(input, data + 1, size - 1))
        return 0;
    VykManager* manager = VykManager::Create();
    VykScene* scene = VykScene::Create(manager, "fuzz");
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    VykStatus status;
    bool read = false;
    {
        std::unique_ptr<VykMotionReader> reader;
        if (trc)
            reader = std::make_unique<VykTrcReader>(manager, 0, &status);
        else
            reader = std::make_unique<VykOpticalReader>(manager, 0, false, &status);
        reader->SetSettings(settings);
        if (reader->FileOpen(input.c_str()))
            read = reader->Read(scene);
    }
    VykNode* root = scene->GetRootNode();
    // Writing needs exactly one node under the root, whose children are then all selected.
    if (read && root->GetChildCount() == 1) {
        VykNode* segment = root->GetChild(0);
        for (int i = 0; i < segment->GetChildCount(); ++i)
            segment->GetChild(i)->SetSelected(true);
        std::unique_ptr<VykMotionWriter> writer;
        if (trc)
            writer = std::make_unique<VykTrcWriter>(manager, 0, &status);
        else
            writer = std::make_unique<VykOpticalWriter>(manager, 0, false, &status);
        writer->SetSettings(settings);
        if (writer->FileCreate(output.c_str())) {
            writer->GetWriteOptions();
            // Set after GetWriteOptions, so nothing that call stores can replace the 3 before
            // Write runs.
            settings->SetInt("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 3);
            writer->Write(scene);
            writer->FileClose();
        }
    }
    manager->Destroy();
    return 0;
}
