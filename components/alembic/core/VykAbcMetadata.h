// The key=value pairs an archive, object or property carries, read from the
// stored text "k1=v1;k2=v2". Keys and values are bytes, compared byte-wise.
// Copies share the parsed pairs, so many headers may hold one metadata cheaply.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class VykAbcMetadata
{
public:
    VykAbcMetadata() = default;

    // Splits text at ';'; each piece's key is the text before its first '='.
    // A piece without '=' ends the parse (the pairs before it stand); a key
    // met twice keeps its first value.
    static VykAbcMetadata Parse(std::string_view text);

    // The value of key, or the empty text when it is missing.
    const std::string& Get(std::string_view key) const;
    bool Has(std::string_view key) const;
    using Pairs_t = std::vector<std::pair<std::string, std::string>>;
    size_t Count() const { return mPairs ? mPairs->size() : 0; }
    const Pairs_t& Pairs() const;

private:
    std::shared_ptr<const Pairs_t> mPairs;
};
