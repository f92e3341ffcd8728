// The base of scene processors: walks the members of a collection (a
// document, scene or library) or one object, in the order Begin, process, End.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

class VykProcessor : public VykObject
{
    VYK_OBJECT_DECLARE(VykProcessor, VykObject)

    // False, nothing processed, when BeginProcessing fails; else the result
    // of DoProcessCollection (EndProcessing runs in every case).
    bool ProcessCollection(VykObject* collection);
    bool ProcessObject(VykObject* object) { return DoProcessObject(object); }

    virtual bool BeginProcessing(VykObject* collection);
    virtual bool EndProcessing(VykObject* collection);
    // The base processes nothing: false.
    virtual bool DoProcessObject(VykObject* object);
    // DoProcessObject on every source of the collection's root; true.
    virtual bool DoProcessCollection(VykObject* collection);

protected:
    VykProcessor(VykManager* manager, const char* name);
    ~VykProcessor() override;
};
