// Line geometry: a line's polylines as "lines" primitives of a geometry of
// their own, one segment per pair of neighbouring points. A polyline that
// begins where the one before it ends starts a new "lines" element, so that a
// reader joining touching segments into polylines finds the same ones.
#include "vyksdk/formats/collada/VykColladaWriter.h"

#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/formats/collada/VykColladaWriterTreeOutput.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/formats/collada/VykColladaDom.h"
#include "vyksdk/scene/geometry/VykMesh.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/nodes/VykNode.h"

#include <algorithm>

namespace vyk_collada_writer_lines_detail {

// The line's polylines as lists of control-point indices; indices after the
// last end point make one more.
std::vector<std::vector<int>> Polylines(const VykLine& line)
{
    std::vector<std::vector<int>> polylines;
    int start = 0;
    const int size = line.GetIndexArraySize();
    for (int e = 0; e <= line.GetEndPointCount(); ++e) {
        const int end = e < line.GetEndPointCount() ? line.GetEndPointAt(e) : size - 1;
        std::vector<int> polyline;
        for (int k = start; k <= end && k < size; ++k)
            polyline.push_back(line.GetPointIndexAt(k));
        if (!polyline.empty())
            polylines.push_back(std::move(polyline));
        start = end + 1;
    }
    return polylines;
}

// The "lines" elements of the polylines under mesh, with the material
// symbol when there is one.
void WriteLineRuns(xmlNodePtr mesh, const std::vector<std::vector<int>>& polylines, const std::string& verticesId,
                   const std::string& symbol)
{
    using W = VykColladaElementWriter;
    const auto writeRun = [&](size_t first, size_t last) {
        std::string text;
        int64_t segments = 0;
        for (size_t k = first; k < last; ++k) {
            const std::vector<int>& polyline = polylines[k];
            for (size_t i = 0; i + 1 < polyline.size(); ++i) {
                for (int point : {polyline[i], polyline[i + 1]}) {
                    if (!text.empty())
                        text += ' ';
                    W::AppendInt(text, point);
                }
                ++segments;
            }
        }
        xmlNodePtr lines = W::AddChild(mesh, "lines");
        W::SetIntAttribute(lines, "count", segments);
        if (!symbol.empty())
            W::SetAttribute(lines, "material", symbol);
        W::WriteInput(lines, "VERTEX", verticesId, 0, -1);
        W::AddChild(lines, "p", text);
    };
    size_t first = 0;
    for (size_t k = 1; k < polylines.size(); ++k) {
        if (polylines[k].front() == polylines[k - 1].back()) {
            writeRun(first, k);
            first = k;
        }
    }
    writeRun(first, polylines.size());
}

// Whether the line's control points are the mesh's: its segments can then
// index the mesh's own positions.
bool SharesPoints(const VykLine& line, const VykMesh* mesh)
{
    if (!mesh || mesh->GetControlPointsCount() != line.GetControlPointsCount())
        return false;
    for (int i = 0; i < line.GetControlPointsCount(); ++i) {
        const VykVector4 a = line.GetControlPointAt(i);
        const VykVector4 b = mesh->GetControlPointAt(i);
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2])
            return false;
    }
    return true;
}

} // namespace vyk_collada_writer_lines_detail

std::vector<std::vector<int>> VykColladaWriter::WrittenPolylines(VykLine* line, const std::string& name)
{
    using namespace vyk_collada_writer_lines_detail;
    const int points = line->GetControlPointsCount();
    std::vector<std::vector<int>> polylines;
    bool dropped = false;
    for (std::vector<int>& polyline : Polylines(*line)) {
        bool inside = polyline.size() >= 2;
        for (int point : polyline)
            inside = inside && point >= 0 && point < points;
        if (inside)
            polylines.push_back(std::move(polyline));
        else
            dropped = true;
    }
    if (dropped)
        PostWarning("Polylines of fewer than two points or with points outside the control points are left out "
                    "(node " + name + ")");
    if (polylines.empty())
        PostWarning("The line of node '" + name + "' has no segment; it is not written.");
    return polylines;
}

VykSurfaceMaterial* VykColladaWriter::LineMaterial(VykNode* node, const std::vector<std::string>& meshSymbols,
                                                   std::string& symbol)
{
    for (int i = 0; i < node->GetMaterialCount(); ++i) {
        VykSurfaceMaterial* material = node->GetMaterial(i);
        if (!material)
            continue;
        symbol = LegalId(material->GetName());
        if (std::find(meshSymbols.begin(), meshSymbols.end(), symbol) == meshSymbols.end())
            return material;
    }
    symbol.clear();
    return nullptr;
}

void VykColladaWriter::BindLineMaterial(xmlNodePtr instance, VykSurfaceMaterial* material, const std::string& symbol)
{
    xmlNodePtr written = material ? ExportMaterial(material) : nullptr;
    if (!written)
        return;
    xmlNodePtr bind = VykColladaDom::FindChild(instance, "bind_material");
    if (!bind)
        bind = W::AddChild(instance, "bind_material");
    xmlNodePtr common = VykColladaDom::FindChild(bind, "technique_common");
    if (!common)
        common = W::AddChild(bind, "technique_common");
    xmlNodePtr bound = W::AddChild(common, "instance_material");
    W::SetAttribute(bound, "symbol", symbol);
    W::SetAttribute(bound, "target", "#" + std::string(VykColladaDom::GetAttribute(written, "id").Buffer()));
}

bool VykColladaWriter::ExportLineAttribute(VykNode* node, VykLine* line)
{
    using namespace vyk_collada_writer_lines_detail;
    // The instance joins the node's element as it is built: a scene with
    // lines builds its visual scene as a tree.
    xmlNodePtr target = mSceneTree ? mSceneTree->Current() : nullptr;
    if (!target)
        return false;
    const std::string name = node->GetName();
    // Lines beside the node's mesh go into the mesh's geometry, where the
    // points allow: one geometry is read back as one node.
    const auto mesh = node->GetNodeAttribute() != line ? mWrittenMeshes.find(node->GetNodeAttribute())
                                                       : mWrittenMeshes.end();
    const bool besideMesh = mesh != mWrittenMeshes.end() && mesh->second.controllerId.empty() &&
                            SharesPoints(*line, mesh->second.mesh);
    std::string symbol;
    // The lines' material is one the mesh's polygons do not use, also when
    // they go into a geometry of their own.
    VykSurfaceMaterial* material =
        LineMaterial(node, mesh != mWrittenMeshes.end() ? mesh->second.symbols : std::vector<std::string>(), symbol);
    auto written = mWrittenMeshes.find(line);
    if (written == mWrittenMeshes.end()) {
        const std::vector<std::vector<int>> polylines = WrittenPolylines(line, name);
        if (polylines.empty())
            return true;
        if (besideMesh) {
            xmlNodePtr geometry = VykColladaDom::FindChildByAttribute(mLibraryGeometries, "id",
                                                                      mesh->second.geometryId.c_str());
            xmlNodePtr meshElement = VykColladaDom::FindChild(geometry, "mesh");
            xmlNodePtr vertices = VykColladaDom::FindChild(meshElement, "vertices");
            if (vertices) {
                WriteLineRuns(meshElement, polylines, VykColladaDom::GetAttribute(vertices, "id").Buffer(), symbol);
                WrittenMesh record;
                record.geometryId = mesh->second.geometryId;
                record.symbols.push_back(symbol);
                written = mWrittenMeshes.emplace(line, std::move(record)).first;
            }
        }
        if (written == mWrittenMeshes.end()) {
            const int points = line->GetControlPointsCount();
            xmlNodePtr geometry = W::NewElement("geometry");
            const std::string geometryId = UniqueId(name + "-lib");
            W::SetAttribute(geometry, "id", geometryId);
            W::SetAttribute(geometry, "name", LegalId(name + "Mesh"));
            xmlNodePtr meshElement = W::AddChild(geometry, "mesh");
            std::vector<VykVector4> positions(static_cast<size_t>(points));
            for (int i = 0; i < points; ++i)
                positions[static_cast<size_t>(i)] = line->GetControlPointAt(i);
            const std::string positionId = UniqueId(name + "-POSITION");
            if (!W::WriteVector3Source(meshElement, positionId, positions)) {
                xmlFreeNode(geometry);
                return false;
            }
            xmlNodePtr vertices = W::AddChild(meshElement, "vertices");
            const std::string verticesId = UniqueId(name + "-VERTEX");
            W::SetAttribute(vertices, "id", verticesId);
            W::WriteInput(vertices, "POSITION", positionId, -1, -1);
            WriteLineRuns(meshElement, polylines, verticesId, symbol);
            xmlAddChild(Library("library_geometries", mLibraryGeometries), geometry);
            WrittenMesh record;
            record.geometryId = geometryId;
            record.symbols.push_back(symbol);
            written = mWrittenMeshes.emplace(line, std::move(record)).first;
        }
    }
    // The segments index the material by the symbol written with them.
    const std::string& writtenSymbol = written->second.symbols.empty() ? symbol : written->second.symbols.front();
    if (besideMesh && written->second.geometryId == mesh->second.geometryId) {
        xmlNodePtr instance = VykColladaDom::FindChild(target, "instance_geometry");
        if (instance && !writtenSymbol.empty())
            BindLineMaterial(instance, material, writtenSymbol);
        return true;
    }
    xmlNodePtr instance = W::NewElement("instance_geometry");
    W::SetAttribute(instance, "url", "#" + written->second.geometryId);
    if (!writtenSymbol.empty())
        BindLineMaterial(instance, material, writtenSymbol);
    // A node of lines alone keeps every material it holds: those its
    // segments do not use are bound under symbols of their own.
    for (int i = 0; node->GetNodeAttribute() == line && i < node->GetMaterialCount(); ++i) {
        VykSurfaceMaterial* other = node->GetMaterial(i);
        if (other && other != material)
            BindLineMaterial(instance, other, LegalId(other->GetName()));
    }
    W::InsertBefore(target, instance, {"instance_light", "instance_node", "node", "extra"});
    return true;
}
