/*
 * Recognises an Ogawa file and decodes its first 16 bytes. VykOgawaReadHeader() tests the magic,
 * then the frozen flag, then the version, and the first failure decides the status.
 * VykOgawaHasMagic() needs just 5 bytes, so it can accept a file too short for the header.
 */
#include "components/alembic/ogawa/VykOgawaHeader.h"

#include "components/alembic/ogawa/VykOgawaByteSource.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstring>

namespace vyk_ogawa_header_detail {

constexpr char kMagic[5] = {'O', 'g', 'a', 'w', 'a'};

} // namespace vyk_ogawa_header_detail

bool VykOgawaHasMagic(const VykOgawaByteSource& source)
{
    char magic[5];
    return source.Read(0, magic, 5) && std::memcmp(magic, vyk_ogawa_header_detail::kMagic, 5) == 0;
}

bool VykOgawaReadHeader(const VykOgawaByteSource& source, VykOgawaHeader& out, VykStatus* status)
{
    // A source without the magic leaves these defaults; a failure further down leaves the decoded
    // fields in out.
    out = VykOgawaHeader();
    unsigned char bytes[VykOgawaHeader::kSize];
    if (!source.Read(0, bytes, sizeof bytes) || std::memcmp(bytes, vyk_ogawa_header_detail::kMagic, 5) != 0) {
        if (status)
            status->SetCodeMessage(VykStatus::InvalidFile, "Not an Ogawa archive");
        return false;
    }
    out.frozen = bytes[5] == VykOgawaHeader::kFrozen;
    // Big-endian, unlike the root offset after it: bytes 0x00 0x01 give version 1.
    out.version = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    out.rootOffset = VykOgawaLoadU64(bytes + 8);
    if (!out.frozen) {
        if (status)
            status->SetCodeMessage(VykStatus::InvalidFile, "The Ogawa archive was never finished");
        return false;
    }
    if (out.version != VykOgawaHeader::kVersion) {
        if (status)
            status->SetCodeMessage(VykStatus::UnsupportedFileVersion, "Unknown Ogawa container version %u",
                                   static_cast<unsigned>(out.version));
        return false;
    }
    return true;
}
