// The animation records of a VYK write: stacks (with the scene thumbnail for the
// older targets), curves with their keys, curve nodes, layers, audio layers
// and audio clips. None of them carries a version field.
#include "vyksdk/formats/vyk/v7/VykAnimationRecordWriter.h"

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

// Turns a null type name into an empty string, so the record header is always given a string.
const char* AnimationTypeName(const VykObject& object)
{
    const char* name = object.GetTypeName();
    return name ? name : "";
}

// Clamp-progressive tangents: both bits of 0x6000.
bool IsClampProgressive(int32_t mode)
{
    // Testing for a nonzero result would not do: a mode with only 0x4000 set gives 0x4000, which
    // is not 0x6000, and is rightly left alone.
    return (mode & 0x6000) == 0x6000;
}

} // namespace vyk_native_writer7_animation_detail

// The shared body for curve nodes, layers and audio layers, which store nothing beyond their
// properties. The header opens the field and the last call closes block and field together, so the
// calls must stay in this order.
void VykAnimationRecordWriter::WritePropertiesOnlyRecord(VykObject* object, const char* recordName)
{
    using namespace vyk_native_writer7_animation_detail;
    mRecords.WriteObjectHeader(object, recordName, AnimationTypeName(*object));
    mRecords.fieldIO->BeginWriteBlock();
    mRecords.WriteObjectProperties(object);
    mRecords.fieldIO->EndWriteBlockAndField();
}

// False for a null document and for a cancellation noticed before, between or after the stacks;
// WriteAnimation then writes none of the other records.
bool VykAnimationRecordWriter::WriteAnimStacks(VykDocument* root)
{
    if (!root || mRecords.cancelled)
        return false;
    VykFieldIO& io = *mRecords.fieldIO;
    VykThumbnail* thumbnail = nullptr;
    // The thumbnail stays null unless the target is 201400 or lower and the document is the scene
    // being written itself. A target of 201400 still gets it, 201500 does not.
    if (mRecords.TargetFormatNumber() <= 201400 && mRecords.scene && root == mRecords.scene) {
        if (VykDocumentInfo* info = root->GetDocumentInfo())
            thumbnail = info->GetSceneThumbnail();
    }
    VykNativeWriter7Impl::ObjectDepthList list;
    mRecords.CollectObjects(root, VykAnimStack::ClassId, list, VykNativeWriter7Impl::CollectVariant::Plain,
                            nullptr);
    for (const VykNativeWriter7Impl::DepthEntry& entry : list) {
        if (mRecords.cancelled)
            return false;
        VykObject* stack = entry.object;
        // The list is collected without regard to the savable flag here, so the flag is tested for
        // each stack.
        if (!stack->GetObjectFlags(eVykObjectSavable))
            continue;
        mRecords.WriteObjectHeader(stack, "AnimationStack",
                                   vyk_native_writer7_animation_detail::AnimationTypeName(*stack));
        io.BeginWriteBlock();
        mRecords.WriteObjectProperties(stack);
        // The same thumbnail goes into every stack record, inside the stack's block and after its
        // properties.
        if (thumbnail) {
            mRecords.WritePropertyBlock(thumbnail);
            mRecords.sceneInfoRecords.WriteThumbnail(thumbnail);
        }
        io.EndWriteBlockAndField();
    }
    return !mRecords.cancelled;
}

void VykAnimationRecordWriter::WriteAnimCurve(VykAnimCurve* curve)
{
    using namespace vyk_native_writer7_animation_detail;
    const int keys = curve->GetKeyCount();
    // Returns before the header is written, so a curve without keys leaves no record, not even an
    // empty one.
    if (keys == 0)
        return;
    VykFieldIO& io = *mRecords.fieldIO;
    mRecords.WriteObjectHeader(curve, "AnimationCurve", AnimationTypeName(*curve));
    io.BeginWriteBlock();
    mRecords.WriteObjectProperties(curve);
    // An exact match: only target 201100 takes the older key format. For other targets the scan
    // below does not run and no copy is made.
    const bool older = mRecords.TargetFormatNumber() == 201100;
    bool clampProgressive = false;
    for (int i = 0; older && i < keys && !clampProgressive; ++i)
        clampProgressive = IsClampProgressive(curve->GetKeyTangentMode(i, true));
    // The copy exists only when at least one key needs converting, and only its keys are stored;
    // the header and properties above already came from the curve itself. The scene's curve is
    // never changed.
    VykAnimCurve* copy = clampProgressive ? VykAnimCurveKFCurve::Create(mRecords.manager, curve->GetName()) : nullptr;
    if (copy) {
        // The older key format knows no clamp-progressive tangents: a copy
        // stores them as user tangents with the curve's own slopes.
        copy->CopyCurve(*curve, true);
        for (int i = 0; i < copy->GetKeyCount(); ++i) {
            if (!IsClampProgressive(copy->GetKeyTangentMode(i, true)))
                continue;
            const VykTime time = copy->GetKeyTime(i);
            // Both slopes come from the original curve, not the copy, so keys already converted in
            // the copy cannot influence the slopes of the next ones.
            const float left = curve->EvaluateLeftDerivative(time);
            const float right = curve->EvaluateRightDerivative(time);
            copy->SetKeyTangentMode(i, eVykKeyTangentUser);
            copy->SetKeyLeftDerivative(i, left);
            copy->SetKeyRightDerivative(i, right);
        }
        copy->Store(&io, true);
        // The copy serves this one record and must be destroyed once its keys are stored.
        copy->Destroy();
    } else {
        // Also reached when a copy was wanted but Create returned null; the curve is then stored
        // with its own tangent modes.
        curve->Store(&io, older);
    }
    io.EndWriteBlockAndField();
}

void VykAnimationRecordWriter::WriteAudio(VykAudio* audio)
{
    VykFieldIO& io = *mRecords.fieldIO;
    const char* subtype = audio->GetTypeName();
    mRecords.WriteObjectHeader(audio, "Audio", subtype ? subtype : "");
    io.BeginWriteBlock();
    const VykString absolute = audio->GetFileName();
    const VykString relative = io.GetRelativeFilePath(absolute.Buffer());
    // The file carries the name relative to itself; the caller's clip keeps
    // its own value afterwards.
    const VykString callerRelative = audio->GetRelativeFileName();
    // Kept beside the value because writing to the property can change how it inherits; both are
    // needed to put the clip back as it was.
    const int callerInherit = audio->RelPath.GetValueInheritType();
    audio->SetRelativeFileName(relative.Buffer());
    mRecords.WriteObjectProperties(audio);
    // Restored only after the property block is written, which must see the file's relative name.
    // The inherit type goes back after the value, so it has the last word.
    audio->RelPath.Set(callerRelative.Buffer());
    audio->RelPath.SetValueInheritType(callerInherit);
    // The media content is embedded only when the option is on, and it is off by default. It goes
    // into the clip's own block, after the properties.
    if (mRecords.GetBoolOption("Export|AdvOptGrp|Vyk|EMBEDDED", false))
        mRecords.mediaRecords.WriteMediaContent(absolute, relative, VykAudio::ClassId);
    io.EndWriteBlockAndField();
}

// Writes the stacks first and stops if that fails; the other kinds follow in a fixed order, each
// for the savable objects of its class. A cancellation during these later kinds also gives false
// at the end.
bool VykAnimationRecordWriter::WriteAnimation(VykDocument* root)
{
    if (!WriteAnimStacks(root))
        return false;
    const auto each = [&](const VykClassId& classId, const std::function<void(VykObject*)>& write) {
        mRecords.ForEachSavable(root, classId, write);
    };
    each(VykAnimCurve::ClassId, [&](VykObject* object) { WriteAnimCurve(static_cast<VykAnimCurve*>(object)); });
    each(VykAnimCurveNode::ClassId,
         [&](VykObject* object) { WritePropertiesOnlyRecord(object, "AnimationCurveNode"); });
    each(VykAnimLayer::ClassId, [&](VykObject* object) { WritePropertiesOnlyRecord(object, "AnimationLayer"); });
    each(VykAudioLayer::ClassId, [&](VykObject* object) { WritePropertiesOnlyRecord(object, "AudioLayer"); });
    each(VykAudio::ClassId, [&](VykObject* object) { WriteAudio(static_cast<VykAudio*>(object)); });
    return !mRecords.cancelled;
}
