// The "Documents" section of a VYK read.
#pragma once

class VykDocument;
class VykNativeReader7Impl;

class VykDocumentRecordReader
{
public:
    explicit VykDocumentRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The first entry names the target document; each further one makes a
    // document of the class its type names (a scene when it has a root
    // node). Every document and root node is registered under its id. False,
    // with the file reported corrupted, for a count below one, and false for
    // an entry whose class is not a document's.
    bool ReadDocuments(VykDocument* document);

private:
    VykNativeReader7Impl& mRecords;
};
