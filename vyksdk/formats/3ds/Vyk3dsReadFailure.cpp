/*
 * Rewords a failed read by comparing the status text with the toolkit's own text for each listed
 * code, and swaps in a sentence for the first match.
 */
#include "vyksdk/formats/3ds/Vyk3dsReadFailure.h"

#include "vyksdk/formats/3ds/toolkit/Tk3dsError.h"
#include "vyksdk/foundation/VykStatus.h"

#include <cstdint>
#include <cstring>

namespace vyk_3ds_read_failure_detail {

struct Cause
{
    int32_t code;
    const char* text;
};

constexpr const char* kDamaged = "it is cut off or damaged, or it is not a 3DS file";

// A code without a row here keeps the toolkit's text in the status.
constexpr Cause kCauses[] = {
    {kTk3dsErrNoMem, "there is not enough memory to read it"},
    {kTk3dsErrInvalidData, kDamaged},
    {kTk3dsErrInvalidChunk, kDamaged},
    {kTk3dsErrWrongDatabase, "it is not a 3DS scene file"},
    {kTk3dsErrUnfoundChunk, kDamaged},
    {kTk3dsErrReadingFile, kDamaged},
    {kTk3dsErrCreatingDatabase, kDamaged},
    {kTk3dsErrReadingDatabase, kDamaged},
    {kTk3dsErrStringTooLong, kDamaged},
};

} // namespace vyk_3ds_read_failure_detail

void Vyk3dsExplainReadFailure(VykStatus& status, const char* path)
{
    for (const auto& cause : vyk_3ds_read_failure_detail::kCauses) {
        // Texts are compared because Vyk3dsReader::ToolkitFailed stores each toolkit error under
        // status code 1, so the code cannot tell the causes apart.
        if (std::strcmp(status.GetErrorString(), ErrorText3ds(cause.code)) == 0) {
            // Only the message changes; the status keeps its code.
            status.SetCodeMessage(status.GetCode(), "File not read: %s: %s", path ? path : "", cause.text);
            return;
        }
    }
}
