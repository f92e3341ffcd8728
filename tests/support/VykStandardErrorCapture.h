// Takes what the process writes on standard error (descriptor 2) for a
// scope's life into an in-memory file, so that a test can check that a call
// printed nothing; standard error is put back at the end of the scope.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

class VykStandardErrorCapture
{
public:
    VykStandardErrorCapture() : mSaved(dup(2)), mCapture(memfd_create("stderr", 0))
    {
        std::fflush(stderr);
        if (mSaved >= 0 && mCapture >= 0)
            mActive = dup2(mCapture, 2) == 2;
    }
    ~VykStandardErrorCapture() { Stop(); }
    VykStandardErrorCapture(const VykStandardErrorCapture&) = delete;
    VykStandardErrorCapture& operator=(const VykStandardErrorCapture&) = delete;

    bool IsActive() const { return mActive; }

    // Puts standard error back and gives what was written meanwhile.
    std::string Stop()
    {
        if (mActive) {
            std::fflush(stderr);
            dup2(mSaved, 2);
            mActive = false;
            char buffer[4096];
            ssize_t got = 0;
            off_t at = 0;
            while ((got = pread(mCapture, buffer, sizeof(buffer), at)) > 0) {
                mText.append(buffer, static_cast<size_t>(got));
                at += got;
            }
        }
        if (mSaved >= 0)
            close(mSaved);
        if (mCapture >= 0)
            close(mCapture);
        mSaved = -1;
        mCapture = -1;
        return mText;
    }

private:
    int mSaved;
    int mCapture;
    bool mActive = false;
    std::string mText;
};
