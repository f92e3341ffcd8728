// The user-data element: named, typed per-item data that a file brings along,
// one data array per user data type, all addressed through the element's
// mapping and reference modes. Entry i of the direct array points at the data
// array of data type i (bool, int, float or double); other types get a null
// entry.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykString.h"
#include "vyksdk/scene/geometry/VykLayerElement.h"
#include "vyksdk/kernel/VykDataType.h"

class VykLayerElementUserData : public VykLayerElementTemplate<VykLayerElementArray*>
{
public:
    // A new element with one data array per data type; names gives the
    // name of each (missing names are empty).
    static VykLayerElementUserData* Create(VykLayerContainer* owner, int id, const VykArray<VykDataType>& dataTypes,
                                           const VykArray<const char*>& names, const char* name);
    // A copy of the source (data, modes, index array) with an empty name,
    // given to owner.
    static VykLayerElementUserData* Clone(VykLayerContainer* owner, const VykLayerElementUserData& source);

    ~VykLayerElementUserData() override;

    int GetId() const { return mId; }
    // The number of user data arrays (one per data type).
    int GetDataCount() const { return mDataTypes.GetCount(); }
    using VykLayerElement::GetDataType;
    // The data type of entry index; the invalid data type when out of range.
    VykDataType GetDataType(int index) const;
    // The name of entry index; null when out of range.
    const char* GetDataName(int index) const;
    // The data array of entry index; null when out of range or when its type
    // carries no array.
    VykLayerElementArray* GetDataArray(int index) const;

    // Removes the entry at position from every bool, int, float and double
    // data array; the number of data arrays.
    int RemoveEntry(int position);
    // The same for ascending, distinct positions in one pass.
    int RemoveEntries(const int32_t* positions, int count);

    // Destroys the data arrays, names and data types and clears both arrays;
    // the id stays.
    bool Clear() override;
    int GetMemorySize() const override;
    // The stream form carries the id, the data types, the names and the data
    // values, so the element survives the swap store's round trip.
    bool WriteToStream(VykIOStream* stream) override;
    bool ReadFromStream(VykIOStream* stream) override;

protected:
    VykLayerElementUserData();

private:
    // Sizes the direct array to the data types and creates their data arrays.
    void BuildDataArrays();
    void ReleaseData();

    int32_t mId = 0;
    VykArray<VykDataType> mDataTypes;
    VykArray<VykString*> mNames;
};
