// The base of the parts of deformers (clusters, blend-shape channels).
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

class VykSubDeformer : public VykObject
{
    VYK_OBJECT_DECLARE(VykSubDeformer, VykObject)

    void Construct(const VykObject* source) override;
    VykStringList GetTypeFlags() const override;
    // 0 base, 1 cluster, 2 blend-shape channel.
    virtual int GetSubDeformerType() const { return 0; }

    void SetMultiLayer(bool multiLayer) { mMultiLayer = multiLayer; }
    bool GetMultiLayer() const { return mMultiLayer; }

protected:
    VykSubDeformer(VykManager* manager, const char* name);
    ~VykSubDeformer() override;

private:
    bool mMultiLayer = false;
};
