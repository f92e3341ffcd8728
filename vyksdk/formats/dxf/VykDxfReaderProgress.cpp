// The DXF reader's progress: the file's bytes, and the bytes that block
// expansions read again, so that a drawing of many INSERTs shows its
// expansions and can be cancelled during them.
#include "vyksdk/formats/dxf/VykDxfReader.h"

#include <algorithm>

namespace vyk_dxf_reader_progress_detail {

// Past this the estimate stops growing (the expansions stop far earlier).
constexpr double kMaxEstimate = 1e15;

} // namespace vyk_dxf_reader_progress_detail

bool VykDxfReader::ReachEntity()
{
    const int64_t at = mPairs.Tell();
    if (mOpenBlocks.empty()) {
        mFilePosition = at;
    } else {
        mExpandedBytes += std::max<int64_t>(at - mBlockCounted, 0);
        mBlockCounted = at;
    }
    return mProgress.ReachPosition(mFilePosition + mExpandedBytes);
}

void VykDxfReader::BeginEntityProgress(int64_t entitiesStart)
{
    using namespace vyk_dxf_reader_progress_detail;
    const int64_t size = static_cast<int64_t>(mPairs.Data().size());
    // The INSERTs of the section are found by searching its text, so the
    // pairs between them are not read twice.
    int64_t end = mPairs.FindCodeZeroPair("ENDSEC", entitiesStart, size);
    if (end < 0)
        end = size;
    double expansions = 0.0;
    std::vector<std::string> open;
    for (int64_t at = mPairs.FindCodeZeroPair("INSERT", entitiesStart, end); at >= 0;) {
        mPairs.Seek(at);
        std::string name;
        // The pair that ends the INSERT may be the next one.
        int64_t next = NextPair() ? mPairs.Tell() : end;
        while (next < end && NextPair() && mPairs.Code() != 0) {
            if (mPairs.Code() == 2)
                name.assign(mPairs.Value());
            next = mPairs.Tell();
        }
        expansions = std::min(expansions + ExpansionBytes(name, open), kMaxEstimate);
        at = mPairs.FindCodeZeroPair("INSERT", next, end);
    }
    mPairs.Seek(entitiesStart);
    mProgress.Begin(static_cast<double>(size) + expansions);
}

double VykDxfReader::ExpansionBytes(const std::string& name, std::vector<std::string>& open)
{
    using namespace vyk_dxf_reader_progress_detail;
    if (name.empty() || std::find(open.begin(), open.end(), name) != open.end() ||
        static_cast<int>(open.size()) >= kMaxBlockDepth)
        return 0.0;
    if (const auto known = mExpansionBytes.find(name); known != mExpansionBytes.end())
        return known->second;
    double base[3];
    int32_t flags = 0;
    double bytes = 0.0;
    if (FindBlock(name) && ReadBlockBasePoint(base, flags)) {
        // The body up to its ENDBLK pair, as the expansion counts it, and the
        // blocks its own INSERTs expand.
        const int64_t start = mPairs.Tell();
        std::vector<std::string> inserts;
        bool ended = false;
        while (!ended && NextPair()) {
            while (mPairs.Is(0, "INSERT")) {
                std::string inserted;
                while (NextPair() && mPairs.Code() != 0) {
                    if (mPairs.Code() == 2)
                        inserted.assign(mPairs.Value());
                }
                inserts.push_back(std::move(inserted));
            }
            ended = mPairs.Is(0, "ENDBLK") || mPairs.Is(0, "ENDSEC");
        }
        bytes = static_cast<double>(mPairs.Tell() - start);
        open.push_back(name);
        for (const std::string& inserted : inserts)
            bytes = std::min(bytes + ExpansionBytes(inserted, open), kMaxEstimate);
        open.pop_back();
    }
    mExpansionBytes.emplace(name, bytes);
    return bytes;
}
