// Whether destroying an owner also destroys a source, for owners and sources
// of the classes above the kernel (VykManager::ShouldDestroySource).
#pragma once

class VykObject;

class VykOwnershipRule
{
public:
    // The kernel's own answer, without a rule, is "when recursive".
    virtual bool OwnsSource(const VykObject* owner, const VykObject* source, bool recursive) const = 0;

protected:
    ~VykOwnershipRule() = default;
};
