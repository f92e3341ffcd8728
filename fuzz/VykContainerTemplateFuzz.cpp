// Feeds arbitrary bytes, as a template file, to the container template
// reader and releases what it appends.
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/objectmodel/VykContainerTemplate.h"
#include "vyksdk/objectmodel/VykManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vyk_container_template_fuzz {

struct Session {
    Session()
        : manager(VykManager::Create()),
          path(VykPathUtils::GetTempFileName(VykPathUtils::GetTempFolder(), "vykfz")),
          containerTemplate(VykContainerTemplate::Create(manager, "fuzz"))
    {
    }

    VykManager* manager;
    VykString path;
    VykContainerTemplate* containerTemplate;
};

Session* gSession = nullptr;

// The session lives for the whole run; ending it at exit keeps the leak
// checker's report to what the inputs leave behind.
void EndSession()
{
    gSession->containerTemplate->Destroy();
    gSession->manager->Destroy();
    std::remove(gSession->path);
    delete gSession;
    gSession = nullptr;
}

} // namespace vyk_container_template_fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vyk_container_template_fuzz::gSession = new vyk_container_template_fuzz::Session();
    std::atexit(vyk_container_template_fuzz::EndSession);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyk_container_template_fuzz::Session& session = *vyk_container_template_fuzz::gSession;
    std::FILE* file = std::fopen(session.path, "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    VykArray<VykString*> list;
    session.containerTemplate->ParseTemplate(session.path, list);
    VykContainerTemplate::FreeStringList(list);
    return 0;
}
