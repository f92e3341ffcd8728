// What the COLLADA XML tree gains by taking plain texts after start tags
// (and passing over dropped blank text) itself instead of leaving libxml2 to
// scan them: a whole import, and the tree alone, with that switched on and
// off, beside libxml2's own tree of the same bytes. The documents: a grid
// mesh of 90,000 points made here (one large float_array and <p>), and
// duck.dae. Then the tree of a document of many small nodes, where the cost
// is per element and attribute: beside libxml2's own tree and beside
// libxml2 calling callbacks that do nothing, the least any tree built on it
// can take.
#include "bench/VykBenchHeapPolicy.h"
#include "vyksdk/formats/collada/VykColladaReader.h"
#include "vyksdk/formats/collada/VykColladaXmlTree.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykManager.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/SAX2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace vyk_collada_xml_tree_bench {

// Points along one side: 300 x 300 gives 90,000 points, 270,000 coordinates and 2 x 299 x 299 =
// 178,802 triangles.
constexpr int kGrid = 300;

// The count attributes are worked out from kGrid, as are the loops that write the numbers, so the
// document stays consistent when the grid is resized.
std::string GridDocument()
{
    std::string text = R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
    <asset>
        <unit meter="1" name="meter"/>
        <up_axis>Y_UP</up_axis>
    </asset>
    <library_geometries>
        <geometry id="grid" name="grid">
            <mesh>
                <source id="grid-positions">
                    <float_array id="grid-positions-array" count=")";
    text += std::to_string(3 * kGrid * kGrid) + "\">";
    char number[64];
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            // Only the point at x = 0, y = 0 goes without a leading blank. The point x = 3, y = 4
            // has 12 % 7 = 5 and is written as 0.039000 1.250000 -0.068000. The minus applies to
            // the integer y, so row 0 gives 0.000000 and not a negative zero.
            std::snprintf(number, sizeof number, "%s%.6f %.6f %.6f", x || y ? " " : "", x * 0.013, 0.25 * ((x * y) % 7),
                          -y * 0.017);
            text += number;
        }
    text += R"(</float_array>
                    <technique_common>
                        <accessor source="#grid-positions-array" count=")";
    // The accessor counts points, not numbers: 90,000 with a stride of 3 covers the 270,000 values
    // above.
    text += std::to_string(kGrid * kGrid) + R"(" stride="3">
                            <param name="X" type="float"/>
                            <param name="Y" type="float"/>
                            <param name="Z" type="float"/>
                        </accessor>
                    </technique_common>
                </source>
                <vertices id="grid-vertices">
                    <input semantic="POSITION" source="#grid-positions"/>
                </vertices>
                <triangles count=")";
    // Two triangles for each of the 299 x 299 cells between the points.
    text += std::to_string(2 * (kGrid - 1) * (kGrid - 1)) + R"(">
                    <input semantic="VERTEX" source="#grid-vertices" offset="0"/>
                    <p>)";
    bool first = true;
    for (int y = 0; y + 1 < kGrid; ++y)
        for (int x = 0; x + 1 < kGrid; ++x) {
            // The corners of one cell: a and b lie on row y, c and d below them on the next. The
            // triangles a b d and a d c share the diagonal from a to d, so both wind the same way.
            // The first cell gives 0 1 301 0 301 300. The loops stop one short of the last row and
            // column, which keeps b, c and d inside the grid.
            const int a = y * kGrid + x;
            const int b = a + 1;
            const int c = a + kGrid;
            const int d = c + 1;
            std::snprintf(number, sizeof number, "%s%d %d %d %d %d %d", first ? "" : " ", a, b, d, a, d, c);
            first = false;
            text += number;
        }
    text += R"(</p>
                </triangles>
            </mesh>
        </geometry>
    </library_geometries>
    <library_visual_scenes>
        <visual_scene id="scene" name="scene">
            <node id="gridNode" name="gridNode">
                <instance_geometry url="#grid"/>
            </node>
        </visual_scene>
    </library_visual_scenes>
    <scene>
        <instance_visual_scene url="#scene"/>
    </scene>
</COLLADA>
)";
    return text;
}

// The grid document as a file (the reader reads files), written once.
const std::string& GridPath()
{
    static const std::string path = [] {
        const std::string made =
            (std::filesystem::temp_directory_path() / "vykbench_collada_grid.dae").string();
        // The stream is a temporary, closed at the end of this statement, so the file is flushed
        // before the path is handed out. Binary mode keeps the line ends as GridDocument made
        // them.
        std::ofstream(made, std::ios::binary) << GridDocument();
        return made;
    }();
    return path;
}

std::string DuckPath()
{
    return std::string(VYK_BENCH_DATA_DIR) + "/collada/duck.dae";
}

// Control points and polygons of the scene's first mesh (both 0 without one).
std::pair<int, int> MeshSize(VykScene* scene)
{
    // Geometry of other kinds fails the cast and is passed over; the search ends at the first
    // mesh.
    for (int i = 0; i < scene->GetGeometryCount(); ++i)
        if (auto* mesh = dynamic_cast<VykMesh*>(scene->GetGeometry(i)))
            return {mesh->GetControlPointsCount(), mesh->GetPolygonCount()};
    return {0, 0};
}

// Runs one untimed import for reference, then times imports under the asked setting and compares
// the mesh size of each with the reference. The setting is a static switch shared by the whole
// program, so the order of setting, timing and restoring matters.
void Import(benchmark::State& state, const std::string& path, bool takesTexts)
{
    VykManager* manager = VykManager::Create();
    std::pair<int, int> size;
    // The mesh read with the switch on is what the timed imports must give.
    {
        // Set outright, so the reference does not depend on what ran before.
        VykColladaXmlTree::SetTakesTextsDirectly(true);
        VykScene* scene = VykScene::Create(manager, "expected");
        VykColladaReader reader(manager, 0);
        // A refusal here marks the run as skipped, and the timed loop below then makes no
        // iterations.
        if (!reader.FileOpen(path.c_str()) || !reader.Read(scene))
            state.SkipWithError("the COLLADA reader refused the file");
        // The size has to be taken before the scene that owns the mesh is destroyed.
        size = MeshSize(scene);
        scene->Destroy();
    }
    VykColladaXmlTree::SetTakesTextsDirectly(takesTexts);
    for (auto _ : state) {
        VykScene* scene = VykScene::Create(manager, "bench");
        VykColladaReader reader(manager, 0);
        // MeshSize runs only after a successful read. It is part of the timed work under both
        // settings, so it does not favour either.
        if (!reader.FileOpen(path.c_str()) || !reader.Read(scene) || MeshSize(scene) != size) {
            state.SkipWithError("the import differs with the switch off");
            // The break passes over the Destroy at the end of the loop body, so the scene is
            // released here. The code after the loop still runs and restores the switch.
            scene->Destroy();
            break;
        }
        scene->Destroy();
    }
    // Benchmarks such as BM_TreeNodeHeavy do not set the switch themselves; left off, it would
    // change their figures.
    VykColladaXmlTree::SetTakesTextsDirectly(true);
    manager->Destroy();
}

// Each document is run as a pair that differs only in the switch, so the gap between Taken and
// Scanned is what taking the texts directly saves in a whole import.
void BM_ImportGridTextsTaken(benchmark::State& state) { Import(state, GridPath(), true); }
void BM_ImportGridTextsScanned(benchmark::State& state) { Import(state, GridPath(), false); }
void BM_ImportDuckTextsTaken(benchmark::State& state) { Import(state, DuckPath(), true); }
void BM_ImportDuckTextsScanned(benchmark::State& state) { Import(state, DuckPath(), false); }
BENCHMARK(BM_ImportGridTextsTaken)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportGridTextsScanned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportDuckTextsTaken)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportDuckTextsScanned)->Unit(benchmark::kMillisecond);

// Parses from memory, with the document built before the loop, so neither file reading nor text
// building is timed.
void Tree(benchmark::State& state, bool takesTexts)
{
    const std::string bytes = GridDocument();
    VykColladaXmlTree::SetTakesTextsDirectly(takesTexts);
    for (auto _ : state) {
        // Made inside the loop, so building the tree and tearing it down are both in the figure,
        // as xmlFreeDoc is in libxml2's.
        VykColladaXmlTree tree;
        if (!tree.Parse(bytes.data(), bytes.size(), "grid.dae", 256))
            state.SkipWithError("the tree refused the document");
        benchmark::DoNotOptimize(tree.GetRoot());
    }
    VykColladaXmlTree::SetTakesTextsDirectly(true);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_TreeGridTextsTaken(benchmark::State& state) { Tree(state, true); }
void BM_TreeGridTextsScanned(benchmark::State& state) { Tree(state, false); }
BENCHMARK(BM_TreeGridTextsTaken)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeGridTextsScanned)->Unit(benchmark::kMillisecond);

// libxml2's own tree of the same bytes and options, for scale.
void BM_TreeGridLibxml2(benchmark::State& state)
{
    const std::string bytes = GridDocument();
    for (auto _ : state) {
        // XML_PARSE_HUGE lifts libxml2's built-in size limits and XML_PARSE_NOBLANKS drops the
        // blank text between elements. The other flags keep it off the network and silent. The
        // length parameter is an int, which the few megabytes of the grid fit easily.
        xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "grid.dae", nullptr,
                                           XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOWARNING |
                                               XML_PARSE_NOERROR | XML_PARSE_NOBLANKS);
        if (!document)
            state.SkipWithError("libxml2 refused the document");
        xmlFreeDoc(document);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_TreeGridLibxml2)->Unit(benchmark::kMillisecond);

// A visual scene of count nodes, each with an id, a name, a type, two
// transforms with sids and an instance: the shape of the reader's node-heavy
// import benchmark.
std::string NodeHeavyDocument(int count)
{
    // The instances point at a box geometry that this document does not contain. That does not
    // matter here, since these benchmarks build trees and resolve no references.
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                       "  <library_visual_scenes><visual_scene id=\"scene\" name=\"scene\">\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // Node 12345 is named n12345, with the translation 45.5 123.25 0 and a rotation of 105
        // degrees, the remainder of 12345 by 360. The decimals are fixed text after an integer, so
        // no floating-point formatting is involved.
        text += "    <node id=\"n" + n + "\" name=\"n" + n + "\" type=\"NODE\"><translate sid=\"location\">" +
                std::to_string(i % 100) + ".5 " + std::to_string(i / 100) + ".25 0</translate>" +
                "<rotate sid=\"rotationZ\">0 0 1 " + std::to_string(i % 360) + "</rotate>" +
                "<instance_geometry url=\"#box\" name=\"n" + n + "\"/></node>\n";
    }
    return text + "  </visual_scene></library_visual_scenes>\n</COLLADA>\n";
}

// Runs with whatever setting the switch holds; Import and Tree both put it back to on.
void BM_TreeNodeHeavy(benchmark::State& state)
{
    const std::string bytes = NodeHeavyDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        VykColladaXmlTree tree;
        if (!tree.Parse(bytes.data(), bytes.size(), "nodes.dae", 256))
            state.SkipWithError("the tree refused the document");
        benchmark::DoNotOptimize(tree.GetRoot());
    }
    // Items are nodes, not elements: each node brings four elements, itself, two transforms and
    // the instance.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TreeNodeHeavy)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_TreeNodeHeavyLibxml2(benchmark::State& state)
{
    const std::string bytes = NodeHeavyDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The same flags as in the grid benchmark, so blank text is dropped here too.
        xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "nodes.dae", nullptr,
                                           XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOWARNING |
                                               XML_PARSE_NOERROR | XML_PARSE_NOBLANKS);
        if (!document)
            state.SkipWithError("libxml2 refused the document");
        xmlFreeDoc(document);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TreeNodeHeavyLibxml2)->Arg(20000)->Unit(benchmark::kMillisecond);

// libxml2's parse with element and text callbacks that do nothing.
void BM_TreeNodeHeavyEmptyCallbacks(benchmark::State& state)
{
    const std::string bytes = NodeHeavyDocument(static_cast<int>(state.range(0)));
    // xmlSAXVersion fills in the standard SAX2 handlers and marks the table as version 2, without
    // which libxml2 would not call the namespace-aware callbacks set below. The handlers not
    // replaced stay in force, among them the start of the document, which is why there is still a
    // document to free.
    xmlSAXHandler sax{};
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**, int, int,
                            const xmlChar**) {};
    sax.endElementNs = [](void*, const xmlChar*, const xmlChar*, const xmlChar*) {};
    sax.characters = [](void*, const xmlChar*, int) {};
    // With XML_PARSE_NOBLANKS, text judged to be blank comes here instead of to characters, so
    // both are emptied.
    sax.ignorableWhitespace = [](void*, const xmlChar*, int) {};
    for (auto _ : state) {
        xmlParserCtxtPtr parser = xmlNewParserCtxt();
        // xmlSAXVersion returns 0 on success. The parser owns its handler table, so the prepared
        // one is copied over its contents; the pointer stays as it was and is freed with the
        // parser.
        if (!parser || xmlSAXVersion(parser->sax, 2) != 0) {
            state.SkipWithError("no parser");
            break;
        }
        *parser->sax = sax;
        xmlDocPtr document = xmlCtxtReadMemory(parser, bytes.data(), static_cast<int>(bytes.size()), "nodes.dae",
                                               nullptr, XML_PARSE_HUGE | XML_PARSE_NONET | XML_PARSE_NOWARNING |
                                                            XML_PARSE_NOERROR | XML_PARSE_NOBLANKS);
        // The result is read from the parser, so this must come before the parser is freed.
        if (!parser->wellFormed)
            state.SkipWithError("libxml2 refused the document");
        // Freeing the parser does not free the document it made, so both calls are needed.
        xmlFreeDoc(document);
        xmlFreeParserCtxt(parser);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TreeNodeHeavyEmptyCallbacks)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace vyk_collada_xml_tree_bench
