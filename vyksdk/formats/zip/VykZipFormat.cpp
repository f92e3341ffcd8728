#include "vyksdk/formats/zip/VykZipFormat.h"

#include "vyksdk/formats/zip/VykZipReader.h"
#include "vyksdk/io/VykFormatPlugin.h"

namespace vyk_zip_format_detail {

// The .zae reader came after the zip reader had its index.
constexpr VykReaderPlugin kReaders[] = {
    {&VykCreateZipReader, &VykZipReaderInfo, nullptr},
    {&VykCreateZaeReader, &VykZaeReaderInfo, nullptr},
};

} // namespace vyk_zip_format_detail

constinit const VykFormatPlugins kVykZipFormat{vyk_zip_format_detail::kReaders, {}};
