// Lowers the process's file-size limit for a scope's life, with the signal a
// write past it raises ignored, so that such a write fails with EFBIG ("File
// too large") instead of ending the process. Both are restored at the end.
#pragma once

#include <sys/resource.h>

#include <csignal>

class VykFileSizeLimit
{
public:
    explicit VykFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mPrevious);
        mPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lower = mPrevious;
        lower.rlim_cur = bytes;
        mSet = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~VykFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mPrevious);
        std::signal(SIGXFSZ, mPreviousHandler);
    }
    VykFileSizeLimit(const VykFileSizeLimit&) = delete;
    VykFileSizeLimit& operator=(const VykFileSizeLimit&) = delete;

    bool IsSet() const { return mSet; }

private:
    struct rlimit mPrevious = {};
    void (*mPreviousHandler)(int) = SIG_DFL;
    bool mSet = false;
};
