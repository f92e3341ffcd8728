// The base of deformers: the multi-layer flag and the deformer type code.
#pragma once

#include "vyksdk/kernel/VykObjectClass.h"

class VykDeformer : public VykObject
{
    VYK_OBJECT_DECLARE(VykDeformer, VykObject)

    void Construct(const VykObject* source) override;
    VykStringList GetTypeFlags() const override;
    // 0 base, 1 skin, 2 blend shape, 3 vertex cache; geometries select by it (0 any).
    virtual int GetDeformerType() const { return 0; }

    void SetMultiLayer(bool multiLayer) { mMultiLayer = multiLayer; }
    bool GetMultiLayer() const { return mMultiLayer; }

protected:
    VykDeformer(VykManager* manager, const char* name);
    ~VykDeformer() override;

private:
    bool mMultiLayer = false;
};
