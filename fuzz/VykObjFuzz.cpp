// One input split at its first NUL byte into an OBJ file and the MTL library
// it may name ("mtllib f.mtl"), imported, exported as OBJ with its material
// file, and the written file read again. A manager serves many inputs (making
// one is far slower than an import); the scenes and the issue log are new for
// each input, the target scene is the session's, holding a node of the
// caller's own that a refused read must leave as it was.
#include "fuzz/VykReaderFuzzSession.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/formats/obj/VykObjReader.h"
#include "vyksdk/formats/obj/VykObjWriter.h"
#include "vyksdk/foundation/VykStatus.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include "tests/support/VykTestTempFolderCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace vyk_obj_fuzz {

// A folder of this process, so the material library has a fixed name; removed
// when the process ends.
std::string Folder()
{
    static const VykTestTempFolder folder("vykobjfuzz");
    return folder.Path();
}

bool WriteBytes(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    return true;
}

bool ReadInto(VykManager* manager, VykIOSettings* settings, const std::string& path, VykScene* scene)
{
    VykStatus status;
    VykObjReader reader(manager, 0, &status);
    reader.SetSettings(settings);
    const bool read = reader.FileOpen(path.c_str()) && reader.Read(scene);
    reader.FileClose();
    return read;
}

} // namespace vyk_obj_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vyk_obj_fuzz;
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t objSize = split ? static_cast<size_t>(split - data) : size;
    const std::string obj = Folder() + "/f.obj";
    const std::string mtl = Folder() + "/f.mtl";
    if (!WriteBytes(obj, data, objSize) || !WriteBytes(mtl, split ? split + 1 : data, split ? size - objSize - 1 : 0))
        return 0;
    vyk_reader_fuzz_session::Session& session = vyk_reader_fuzz_session::UseSession(false);
    VykManager* manager = session.manager;
    VykIOSettings* settings = session.settings;
    VykIssueLog::Create(manager, VykString(), VykString());
    // The target holds the caller's own node: a refused read must leave it as it was.
    session.PrepareTarget();
    VykScene* scene = session.scene;
    VykScene* again = nullptr;
    const bool read = ReadInto(manager, settings, obj, scene);
    session.CheckRead(read, "OBJ");
    if (read) {
        const std::string out = Folder() + "/out/g.obj";
        VykStatus status;
        {
            VykObjWriter writer(manager, 0, &status);
            writer.SetSettings(settings);
            if (writer.FileCreate(out.c_str())) {
                writer.Write(scene);
                writer.FileClose();
            }
        }
        again = VykScene::Create(manager, "again");
        ReadInto(manager, settings, out, again);
    }
    if (again)
        again->Destroy(true);
    VykIssueLog::Destroy(manager);
    return 0;
}
