// Line geometry: a line's polylines as "lines" primitives of a geometry of
// their own, one segment per pair of neighbouring points. A polyline that
// begins where the one before it ends starts a new "lines" element, so that a
// reader joining touching segments into polylines finds the same ones.
#include "vyksdk/formats/collada/VykColladaWriter.h"

#include "vyksdk/formats/collada/VykColladaElementWriter.h"
#include "vyksdk/scene/geometry/VykLine.h"
#include "vyksdk/scene/nodes/VykNode.h"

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

} // namespace vyk_collada_writer_lines_detail

bool VykColladaWriter::ExportLineAttribute(xmlNodePtr target, VykNode* node, VykLine* line)
{
    using namespace vyk_collada_writer_lines_detail;
    const std::string name = node->GetName();
    auto written = mWrittenMeshes.find(line);
    if (written == mWrittenMeshes.end()) {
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
        if (polylines.empty()) {
            PostWarning("The line of node '" + name + "' has no segment; it is not written.");
            return true;
        }
        xmlNodePtr geometry = W::NewElement("geometry");
        const std::string geometryId = UniqueId(name + "-lib");
        W::SetAttribute(geometry, "id", geometryId);
        W::SetAttribute(geometry, "name", LegalId(name + "Mesh"));
        xmlNodePtr mesh = W::AddChild(geometry, "mesh");
        std::vector<VykVector4> positions(static_cast<size_t>(points));
        for (int i = 0; i < points; ++i)
            positions[static_cast<size_t>(i)] = line->GetControlPointAt(i);
        const std::string positionId = UniqueId(name + "-POSITION");
        if (!W::WriteVector3Source(mesh, positionId, positions)) {
            xmlFreeNode(geometry);
            return false;
        }
        xmlNodePtr vertices = W::AddChild(mesh, "vertices");
        const std::string verticesId = UniqueId(name + "-VERTEX");
        W::SetAttribute(vertices, "id", verticesId);
        W::WriteInput(vertices, "POSITION", positionId, -1, -1);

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
        xmlAddChild(Library("library_geometries", mLibraryGeometries), geometry);
        WrittenMesh record;
        record.geometryId = geometryId;
        written = mWrittenMeshes.emplace(line, std::move(record)).first;
    }
    xmlNodePtr instance = W::NewElement("instance_geometry");
    W::SetAttribute(instance, "url", "#" + written->second.geometryId);
    W::InsertBefore(target, instance, {"instance_light", "instance_node", "node", "extra"});
    return true;
}
