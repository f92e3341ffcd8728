// Feeds arbitrary bytes, as a preset file, to VykIOSettings::ReadXMLFile on a
// complete option tree (standard groups and every built-in format's group).
#include "vyksdk/formats/3ds/Vyk3dsFormat.h"
#include "vyksdk/formats/collada/VykColladaFormat.h"
#include "vyksdk/formats/dxf/VykDxfFormat.h"
#include "vyksdk/formats/motion/VykMotionFormat.h"
#include "vyksdk/formats/obj/VykObjFormat.h"
#include "vyksdk/formats/vyk/VykNativeFormat.h"
#include "vyksdk/io/VykFormatRegistry.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vyk_io_settings_preset_fuzz {

// The built-in formats' fillers, readers then writers, as a registry runs them.
constexpr VykIOSettingsFillFunc kFillers[] = {
    VykFillVykImportOptions,   VykFillDxfImportOptions,    VykFillObjImportOptions,
    VykFill3dsImportOptions,   VykFillBvhImportOptions,    VykFillHtrImportOptions,
    VykFillTrcImportOptions,   VykFillAsfImportOptions,    VykFillAmcImportOptions,
    VykFillMotionBaseImportOptions, VykFillVykExportOptions, VykFillDxfExportOptions,
    VykFillObjExportOptions,   VykFillColladaExportOptions, VykFillBvhExportOptions,
    VykFillHtrExportOptions,   VykFillTrcExportOptions,    VykFillAsfExportOptions,
    VykFillAmcExportOptions,   VykFillMotionBaseExportOptions,
};

struct Session {
    Session()
        : manager(VykManager::Create()),
          path(VykPathUtils::GetTempFileName(VykPathUtils::GetTempFolder(), "vykfz"))
    {
    }

    VykManager* manager;
    VykString path;
};

Session* gSession = nullptr;

void EndSession()
{
    gSession->manager->Destroy();
    std::remove(gSession->path);
    delete gSession;
    gSession = nullptr;
}

} // namespace vyk_io_settings_preset_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vyk_io_settings_preset_fuzz::gSession = new vyk_io_settings_preset_fuzz::Session();
    std::atexit(vyk_io_settings_preset_fuzz::EndSession);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_io_settings_preset_fuzz;
    Session& session = *gSession;
    std::FILE* file = std::fopen(session.path, "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    // A fresh tree per input keeps every run reproducible from its input alone.
    VykIOSettings* settings = VykIOSettings::Create(session.manager, "IOSRoot");
    for (VykIOSettingsFillFunc fill : kFillers)
        fill(settings);
    settings->ReadXMLFile(session.path);
    settings->Destroy();
    return 0;
}
