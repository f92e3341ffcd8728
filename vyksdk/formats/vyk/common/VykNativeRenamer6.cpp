/*
 * Makes a scene's names fit for a file by passing them one by one through a reused name record. A
 * name equal to "SCENE" is normally settled here with a process-wide counter, and the rest go to
 * VykClashRenamer. VykEncodedSceneNames6 wraps this for a limited time: it notes the names,
 * encodes them, keeps the entries that changed and puts those back in its destructor.
 */
#include "vyksdk/formats/vyk/common/VykNativeRenamer6.h"

#include "vyksdk/io/VykNameEscaping.h"
#include "vyksdk/scene/geometry/VykShape.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <atomic>
#include <cctype>
#include <utility>

namespace vyk_native_renamer6_detail {

// Numbers the renamed "SCENE" names of the whole process; never reset.
std::atomic<int32_t> gSceneCounter{1};

// "Scene" matches, "Scene1" and "Scen" do not. The cast matters because toupper is undefined for
// negative char values, which non-ASCII names can hold.
bool IsSceneName(const char* name)
{
    static const char kScene[] = "SCENE";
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
            // EncodeName stands left of the || so that it still runs once changed is true.
            changed = EncodeName(record, false) || changed;
            VykApplyNameRecord(object, record);
        }
    }
    return changed;
}

bool VykNativeRenamer6::EncodeName(VykNameRecord& record, bool skipSceneTest)
{
    mEncoded = true;
    if (skipSceneTest || !vyk_native_renamer6_detail::IsSceneName(record.GetCurrentName()))
        return VykClashRenamer::EncodeName(record, skipSceneTest);
    // The process-wide counter alone keeps these names apart: two "SCENE"
    // names never get the same one, and a name given with such a suffix is
    // marked literal.
    VykString name(record.GetCurrentName());
    // fetch_add gives the value before the increment, so the first two such names in a process get
    // 1 and 2.
    VykAppendClashSuffix(name, vyk_native_renamer6_detail::gSceneCounter.fetch_add(1));
    record.SetCurrentName(name);
    return true;
}

VykEncodedSceneNames6::VykEncodedSceneNames6(VykScene& scene)
{
    VykArray<VykObject*> members[kVykNamedKindCount];
    VykGetMembersByKind(&scene, members);
    std::vector<Former> all;
    for (int kind = 1; kind < kVykNamedKindCount; ++kind) {
        for (VykObject* object : members[kind])
            all.push_back(Former{object, object->GetName(), object->GetInitialName(), object->GetNamespace()});
    }
    VykNativeRenamer6().EncodeScene(&scene);
    for (Former& former : all) {
        const VykObject* object = former.object;
        // Shapes, which EncodeScene skips, and names that needed no change drop out here.
        if (former.name != object->GetName() || former.initialName != object->GetInitialName() ||
            former.nameSpace != object->GetNamespace())
            mFormer.push_back(std::move(former));
    }
}

VykEncodedSceneNames6::~VykEncodedSceneNames6()
{
    // The pointers are not owned, so the objects must outlive this one. A name set on a renamed
    // object in between is lost.
    for (auto it = mFormer.rbegin(); it != mFormer.rend(); ++it) {
        it->object->SetInitialName(it->initialName.Buffer());
        it->object->SetName(it->name.Buffer());
        it->object->SetNamespace(it->nameSpace);
    }
}
