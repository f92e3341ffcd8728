// The selection records of a VYK write: a "SelectionNode" record per
// selection node (the selected object's name, its in-set flag and index
// arrays) and a "Collection" record per selection set with its members.
#pragma once

class VykDocument;
class VykNativeWriter7Impl;
class VykSelectionNode;
class VykSelectionSet;

class VykSelectionRecordWriter
{
public:
    explicit VykSelectionRecordWriter(VykNativeWriter7Impl& records) : mRecords(records) {}

    // The records of the document's own selection nodes, and sets.
    void WriteSelectionNodes(VykDocument* document);
    void WriteSelectionSets(VykDocument* document);

private:
    void WriteSelectionNodeBody(VykSelectionNode* node);
    void WriteSelectionSetMembers(VykSelectionSet* set);

    VykNativeWriter7Impl& mRecords;
};
