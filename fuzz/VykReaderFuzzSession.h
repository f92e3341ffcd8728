// Shared by the reader fuzz targets: the input written to a file of its own
// per process, and, for the VYK targets, a manager with its option tree and target scene that
// serve many inputs.
#pragma once
#include "vyksdk/fileio/VykIOSettings.h"
#include "vyksdk/objectmodel/VykManager.h"
#include "vyksdk/objectmodel/VykScene.h"

#include "tests/support/VykTestTempFolderCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace vyk_reader_fuzz_session {

// A file of this process's own (stem, process id, extension) in a folder of
// its own under the temporary folder, removed when the process ends.
inline std::string ProcessInputPath(const char* stem, const char* extension)
{
    static const VykTestTempFolder folder("vykreaderfuzz");
    return folder.Prefix() + stem + std::to_string(getpid()) + extension;
}

// Writes the input whole to path; false when it cannot.
inline bool WriteInputTo(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// The VYK targets' file, rewritten for every input.
inline const std::string& InputPath()
{
    static const std::string path = ProcessInputPath("vyk_reader_fuzz_", ".vyk");
    return path;
}

inline bool WriteInput(const uint8_t* data, size_t size)
{
    return WriteInputTo(InputPath(), data, size);
}

// One manager with its option tree and one target scene serve many inputs
// (building them is far slower than a read; a read empties the scene before
// it fills it); they are made anew now and then so that whatever a read left
// in the manager does not pile up.
struct Session
{
    VykManager* manager = nullptr;
    VykIOSettings* settings = nullptr;
    VykScene* scene = nullptr;
    int uses = 0;

    void Renew()
    {
        if (manager)
            manager->Destroy();
        manager = VykManager::Create();
        settings = VykIOSettings::Create(manager, "IOSRoot");
        manager->SetIOSettings(settings);
        scene = VykScene::Create(manager, "fuzzScene");
        uses = 0;
    }
};

inline Session gSession;

// The process-wide class registry goes with the static destructors: the last
// session's manager must go before them.
inline void EndSession()
{
    if (gSession.manager)
        gSession.manager->Destroy();
    gSession.manager = nullptr;
}

// The session for the next input, renewed every 256 inputs; the read
// options of the call.
inline Session& UseSession(bool relaxed)
{
    if (!gSession.manager)
        std::atexit(&EndSession);
    if (!gSession.manager || ++gSession.uses > 256)
        gSession.Renew();
    gSession.settings->SetBool("Import|AdvOptGrp|FileFormat|Vyk|RelaxedVykCheck", relaxed);
    gSession.settings->SetString("Import|AdvOptGrp|FileFormat|Vyk|Password", "");
    return gSession;
}

} // namespace vyk_reader_fuzz_session
