// The VYK 5 reader's "Media" section (clip names turned back into file
// paths, embedded bytes extracted into the media folder) and its gobo table.
#include "vyksdk/formats/vyk/v5/VykNativeReader5.h"
#include "vyksdk/formats/vyk/v5/VykNativeWriter5.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/common/VykFieldBlocks.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/foundation/VykFileUtils.h"
#include "vyksdk/foundation/VykPathUtils.h"
#include "vyksdk/scene/materials/VykFileTexture.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykCamera.h"
#include "vyksdk/scene/nodes/VykLight.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

namespace vyk_native_reader5_media_detail {

// Read in two places, each time with true as the default: by ReadClipFileName to decide on
// extraction, and by ReadMedia to decide on the search by relative name.
constexpr const char* kExtractOption = "Import|AdvOptGrp|FileFormat|Vyk|ExtractEmbeddedData";

// Exist alone is not enough here, as the path may be that of a folder, which could not serve as a
// texture's file.
bool IsPlainFile(const VykString& path)
{
    return !path.IsEmpty() && VykFileUtils::Exist(path.Buffer()) && !VykPathUtils::FolderExists(path.Buffer());
}

// The gobo entries of one read.
struct GoboRecord
{
    // The key by which a "LightGobo" record refers to this entry.
    VykString name;
    VykString path;
    // In stored order: ground projection, volumetric light, front-facing volumetric light. Values
    // missing from the record stay false.
    bool switches[3] = {false, false, false};
};

} // namespace vyk_native_reader5_media_detail

// A null name is looked up as an empty one. Callers take a negative result as "no such clip" and
// leave the object as it is.
int VykNativeReader5::FindMediaIndex(const std::vector<VykString>& names, const char* name)
{
    return VykFindStringIndex(names, VykString(name ? name : ""));
}

// Picks the path for a clip whose bytes were not extracted. The stored file name is preferred,
// then the relative one, each made a full path first. If neither exists on disk, the file name's
// full path is still returned, so a missing file keeps its reference; a non-empty result is
// therefore no proof that the file is there.
VykString VykNativeReader5::ChooseMediaPath(const char* fileName, const char* relativeName)
{
    VykFieldIO& io = *mFieldIO;
    const VykString file(fileName ? fileName : "");
    const VykString relative(relativeName ? relativeName : "");
    const VykString a = file.IsEmpty() ? VykString() : VykString(io.GetFullFilePath(file.Buffer()));
    const VykString b = relative.IsEmpty() ? VykString() : VykString(io.GetFullFilePath(relative.Buffer()));
    if (!a.IsEmpty() && VykFileUtils::Exist(a.Buffer()))
        return a;
    if (!b.IsEmpty() && VykFileUtils::Exist(b.Buffer()))
        return b;
    // Reached when neither candidate exists: the file name wins, and the relative name counts when
    // there is no file name. The result is empty when both are.
    if (!file.IsEmpty())
        return a;
    return relative.IsEmpty() ? VykString() : b;
}

// Must be called with the clip's block open. It gives the stored name unchanged when extraction is
// switched off, the extracted file's path when extraction succeeds, and otherwise what
// ChooseMediaPath finds.
VykString VykNativeReader5::ReadClipFileName()
{
    VykFieldIO& io = *mFieldIO;
    if (io.ReadIntField("Version", 100) > 100) {
        io.ReadIntField("OriginalFormat", 0);
        io.ReadStringField("OriginalFilename", "");
    }
    VykString fileName = io.ReadStringField("Filename", "");
    VykString relative = io.ReadStringField("RelativeFilename", "");
    if (!mImpl->GetBoolOption(vyk_native_reader5_media_detail::kExtractOption, true))
        return fileName;
    // Only the plain file-name part of a stored name is used for the
    // extracted file, inside the media folder.
    VykString extracted = fileName;
    // The extraction gets copies because it writes its result into them; the stored names must
    // stay intact for ChooseMediaPath if it fails.
    VykString extractedRelative = relative;
    if (mImpl->mediaRecords.ExtractMediaContent(extracted, extractedRelative, VykVideo::ClassId))
        return extracted;
    return ChooseMediaPath(fileName.Buffer(), relative.Buffer());
}

// First builds a table from clip names to paths, then goes through the scene's file textures,
// cameras and lights and replaces clip names with paths. Those objects must already be in the
// scene with their media names set, since one added later is not visited.
void VykNativeReader5::ReadMedia(VykScene* scene)
{
    using namespace vyk_native_reader5_media_detail;
    VykFieldIO& io = *mFieldIO;
    // The layout is tested first, so that in the new layout the block is not entered and needs no
    // leaving.
    if (!io.IsOldLayout() || !VykEnterFieldBlock(io, "Media"))
        return;
    // names and paths run in parallel: the index found in the first is used in the second, so both
    // must grow together.
    std::vector<VykString> names;
    std::vector<VykString> paths;
    if (VykEnterFieldBlock(io, "Video")) {
        const int32_t count = io.GetFieldInstanceCount("Video");
        for (int32_t i = 0; i < count; ++i) {
            if (!io.BeginReadFieldInstance("Video", i))
                continue;
            // The name is a value of the field itself, in front of the block, so it has to be read
            // before the block is opened.
            const VykString name = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
            if (io.BeginReadBlock()) {
                if (VykString(io.ReadStringField("Type", "")) == "Clip") {
                    const VykString path = ReadClipFileName();
                    // A clip without a path adds to neither vector, and objects naming it are then
                    // left as they are.
                    if (!path.IsEmpty()) {
                        names.push_back(name);
                        paths.push_back(path);
                    }
                }
                io.EndReadBlock();
            }
            io.EndReadField();
        }
        VykLeaveFieldBlock(io);
    }
    VykLeaveFieldBlock(io);

    const bool extract = mImpl->GetBoolOption(kExtractOption, true);
    for (int i = 0; i < scene->GetTextureCount(); ++i) {
        VykTexture* texture = scene->GetTexture(i);
        if (!texture || !texture->GetClassId().Is(VykFileTexture::ClassId))
            continue;
        auto* file = static_cast<VykFileTexture*>(texture);
        const int index = FindMediaIndex(names, file->GetMediaName());
        if (index < 0)
            continue;
        const VykString path = VykPathUtils::Clean(paths[static_cast<size_t>(index)].Buffer());
        file->SetFileName(path.Buffer());
        // A relative name that the texture already has is kept; otherwise one is derived from the
        // path just set. The fallback below uses it, so this has to come first.
        if (VykString(file->GetRelativeFileName()).IsEmpty())
            file->SetRelativeFileName(io.GetRelativeFilePath(path.Buffer()));
        // When the path just set does not exist, the texture's relative name is resolved to a full
        // path and taken if a file is there. If not, the missing path stays. This is skipped with
        // extraction off or with a callback set for embedded files.
        if (extract && !io.HasEmbeddedFileCallback() && !VykFileUtils::Exist(file->GetFileName())) {
            const VykString candidate = VykPathUtils::Clean(io.GetFullFilePath(file->GetRelativeFileName()));
            if (IsPlainFile(candidate))
                file->SetFileName(candidate.Buffer());
        }
    }
    // Cameras and lights are found through the scene's root property. They get the cleaned path
    // alone, without the search by relative name that textures have.
    const VykProperty root = scene->GetRootProperty();
    const VykCriteria cameras = VykCriteria::ObjectType(VykCamera::ClassId);
    for (int i = 0; i < root.GetSrcObjectCountByCriteria(cameras); ++i) {
        auto* camera = static_cast<VykCamera*>(root.GetSrcObjectByCriteria(cameras, i));
        const int index = camera ? FindMediaIndex(names, camera->GetBackgroundMediaName()) : -1;
        if (index >= 0)
            camera->SetBackgroundFileName(VykPathUtils::Clean(paths[static_cast<size_t>(index)].Buffer()).Buffer());
    }
    const VykCriteria lights = VykCriteria::ObjectType(VykLight::ClassId);
    for (int i = 0; i < root.GetSrcObjectCountByCriteria(lights); ++i) {
        auto* light = static_cast<VykLight*>(root.GetSrcObjectByCriteria(lights, i));
        // Before this step the light's FileName holds a clip name, and a match replaces it with
        // the clip's path. Without a match the text stays. ReadGobos writes the same property, so
        // the later of the two calls wins.
        const int index = light ? FindMediaIndex(names, light->FileName.GetString().Buffer()) : -1;
        if (index >= 0)
            light->FileName.Set(VykPathUtils::Clean(paths[static_cast<size_t>(index)].Buffer()).Buffer());
    }
}

// Reads the gobo entries first and then the records linking a light's node to a gobo by name. The
// order matters because a link holds no gobo data, just the name to search for.
void VykNativeReader5::ReadGobos(VykScene* scene)
{
    using namespace vyk_native_reader5_media_detail;
    VykFieldIO& io = *mFieldIO;
    std::vector<GoboRecord> entries;
    const int32_t gobos = io.GetFieldInstanceCount("Gobo");
    for (int32_t i = 0; i < gobos; ++i) {
        if (!io.BeginReadFieldInstance("Gobo", i))
            continue;
        if (io.BeginReadBlock()) {
            GoboRecord entry;
            entry.name = io.ReadStringField("GoboName", "");
            entry.path = io.ReadStringField("GoboPath", "");
            if (io.BeginReadField("DrawComponent")) {
                // The count is tested before each read, so a short list is fine: with the values 1
                // and 0 the switches become true, false, false.
                for (bool& on : entry.switches)
                    on = io.GetRemainingValueCount() > 0 && io.ReadInt() != 0;
                io.EndReadField();
            }
            entries.push_back(entry);
            io.EndReadBlock();
        }
        io.EndReadField();
    }
    VykNode* root = scene->GetRootNode();
    const int32_t links = io.GetFieldInstanceCount("LightGobo");
    for (int32_t i = 0; i < links && root; ++i) {
        if (!io.BeginReadFieldInstance("LightGobo", i))
            continue;
        const VykString model = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        const VykString gobo = io.GetRemainingValueCount() > 0 ? io.ReadString() : "";
        // Both names are held as strings by now, so the field can be closed before the scene is
        // searched, and the early continue below leaves no field open.
        io.EndReadField();
        VykNode* node = root->FindChild(VykStripNamePrefix(model).Buffer(), true);
        // A link whose node is not found, or whose node has no light, is passed over.
        VykLight* light = node ? node->GetLight() : nullptr;
        if (!light)
            continue;
        for (const GoboRecord& entry : entries) {
            if (entry.name != gobo)
                continue;
            // The first entry of that name is used and later duplicates are ignored. The path is
            // set as stored, without a look at the disk.
            light->FileName.Set(entry.path.Buffer());
            light->DrawGroundProjection.Set(entry.switches[0]);
            light->DrawVolumetricLight.Set(entry.switches[1]);
            light->DrawFrontFacingVolumetricLight.Set(entry.switches[2]);
            break;
        }
    }
}
