// Shared by the reader fuzz targets: the input written to a file of its own
// per process, and, for the VYK targets, a manager with its option tree and a
// target scene of the caller's own that serve many inputs, with the check
// that a refused read leaves that scene as it was.
#pragma once
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykSceneDump.h"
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

// One manager with its option tree serves many inputs (building it is far
// slower than a read); it is made anew now and then so that whatever a read
// left in the manager does not pile up. The target scene holds a node of the
// caller's own; a read that filled it is followed by a fresh one, so that
// the dump taken before each read stays small.
struct Session
{
    VykManager* manager = nullptr;
    VykIOSettings* settings = nullptr;
    VykScene* scene = nullptr;
    std::string before;
    int uses = 0;
    bool filled = true;

    void Renew()
    {
        if (manager)
            manager->Destroy();
        manager = VykManager::Create();
        settings = VykIOSettings::Create(manager, "IOSRoot");
        manager->SetIOSettings(settings);
        scene = nullptr;
        filled = true;
        uses = 0;
    }

    // A tiny caller's scene when the last read filled the target, and the
    // target's dump before the next read.
    void PrepareTarget()
    {
        if (filled) {
            if (scene)
                scene->Destroy(true);
            scene = VykScene::Create(manager, "fuzzScene");
            VykNode* own = VykNode::Create(scene, "callersOwn");
            scene->GetRootNode()->AddChild(own);
            own->FindProperty("Lcl Translation").Set(VykDouble3(1.0, 2.0, 3.0));
            filled = false;
        }
        before = vyk_scene_dump::DumpScene(scene, "");
    }

    // Aborts when a refused read changed the target.
    void CheckRead(bool read, const char* what)
    {
        if (read) {
            filled = true;
            return;
        }
        if (vyk_scene_dump::DumpScene(scene, "") == before)
            return;
        std::fprintf(stderr, "%s: a refused read changed the caller's scene\n", what);
        std::abort();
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
    gSession.PrepareTarget();
    return gSession;
}

} // namespace vyk_reader_fuzz_session
