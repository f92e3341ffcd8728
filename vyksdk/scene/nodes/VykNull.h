// A null node attribute: a node with no other content, drawn as a cross or not at all.
#pragma once

#include "vyksdk/scene/nodes/attribute/VykNodeAttribute.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykNull : public VykNodeAttribute
{
    VYK_OBJECT_DECLARE(VykNull, VykNodeAttribute)

    // "Size" (100.0) and "Look" (0 "None", 1 "Cross"; 1 by default).
    VykProperty Size;
    VykProperty Look;

    VykObject& Copy(const VykObject& other) override;
    void Construct(const VykObject* source) override;
    void DefineProperties(bool forceSet) override;
    VykStringList GetTypeFlags() const override;
    int32_t GetAttributeType() const override;

    // Writes "Size" 100.0 and "Look" 1 ("Cross").
    void Reset();
    static double GetDefaultSize() { return 100.0; }

protected:
    VykNull(VykManager* manager, const char* name);
    ~VykNull() override;
};
