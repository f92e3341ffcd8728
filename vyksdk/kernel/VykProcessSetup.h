// The process-wide state of the levels above the kernel: set up by the first
// manager before its classes are registered, torn down by the last one once
// they are gone.
#pragma once

class VykProcessSetup
{
public:
    virtual void Start() const = 0;
    virtual void End() const = 0;

protected:
    ~VykProcessSetup() = default;
};
