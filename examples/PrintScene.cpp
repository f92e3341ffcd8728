// Reads a scene file of any supported format and prints what the import
// reported (each message with its severity), then the node tree with the type
// of each node's attribute, its materials and animation stacks.
//   PrintScene FILE
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/iocore/base/VykIssueLog.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykClassId.h"
#include "vyksdk/kernel/VykManager.h"

#include <cstdio>
#include <string>

static void PrintNode(const VykNode* node, int depth)
{
    const VykNodeAttribute* attribute = node->GetNodeAttribute();
    std::printf("%*s%s [%s]\n", 2 * depth, "", node->GetName(), attribute ? attribute->GetTypeName() : "-");
    for (int i = 0; i < node->GetChildCount(); ++i)
        PrintNode(node->GetChild(i), depth + 1);
}

// One line per message of the run: "warning: Reading or writing file. <detail>".
static void PrintIssues(const VykIssueLog& log, VykIssueRange run)
{
    VykIssueList issues(log, eVykIssueAnyClass, VykIssueList::eByPosting, false, run);
    for (const VykIssueEntry* issue = issues.First(); issue; issue = issues.Next()) {
        std::string detail = issue->GetDetailCount() > 0 ? issue->GetDetail(0)->Buffer() : "";
        while (!detail.empty() && detail.back() == '\n')
            detail.pop_back();
        std::printf("%s: %s %s\n", VykIssueLog::GetSeverityName(issue->GetClass()), issue->GetName().Buffer(),
                    detail.c_str());
    }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    // The manager owns every object made below; destroying it frees them all.
    VykManager* manager = VykManager::Create();
    manager->SetIOSettings(VykIOSettings::Create(manager, "IOSRoot"));
    VykScene* scene = VykScene::Create(manager, "scene");
    // Readers and writers report their warnings and errors only to an issue
    // log that exists: create it before the import.
    VykIssueLog* log = VykIssueLog::Create(manager, "", "");

    // Format -1: the reader is chosen by the file's extension.
    VykImporter* importer = VykImporter::Create(manager, "");
    const bool read = importer->Initialize(argv[1], -1, manager->GetIOSettings()) && importer->Import(scene);
    if (!read)
        std::fprintf(stderr, "%s: %s\n", argv[1], importer->GetStatus().GetErrorString());
    // The messages of this import alone, also when it failed.
    PrintIssues(*log, importer->GetIssueRange());
    importer->Destroy();

    if (read) {
        PrintNode(scene->GetRootNode(), 0);
        for (int i = 0; i < scene->GetMaterialCount(); ++i)
            std::printf("material %s [%s]\n", scene->GetMaterial(i)->GetName(),
                        scene->GetMaterial(i)->GetClassId().GetName());
        for (int i = 0; i < scene->GetMemberCount<VykAnimStack>(); ++i) {
            const VykAnimStack* stack = scene->GetMember<VykAnimStack>(i);
            const VykTimeSpan span = stack->GetLocalTimeSpan();
            std::printf("animation stack %s: %d layer(s), %g s to %g s\n", stack->GetName(), stack->GetLayerCount(),
                        span.GetStart().GetSecondDouble(), span.GetStop().GetSecondDouble());
        }
    }
    manager->Destroy();
    return read ? 0 : 1;
}
