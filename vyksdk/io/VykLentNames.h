// The names of a scene's objects, kept while a writer renames them to what
// its format allows and given back when it is done, so that an export leaves
// every name as it found it.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

class VykObject;
class VykScene;

class VykLentNames
{
public:
    // Keeps the name of every object of the scene.
    void Save(VykScene& scene);
    // Gives each object still in the scene the name kept for it; forgets them.
    void Restore(VykScene& scene);

private:
    struct KeptName
    {
        // Tells the object from another one made at its address after the
        // export destroyed it.
        uint64_t uniqueId = 0;
        std::string name;
    };
    std::unordered_map<VykObject*, KeptName> mNames;
};
