// Figures of one picture from outside, decoded and scaled as the window's
// picture worker does it (DecodeReadyPicture):
//   picture_decode_bench FILE WIDTH HEIGHT [ROUNDS]
// prints the picture's size, the size drawn and the median time of one
// decode over ROUNDS decodes (default 20), or that it gives no picture.
// bench/picture_decode.sh makes the pictures of each format and runs it.
#include "core/ReadyPicture.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: picture_decode_bench FILE WIDTH HEIGHT [ROUNDS]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 20;
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    std::vector<double> times;
    bool decoded = true;
    for (int i = 0; i < rounds && decoded; ++i) {
        const auto start = std::chrono::steady_clock::now();
        decoded = CalUI::DecodeReadyPicture(data, int(bytes.size()), width, height) != nullptr;
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (!decoded) {
        std::printf("%s (%zu bytes) at %d x %d: no picture\n", argv[1], bytes.size(), width, height);
        return 1;
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    std::printf("%s (%zu bytes) at %d x %d: %.2f ms a decode (median of %d)\n", argv[1], bytes.size(), width, height,
                times[times.size() / 2], rounds);
    return 0;
}
