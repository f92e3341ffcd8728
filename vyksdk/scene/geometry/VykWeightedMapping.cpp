/*
 * Stores weighted relations between two sides as hash tables of separately allocated lists, which
 * this class owns. Add writes a relation into the lists of both its elements, and Normalize keeps
 * the two copies at the same weight. Lists come into being in MakeList, on an element's first
 * relation; the readers go through ListOf, which gives null for an element without one. The counts
 * set by Reset decide which indices are valid, so they must be set before relations are added.
 */
#include "vyksdk/scene/geometry/VykWeightedMapping.h"

#include "vyksdk/foundation/VykAlloc.h"

#include <cmath>
#include <new>

namespace {

VykArray<VykWeightedMapping::Relation>* NewList()
{
    // The block comes from VykMalloc and the list is built in place, so it must be released
    // through DeleteList and not with delete.
    void* block = VykMalloc(sizeof(VykArray<VykWeightedMapping::Relation>));
    return new (block) VykArray<VykWeightedMapping::Relation>();
}

void DeleteList(VykArray<VykWeightedMapping::Relation>* list)
{
    if (!list)
        return;
    // Placement new leaves destruction to the caller: the destructor has to run while the block
    // still exists, then the block is freed.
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
    // The table holds plain pointers, so the lists are deleted before the table drops them.
    // Relations held by the other side stay there and still name elements of this one.
    mLists[side].ForEach([](int32_t, List* list) { DeleteList(list); });
    mLists[side].Clear();
    mCounts[side] = 0;
}

void VykWeightedMapping::Clear()
{
    ClearSide(0);
    ClearSide(1);
}

void VykWeightedMapping::Reset(int32_t sourceCount, int32_t destinationCount)
{
    // Old lists go first; otherwise they could outlive a smaller count and sit at indices outside
    // their side.
    Clear();
    mCounts[0] = sourceCount > 0 ? sourceCount : 0;
    mCounts[1] = destinationCount > 0 ? destinationCount : 0;
}

VykWeightedMapping& VykWeightedMapping::operator=(const VykWeightedMapping& other)
{
    if (this == &other)
        return *this;
    for (int32_t side = 0; side < 2; ++side) {
        // Every list of this side ends up as other's list of the element, an
        // empty one (not held) where other has none or ends sooner.
        const int32_t count = mCounts[side] > other.mCounts[side] ? mCounts[side] : other.mCounts[side];
        // With 5 elements here and 3 in other, the side keeps count 5, and elements 3 and 4 have
        // no list afterwards.
        mLists[side].ForEach([](int32_t, List* list) { DeleteList(list); });
        mLists[side].Clear();
        mCounts[side] = count;
        other.mLists[side].ForEach([&](int32_t element, const List* list) { MakeList(side, element) = *list; });
    }
    return *this;
}

const VykWeightedMapping::List* VykWeightedMapping::ListOf(int32_t side, int32_t element) const
{
    if (side != 0 && side != 1)
        return nullptr;
    if (element < 0 || element >= mCounts[side])
        return nullptr;
    // Find gives the address of the stored pointer, or null when the element has no entry, hence
    // the second dereference.
    List* const* list = mLists[side].Find(element);
    return list ? *list : nullptr;
}

VykWeightedMapping::List* VykWeightedMapping::ListOf(int32_t side, int32_t element)
{
    return const_cast<List*>(static_cast<const VykWeightedMapping*>(this)->ListOf(side, element));
}

VykWeightedMapping::List& VykWeightedMapping::MakeList(int32_t side, int32_t element)
{
    List** held = mLists[side].Find(element);
    if (held)
        return **held;
    List* list = NewList();
    mLists[side].Insert(element, list);
    return *list;
}

int32_t VykWeightedMapping::Add(int32_t source, int32_t destination, double weight)
{
    // Both indices are checked before either list is touched, so a refused relation never leaves
    // half of itself behind.
    if (source < 0 || source >= mCounts[0] || destination < 0 || destination >= mCounts[1])
        return -1;
    // Add(2, 5, 0.5) puts {5, 0.5} into list 2 of side 0 and {2, 0.5} into list 5 of side 1. A
    // pair that is already related is not merged but gets a further relation.
    MakeList(0, source).Add({destination, weight});
    return MakeList(1, destination).Add({source, weight});
}

int32_t VykWeightedMapping::GetElementCount(int32_t side) const
{
    return side == 0 || side == 1 ? mCounts[side] : 0;
}

int32_t VykWeightedMapping::GetRelationCount(int32_t side, int32_t element) const
{
    const List* list = ListOf(side, element);
    return list ? list->GetCount() : 0;
}

VykWeightedMapping::Relation& VykWeightedMapping::GetRelation(int32_t side, int32_t element, int32_t i)
{
    return const_cast<Relation&>(static_cast<const VykWeightedMapping*>(this)->GetRelation(side, element, i));
}

const VykWeightedMapping::Relation& VykWeightedMapping::GetRelation(int32_t side, int32_t element, int32_t i) const
{
    // Any side other than 0 reads side 1; an element outside its side, or a
    // position beyond its list (an element without relations has none),
    // stops the program.
    side = side == 0 ? 0 : 1;
    if (element < 0 || element >= mCounts[side])
        VykArrayCore::IndexFault(element, mCounts[side]);
    const List* list = ListOf(side, element);
    if (!list)
        VykArrayCore::IndexFault(i, 0);
    return (*list)[i];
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
    // Each list of side is rewritten once, with its own sum and the mirror
    // copies of its relations, so the order of the lists does not matter.
    const int32_t other = 1 - side;
    mLists[side].ForEach([&](int32_t e, List* list) {
        // The sum is taken before the loop changes a weight, so the whole list is divided by the
        // same number. Weights 1 and 3 have the sum 4 and become 0.25 and 0.75; -1 and 3 become
        // the same with absolute, but -0.5 and 1.5 without it, where the sum is 2.
        const double sum = GetWeightSum(side, e, absolute);
        for (Relation& r : *list) {
            double weight = sum != 0.0 ? r.weight / sum : 0.0; // a NaN sum counts as not 0
            if (absolute)
                weight = std::fabs(weight);
            r.weight = weight;
            // The mirror may be missing, for instance after ClearSide on the other side, and is
            // then skipped. Writing it changes the weight sums of the other side, so normalizing
            // one side can undo an earlier normalization of the other.
            const int32_t mirror = FindRelation(other, r.index, e);
            if (mirror >= 0)
                (*ListOf(other, r.index))[mirror].weight = weight;
        }
    });
}
