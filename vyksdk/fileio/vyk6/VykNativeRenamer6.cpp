/*
 * Makes names fit for a VYK 6 file by passing each through one reused name record. EncodeScene
 * collects the objects by kind, EncodeName changes the record, and the record is then applied back
 * to its object. Duplicate handling is left to the base class, which sees the name after any scene
 * suffix.
 */
#include "vyksdk/fileio/vyk6/VykNativeRenamer6.h"

#include "vyksdk/fileio/VykNameEscaping.h"
#include "vyksdk/geometry/VykShape.h"
#include "vyksdk/objectmodel/VykNameRecord.h"

#include <atomic>
#include <cctype>

namespace vyk_native_renamer6_detail {

// Numbers the renamed "SCENE" names of the whole process; never reset.
std::atomic<int32_t> gSceneCounter{1};

bool IsSceneName(const char* name)
{
    static const char kScene[] = "SCENE";
    // The test for the terminator stops short names before a read past their end; "Scene" matches,
    // "Scen" and "Scenes" do not.
    for (int i = 0; i < 5; ++i) {
        if (!name[i] || std::toupper(static_cast<unsigned char>(name[i])) != kScene[i])
            return false;
    }
    return name[5] == '\0';
}

} // namespace vyk_native_renamer6_detail

bool VykNativeRenamer6::EncodeScene(VykScene* scene)
{
    VykArray<VykObject*> members[kVykNamedKindCount];
    VykGetMembersByKind(scene, members);
    const int attributeKind = 2;
    bool changed = false;
    VykNameRecord record;
    // VykAudio (kind 0) keeps its names.
    for (int kind = 1; kind < kVykNamedKindCount; ++kind) {
        for (VykObject* object : members[kind]) {
            if (kind == attributeKind && object->IsRuntime(VykShape::ClassId))
                continue;
            record.SetCurrentName(object->GetName());
            record.SetNamespace("");
            // EncodeName stands left of the ||, so it runs for each object even once changed is
            // true.
            changed = EncodeName(record, false) || changed;
            VykApplyNameRecord(object, record);
        }
    }
    return changed;
}

bool VykNativeRenamer6::EncodeName(VykNameRecord& record, bool skipSceneTest)
{
    bool renamed = false;
    if (!skipSceneTest && vyk_native_renamer6_detail::IsSceneName(record.GetCurrentName())) {
        VykString name(record.GetCurrentName());
        VykAppendClashSuffix(name, vyk_native_renamer6_detail::gSceneCounter.fetch_add(1));
        record.SetCurrentName(name);
        renamed = true;
    }
    mEncoded = true;
    return VykClashRenamer::EncodeName(record, skipSceneTest) || renamed;
}
