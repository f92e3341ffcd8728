// What the writer tests decode of a file they wrote: its bytes, and the
// record names of one of its levels in order.
#pragma once
#include "tests/support/VykBinaryFileDecoder.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vyk_written_file {

inline vyk_binary_file_decoder::Bytes BytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return vyk_binary_file_decoder::Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<std::string> NamesOf(const vyk_binary_file_decoder::Level& level)
{
    std::vector<std::string> names;
    for (const auto& record : level.records)
        names.push_back(record.name);
    return names;
}

} // namespace vyk_written_file
