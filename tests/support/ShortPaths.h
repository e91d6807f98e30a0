#pragma once
// Windows opens a path by the 8.3 short names of its steps as well as by
// their long ones; tests spell paths so to see that the code takes them for
// the same.

#include <string>

// The path with its existing part in 8.3 short names; empty when the system
// cannot give it.
std::wstring ShortForm(const std::wstring& path);
