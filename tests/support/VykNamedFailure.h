// Checks the text of an import or export failure: the reader's or writer's
// own text, then ": " and the path of the file it is about.
#pragma once

#include <gtest/gtest.h>

#include <string>

// Passes when actual is text, ": " and a path that is fileName or ends in
// "/" followed by fileName.
inline ::testing::AssertionResult VykNamesFile(const std::string& actual, const std::string& text,
                                               const std::string& fileName)
{
    const std::string lead = text + ": ";
    const std::string path = actual.compare(0, lead.size(), lead) == 0 ? actual.substr(lead.size()) : std::string();
    const bool named = path == fileName || (path.size() > fileName.size() &&
                                            path.compare(path.size() - fileName.size() - 1, std::string::npos,
                                                         "/" + fileName) == 0);
    if (named)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << actual << "\" is not \"" << lead << "<path of " << fileName
                                         << ">\"";
}

// An expected failure text with "{path}" standing for the file's path.
inline std::string VykNamedFailure(const std::string& pattern, const std::string& path)
{
    std::string text = pattern;
    const size_t at = text.find("{path}");
    if (at != std::string::npos)
        text.replace(at, 6, path);
    return text;
}
