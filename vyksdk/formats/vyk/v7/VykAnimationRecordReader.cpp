// The animation records of a VYK read: stacks, layers, curve nodes and
// audio layers (properties only), curves with their key data, and audio
// clips whose names travel in their properties.
#include "vyksdk/formats/vyk/v7/VykAnimationRecordReader.h"

#include "vyksdk/formats/vyk/v7/VykNativeReader7Impl.h"
#include "vyksdk/formats/vyk/v7/VykRecordClasses.h"

#include "vyksdk/scene/animation/VykAnimCurveKFCurve.h"
#include "vyksdk/scene/animation/VykAnimCurveNode.h"
#include "vyksdk/scene/animation/VykAnimLayer.h"
#include "vyksdk/scene/animation/VykAnimStack.h"
#include "vyksdk/iocore/field/VykFieldIO.h"
#include "vyksdk/scene/document/VykAudioLayer.h"
#include "vyksdk/scene/document/VykDocument.h"
#include "vyksdk/scene/materials/VykAudio.h"

// Turns one animation record into a scene object: the record name picks the class, the object is
// created or cloned, its body is read in the way its class needs, and it is then registered under
// the record's id in the container. False means only that the name is not in the table, so a
// record whose object could not be created still returns true.
bool VykAnimationRecordReader::ReadAnimationRecord(VykDocument* container, const char* recordName, int64_t id,
                                                   const char* name, VykObject* referenceSource)
{
    const VykRecordClass rows[] = {
        {"AnimationStack", &VykAnimStack::ClassId},         {"AnimationLayer", &VykAnimLayer::ClassId},
        {"AnimationCurveNode", &VykAnimCurveNode::ClassId}, {"AnimationCurve", &VykAnimCurveKFCurve::ClassId},
        {"AudioLayer", &VykAudioLayer::ClassId},            {"Audio", &VykAudio::ClassId},
    };
    const VykClassId* classId = VykFindRecordClass(rows, recordName);
    if (!classId)
        return false;
    VykObject* object = mRecords.CreateOrCloneObject(*classId, name, referenceSource);
    if (!object)
        return true;
    if (object->GetClassId().Is(VykAudio::ClassId)) {
        mRecords.mediaRecords.ReadAudio(static_cast<VykAudio*>(object));
    } else if (object->GetClassId().Is(VykAnimCurve::ClassId)) {
        // The key data is read only after the property block has been read successfully. The test
        // above names the base curve class, while the table creates the KFCurve class.
        if (mRecords.propertyBlocks.ReadObjectProperties(object))
            static_cast<VykAnimCurve*>(object)->Retrieve(mRecords.fieldIO);
    } else {
        mRecords.propertyBlocks.ReadObjectProperties(object);
    }
    // Registration comes last, when the body has been read, and happens even if reading the
    // properties failed.
    mRecords.RegisterObject(id, object, container);
    return true;
}
