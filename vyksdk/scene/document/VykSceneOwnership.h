// Which sources the SDK's scenes, nodes, geometry and skins take along when
// they are destroyed.
#pragma once

#include "vyksdk/kernel/VykOwnershipRule.h"

class VykSceneOwnership final : public VykOwnershipRule
{
public:
    // A scene owns all its sources; a node its attribute (unless another node
    // shares it), constraints and deformers; a geometry its deformers and
    // weight maps; a skin its clusters. Any other pair: when recursive.
    bool OwnsSource(const VykObject* owner, const VykObject* source, bool recursive) const override;
};
