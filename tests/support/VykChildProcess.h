// Runs a check in a forked child, optionally after dropping to an unprivileged
// user, for the permission rules that root bypasses and for what happens as a
// process ends. The check reports through the text it returns.
#pragma once

#include <functional>
#include <string>

// The unprivileged user and group a child drops to ("nobody").
constexpr unsigned kVykUnprivilegedId = 65534;

// Empty when a child can drop to another user (the caller is root); else the
// reason why not, for GTEST_SKIP.
std::string VykOtherUserUnavailable();

// Runs body in a forked child, with every user and group id set to
// kVykUnprivilegedId first when asOther is set. body returns an empty text
// when everything held, else what failed. The result is body's text, or how
// the child failed to run or ended abnormally (a signal, an exit status other
// than 0). A body may end the process itself with exit(0) once its text is
// sent: report then writes it at once.
std::string VykRunInChild(const std::function<std::string()>& body, bool asOther);

// In a child of VykRunInChild: sends text as the child's result now.
void VykReportFromChild(const std::string& text);
