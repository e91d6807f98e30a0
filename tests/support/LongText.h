#pragma once
// Checks on texts that may run to megabytes: a failure names each text by its
// length and its ends instead of printing it whole.

#include <gtest/gtest.h>

#include <string>

// The text's length, first and last units, as a failure shows it.
template <class Char>
std::string TextOutline(const std::basic_string<Char>& text)
{
    constexpr size_t kEnd = 12;
    if (text.size() <= 2 * kEnd)
        return testing::PrintToString(text);
    return std::to_string(text.size()) + " units: " + testing::PrintToString(text.substr(0, kEnd)) + " ... " +
           testing::PrintToString(text.substr(text.size() - kEnd));
}

// EXPECT_TRUE(SameText(got, want)): equal texts, or a failure with both outlines.
template <class Char>
testing::AssertionResult SameText(const std::basic_string<Char>& got, const std::basic_string<Char>& want)
{
    if (got == want)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << TextOutline(got) << "\nwant " << TextOutline(want);
}
