// The "References" section of a VYK write: the documents and objects that
// written objects are instanced from, each object under a name the object
// records refer to.
#pragma once
#include "vyksdk/foundation/VykString.h"

#include <vector>

class VykDocument;
class VykNativeWriter7Impl;
class VykObject;

class VykReferenceRecordWriter
{
public:
    explicit VykReferenceRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The section, naming the referred objects anew; false when the write
    // failed (the status tells).
    bool WriteReferences(VykDocument* document);
    // The name the section gave an object written objects are instanced
    // from; null for one it did not name.
    const VykString* FindName(const VykObject* source) const;
    void ClearNames() { mNames.clear(); }

private:
    // An object of another document that written objects are instanced from.
    struct Name
    {
        VykObject* object;
        VykString name;
    };

    VykNativeWriter7Impl& mRecords;
    std::vector<Name> mNames;
};
