#pragma once
// The seeded mutation loop that fuzzes, under Wine, the readers of outside
// bytes that need Windows (those that build without it run under libFuzzer:
// tests/fuzz/linux). A program names its readers and hands its arguments to
// RunMutationLoop:
//
//   program [--iterations N] [--seconds T] [--seed S] [--findings FOLDER]
//           [--reader NAME]
//
// Each reader first runs, as they are, the files of its fixture folder
// (tests/fixtures/fuzz/<reader>/: seeds and the inputs that once found a
// fault), then N mutations of its seeds (fewer when T seconds are up first), input i made from a random
// generator seeded with (S, reader, i), so that any input can be made again.
// The inputs run in a child process: when the child dies, or spends longer
// than kInputTimeout on one input, the parent counts the input as a finding,
// names it, writes it to FOLDER (when given) and starts a new child after
// it. Prints how many inputs each reader ran, in how long and how many a
// second, and how many found a fault; exits 1 on any finding.

#include <functional>
#include <string>
#include <vector>

struct FuzzReader
{
    // Also the name of its fixture folder.
    std::string name;
    // Seeds made by the program, beside those of the fixture folder.
    std::vector<std::string> seeds;
    // Reads one input, in the child; index tells apart the ways a reader
    // may take its input (a size, an encoding).
    std::function<void(const std::string& input, int index)> run;
};

// Makes the readers: called once in the parent and once in every child.
using FuzzReaders = std::function<std::vector<FuzzReader>()>;

int RunMutationLoop(int argc, char** argv, const FuzzReaders& makeReaders);

// Ends the child with a finding that left no crash behind (a promise of the
// code under test broken), saying what it was: the loop counts the child's
// end as the input's finding.
[[noreturn]] void ReportFinding(const char* what);
