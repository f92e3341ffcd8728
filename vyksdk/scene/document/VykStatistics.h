// Named item counts, such as the object counts a file declares per type. The
// base class collects nothing; a class that collects items overrides AddItem.
#pragma once

#include "vyksdk/foundation/VykAlloc.h"
#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"

#include <cstddef>
#include <cstdint>

class VykStatistics
{
public:
    static void* operator new(size_t size) { return VykMalloc(size); }
    static void operator delete(void* block) { VykFree(block); }

    VykStatistics() = default;
    VykStatistics(const VykStatistics& other);
    VykStatistics& operator=(const VykStatistics& other);
    virtual ~VykStatistics();

    // The base stores nothing and returns false.
    virtual bool AddItem(const char* name, int32_t count);

    // Frees every item; the count becomes 0.
    void Reset();
    int GetNbItems() const { return itemNames.GetCount(); }
    // False (outputs untouched) for an index outside the items.
    bool GetItemPair(int index, VykString& name, int32_t& count) const;

protected:
    // Appends a copy of the name with the count; the form collecting classes call.
    void AppendItem(const char* name, int32_t count);

    // Owned strings; pair i is (itemNames[i], itemCounts[i]).
    VykArray<VykString*> itemNames;
    VykArray<int32_t> itemCounts;
};

// Statistics that keep every item handed to AddItem.
class VykCollectingStatistics : public VykStatistics
{
public:
    VykCollectingStatistics() = default;
    VykCollectingStatistics(const VykCollectingStatistics& other) = default;
    VykCollectingStatistics& operator=(const VykCollectingStatistics& other) = default;
    ~VykCollectingStatistics() override = default;

    // Appends a copy of the name and the count; true.
    bool AddItem(const char* name, int32_t count) override;
};
