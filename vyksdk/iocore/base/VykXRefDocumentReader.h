// How the external-reference resolver reads a document, whose class sits
// above it: a role the levels above implement. The process set-up of the
// first manager puts one in force (VykXRefResolver::SetDocumentReader) and
// that of the last one takes it away; without one, no document has URLs or
// a name. The object put in force outlives every manager.
#pragma once

#include "vyksdk/foundation/VykString.h"

class VykDocument;

// The URLs of a document's information object that give its folders.
struct VykXRefDocumentUrls
{
    VykString embeddedUrl;     // "DocumentEmbeddedUrl"
    VykString documentUrl;     // "DocumentUrl"
    VykString srcDocumentUrl;  // "SrcDocumentUrl"
    bool hasInfo = false;      // false: the document has no information object
};

class VykXRefDocumentReader
{
public:
    // The URLs of the document's information object (hasInfo false without one).
    virtual VykXRefDocumentUrls GetUrls(const VykDocument& document) const = 0;
    virtual const char* GetName(const VykDocument& document) const = 0;

protected:
    ~VykXRefDocumentReader() = default;
};
