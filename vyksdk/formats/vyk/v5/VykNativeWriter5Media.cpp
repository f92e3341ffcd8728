// The VYK 5 writer's "Media" section (video clips named after their files,
// their bytes embedded in binary files on request) and its gobo table.
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <string>
#include <vector>

namespace vyk_native_writer5_media_detail {

// The clip table of one write: names and paths in order of first use.
struct ClipTable
{
    // Both lists run in parallel: names[i] belongs to paths[i], so NameFor adds to them together
    // and WriteMedia can walk them with one index.
    std::vector<VykString> names;
    std::vector<VykString> paths;

    // The clip name of a file path: the one the path has already, else base,
    // or base followed by the first free number.
    VykString NameFor(const char* file, bool keepExtension)
    {
        const VykString path = VykPathUtils::Clean(file ? file : "");
        const VykString base = VykPathUtils::GetFileName(path.Buffer(), keepExtension);
        // An empty path or file name comes back without an entry in the table, so it gets no clip
        // record and takes no name from later files.
        if (path.IsEmpty() || base.IsEmpty())
            return base;
        // The path is looked up before the name is built, so the first use decides. A path already
        // named for a texture gives a camera that same name, whatever keepExtension says.
        const int found = VykFindStringIndex(paths, path);
        if (found >= 0)
            return names[static_cast<size_t>(found)];
        VykString name = base;
        // Each try starts again from base, so suffixes don't pile up. Three different paths whose
        // base is "wood" become "wood", "wood1" and "wood2".
        for (int suffix = 1; VykFindStringIndex(names, name) >= 0; ++suffix) {
            name = base;
            name += std::to_string(suffix).c_str();
        }
        names.push_back(name);
        paths.push_back(path);
        return name;
    }
};

// One distinct gobo: its path and the three display switches.
struct GoboEntry
{
    VykString name;
    VykString path;
    bool switches[3] = {false, false, false};

    bool SameLook(const GoboEntry& other) const
    {
        // The name is left out of the comparison on purpose of sharing: each candidate has its own
        // number, so including it would make no two entries equal.
        return path == other.path && switches[0] == other.switches[0] && switches[1] == other.switches[1] &&
               switches[2] == other.switches[2];
    }
};

} // namespace vyk_native_writer5_media_detail

int VykFindStringIndex(const std::vector<VykString>& list, const VykString& text)
{
    // The search runs front to back and returns the first match, or -1 when there is none. Callers
    // use the result as an index only after testing for that.
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

int32_t VykNativeWriter5::WriteMedia(VykScene* scene, bool embed)
{
    using namespace vyk_native_writer5_media_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    ClipTable table;
    // Textures and cameras are named first, because the table must be complete before the clips
    // are written from it. The names are also stored back on the scene's objects, so this call
    // changes the scene, and it has to run before anything that writes those names.
    for (int i = 0; i < scene->GetTextureCount(); ++i) {
        VykTexture* texture = scene->GetTexture(i);
        if (!texture || !texture->GetClassId().Is(VykFileTexture::ClassId))
            continue;
        auto* file = static_cast<VykFileTexture*>(texture);
        file->SetMediaName(table.NameFor(file->GetFileName(), false).Buffer());
    }
    const VykCriteria cameras = VykCriteria::ObjectType(VykCamera::ClassId);
    for (int i = 0; i < scene->GetRootProperty().GetSrcObjectCountByCriteria(cameras); ++i) {
        auto* camera = static_cast<VykCamera*>(scene->GetRootProperty().GetSrcObjectByCriteria(cameras, i));
        if (camera)
            camera->SetBackgroundMediaName(table.NameFor(camera->GetBackgroundFileName(), true).Buffer());
    }
    // Embedding needs both the caller's request and a binary file. In a text file the request has
    // no effect, and the clip records carry only type and paths.
    const bool embedded = embed && io.IsBinary();
    io.BeginWriteField("Media");
    io.BeginWriteBlock();
    io.BeginWriteField("Video");
    io.BeginWriteBlock();
    for (size_t i = 0; i < table.names.size(); ++i) {
        const VykString& path = table.paths[i];
        const VykString relative = io.GetRelativeFilePath(path.Buffer());
        io.BeginWriteField("Video");
        io.WriteString(table.names[i].Buffer());
        io.BeginWriteBlock();
        io.WriteStringField("Type", "Clip");
        if (embedded) {
            io.WriteIntField("Version", 101);
            io.WriteBoolField("OriginalFormat", true);
            io.WriteStringField("OriginalFilename", path.Buffer());
        }
        io.WriteStringField("Filename", path.Buffer());
        io.WriteStringField("RelativeFilename", relative.Buffer());
        if (embedded)
            mRecords->mediaRecords.WriteMediaContent(path, relative, VykVideo::ClassId);
        io.EndWriteBlockAndField();
    }
    io.EndWriteBlockAndField();
    io.EndWriteBlockAndField();
    // The result is the number of distinct clips, not of textures and cameras: four textures
    // sharing one file count as 1.
    return static_cast<int32_t>(table.names.size());
}

void VykNativeWriter5::WriteGobos(VykScene* scene)
{
    using namespace vyk_native_writer5_media_detail;
    VykFieldIO& io = *mRecords->fieldIO;
    std::vector<GoboEntry> entries;
    std::vector<std::pair<VykNode*, VykString>> links;
    const VykCriteria lights = VykCriteria::ObjectType(VykLight::ClassId);
    const int count = scene->GetRootProperty().GetSrcObjectCountByCriteria(lights);
    for (int k = 0; k < count; ++k) {
        auto* light = static_cast<VykLight*>(scene->GetRootProperty().GetSrcObjectByCriteria(lights, k));
        if (!light)
            continue;
        // Every light uses up a number, whether its entry is kept or shared.
        GoboEntry candidate;
        candidate.name = "gobo-";
        // The number is the light's place k, so names can have gaps. If lights 0 and 1 look alike
        // and light 2 differs, the entries are gobo-0 and gobo-2, and light 1 is linked to gobo-0.
        candidate.name += std::to_string(k).c_str();
        candidate.path = light->FileName.GetString();
        candidate.switches[0] = light->DrawGroundProjection.GetBool();
        candidate.switches[1] = light->DrawVolumetricLight.GetBool();
        candidate.switches[2] = light->DrawFrontFacingVolumetricLight.GetBool();
        VykString name = candidate.name;
        bool shared = false;
        for (const GoboEntry& entry : entries) {
            if (entry.SameLook(candidate)) {
                name = entry.name;
                shared = true;
                break;
            }
        }
        // Only the first light of each look adds an entry, but each non-null light adds a link
        // below, carrying either its own name or the shared one.
        if (!shared)
            entries.push_back(candidate);
        links.emplace_back(light->GetNode(0), name);
    }
    io.BeginWriteField("GoboManager");
    io.BeginWriteBlock();
    // The entries go out last to first, while the links further down keep the order of the lights.
    // Links refer to gobos by name, so the two orders need not match.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        io.BeginWriteField("Gobo");
        io.BeginWriteBlock();
        io.WriteIntField("Version", 250);
        io.WriteStringField("GoboName", entry->name.Buffer());
        io.WriteStringField("GoboPath", entry->path.Buffer());
        io.BeginWriteField("DrawComponent");
        for (const bool on : entry->switches)
            io.WriteInt(on ? 1 : 0);
        io.EndWriteField();
        io.EndWriteBlockAndField();
    }
    for (const auto& [node, name] : links) {
        io.BeginWriteField("LightGobo");
        // A light without a node still gets its LightGobo field, with an empty string in place of
        // the node name, so the field keeps its two values.
        io.WriteString(node ? node->GetNameWithPrefix().Buffer() : "");
        io.WriteString(name.Buffer());
        io.EndWriteField();
    }
    io.EndWriteBlockAndField();
}
