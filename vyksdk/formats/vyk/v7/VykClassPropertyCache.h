// What the writer asks of a class's properties for every object of the
// class: the class property standing for an object property of a given id,
// and the value it holds as a node's pivot and limit values compare with it.
// Found once per class page and id while a write lasts (the class pages do
// not change while a document is written).
#pragma once

#include "vyksdk/kernel/VykProperty.h"

#include <unordered_map>
#include <vector>

class VykPropertyPage;

class VykClassPropertyCache
{
public:
    // A class property and its value, read once.
    struct Entry
    {
        bool found = false;
        VykProperty property;
        bool valueRead = false;
        int type = 0;
        VykDouble3 value{0.0, 0.0, 0.0};
    };

    // The entries of a class page, by property id.
    using Entries = std::vector<Entry>;
    Entries& Of(const VykPropertyPage* classPage) { return mPages[classPage]; }

    // The entry of the property of id among a class page's entries; find
    // makes the class property when the entry is new.
    template <typename Find>
    static Entry& Get(Entries& entries, int id, Find&& find)
    {
        if (id >= static_cast<int>(entries.size()))
            entries.resize(static_cast<size_t>(id) + 1);
        Entry& entry = entries[static_cast<size_t>(id)];
        if (!entry.found) {
            entry.property = find();
            entry.found = true;
        }
        return entry;
    }

    // Whether the entry's property holds the value given as three doubles
    // (bools and ints in x), as SameValue of the writer tells.
    static bool Holds(Entry& entry, const VykDouble3& value);

    void Clear() { mPages.clear(); }

private:
    std::unordered_map<const VykPropertyPage*, Entries> mPages;
};
