// The base of animation evaluators.
#pragma once

#include "vyksdk/objectmodel/VykObjectClass.h"

class VykNode;

class VykAnimEvaluator : public VykObject
{
    VYK_OBJECT_DECLARE(VykAnimEvaluator, VykObject)

    // Marks the node's cached evaluation state invalid so that the next
    // evaluation recomputes it; nothing happens for a node without one.
    // Nodes call it after every property write.
    virtual void InvalidateNode(VykNode* node);

protected:
    VykAnimEvaluator(VykManager* manager, const char* name);
    ~VykAnimEvaluator() override;
};
