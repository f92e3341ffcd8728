/*
 * Splits "key=value;key=value" text into an ordered list of pairs, which Get and Has search from
 * the front.
 */
#include "vyksdk/fileio/alembic/core/VykAbcMetadata.h"

VykAbcMetadata VykAbcMetadata::Parse(std::string_view text)
{
    VykAbcMetadata metadata;
    while (!text.empty()) {
        const size_t end = text.find(';');
        const std::string_view piece = text.substr(0, end);
        const size_t equals = piece.find('=');
        // A piece without '=' ends the parse but keeps earlier pairs: "a=1;b;c=3" yields only a.
        if (equals == std::string_view::npos)
            break;
        const std::string_view key = piece.substr(0, equals);
        // The first value of a repeated key wins, and a value may itself contain '='.
        if (!metadata.Has(key))
            metadata.mPairs.emplace_back(std::string(key), std::string(piece.substr(equals + 1)));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return metadata;
}

const std::string& VykAbcMetadata::Get(std::string_view key) const
{
    // Static, so the returned reference outlives the call.
    static const std::string kEmpty;
    for (const auto& pair : mPairs)
        if (pair.first == key)
            return pair.second;
    return kEmpty;
}

bool VykAbcMetadata::Has(std::string_view key) const
{
    for (const auto& pair : mPairs)
        if (pair.first == key)
            return true;
    return false;
}
