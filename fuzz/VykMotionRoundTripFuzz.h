// Shared by the skeleton-motion fuzz targets: the input read by the reader
// plug-in (options step included), then the chain it made written back out
// by the writer plug-in, so both see hostile skeletons and curves.
#pragma once

#include "fuzz/VykReaderFuzzSession.h"

#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstddef>
#include <cstdint>
#include <string>

template <typename Reader, typename Writer>
int VykMotionRoundTripFuzz(const std::string& input, const std::string& output, const uint8_t* data, size_t size)
{
    if (!vyk_reader_fuzz_session::WriteInputTo(input, data, size))
        return 0;
    // One manager and option tree serve many inputs (building them is far
    // slower than a read); the scene is emptied for each.
    vyk_reader_fuzz_session::Session& session = vyk_reader_fuzz_session::UseSession(false);
    VykManager* manager = session.manager;
    VykScene* scene = session.scene;
    VykIOSettings* settings = session.settings;
    scene->Clear();
    VykStatus status;
    bool read = false;
    {
        Reader reader(manager, 0, &status);
        reader.SetSettings(settings);
        if (reader.FileOpen(input.c_str())) {
            reader.GetReadOptions(true);
            read = reader.Read(scene);
        }
    }
    VykNode* root = scene->GetRootNode();
    if (read && root->GetChildCount() == 1 && root->GetChild(0)->GetChildCount() >= 1) {
        root->GetChild(0)->GetChild(0)->SetSelected(true);
        Writer writer(manager, 0, &status);
        writer.SetSettings(settings);
        if (writer.FileCreate(output.c_str())) {
            writer.GetWriteOptions();
            settings->SetInt("Export|AdvOptGrp|FileFormat|Motion_Base|MotionFrameCount", 3);
            writer.Write(scene);
            writer.FileClose();
        }
    }
    return 0;
}
