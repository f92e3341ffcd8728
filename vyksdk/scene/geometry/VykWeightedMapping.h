// Weighted relations between the elements of a source array (side 0) and those
// of a destination array (side 1), for instance surface control points and the
// mesh points tessellated from them. Every relation is held twice, once in the
// list of each of its two elements, with the same weight. Each side keeps its
// element count as a number and a list only for the elements that have
// relations, so a mapping costs what its relations use, whatever its counts.
#pragma once

#include "vyksdk/foundation/VykArray.h"
#include "vyksdk/foundation/VykHashTable.h"

#include <cstdint>

class VykWeightedMapping
{
public:
    struct Relation {
        int32_t index; // the related element on the other side
        double weight;
    };

    VykWeightedMapping(int32_t sourceCount, int32_t destinationCount);
    ~VykWeightedMapping();
    VykWeightedMapping(const VykWeightedMapping&) = delete;

    // Copies every relation list of other in order. Sides shorter than other's
    // are first extended with empty lists; lists beyond other's end are emptied.
    VykWeightedMapping& operator=(const VykWeightedMapping& other);

    // Both sides get the given numbers of empty lists (negative counts give 0).
    void Reset(int32_t sourceCount, int32_t destinationCount);
    // Frees every list of both sides, or of one side; they then have no elements.
    void Clear();
    void ClearSide(int32_t side);

    // Relates source element to destination element; returns the relation's
    // position in the destination element's list, or -1 (nothing added) for an
    // index outside its side.
    int32_t Add(int32_t source, int32_t destination, double weight);

    // 0 for a side other than 0 or 1.
    int32_t GetElementCount(int32_t side) const;
    // 0 for a side or element out of range.
    int32_t GetRelationCount(int32_t side, int32_t element) const;
    // The caller passes a side, element and position in range; others stop the
    // program rather than touch memory outside the lists.
    Relation& GetRelation(int32_t side, int32_t element, int32_t i);
    const Relation& GetRelation(int32_t side, int32_t element, int32_t i) const;
    // Position of the first relation of element naming index; -1 when none.
    int32_t FindRelation(int32_t side, int32_t element, int32_t index) const;
    // Sum of the element's weights (of their absolute values); 0.0 without relations.
    double GetWeightSum(int32_t side, int32_t element, bool absolute) const;
    // Divides every relation of each element of side (and its mirror) by the
    // element's weight sum; a zero sum gives weights 0.0.
    void Normalize(int32_t side, bool absolute);

private:
    using List = VykArray<Relation>;
    // The lists of one side's elements that have relations, by element.
    using Lists = VykHashTable<int32_t, List*>;

    // The element's list; null for a side or element out of range, or an
    // element without relations.
    const List* ListOf(int32_t side, int32_t element) const;
    List* ListOf(int32_t side, int32_t element);
    // The element's list, made empty when it has none (element in range).
    List& MakeList(int32_t side, int32_t element);

    int32_t mCounts[2] = {0, 0};
    Lists mLists[2];
};
