#include "vyksdk/io/VykRenamingStrategy.h"

#include "vyksdk/io/VykNameEscaping.h"
#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/scene/geometry/VykSubDeformer.h"
#include "vyksdk/scene/materials/VykSurfaceMaterial.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/scene/materials/VykVideo.h"
#include "vyksdk/scene/nodes/VykConstraint.h"
#include "vyksdk/scene/nodes/VykNode.h"
#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykPose.h"
#include "vyksdk/kernel/VykNameRecord.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include <cstring>

void VykGetNamedKinds(VykClassId (&kinds)[kVykNamedKindCount])
{
    kinds[0] = VykAudio::ClassId;
    kinds[1] = VykNode::ClassId;
    kinds[2] = VykNodeAttribute::ClassId;
    kinds[3] = VykPose::ClassId;
    kinds[4] = VykGlobalSettings::ClassId;
    kinds[5] = VykSurfaceMaterial::ClassId;
    kinds[6] = VykTexture::ClassId;
    kinds[7] = VykVideo::ClassId;
    kinds[8] = VykDeformer::ClassId;
    kinds[9] = VykSubDeformer::ClassId;
    kinds[10] = VykConstraint::ClassId;
}

void VykGetMembersByKind(VykScene* scene, VykArray<VykObject*> (&members)[kVykNamedKindCount])
{
    for (VykArray<VykObject*>& kind : members)
        kind.Clear();
    VykSweepMembersByKind(scene, [&](VykObject* object, const bool (&kinds)[kVykNamedKindCount]) {
        for (int kind = 0; kind < kVykNamedKindCount; ++kind) {
            if (kinds[kind])
                members[kind].Add(object);
        }
    });
}

void VykApplyNameRecord(VykObject* object, const VykNameRecord& record)
{
    // Most names come back unchanged: an equal text is left in place.
    if (std::strcmp(object->GetNamespace(), record.GetNamespace()) != 0)
        object->SetNamespace(record.GetNamespace());
    if (std::strcmp(object->GetName(), record.GetCurrentName()) != 0)
        object->SetName(record.GetCurrentName());
}

VykRenamingStrategy::~VykRenamingStrategy() = default;

void VykRenamingStrategy::Clear()
{
    mTable.Clear();
}

namespace vyk_renaming_strategy_detail {

template <typename Rename>
bool RenameKinds(VykScene* scene, Rename rename)
{
    VykArray<VykObject*> members[kVykNamedKindCount];
    VykGetMembersByKind(scene, members);
    bool changed = false;
    VykNameRecord record;
    // VykAudio is the scene renamer's alone.
    for (int kind = 1; kind < kVykNamedKindCount; ++kind) {
        for (VykObject* object : members[kind]) {
            record.SetCurrentName(object->GetName());
            record.SetNamespace("");
            changed = rename(record) || changed;
            VykApplyNameRecord(object, record);
        }
    }
    return changed;
}

} // namespace vyk_renaming_strategy_detail

bool VykClashRenamer::DecodeScene(VykScene* scene)
{
    return vyk_renaming_strategy_detail::RenameKinds(scene, [&](VykNameRecord& record) { return DecodeName(record); });
}

bool VykClashRenamer::EncodeScene(VykScene* scene)
{
    return vyk_renaming_strategy_detail::RenameKinds(scene,
                                                     [&](VykNameRecord& record) { return EncodeName(record, false); });
}

bool VykClashRenamer::DecodeName(VykNameRecord& record)
{
    VykString name(record.GetCurrentName());
    // A name marked literal is the text before the mark, whatever it holds.
    if (VykStripLiteralMark(name)) {
        record.SetCurrentName(name);
        return true;
    }
    const bool stripped = VykStripClashSuffix(name);
    const bool restored = VykRestoreLetterCase(name);
    if (stripped || restored)
        record.SetCurrentName(name);
    return stripped || restored;
}

bool VykClashRenamer::EncodeName(VykNameRecord& record, bool)
{
    const VykString original(record.GetCurrentName());
    VykString name(original);
    // A name that decoding would change goes out marked literal, so that
    // every name comes back as it was written.
    VykNameRecord probe(original.Buffer());
    const bool marked = VykClashRenamer::DecodeName(probe) && VykAppendLiteralMark(name);
    // The table holds the names as given: a duplicate takes that name's next
    // count, and since decoding gives back the name and the suffix tells the
    // count, no two names written are the same.
    bool suffixed = false;
    const int entry = mTable.FindExact(original.Buffer());
    if (entry >= 0)
        suffixed = VykAppendClashSuffix(name, mTable.IncrementCount(entry));
    else
        mTable.Add(original.Buffer());
    record.SetCurrentName(name);
    const int separator = name.ReverseFind(mSeparator);
    if (separator >= 0)
        record.SetNamespace(name.Left(separator));
    return suffixed || marked;
}
