// A VYK 5 import reports its progress: the file's records make the total
// (the importer's statistics), each record read is one step of it, and the
// run ends at 100. Old-layout files as the writer makes them (binary
// and ASCII) and a new-layout file.
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/scene/document/VykStatistics.h"

#include "tests/formats/vyk/v5/VykNative5TestSupport.h"

#include <string>
#include <vector>

namespace vyk5_progress_test {

using vyk5_test::Native5;
using vyk5_test::WriteCrafted;

bool Record(void* userData, float percent, const char*)
{
    static_cast<std::vector<float>*>(userData)->push_back(percent);
    return true;
}

class Native5Progress : public Native5
{
protected:
    // A scene of count nodes below the root.
    VykScene* Nodes(int count)
    {
        VykScene* scene = VykScene::Create(mManager, "nodes");
        for (int i = 0; i < count; ++i)
            scene->GetRootNode()->AddChild(VykNode::Create(scene, ("n" + std::to_string(i)).c_str()));
        return scene;
    }

    // The records the importer counts and the percentages it reports.
    struct Run
    {
        int total = 0;
        std::vector<float> percents;
    };

    Run Import(const std::string& path)
    {
        Run run;
        VykImporter* importer = VykImporter::Create(mManager, "");
        if (importer->Initialize(path.c_str(), -1, mSettings)) {
            VykStatistics statistics;
            importer->GetStatistics(&statistics);
            VykString name;
            for (int i = 0; i < statistics.GetNbItems(); ++i) {
                int32_t count = 0;
                if (statistics.GetItemPair(i, name, count))
                    run.total += count;
            }
            importer->SetProgressCallback(&Record, &run.percents);
            EXPECT_TRUE(importer->Import(VykScene::Create(mManager, "read"), false));
        }
        importer->Destroy();
        return run;
    }

    // One report per record, its share of the total, then 100 at the end.
    static void ExpectSteps(const Run& run, int records)
    {
        EXPECT_EQ(run.total, records);
        ASSERT_EQ(run.percents.size(), static_cast<size_t>(records) + 1);
        for (int i = 0; i < records; ++i)
            EXPECT_FLOAT_EQ(run.percents[i], 100.0f * static_cast<float>(i + 1) / static_cast<float>(records)) << i;
        EXPECT_EQ(run.percents.back(), 100.0f);
    }
};

TEST_F(Native5Progress, EveryModelOfAWrittenFileIsAStepOfTheTotal)
{
    for (const int fileType : {1, 0}) {
        SCOPED_TRACE(fileType);
        const std::string path = PathOf("nodes" + std::to_string(fileType) + ".vyk");
        ASSERT_TRUE(WriteFile(Nodes(4), path, fileType));
        // The records are the four models (the writer adds none of its own
        // for a scene without cameras).
        ExpectSteps(Import(path), 4);
    }
}

TEST_F(Native5Progress, EveryObjectOfANewLayoutFileIsAStepOfTheTotal)
{
    const std::string path = PathOf("objects.vyk");
    WriteCrafted(path, 5800, [](VykFieldIO& io) {
        vyk_crafted_fields::BareDefinitions(io, {"Model"}, 100);
        io.BeginWriteField("Objects");
        io.BeginWriteBlock();
        for (const char* name : {"Model::A", "Model::B", "Model::C"}) {
            io.BeginWriteField("Model");
            io.WriteString(name);
            io.WriteString("Null");
            io.BeginWriteBlock();
            io.WriteIntField("Version", 232);
            io.EndWriteBlockAndField();
        }
        io.EndWriteBlockAndField();
    });
    ExpectSteps(Import(path), 3);
}

} // namespace vyk5_progress_test
