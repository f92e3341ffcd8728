/*
 * Runs a body in a forked child and brings its text back to the parent over a pipe, then adds how
 * the child ended if that was abnormal. A lone newline on the pipe stands for an empty text, which
 * tells a child whose checks all held from one that sent nothing.
 */
#include "tests/support/VykChildProcess.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int gReportFd = -1;

void WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t put = write(fd, text.data() + done, text.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        done += static_cast<size_t>(put);
    }
}

} // namespace

std::string VykOtherUserUnavailable()
{
    return geteuid() == 0 ? std::string() : "needs root to run a child as another user";
}

void VykReportFromChild(const std::string& text)
{
    // The first report wins: it closes the descriptor, so the report VykRunInChild makes after
    // body returns does nothing if body already sent one.
    if (gReportFd < 0)
        return;
    WriteAll(gReportFd, text.empty() ? std::string("\n") : text);
    close(gReportFd);
    gReportFd = -1;
}

std::string VykRunInChild(const std::function<std::string()>& body, bool asOther)
{
    int channel[2];
    if (pipe(channel) != 0)
        return std::string("pipe: ") + std::strerror(errno);
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return std::string("fork: ") + std::strerror(errno);
    }
    if (child == 0) {
        close(channel[0]);
        gReportFd = channel[1];
        std::string text;
        // Groups go first, because giving up the root user id also takes away the right to change
        // them.
        if (asOther && (setgroups(0, nullptr) != 0 || setresgid(kVykUnprivilegedId, kVykUnprivilegedId,
                                                                kVykUnprivilegedId) != 0 ||
                        setresuid(kVykUnprivilegedId, kVykUnprivilegedId, kVykUnprivilegedId) != 0))
            text = std::string("cannot drop to another user: ") + std::strerror(errno);
        else
            text = body();
        VykReportFromChild(text);
        // Skips the exit handlers and stdio flushes inherited from the parent.
        _exit(0);
    }
    // While the parent held its own write end open, read would never see the end of the pipe.
    close(channel[1]);
    std::string text;
    char buffer[512];
    // Reading comes before waitpid: a text larger than the pipe holds would otherwise block the
    // child in write while the parent waits for it.
    for (;;) {
        const ssize_t got = read(channel[0], buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status))
        return text + " (the child ended by signal " + std::to_string(WTERMSIG(status)) + ")";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return text + " (the child exited with " + std::to_string(WEXITSTATUS(status)) + ")";
    if (text.empty())
        return "the child sent no result";
    return text == "\n" ? std::string() : text;
}
