// A plug that carries a control set in the object graph: its settings as
// properties, its FK links and effectors as the sources of one object
// property per character node id and per effector. Connecting a plug to a
// character loads it into the character's control set.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykControlSetPlug : public VykObject
{
    VYK_OBJECT_DECLARE(VykControlSetPlug, VykObject)

    // Member order; defined as "UseAxis", "ControlSetType", "Character".
    VykProperty ControlSetType;
    VykProperty UseAxis;
    VykProperty Character;

    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    VykStringList GetTypeFlags() const override;

    // One per character node id with a slot of its own (221), named after
    // the node, user tag 1000 + id; sources: the FK link's node.
    int GetFKLinkPropertyCount() const { return mFKLinkProperties.GetCount(); }
    VykProperty GetFKLinkProperty(int index) const { return mFKLinkProperties[index]; }
    // One per effector (44), user tag 1000 + index; sources: the effector's
    // node, then its auxiliary nodes in order.
    int GetEffectorPropertyCount() const { return mEffectorProperties.GetCount(); }
    VykProperty GetEffectorProperty(int index) const { return mEffectorProperties[index]; }

protected:
    VykControlSetPlug(VykManager* manager, const char* name);
    ~VykControlSetPlug() override;

private:
    VykArray<VykProperty> mFKLinkProperties;
    VykArray<VykProperty> mEffectorProperties;
};
