// The entity kinds a DXF read passes over (lines, arcs, text, ...), counted
// per kind, for the one notice that tells the caller what the scene lacks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class VykDxfPassedOver
{
public:
    // Counts one entity of the kind. The markers that close or continue an
    // entity (VERTEX, SEQEND, ATTRIB, ENDSEC, ENDBLK, EOF) are no entities and
    // are not counted. A hostile file's names are cut short, and the kinds
    // past the first kMaxKinds - 1 are counted together as "other".
    void Count(std::string_view kind);
    bool IsEmpty() const { return mKinds.empty(); }
    void Clear()
    {
        mKinds.clear();
        mOthers = 0;
    }
    // "Passed over 12 LINE, 3 ARC, 1 TEXT entities": the most frequent kind
    // first, equal counts in the order met, "other" last.
    std::string Notice() const;

    static constexpr size_t kMaxKinds = 32;
    static constexpr size_t kMaxNameLength = 32;

private:
    struct Kind
    {
        std::string name;
        int64_t count = 0;
    };
    std::vector<Kind> mKinds;
    // Entities of the kinds past the first kMaxKinds - 1.
    int64_t mOthers = 0;
};
