// What the COLLADA writer tests share: a scene exported through the
// registry's COLLADA entry into a temporary folder, the written text, the
// three peer checks (the schema and link validator, the Python loader in its
// strict mode, the assimp command), each a skip when its program is missing,
// and scene-building helpers.
#pragma once

#include "VykColladaTestScene.h"

#include "tests/support/VykOracle.h"
#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/scene/geometry/VykLayer.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/scene/geometry/VykLayerElementArray.h"
#include "vyksdk/scene/geometry/VykMesh.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vyk_collada_test {

// One program's verdict on a written document.
struct PeerResult
{
    bool ran = false;
    bool passed = false;
    std::string output;
};

inline PeerResult RunCommand(const std::string& command)
{
    PeerResult result;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    result.ran = true;
    result.passed = pclose(pipe) == 0;
    return result;
}

inline bool HasProgram(const std::string& path)
{
    return std::system(("test -x " + path + " || command -v " + path + " >/dev/null 2>&1").c_str()) == 0;
}

inline const char* const kValidator = "/usr/lib/opencollada/DAEValidator";

// The schema (offline, through the catalogue beside the fixtures), links
// (unless links is off: documents read from files whose media are absent),
// unique ids and sids.
inline PeerResult Validate(const std::string& path, bool links = true)
{
    if (!VykOracleFound(HasProgram(kValidator), "the COLLADA validator"))
        return {};
    PeerResult result = RunCommand("XML_CATALOG_FILES='" + kFixtures + "xml-catalog.xml' " + kValidator + " '" +
                                   path + "' --check-schema-auto" + (links ? " --check-links" : "") +
                                   " --check-unique-ids --check-unique-sids");
    // The validator reports problems in its output; its exit code follows them.
    result.passed = result.passed && result.output.find("rror") == std::string::npos;
    return result;
}

// The Python loader's strict load of each document, one call for all (its
// start is slow); prints per document the counts of geometries, materials,
// effects, images, cameras, lights, controllers and geometry instances.
inline PeerResult PythonLoad(const std::vector<std::string>& paths)
{
    if (!VykOracleFound(std::system("/usr/bin/python3 -c 'import collada' >/dev/null 2>&1") == 0,
                        "the Python COLLADA loader"))
        return {};
    std::string command = "/usr/bin/python3 -c \"import collada,sys\n"
                          "for p in sys.argv[1:]:\n"
                          " d=collada.Collada(p)\n"
                          " n=len(list(d.scene.objects('geometry'))) if d.scene else 0\n"
                          " print(len(d.geometries),len(d.materials),len(d.effects),len(d.images),len(d.cameras),"
                          "len(d.lights),len(d.controllers),n)\"";
    for (const std::string& path : paths)
        command += " '" + path + "'";
    return RunCommand(command);
}

// The Python loader's strict load of each document, each followed by the
// statements of body with the document as "d" (lines indented by one blank);
// what they print, each document's part after a line "@" and its index.
inline PeerResult PythonQuery(const std::vector<std::string>& paths, const std::string& body)
{
    if (!VykOracleFound(std::system("/usr/bin/python3 -c 'import collada' >/dev/null 2>&1") == 0,
                        "the Python COLLADA loader"))
        return {};
    std::string command = "/usr/bin/python3 -c \"import collada,sys\nfor i,p in enumerate(sys.argv[1:]):\n"
                          " print('@'+str(i))\n d=collada.Collada(p)\n" + body + "\"";
    for (const std::string& path : paths)
        command += " '" + path + "'";
    return RunCommand(command);
}

inline PeerResult AssimpInfo(const std::string& path)
{
    if (!VykOracleFound(HasProgram("assimp"), "assimp"))
        return {};
    return RunCommand("assimp info '" + path + "' -r");
}

// The number after "label" in a line of text; -1 without one.
inline int CountAfter(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ColladaWriterTest : public ColladaTest
{
protected:
    void SetUp() override
    {
        ColladaTest::SetUp();
        mSettings = VykIOSettings::Create(mManager, "IOSRoot");
    }

    // Exports mScene (or scene) to name in the temporary folder; the path.
    std::string Export(const std::string& name, bool expected = true, VykScene* scene = nullptr)
    {
        const std::string path = mFolder.PathOf(name);
        VykExporter* exporter = VykExporter::Create(mManager, "exporter");
        const bool initialized = exporter->Initialize(path.c_str(), -1, mSettings);
        mExported = initialized && exporter->Export(scene ? scene : mScene);
        mStatus = exporter->GetStatus();
        exporter->Destroy();
        EXPECT_EQ(mExported, expected) << mStatus.GetErrorString();
        return path;
    }
    void SetOption(const char* name, bool value)
    {
        mSettings->SetBool((std::string("Export|AdvOptGrp|Collada|") + name).c_str(), value);
    }
    void SetFrameRate(double rate) { mSettings->SetDouble("Export|AdvOptGrp|Collada|FrameRate", rate); }

    // The three peers accept the documents (each peer skipped when missing);
    // pythonLoader off leaves out the Python loader, which does not follow a
    // skin whose source is a morph; assimp off leaves out assimp, which looks
    // a morph's source up with its "#" beside a plain geometry instance.
    void ExpectPeersAccept(const std::vector<std::string>& paths, bool pythonLoader = true, bool assimp = true)
    {
        for (const std::string& path : paths) {
            const PeerResult validated = Validate(path);
            if (validated.ran) {
                EXPECT_TRUE(validated.passed) << path << "\n" << validated.output;
            }
            const PeerResult info = assimp ? AssimpInfo(path) : PeerResult();
            if (info.ran) {
                EXPECT_TRUE(info.passed || info.output.find("File came out empty") != std::string::npos)
                    << path << "\n" << info.output;
            }
        }
        const PeerResult loaded = pythonLoader ? PythonLoad(paths) : PeerResult();
        if (loaded.ran) {
            EXPECT_TRUE(loaded.passed) << loaded.output;
        }
    }
    void ExpectPeersAccept(const std::string& path) { ExpectPeersAccept(std::vector<std::string>{path}); }

    VykNode* AddNode(const char* name, VykNode* parent = nullptr)
    {
        VykNode* node = VykNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    // A unit quad (one polygon of four corners, or two triangles) on a new node.
    VykMesh* AddQuad(VykNode* node, bool triangles = false)
    {
        VykMesh* mesh = VykMesh::Create(mScene, (std::string(node->GetName()) + "Shape").c_str());
        mesh->InitControlPoints(4);
        const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int i = 0; i < 4; ++i)
            mesh->SetControlPointAt(VykVector4(corners[i][0], corners[i][1], 0.0, 1.0), i);
        const int polygons[2][4] = {{0, 1, 2, 3}, {0, 0, 0, 0}};
        if (triangles) {
            const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& face : faces) {
                mesh->BeginPolygon();
                for (int corner : face)
                    mesh->AddPolygon(corner);
                mesh->EndPolygon();
            }
        } else {
            mesh->BeginPolygon();
            for (int corner : polygons[0])
                mesh->AddPolygon(corner);
            mesh->EndPolygon();
        }
        node->SetNodeAttribute(mesh);
        return mesh;
    }

    // The document at path read into a new scene named name; null, with a
    // test failure, when it cannot be read.
    VykScene* ReadBack(const std::string& path, const std::string& name)
    {
        VykScene* back = VykScene::Create(mManager, name.c_str());
        VykColladaReader reader(mManager, 0);
        const bool read = reader.FileOpen(path.c_str()) && reader.Read(back);
        EXPECT_TRUE(read) << path;
        return read ? back : nullptr;
    }

    VykIOSettings* mSettings = nullptr;
    bool mExported = false;
};

} // namespace vyk_collada_test
