// Own entries given to a page in one step: a page just made takes a noted
// set of entries whole (their nodes taken from the page's pool and linked as
// one balanced tree) instead of one insertion after another. For callers
// that give the same few entries to every new object of a kind.
#pragma once

#include <cstdint>

class VykPropertyPage;
class VykPropertyValue;

class VykPropertyPageCopy
{
public:
    // One own entry to give: an empty one under its parent id, or one holding
    // a value (the entry takes over one reference the caller holds).
    struct Entry
    {
        int32_t id;
        int32_t parentId;
        VykPropertyValue* value;
    };

    // Gives page an own entry for each of the count entries, whose ids are
    // held by no own entry of the page yet: what AddLocalEntry for each, with
    // the value stored in it, leaves (the write and shape stamps move once per
    // entry alike). Ids in ascending order are linked in one step.
    static void GiveEntries(VykPropertyPage* page, const Entry* entries, int count);

private:
    // The largest number of entries given in one step.
    static constexpr int kMaxEntries = 32;
};
