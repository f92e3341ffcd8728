// A blend-shape deformer: channels of target shapes morphing one geometry.
#pragma once

#include "vyksdk/scene/geometry/VykDeformer.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykBlendShapeChannel;
class VykGeometry;

class VykBlendShape : public VykDeformer
{
    VYK_OBJECT_DECLARE(VykBlendShape, VykDeformer)

    // The channels are duplicated; the geometry link is not copied.
    VykObject& Copy(const VykObject& other) override;
    VykObject* Clone(int cloneType, VykObject* container = nullptr, VykCloneSet* cloneSet = nullptr) const override;
    VykStringList GetTypeFlags() const override;
    int GetDeformerType() const override { return 2; }

    bool SetGeometry(VykGeometry* geometry);
    VykGeometry* GetGeometry() const;

    bool AddBlendShapeChannel(VykBlendShapeChannel* channel);
    // The channel when it was disconnected, else null.
    VykBlendShapeChannel* RemoveBlendShapeChannel(VykBlendShapeChannel* channel);
    int GetBlendShapeChannelCount() const;
    VykBlendShapeChannel* GetBlendShapeChannel(int index);
    const VykBlendShapeChannel* GetBlendShapeChannel(int index) const;
    void RemoveAllBlendShapeChannels();

protected:
    VykBlendShape(VykManager* manager, const char* name);
    ~VykBlendShape() override;
};
