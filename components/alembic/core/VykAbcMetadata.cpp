/*
 * Parses metadata text once into a shared, immutable list of pairs and answers look-ups by
 * scanning it in stored order.
 */
#include "components/alembic/core/VykAbcMetadata.h"

VykAbcMetadata VykAbcMetadata::Parse(std::string_view text)
{
    Pairs_t pairs;
    const auto has = [&](std::string_view key) {
        for (const auto& pair : pairs)
            if (pair.first == key)
                return true;
        return false;
    };
    // "a=1;a=2;b=x=y" gives a as "1" and b as "x=y", while "a=1;b;c=3" gives only a. An empty
    // piece between two semicolons also stops the loop, but a single trailing semicolon does no
    // harm.
    while (!text.empty()) {
        const size_t end = text.find(';');
        const std::string_view piece = text.substr(0, end);
        const size_t equals = piece.find('=');
        if (equals == std::string_view::npos)
            break;
        const std::string_view key = piece.substr(0, equals);
        if (!has(key))
            pairs.emplace_back(std::string(key), std::string(piece.substr(equals + 1)));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    VykAbcMetadata metadata;
    // Without pairs the pointer stays null, which Count and Pairs treat as an empty list.
    if (!pairs.empty())
        metadata.mPairs = std::make_shared<const Pairs_t>(std::move(pairs));
    return metadata;
}

const VykAbcMetadata::Pairs_t& VykAbcMetadata::Pairs() const
{
    static const Pairs_t kEmpty;
    return mPairs ? *mPairs : kEmpty;
}

const std::string& VykAbcMetadata::Get(std::string_view key) const
{
    // Static, because the reference returned for a missing key must outlive the call.
    static const std::string kEmpty;
    for (const auto& pair : Pairs())
        if (pair.first == key)
            return pair.second;
    return kEmpty;
}

bool VykAbcMetadata::Has(std::string_view key) const
{
    for (const auto& pair : Pairs())
        if (pair.first == key)
            return true;
    return false;
}
