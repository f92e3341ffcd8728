// Makes object and material names fit the short name fields of 3DS files and
// keeps them apart: nodes, materials, generated material names and the parts
// of split meshes share one list, so no written name repeats another.
#pragma once

#include "vyksdk/io/VykNameProcessor.h"
#include "vyksdk/foundation/VykString.h"

#include <string>
#include <unordered_map>
#include <vector>

class VykManager;

class Vyk3dsNameCutter : public VykUniqueNamer
{
public:
    // The limit MakeUnique applies (object names).
    static constexpr int kObjectNameLimit = 10;
    static constexpr int kMaterialNameLimit = 15;

    Vyk3dsNameCutter() = default;
    ~Vyk3dsNameCutter() override;

    void Reset() override;
    // The record's current name through CutAndMakeUnique with the object limit.
    bool Process(VykNameRecord& record) override;
    VykNameProcessor* Clone() override;

    // Drops everything up to the first "::", cuts the name to the limit (to
    // limit - 3 when the cut name is known already) and, when the name is
    // known, appends the known entry's next counter, cutting the base further
    // so that name and counter fit the limit; a result that is known as well
    // takes the next counter. The result is remembered. clashed tells whether
    // a counter was appended.
    VykString CutAndMakeUnique(const char* name, int limit, bool* clashed = nullptr);
    // CutAndMakeUnique; a name it changes is told in the manager's issue log,
    // with what it names ("node", "material") and why.
    VykString Fit(const char* name, int limit, VykManager* manager, const char* what);
    bool IsKnown(const char* name) const;

private:
    struct Entry
    {
        std::string name;
        int counter = 0;
    };
    int Find(const std::string& name) const;
    void Remember(const std::string& name);

    std::vector<Entry> mEntries;
    std::unordered_map<std::string, int> mIndex;
};
