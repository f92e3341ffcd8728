// The reader's animation records: stacks, layers, curve nodes and audio
// layers (properties only), curves with their key data, and audio clips
// whose names travel in their properties.
#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"

#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/materials/VykAudio.h"

#include <cstring>

// Reads the properties first, because the two file names handed to SetMediaClipFile come from
// them. An audio cloned from a referenced audio stops after its properties and sets no clip file
// of its own. The result is true on both paths, even when the properties could not be read.
bool VykNativeReader7Impl::ReadAudio(VykAudio* audio)
{
    const VykObject* source = audio->GetReferenceSource();
    if (source && source->GetClassId().Is(VykAudio::ClassId)) {
        ReadObjectProperties(audio);
        return true;
    }
    ReadObjectProperties(audio);
    SetMediaClipFile(audio, audio->GetFileName(), audio->GetRelativeFileName(), VykAudio::ClassId);
    return true;
}

// Returns false only when the record name is not in the table, so a caller can tell an unknown
// kind from one handled here. A known record whose object cannot be made still returns true, with
// nothing registered under its id.
bool VykNativeReader7Impl::ReadAnimationRecord(VykDocument* container, const char* recordName, int64_t id,
                                               const char* name, VykObject* referenceSource)
{
    struct Row
    {
        const char* record;
        const VykClassId* classId;
    };
    const Row rows[] = {
        {"AnimationStack", &VykAnimStack::ClassId},         {"AnimationLayer", &VykAnimLayer::ClassId},
        {"AnimationCurveNode", &VykAnimCurveNode::ClassId}, {"AnimationCurve", &VykAnimCurveKFCurve::ClassId},
        {"AudioLayer", &VykAudioLayer::ClassId},            {"Audio", &VykAudio::ClassId},
    };
    const Row* row = nullptr;
    for (const Row& candidate : rows) {
        if (std::strcmp(candidate.record, recordName) == 0)
            row = &candidate;
    }
    if (!row)
        return false;
    VykObject* object = CreateOrCloneObject(*row->classId, name, referenceSource);
    if (!object)
        return true;
    if (object->GetClassId().Is(VykAudio::ClassId)) {
        ReadAudio(static_cast<VykAudio*>(object));
    } else if (object->GetClassId().Is(VykAnimCurve::ClassId)) {
        // Key data is read only after the properties succeeded; a curve that fails here is still
        // registered below.
        if (ReadObjectProperties(object))
            static_cast<VykAnimCurve*>(object)->Retrieve(fieldIO);
    } else {
        ReadObjectProperties(object);
    }
    // Comes last, so the object has its properties before it is connected to the container.
    RegisterObject(id, object, container);
    return true;
}
