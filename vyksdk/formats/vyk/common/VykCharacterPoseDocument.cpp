#include "vyksdk/formats/vyk/common/VykCharacterPoseDocument.h"

#include "vyksdk/io/VykExporter.h"
#include "vyksdk/io/VykIOSettings.h"
#include "vyksdk/io/VykImporter.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/nodes/VykCharacterPose.h"
#include "vyksdk/scene/document/VykScene.h"

#include <array>

namespace vyk_character_pose_document_detail {

constexpr std::array<const char*, 9> kExportOptions = {
    "Export|AdvOptGrp|Vyk|Model",     "Export|AdvOptGrp|Vyk|Material",  "Export|AdvOptGrp|Vyk|Texture",
    "Export|AdvOptGrp|Vyk|Shape",     "Export|AdvOptGrp|Vyk|Gobo",      "Export|AdvOptGrp|Vyk|Pivot",
    "Export|AdvOptGrp|Vyk|Animation", "Export|AdvOptGrp|Vyk|Global_Settings", "Export|AdvOptGrp|Vyk|EMBEDDED",
};

constexpr std::array<const char*, 8> kImportOptions = {
    "Import|AdvOptGrp|FileFormat|Vyk|Model",   "Import|AdvOptGrp|FileFormat|Vyk|Material",
    "Import|AdvOptGrp|FileFormat|Vyk|Texture", "Import|AdvOptGrp|FileFormat|Vyk|Shape",
    "Import|AdvOptGrp|FileFormat|Vyk|Gobo",    "Import|AdvOptGrp|FileFormat|Vyk|Pivot",
    "Import|AdvOptGrp|FileFormat|Vyk|Animation", "Import|AdvOptGrp|FileFormat|Vyk|Global_Settings",
};

// Switches the options off for its lifetime; the values come back in the
// same order on every path.
template <size_t N>
class SwitchedOffOptions
{
public:
    SwitchedOffOptions(VykIOSettings* settings, const std::array<const char*, N>& paths)
        : mSettings(settings), mPaths(paths)
    {
        if (!mSettings)
            return;
        for (size_t i = 0; i < N; ++i)
            mSaved[i] = mSettings->GetBool(mPaths[i], false);
        for (size_t i = 0; i < N; ++i)
            mSettings->SetBool(mPaths[i], false);
    }
    ~SwitchedOffOptions()
    {
        if (!mSettings)
            return;
        for (size_t i = 0; i < N; ++i)
            mSettings->SetBool(mPaths[i], mSaved[i]);
    }
    SwitchedOffOptions(const SwitchedOffOptions&) = delete;
    SwitchedOffOptions& operator=(const SwitchedOffOptions&) = delete;

private:
    VykIOSettings* mSettings;
    const std::array<const char*, N>& mPaths;
    std::array<bool, N> mSaved{};
};

// The old-layout flag on for its lifetime (when asked), then as it was.
class OldLayoutScope
{
public:
    OldLayoutScope(VykFieldIO& io, bool set) : mIo(io), mSet(set), mSaved(io.IsOldLayout())
    {
        if (mSet)
            mIo.SetOldLayout(true);
    }
    ~OldLayoutScope()
    {
        if (mSet)
            mIo.SetOldLayout(mSaved);
    }
    OldLayoutScope(const OldLayoutScope&) = delete;
    OldLayoutScope& operator=(const OldLayoutScope&) = delete;

private:
    VykFieldIO& mIo;
    bool mSet;
    bool mSaved;
};

// Nested documents hold character poses of their own: the depth is bounded
// so that a hostile file cannot exhaust the stack.
constexpr int kMaxNestingDepth = 16;
thread_local int tNestingDepth = 0;

class NestingScope
{
public:
    NestingScope() { ++tNestingDepth; }
    ~NestingScope() { --tNestingDepth; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;
    bool TooDeep() const { return tNestingDepth > kMaxNestingDepth; }
};

// Runs run(exchange, pose scene) with a new importer or exporter of the
// manager that takes the settings given, the options switched off and the
// old-layout flag on when asked; run's result. False without a pose scene
// and past the nesting bound.
template <typename Exchange, size_t N, typename Run>
bool ExchangePoseScene(VykManager* manager, VykIOSettings* settings, VykFieldIO& io, VykCharacterPose& pose,
                       bool setOldLayout, const std::array<const char*, N>& switchedOff, Run run)
{
    VykScene* poseScene = pose.GetPoseScene();
    NestingScope nesting;
    if (!manager || !poseScene || nesting.TooDeep())
        return false;
    Exchange* exchange = Exchange::Create(manager, "");
    if (!exchange)
        return false;
    bool done = false;
    {
        if (settings)
            exchange->SetSettings(settings, false);
        SwitchedOffOptions options(exchange->GetSettings(), switchedOff);
        OldLayoutScope layout(io, setOldLayout);
        done = run(*exchange, poseScene);
    }
    exchange->SetSettings(nullptr, false);
    exchange->Destroy();
    return done;
}

} // namespace vyk_character_pose_document_detail

bool VykWriteCharacterPoseDocument(VykManager* manager, VykIOSettings* settings, VykFieldIO& io,
                                   VykCharacterPose& pose, bool setOldLayout)
{
    using namespace vyk_character_pose_document_detail;
    return ExchangePoseScene<VykExporter>(
        manager, settings, io, pose, setOldLayout, kExportOptions,
        [&io](VykExporter& exporter, VykScene* poseScene) { return exporter.ExportToOpenFile(poseScene, &io); });
}

bool VykReadCharacterPoseDocument(VykManager* manager, VykIOSettings* settings, VykFieldIO& io,
                                  VykCharacterPose& pose, bool setOldLayout)
{
    using namespace vyk_character_pose_document_detail;
    return ExchangePoseScene<VykImporter>(
        manager, settings, io, pose, setOldLayout, kImportOptions,
        [&io](VykImporter& importer, VykScene* poseScene) { return importer.ImportFromOpenFile(poseScene, &io); });
}
