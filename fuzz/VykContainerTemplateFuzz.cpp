// Feeds arbitrary input to the XML file readers: the container template
// reader and the XML layer's file read, with a walk over every node and the
// typed attribute reads. The first byte picks how the rest is used:
//   even: the bytes of a template file;
//   odd:  a file name, given as it stands (relative) in a sandbox folder,
//         the current folder, that holds a FIFO ("fifo"), a gzip'd template
//         ("packed.gz"), a folder and a plain template. Names never leave
//         the sandbox: leading separators and ".." are dropped.
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/foundation/VykXml.h"
#include "vyksdk/scene/document/VykContainerTemplate.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vyk_container_template_fuzz {

// A gzip'd "<templates><template><extends template="a"/></template></templates>".
const unsigned char kPackedTemplate[] = {
    0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xb3, 0x29, 0x49, 0xcd, 0x2d, 0xc8, 0x49,
    0x2c, 0x49, 0x2d, 0xb6, 0xb3, 0x81, 0x31, 0xed, 0x6c, 0x52, 0x2b, 0x4a, 0x52, 0xf3, 0x52, 0x8a, 0x15,
    0x60, 0x22, 0xb6, 0x4a, 0x89, 0x4a, 0xfa, 0x76, 0x36, 0xfa, 0x08, 0x15, 0xfa, 0x08, 0x7d, 0x00, 0x24,
    0x36, 0x61, 0x5a, 0x43, 0x00, 0x00, 0x00,
};

struct Session {
    Session()
        : manager(VykManager::Create()),
          folder(VykPathUtils::GetTempFileName(VykPathUtils::GetTempFolder(), "vykfz")),
          containerTemplate(VykContainerTemplate::Create(manager, "fuzz"))
    {
        // The unique name becomes the sandbox folder.
        std::remove(folder);
        VykPathUtils::Create(folder);
        path = folder + "/input.xml";
        mkfifo(folder + "/fifo", 0600);
        VykPathUtils::Create(folder + "/folder");
        if (std::FILE* packed = std::fopen(folder + "/packed.gz", "wb")) {
            std::fwrite(kPackedTemplate, 1, sizeof(kPackedTemplate), packed);
            std::fclose(packed);
        }
        if (std::FILE* plain = std::fopen(folder + "/plain.xml", "wb")) {
            std::fputs("<templates><template><extends template=\"a\"/></template></templates>", plain);
            std::fclose(plain);
        }
        VykPathUtils::SetCurrentFolder(folder);
    }

    VykManager* manager;
    VykString folder;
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
    VykPathUtils::Delete(gSession->folder);
    delete gSession;
    gSession = nullptr;
}

bool TouchNode(xmlNodePtr node, void*)
{
    if (node->type != XML_ELEMENT_NODE)
        return true;
    for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
        const char* name = reinterpret_cast<const char*>(attribute->name);
        VykXmlGetAttributeString(node, name);
        VykXmlGetAttributeFloat(node, name, 0.0f);
        VykXmlGetAttributeInt(node, name, 0);
        VykXmlGetAttributeBool(node, name, false);
    }
    VykXmlFindChild(node, "extends");
    return true;
}

// The name as a relative path inside the sandbox.
VykString SandboxName(const uint8_t* data, size_t size)
{
    std::string name(reinterpret_cast<const char*>(data), size);
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    for (size_t at; (at = name.find("..")) != std::string::npos;)
        name.erase(at, 2);
    while (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        name.erase(0, 1);
    return VykString(name.c_str());
}

void ReadAll(const char* path)
{
    Session& session = *gSession;
    VykArray<VykString*> list;
    session.containerTemplate->ParseTemplate(path, list);
    VykContainerTemplate::FreeStringList(list);

    xmlDocPtr document = VykXmlReadDocumentFile(path, 0, session.manager->GetLogSinkList());
    if (document) {
        VykXmlWalk(xmlDocGetRootElement(document), TouchNode, nullptr);
        VykXmlFreeDocument(document);
    }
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
    using namespace vyk_container_template_fuzz;
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        ReadAll(SandboxName(data + 1, size - 1));
        return 0;
    }
    std::FILE* file = std::fopen(gSession->path, "wb");
    if (!file)
        return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    ReadAll(gSession->path);
    return 0;
}
