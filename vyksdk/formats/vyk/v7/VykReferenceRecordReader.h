// The "References" section of a VYK read: the objects of other documents
// that records of the file are reference copies of, and the
// referenced-document events of the file's "FilePathUrl" entries.
#pragma once
#include "vyksdk/foundation/VykString.h"

#include <cstdint>
#include <vector>

class VykDocument;
class VykNativeReader7Impl;
class VykObject;

class VykReferenceRecordReader
{
public:
    // One entry of the section.
    struct Entry
    {
        bool external = false;
        VykString name;
        VykString objectName;
        VykString firstDocument;
        VykString path;
        VykObject* object = nullptr;
        int64_t id = -1;
    };
    using Table = std::vector<Entry>;

    explicit VykReferenceRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The entries, and the referenced-document events told to the document.
    bool ReadReferences(VykDocument* document, Table& table);
    // The entries' objects among the manager's other documents (neither the
    // target nor the document the read replaces, with what lies below them);
    // an external entry left without one sets the status.
    void ResolveAllReferences(Table& table, VykDocument* target, VykDocument* replaced = nullptr);

private:
    // The document path of the current level: its first and last names and
    // all of them joined by "::".
    void ReadDocumentPath(VykString& first, VykString& joined, VykString& last);
    // The entries whose objects other or a document below it holds.
    void ResolveReferences(Table& table, VykDocument* target, VykDocument* other, bool external);

    VykNativeReader7Impl& mRecords;
};
