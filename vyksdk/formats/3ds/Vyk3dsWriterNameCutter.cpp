/*
 * Shortens names to a limit and keeps them distinct by remembering each name it hands out. Process
 * and Fit both go through CutAndMakeUnique, which looks names up and adds its result to the same
 * list. Results therefore depend on the order of calls, and passing the same name twice gives two
 * different names until Reset empties the list.
 */
#include "vyksdk/formats/3ds/Vyk3dsWriterNameCutter.h"

#include "vyksdk/formats/3ds/Vyk3dsWriterTextureFiles.h"
#include "vyksdk/kernel/VykNameRecord.h"

#include <cstring>

Vyk3dsNameCutter::~Vyk3dsNameCutter() = default;

// mIndex holds positions in mEntries, so the two must be emptied together.
void Vyk3dsNameCutter::Reset()
{
    mEntries.clear();
    mIndex.clear();
}

bool Vyk3dsNameCutter::Process(VykNameRecord& record)
{
    bool clashed = false;
    const VykString name = CutAndMakeUnique(record.GetCurrentName(), kObjectNameLimit, &clashed);
    const bool changed = std::strcmp(name.Buffer(), record.GetCurrentName() ? record.GetCurrentName() : "") != 0;
    if (changed)
        record.SetCurrentName(name.Buffer());
    return changed;
}

// The clone starts with an empty list and knows none of the names remembered here.
VykNameProcessor* Vyk3dsNameCutter::Clone()
{
    return new Vyk3dsNameCutter();
}

int Vyk3dsNameCutter::Find(const std::string& name) const
{
    const auto found = mIndex.find(name);
    return found == mIndex.end() ? -1 : found->second;
}

bool Vyk3dsNameCutter::IsKnown(const char* name) const
{
    return Find(name ? name : "") >= 0;
}

void Vyk3dsNameCutter::Remember(const std::string& name)
{
    if (Find(name) >= 0)
        return;
    // The size before the push is the new entry's position, so the index is filled first.
    mIndex.emplace(name, static_cast<int>(mEntries.size()));
    mEntries.push_back({name, 0});
}

VykString Vyk3dsNameCutter::CutAndMakeUnique(const char* text, int limit, bool* clashed)
{
    std::string name = text ? text : "";
    if (const size_t colons = name.find("::"); colons != std::string::npos)
        name.erase(0, colons + 2);
    const size_t size = limit > 0 ? static_cast<size_t>(limit) : 1;
    if (name.size() > size) {
        name.resize(size);
        // At limit 10 "LongObjectName" becomes "LongObject", a following "LongObjects" becomes
        // "LongObj", and the next such name "LongObj1".
        if (Find(name) >= 0 && size > 3)
            name.resize(size - 3);
    }
    const int entry = Find(name);
    if (clashed)
        *clashed = entry >= 0;
    if (entry < 0) {
        Remember(name);
        return VykString(name.c_str());
    }
    // The counter goes behind a base short enough for both to fit; a result
    // that is taken already moves on to the next counter.
    const std::string base = mEntries[entry].name;
    std::string candidate;
    do {
        const std::string counter = std::to_string(++mEntries[entry].counter);
        const size_t room = counter.size() < size ? size - counter.size() : 0;
        candidate = base.substr(0, room) + counter;
    } while (Find(candidate) >= 0);
    // The numbered name gets its own entry, so a later node really called "Box1" becomes "Box11".
    Remember(candidate);
    return VykString(candidate.c_str());
}

VykString Vyk3dsNameCutter::Fit(const char* text, int limit, VykManager* manager, const char* what)
{
    bool clashed = false;
    const std::string name = text ? text : "";
    const VykString fitted = CutAndMakeUnique(name.c_str(), limit, &clashed);
    if (name == fitted.Buffer())
        return fitted;
    // Length is tested first, so a name both too long and taken is reported as too long.
    const std::string why = name.size() > static_cast<size_t>(limit)
                                ? "3DS holds " + std::to_string(limit) + " characters"
                                : clashed ? std::string("another ") + what + " has that name"
                                          : std::string("3DS holds no \"::\" name space");
    Vyk3dsPostLimit(manager, std::string("The ") + what + " \"" + name + "\" is written as \"" + fitted.Buffer() +
                                 "\": " + why + ".");
    return fitted;
}
