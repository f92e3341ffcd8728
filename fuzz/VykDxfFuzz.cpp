// Imports arbitrary bytes as a DXF drawing: the first byte picks the object
// derivation (by layer, entity or block, and an unknown one) and the weld
// option; the rest is the drawing, read into a scene holding a node of the
// caller's own that a refused read must leave as it was. What was read is
// written out as DXF.
#include "fuzz/VykReaderFuzzSession.h"
#include "vyksdk/formats/dxf/VykDxfFormat.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/dxf/VykDxfReader.h"
#include "vyksdk/formats/dxf/VykDxfWriter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_reader_fuzz_session;
    if (size < 1)
        return 0;
    static const std::string input = ProcessInputPath("vyk_dxf_fuzz_", ".dxf");
    static const std::string output = ProcessInputPath("vyk_dxf_fuzz_out_", ".dxf");
    if (!WriteInputTo(input, data + 1, size - 1))
        return 0;
    VykManager* manager = VykManager::Create();
    VykIssueLog::Create(manager, VykString(), VykString());
    VykScene* scene = VykScene::Create(manager, "fuzz");
    VykIOSettings* settings = VykIOSettings::Create(manager, "IOSRoot");
    VykFillDxfImportOptions(settings);
    VykFillDxfExportOptions(settings);
    settings->SetEnum("Import|AdvOptGrp|Dxf|ObjectDerivation", data[0] & 3);
    settings->SetBool("Import|AdvOptGrp|Dxf|WeldVertices", (data[0] & 4) != 0);
    settings->SetBool("Import|AdvOptGrp|Dxf|ReferenceNode", (data[0] & 8) != 0);
    // A node of the caller's own, which a refused read must leave as it was.
    VykNode* own = VykNode::Create(scene, "callersOwn");
    scene->GetRootNode()->AddChild(own);
    const std::string before = vyk_scene_dump::DumpScene(scene, "");
    VykStatus status;
    bool read = false;
    {
        VykDxfReader reader(manager, 1, &status);
        reader.SetSettings(settings);
        read = reader.FileOpen(input.c_str()) && reader.Read(scene);
    }
    if (!read && vyk_scene_dump::DumpScene(scene, "") != before) {
        std::fprintf(stderr, "DXF: a refused read changed the caller's scene\n");
        std::abort();
    }
    if (read) {
        VykDxfWriter writer(manager, 6, &status);
        writer.SetSettings(settings);
        if (writer.FileCreate(output.c_str()))
            writer.Write(scene);
    }
    VykIssueLog::Destroy(manager);
    manager->Destroy();
    return 0;
}
