// The 3DS reader's refusal in the user's words: the toolkit's error texts
// ("3DS-ERR_...") become a sentence that names the file and the cause.
#pragma once

class VykStatus;

// Replaces a toolkit error text in status by "File not read: <path>: <cause>";
// any other text is kept.
void Vyk3dsExplainReadFailure(VykStatus& status, const char* path);
