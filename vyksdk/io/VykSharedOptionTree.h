// The option tree the settings objects of one manager share. It is built once
// into a prototype settings object (listed nowhere) for the registry's entries
// and the frame rate of the time mode of the moment; every new settings object
// reads the prototype's page, and what one object changes (values, flags,
// labels, items, limits, removals) stays its own. A prototype is kept until the
// manager ends, since the objects made from it read it for their whole life.
#pragma once

#include <cstdint>
#include <vector>

class VykIOSettings;
class VykManager;

class VykSharedOptionTree
{
public:
    VykSharedOptionTree() = default;
    ~VykSharedOptionTree();
    VykSharedOptionTree(const VykSharedOptionTree&) = delete;
    VykSharedOptionTree& operator=(const VykSharedOptionTree&) = delete;

    // The prototype for the registry's generation and the current default
    // frame rate, built when there is none yet; null while one is being built
    // (its own construction builds a tree of its own) or when building fails.
    VykIOSettings* Use(VykManager* manager, uint64_t generation);
    // Number of prototypes built so far.
    int GetPrototypeCount() const { return static_cast<int>(mPrototypes.size()); }

private:
    struct Prototype
    {
        VykIOSettings* settings;
        uint64_t generation;
        double frameRate;
    };
    std::vector<Prototype> mPrototypes;
    bool mBuilding = false;
};
