// The "Connections" section of a VYK write: every connection written once,
// when its destination object is visited.
#pragma once
#include "vyksdk/kernel/VykProperty.h"

class VykDocument;
class VykNativeWriter7Impl;
class VykObject;

class VykConnectionRecordWriter
{
public:
    explicit VykConnectionRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The section of the document and its sub-documents; true (a failed
    // write shows in the status).
    bool WriteConnections(VykDocument* document);

private:
    // The connections of one object, and one writer per kind.
    void WriteObjectConnections(VykDocument* document, VykObject* object);
    void WriteConnectionComment(const char* first, const char* second);
    void WriteConnectionOO(VykObject* source, VykObject* destination);
    void WriteConnectionOP(VykDocument* document, VykObject* source, VykProperty destination);
    void WriteConnectionPO(VykProperty source, VykObject* destination);
    void WriteConnectionPP(VykProperty source, VykProperty destination);

    VykNativeWriter7Impl& mRecords;
};
