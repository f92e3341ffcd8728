// The "Connections" section of a VYK read: one "C" field per connection, its
// ends found through the id map of the objects section, and what the
// node-to-node connections tell of the hierarchy the read made.
#pragma once
#include <utility>
#include <vector>

class VykDocument;
class VykNativeReader7Impl;
class VykObject;

class VykConnectionRecordReader
{
public:
    explicit VykConnectionRecordReader(VykNativeReader7Impl& records) : mRecords(records) {}

    // Forgets the node connections of an earlier read.
    void Clear() { mNodeConnections.clear(); }
    // The section's connections made; true.
    bool ReadConnections(VykDocument* document);
    // Whether the node hierarchy this read made may hold a cycle: false only
    // when the scene held no node but its root, without a child, before the
    // objects were read, no object was cloned from a reference, and the
    // node-to-node connections of the file (every one read, made or not)
    // form no cycle, each node under one parent at most.
    bool HierarchyMayCycle() const;

private:
    VykNativeReader7Impl& mRecords;
    // Node-to-node connections of the file read: the source, then the
    // destination.
    std::vector<std::pair<const VykObject*, const VykObject*>> mNodeConnections;
};
