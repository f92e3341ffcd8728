// The "Takes" section of a VYK write: one take per animation stack other than
// "Default", with its take file name and its spans.
#include "vyksdk/formats/vyk/v7/VykTakeRecordWriter.h"

#include "vyksdk/formats/vyk/v7/VykNativeWriter7Impl.h"

#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykDocumentInfo.h"
#include "vyksdk/scene/document/VykGlobalSettings.h"
#include "vyksdk/scene/document/VykScene.h"
#include "vyksdk/kernel/VykCriteria.h"

#include <cstdint>
#include <limits>

namespace vyk_native_writer7_takes_detail {

// The union of the key spans of every curve node of every layer; false when
// no layer holds a curve node.
bool KeySpanOf(const VykAnimStack& stack, VykTimeSpan& span)
{
    const VykCriteria layers = VykCriteria::ObjectType(VykAnimLayer::ClassId);
    const VykCriteria curveNodes = VykCriteria::ObjectType(VykAnimCurveNode::ClassId);
    const VykProperty stackRoot = stack.GetRootProperty();
    bool animated = false;
    // Starts inside out, with the largest time as start and nearly the smallest as stop, so that
    // the first real key span replaces both ends. Spans of 0 to 2 s and 1 to 5 s then give 0 to 5
    // s.
    span.Set(VykTime(std::numeric_limits<int64_t>::max()), VykTime(std::numeric_limits<int64_t>::min() + 1));
    for (int l = 0; l < stackRoot.GetSrcObjectCountByCriteria(layers); ++l) {
        const VykObject* layer = stackRoot.GetSrcObjectByCriteria(layers, l);
        if (!layer)
            continue;
        const VykProperty layerRoot = layer->GetRootProperty();
        for (int c = 0; c < layerRoot.GetSrcObjectCountByCriteria(curveNodes); ++c) {
            const auto* curveNode = static_cast<const VykAnimCurveNode*>(layerRoot.GetSrcObjectByCriteria(curveNodes, c));
            if (!curveNode)
                continue;
            // Set by the curve node, not by its keys: nodes without keys can give true with the
            // span still inside out, which WriteTakes catches by comparing start and stop.
            animated = true;
            curveNode->GetKeyTimeSpan(span);
        }
    }
    return animated;
}

} // namespace vyk_native_writer7_takes_detail

bool VykTakeRecordWriter::WriteTakes(VykDocument* target)
{
    using namespace vyk_native_writer7_takes_detail;
    if (!target || !target->GetClassId().Is(VykScene::ClassId))
        return true;
    auto* sceneTarget = static_cast<VykScene*>(target);
    // The fallback for stacks without a curve node, fetched once for all the takes.
    VykTimeSpan timelineSpan;
    if (VykGlobalSettings* globalSettings = sceneTarget->GetGlobalSettings())
        globalSettings->GetTimelineDefaultTimeSpan(timelineSpan);
    VykFieldIO& io = *mRecords.fieldIO;
    // Comments are for the text form only.
    if (!io.IsBinary()) {
        io.WriteComment("Takes section");
        io.WriteComment("----------------------------------------------------");
        io.WriteComment("");
    }
    io.BeginWriteField("Takes");
    io.BeginWriteBlock();
    // Written as it stands, even when it names the "Default" stack, which gets no take below;
    // ReadTakeInfos then falls back to the first take listed.
    io.WriteStringField("Current", target->ActiveAnimStackName.GetString().Buffer());
    VykDocumentInfo* info = target->GetDocumentInfo();
    VykThumbnail* thumbnail = info ? info->GetSceneThumbnail() : nullptr;
    const VykCriteria stacks = VykCriteria::ObjectType(VykAnimStack::ClassId);
    const VykProperty root = target->GetRootProperty();
    const int count = root.GetSrcObjectCountByCriteria(stacks);
    for (int i = 0; i < count; ++i) {
        auto* stack = static_cast<VykAnimStack*>(root.GetSrcObjectByCriteria(stacks, i));
        if (!stack)
            continue;
        const VykString name(stack->GetName());
        if (name == "Default")
            continue;
        VykTimeSpan keySpan;
        // A stack without curve nodes takes the timeline's span, in place of the inside-out one
        // KeySpanOf left behind.
        if (!KeySpanOf(*stack, keySpan))
            keySpan = timelineSpan;
        io.BeginWriteField("Take");
        io.WriteString(name.Buffer());
        io.BeginWriteBlock();
        VykString fileName = name;
        fileName += ".tak";
        // Blanks and tabs are replaced in the file name only: the stack "Walk Cycle" keeps its
        // name as the take's value and gets "Walk_Cycle.tak" here.
        for (int c = 0; c < static_cast<int>(fileName.GetLen()); ++c) {
            if (fileName[c] == ' ' || fileName[c] == '\t')
                fileName[c] = '_';
        }
        // This names a take file, but the spans and comments follow in the record itself, where
        // VykReadTakeRecordFields finds them when no such file opens.
        io.WriteStringField("FileName", fileName.Buffer());
        // A start after the stop means that no key set the span, or that the timeline's own span
        // is inverted; the take then gets 0 to 1 second. Equal ends, as from a single key, pass
        // unchanged.
        if (keySpan.GetStart() > keySpan.GetStop()) {
            VykTime second;
            second.SetTime(0, 0, 1, 0, 0);
            keySpan.Set(VykTime(0), second);
        }
        // The key span stands in only when both ends are still at their defaults. Once either one
        // is set, the stack's own span is written, even if the other end was left alone. The
        // reference span follows the same rule separately, so one take can mix a set span with a
        // derived one.
        const bool localDefault = stack->LocalStart.HasDefaultValue() && stack->LocalStop.HasDefaultValue();
        io.WriteTimeSpanField("LocalTime", localDefault ? keySpan : stack->GetLocalTimeSpan());
        const bool referenceDefault =
            stack->ReferenceStart.HasDefaultValue() && stack->ReferenceStop.HasDefaultValue();
        io.WriteTimeSpanField("ReferenceTime", referenceDefault ? keySpan : stack->GetReferenceTimeSpan());
        const VykString comments = stack->Description.GetString();
        // Left out when empty, since ReadTakeFields gives an empty description for a missing
        // field.
        if (!comments.IsEmpty())
            io.WriteStringField("Comments", comments.Buffer());
        // Each take repeats the one thumbnail of the scene, as stacks have none of their own here.
        if (thumbnail)
            mRecords.sceneInfoRecords.WriteThumbnail(thumbnail);
        // Closes the block and the field of this take; the call after the loop does the same for
        // "Takes", so a way out of the loop body between the two would leave the nesting open.
        io.EndWriteBlockAndField();
    }
    io.EndWriteBlockAndField();
    return true;
}
