/*
 * Answers as an archive without content: calls report false, zero or -1 and leave their output
 * arguments untouched, so callers must test the result before using them.
 */
#include "vyksdk/fileio/alembic/VykAlembicArchive.h"

bool VykAlembicArchive::Open(const char*)
{
    return false;
}

bool VykAlembicArchive::GetChannelName(int, VykString&) const
{
    return false;
}

int VykAlembicArchive::GetChannelIndex(const char*) const
{
    // Zero would pass for the index of a first channel.
    return -1;
}

bool VykAlembicArchive::GetSampleCount(int, unsigned int&) const
{
    return false;
}

bool VykAlembicArchive::GetAnimationRange(int, VykTime&, VykTime&) const
{
    return false;
}

int VykAlembicArchive::GetValueByteSize(int) const
{
    return 0;
}

int VykAlembicArchive::GetComponentCount(int) const
{
    return 0;
}

int VykAlembicArchive::GetPointCount(int, VykTime) const
{
    return 0;
}

bool VykAlembicArchive::ReadSample(int, VykTime, void*, int)
{
    return false;
}
