// The process-wide state of the levels above the kernel: the document reader
// of the external-reference resolver, the key-curve pools, the default node
// pivots and the plug-in map.
#pragma once

#include "vyksdk/kernel/VykProcessSetup.h"

class VykSceneProcessSetup final : public VykProcessSetup
{
public:
    void Start() const override;
    void End() const override;
};
