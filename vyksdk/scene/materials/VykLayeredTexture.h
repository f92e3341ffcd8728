// A stack of other textures: its texture sources, in the order of the root's
// sources, each input with a blend mode and an alpha. Input records follow
// connections made and removed from this texture's side.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/scene/materials/VykTexture.h"
#include "vyksdk/kernel/VykObjectClass.h"

class VykLayeredTexture : public VykTexture
{
    VYK_OBJECT_DECLARE(VykLayeredTexture, VykTexture)

    // The blend mode a newly connected input gets.
    static constexpr int kNewInputBlendMode = 5;

    // The texture's copy, then the whole input list.
    VykObject& Copy(const VykObject& other) override;
    bool ConnectNotify(const VykConnectEvent& event) override;

    int GetInputCount() const { return mInputs.GetCount(); }
    // Makes the list count inputs long: inputs added get blend mode 5 and
    // alpha 1. An input texture connected later takes the listed input at
    // its position with the mode and alpha it holds (readers list the inputs
    // before the connections are made).
    void SetInputCount(int count);
    // False for an index out of range or a negative mode.
    bool SetTextureBlendMode(int index, int mode);
    // False (mode untouched) for an index out of range.
    bool GetTextureBlendMode(int index, int& mode) const;
    // False for an index out of range or an alpha outside [0, 1] (NaN too).
    bool SetTextureAlpha(int index, double alpha);
    bool GetTextureAlpha(int index, double& alpha) const;

    // The same texture sources in the same order with equal blend modes (the
    // alphas are not compared), then equal as textures.
    bool operator==(const VykLayeredTexture& other) const;

protected:
    VykLayeredTexture(VykManager* manager, const char* name);
    ~VykLayeredTexture() override;

private:
    struct Input {
        int32_t blendMode;
        double alpha;
    };

    VykArray<Input> mInputs;
};
