// The "SelectionNode" records of a VYK read.
#pragma once

class VykNativeReader7Impl;
class VykSelectionNode;

class VykSelectionRecordReader
{
public:
    explicit VykSelectionRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // The body, with the record's block entered: the in-set flag and the
    // index arrays (the selected object itself comes from the connections).
    bool ReadSelectionNode(VykSelectionNode* node);

private:
    VykNativeReader7Impl& mRecords;
};
