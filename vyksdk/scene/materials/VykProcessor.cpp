/*
 * Runs a processing pass as begin, process, end, with default hooks for derived classes to
 * override: ProcessCollection stops at a failed BeginProcessing, and DoProcessCollection hands the
 * root's sources one by one to DoProcessObject.
 */
#include "vyksdk/scene/materials/VykProcessor.h"

VYK_OBJECT_IMPLEMENT(VykProcessor)

VykProcessor::VykProcessor(VykManager* manager, const char* name)
    : VykObject(manager, name)
{
}

VykProcessor::~VykProcessor() = default;

bool VykProcessor::ProcessCollection(VykObject* collection)
{
    if (!BeginProcessing(collection))
        return false;
    const bool result = DoProcessCollection(collection);
    EndProcessing(collection);
    return result;
}

bool VykProcessor::BeginProcessing(VykObject*) { return true; }
bool VykProcessor::EndProcessing(VykObject*) { return true; }
bool VykProcessor::DoProcessObject(VykObject*) { return false; }

bool VykProcessor::DoProcessCollection(VykObject* collection)
{
    if (!collection)
        return true;
    const VykProperty& root = collection->GetRootProperty();
    const int count = root.GetSrcObjectCount();
    for (int i = 0; i < count; ++i) {
        VykObject* object = root.GetSrcObject(i);
        if (!object)
            break;
        // The result is ignored, so one object's failure does not stop the pass.
        DoProcessObject(object);
    }
    return true;
}
