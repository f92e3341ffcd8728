// The scene nodes read under each id (or sid). Names are recorded in the
// order the nodes are read and indexed when one is first looked up: an
// import that never looks a node up by name builds no index.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

class VykNode;

class VykColladaNodeNames
{
public:
    // Records node under name, unless it is a copy (made for an
    // <instance_node>) and a node read outside any copy holds the name.
    void Add(const char* name, VykNode* node, bool copy);
    // The node that holds name by those rules; null when none does.
    VykNode* Find(const char* name);
    // The nodes recorded under name, copies included, in the order read; at
    // most limit of them.
    std::vector<VykNode*> FindAll(const char* name, size_t limit);

private:
    struct Named
    {
        VykNode* node = nullptr;
        bool inScene = false;
        // Every node recorded under the name: the first, then the others.
        VykNode* first = nullptr;
        std::vector<VykNode*> others;
    };
    // A name recorded: its text in mNames.
    struct Recorded
    {
        size_t offset = 0;
        size_t length = 0;
        VykNode* node = nullptr;
        bool copy = false;
    };
    // Applies the names recorded since the last look-up, in their order.
    void IndexRecorded();

    std::unordered_map<std::string, Named> mIndex;
    std::vector<Recorded> mRecorded;
    // The texts of the names recorded, one after another.
    std::string mNames;
};
