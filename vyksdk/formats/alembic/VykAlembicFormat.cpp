/*
 * Pairs the Alembic reader's factory with its information function in a constant table, ready
 * before any dynamic initialisation runs.
 */
#include "vyksdk/formats/alembic/VykAlembicFormat.h"

#include "vyksdk/formats/alembic/VykAlembicReader.h"
#include "vyksdk/io/VykFormatPlugin.h"

namespace vyk_alembic_format_detail {

constexpr VykReaderPlugin kReaders[] = {{&VykCreateAlembicReader, &VykAlembicReaderInfo, nullptr}};

} // namespace vyk_alembic_format_detail

constinit const VykFormatPlugins kVykAlembicFormat{vyk_alembic_format_detail::kReaders, {}};
