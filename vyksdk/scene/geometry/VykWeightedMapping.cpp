#include "vyksdk/scene/geometry/VykWeightedMapping.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <cmath>
#include <new>

namespace {

VykArray<VykWeightedMapping::Relation>* NewList()
{
    void* block = VykMalloc(sizeof(VykArray<VykWeightedMapping::Relation>));
    return new (block) VykArray<VykWeightedMapping::Relation>();
}

void DeleteList(VykArray<VykWeightedMapping::Relation>* list)
{
    if (!list)
        return;
    list->~VykArray();
    VykFree(list);
}

} // namespace

VykWeightedMapping::VykWeightedMapping(int32_t sourceCount, int32_t destinationCount)
{
    Reset(sourceCount, destinationCount);
}

VykWeightedMapping::~VykWeightedMapping()
{
    Clear();
}

void VykWeightedMapping::ClearSide(int32_t side)
{
    if (side != 0 && side != 1)
        return;
    for (List* list : mSides[side])
        DeleteList(list);
    mSides[side].Clear();
}

void VykWeightedMapping::Clear()
{
    ClearSide(0);
    ClearSide(1);
}

// Grows or shrinks one side to count lists, keeping the lists that stay.
void VykWeightedMapping::Resize(int32_t side, int32_t count)
{
    if (count < 0)
        count = 0;
    VykArray<List*>& lists = mSides[side];
    for (int32_t e = count; e < lists.GetCount(); ++e)
        DeleteList(lists[e]);
    const int32_t old = lists.GetCount() < count ? lists.GetCount() : count;
    lists.Resize(count);
    for (int32_t e = old; e < count; ++e)
        lists[e] = NewList();
}

void VykWeightedMapping::Reset(int32_t sourceCount, int32_t destinationCount)
{
    Clear();
    Resize(0, sourceCount);
    Resize(1, destinationCount);
}

VykWeightedMapping& VykWeightedMapping::operator=(const VykWeightedMapping& other)
{
    if (this == &other)
        return *this;
    for (int32_t side = 0; side < 2; ++side) {
        const int32_t count = other.GetElementCount(side);
        if (GetElementCount(side) < count)
            Resize(side, count);
        for (int32_t e = 0; e < GetElementCount(side); ++e)
            *mSides[side][e] = e < count ? *other.mSides[side][e] : List();
    }
    return *this;
}

const VykWeightedMapping::List* VykWeightedMapping::ListOf(int32_t side, int32_t element) const
{
    if (side != 0 && side != 1)
        return nullptr;
    if (element < 0 || element >= mSides[side].GetCount())
        return nullptr;
    return mSides[side][element];
}

VykWeightedMapping::List* VykWeightedMapping::ListOf(int32_t side, int32_t element)
{
    return const_cast<List*>(static_cast<const VykWeightedMapping*>(this)->ListOf(side, element));
}

int32_t VykWeightedMapping::Add(int32_t source, int32_t destination, double weight)
{
    List* from = ListOf(0, source);
    List* to = ListOf(1, destination);
    if (!from || !to)
        return -1;
    from->Add({destination, weight});
    return to->Add({source, weight});
}

int32_t VykWeightedMapping::GetElementCount(int32_t side) const
{
    return side == 0 || side == 1 ? mSides[side].GetCount() : 0;
}

int32_t VykWeightedMapping::GetRelationCount(int32_t side, int32_t element) const
{
    const List* list = ListOf(side, element);
    return list ? list->GetCount() : 0;
}

VykWeightedMapping::Relation& VykWeightedMapping::GetRelation(int32_t side, int32_t element, int32_t i)
{
    return (*mSides[side == 0 ? 0 : 1][element])[i];
}

const VykWeightedMapping::Relation& VykWeightedMapping::GetRelation(int32_t side, int32_t element, int32_t i) const
{
    return (*mSides[side == 0 ? 0 : 1][element])[i];
}

int32_t VykWeightedMapping::FindRelation(int32_t side, int32_t element, int32_t index) const
{
    const List* list = ListOf(side, element);
    if (!list)
        return -1;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        if ((*list)[i].index == index)
            return i;
    }
    return -1;
}

double VykWeightedMapping::GetWeightSum(int32_t side, int32_t element, bool absolute) const
{
    const List* list = ListOf(side, element);
    double sum = 0.0;
    if (!list)
        return sum;
    for (const Relation& r : *list)
        sum += absolute ? std::fabs(r.weight) : r.weight;
    return sum;
}

void VykWeightedMapping::Normalize(int32_t side, bool absolute)
{
    if (side != 0 && side != 1)
        return;
    const int32_t other = 1 - side;
    for (int32_t e = 0; e < mSides[side].GetCount(); ++e) {
        const double sum = GetWeightSum(side, e, absolute);
        List& list = *mSides[side][e];
        for (Relation& r : list) {
            double weight = sum != 0.0 ? r.weight / sum : 0.0; // a NaN sum counts as not 0
            if (absolute)
                weight = std::fabs(weight);
            r.weight = weight;
            const int32_t mirror = FindRelation(other, r.index, e);
            if (mirror >= 0)
                (*mSides[other][r.index])[mirror].weight = weight;
        }
    }
}
