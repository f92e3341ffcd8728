// What an object's parent stores about it: its name, its full path from the
// top object ("/" for the top, "/a/b" below it) and its metadata.
#pragma once

#include "components/alembic/core/VykAbcMetadata.h"

#include <string>

struct VykAbcObjectHeader {
    std::string name;
    std::string fullName;
    VykAbcMetadata metadata;
};
