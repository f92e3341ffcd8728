// The writer's animation records: stacks (with the scene thumbnail for the
// older targets), curves with their keys, curve nodes, layers, audio layers
// and audio clips. None of them carries a version field.
#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/materials/VykThumbnail.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/scene/materials/VykAudio.h"

namespace vyk_native_writer7_animation_detail {

const char* AnimationTypeName(const VykObject& object)
{
    // A missing type name becomes an empty string, so the header call gets a valid subtype pointer
    // in either case.
    const char* name = object.GetTypeName();
    return name ? name : "";
}

// Clamp-progressive tangents: both bits of 0x6000.
bool IsClampProgressive(int32_t mode)
{
    // One bit alone is not enough: a mode with just 0x2000 set gives 0x2000 here, which differs
    // from 0x6000.
    return (mode & 0x6000) == 0x6000;
}

} // namespace vyk_native_writer7_animation_detail

// Serves the classes whose record holds nothing beyond their properties. WriteAnimation calls it
// for curve nodes, animation layers and audio layers. The header leaves its field open, and
// EndWriteBlockAndField closes block and field together.
void VykNativeWriter7Impl::WritePropertiesOnlyRecord(VykObject* object, const char* recordName)
{
    using namespace vyk_native_writer7_animation_detail;
    WriteObjectHeader(object, recordName, AnimationTypeName(*object));
    fieldIO->BeginWriteBlock();
    WriteObjectProperties(object);
    fieldIO->EndWriteBlockAndField();
}

// Returns false for a null root or after a cancel, and WriteAnimation then stops before it reaches
// the curves.
bool VykNativeWriter7Impl::WriteAnimStacks(VykDocument* root)
{
    if (!root || cancelled)
        return false;
    VykFieldIO& io = *fieldIO;
    VykThumbnail* thumbnail = nullptr;
    // The limit is inclusive: target 201400 still gets the thumbnail, 201500 does not. A root
    // other than the scene being written keeps the pointer null. If a thumbnail is found, it is
    // repeated in each stack record written below.
    if (TargetFormatNumber() <= 201400 && scene && root == scene) {
        if (VykDocumentInfo* info = root->GetDocumentInfo())
            thumbnail = info->GetSceneThumbnail();
    }
    ObjectDepthList list;
    CollectObjects(root, VykAnimStack::ClassId, list, CollectVariant::Plain, nullptr);
    for (const DepthEntry& entry : list) {
        // Cancelling is looked at only between records, so a record once begun is closed properly.
        if (cancelled)
            return false;
        VykObject* stack = entry.object;
        if (!stack->GetObjectFlags(eVykObjectSavable))
            continue;
        WriteObjectHeader(stack, "AnimationStack", vyk_native_writer7_animation_detail::AnimationTypeName(*stack));
        io.BeginWriteBlock();
        WriteObjectProperties(stack);
        // The thumbnail goes inside the stack's own block, after the stack's properties, and
        // therefore has to be written before the block ends.
        if (thumbnail) {
            WritePropertyBlock(thumbnail);
            WriteThumbnail(thumbnail);
        }
        io.EndWriteBlockAndField();
    }
    return !cancelled;
}

void VykNativeWriter7Impl::WriteAnimCurve(VykAnimCurve* curve)
{
    using namespace vyk_native_writer7_animation_detail;
    const int keys = curve->GetKeyCount();
    // A curve without keys leaves no record at all, so this test has to come before the header is
    // written.
    if (keys == 0)
        return;
    VykFieldIO& io = *fieldIO;
    WriteObjectHeader(curve, "AnimationCurve", AnimationTypeName(*curve));
    io.BeginWriteBlock();
    WriteObjectProperties(curve);
    // Only target 201100 exactly selects the older key form. For other targets the scan below does
    // not run, so no copy is made.
    const bool older = TargetFormatNumber() == 201100;
    bool clampProgressive = false;
    // The scan ends at the first clamp-progressive key, since one is enough to need the copy.
    for (int i = 0; older && i < keys && !clampProgressive; ++i)
        clampProgressive = IsClampProgressive(curve->GetKeyTangentMode(i, true));
    // The changes go into a temporary copy so that the caller's curve keeps its tangents. If
    // Create returns null, the else branch stores the curve itself, in the older form but with its
    // modes unchanged.
    VykAnimCurve* copy = clampProgressive ? VykAnimCurveKFCurve::Create(manager, curve->GetName()) : nullptr;
    if (copy) {
        // The older key format knows no clamp-progressive tangents: a copy
        // stores them as user tangents with the curve's own slopes.
        copy->CopyCurve(*curve, true);
        for (int i = 0; i < copy->GetKeyCount(); ++i) {
            if (!IsClampProgressive(copy->GetKeyTangentMode(i, true)))
                continue;
            const VykTime time = copy->GetKeyTime(i);
            // The slopes come from the original curve, whose keys stay as they are while the loop
            // rewrites those of the copy.
            const float left = curve->EvaluateLeftDerivative(time);
            const float right = curve->EvaluateRightDerivative(time);
            copy->SetKeyTangentMode(i, eVykKeyTangentUser);
            copy->SetKeyLeftDerivative(i, left);
            copy->SetKeyRightDerivative(i, right);
        }
        copy->Store(&io, true);
        // The copy was made only for this record. Without this call it would outlive the write.
        copy->Destroy();
    } else {
        curve->Store(&io, older);
    }
    io.EndWriteBlockAndField();
}

void VykNativeWriter7Impl::WriteAudio(VykAudio* audio)
{
    VykFieldIO& io = *fieldIO;
    const char* subtype = audio->GetTypeName();
    WriteObjectHeader(audio, "Audio", subtype ? subtype : "");
    io.BeginWriteBlock();
    const VykString absolute = audio->GetFileName();
    const VykString relative = io.GetRelativeFilePath(absolute.Buffer());
    // The file carries the name relative to itself; the caller's clip keeps
    // its own value afterwards.
    const VykString callerRelative = audio->GetRelativeFileName();
    // The inherit type is saved along with the value, because the text alone does not tell whether
    // the clip overrides the property or inherits it.
    const int callerInherit = audio->RelPath.GetValueInheritType();
    audio->SetRelativeFileName(relative.Buffer());
    WriteObjectProperties(audio);
    // The value is put back first and the inherit type second, so that the saved inherit type has
    // the last word over whatever Set does to it.
    audio->RelPath.Set(callerRelative.Buffer());
    audio->RelPath.SetValueInheritType(callerInherit);
    // Embedding is off unless the option asks for it. The media content becomes part of the audio
    // record, so it must be written before the block closes.
    if (GetBoolOption("Export|AdvOptGrp|Vyk|EMBEDDED", false))
        mediaRecords.WriteMediaContent(absolute, relative, VykAudio::ClassId);
    io.EndWriteBlockAndField();
}

// The calls below fix the order of the records in the file: stacks, curves, curve nodes, layers,
// audio layers, audio clips.
bool VykNativeWriter7Impl::WriteAnimation(VykDocument* root)
{
    if (!WriteAnimStacks(root))
        return false;
    const auto each = [&](const VykClassId& classId, const std::function<void(VykObject*)>& write) {
        ForEachSavable(root, classId, write);
    };
    each(VykAnimCurve::ClassId, [&](VykObject* object) { WriteAnimCurve(static_cast<VykAnimCurve*>(object)); });
    each(VykAnimCurveNode::ClassId,
         [&](VykObject* object) { WritePropertiesOnlyRecord(object, "AnimationCurveNode"); });
    each(VykAnimLayer::ClassId, [&](VykObject* object) { WritePropertiesOnlyRecord(object, "AnimationLayer"); });
    each(VykAudioLayer::ClassId, [&](VykObject* object) { WritePropertiesOnlyRecord(object, "AudioLayer"); });
    each(VykAudio::ClassId, [&](VykObject* object) { WriteAudio(static_cast<VykAudio*>(object)); });
    // The record passes above return nothing, so a cancel during one of them reaches the caller
    // only through this result.
    return !cancelled;
}
