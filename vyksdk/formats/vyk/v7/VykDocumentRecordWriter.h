// The "Documents" section of a VYK write: the written document and the
// documents nested in it, each with its properties, its root node and (for
// the nested ones) its scene information.
#pragma once

#include <vector>

class VykDocument;
class VykNativeWriter7Impl;

class VykDocumentRecordWriter
{
public:
    explicit VykDocumentRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The document and the documents nested in it, depth first in pre-order,
    // each once, appended to list.
    static void CollectDocuments(std::vector<VykDocument*>& list, VykDocument* document);
    // The section; false for a null document or when the write failed (the
    // status tells).
    bool WriteDocuments(VykDocument* document);

private:
    VykNativeWriter7Impl& mRecords;
};
