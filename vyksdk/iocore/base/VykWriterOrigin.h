// What the field IO asks of the writer that creates a file: whether it is one
// of the SDK's own writers (files a plug-in library's writer makes are marked).
#pragma once

class VykWriterOrigin
{
public:
    virtual ~VykWriterOrigin() = default;
    virtual bool IsBuiltIn() const = 0;
};
