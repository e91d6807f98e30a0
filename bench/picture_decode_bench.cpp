// Figures of one picture from outside, decoded and scaled as the window's
// picture worker does it (DecodeReadyPicture, with the worker's scratch kept
// from one decode to the next), beside its decoder step alone
// (DecodeOutsidePictureRgba at the same size asked, the RGBA it gives freed
// after each decode), timed in turns in the same run:
//   picture_decode_bench FILE WIDTH HEIGHT [ROUNDS]
// prints the picture's size, the size drawn, the median time of one decode
// over ROUNDS decodes (default 20) and of the decoder step alone, and their
// ratio; or that it gives no picture.
// bench/picture_decode.sh makes the pictures of each format and runs it.
#include "core/ImageDecode.h"
#include "core/ReadyPicture.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> times)
{
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

double MsOf(const std::function<bool()>& step, bool& done)
{
    const auto start = std::chrono::steady_clock::now();
    done = step();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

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
    const int size = int(bytes.size());
    CalUI::ReadyPictureScratch scratch;
    const auto ready = [&] { return CalUI::DecodeReadyPicture(data, size, width, height, scratch) != nullptr; };
    const auto decoderAlone = [&] {
        int decodedWidth = 0;
        int decodedHeight = 0;
        unsigned char* rgba = CalUI::DecodeOutsidePictureRgba(data, size, width, height, &decodedWidth, &decodedHeight);
        CalUI::FreeImagePixels(rgba);
        return rgba != nullptr;
    };
    std::vector<double> readyTimes;
    std::vector<double> decoderTimes;
    bool decoded = true;
    for (int i = 0; i < rounds && decoded; ++i) {
        bool alone = false;
        readyTimes.push_back(MsOf(ready, decoded));
        decoderTimes.push_back(MsOf(decoderAlone, alone));
        decoded = decoded && alone;
    }
    if (!decoded) {
        std::printf("%s (%zu bytes) at %d x %d: no picture\n", argv[1], bytes.size(), width, height);
        return 1;
    }
    const double readyMs = Median(readyTimes);
    const double decoderMs = Median(decoderTimes);
    std::printf("%s (%zu bytes) at %d x %d: %.2f ms a decode, its decoder step alone %.2f ms, %.2fx (medians of %d)\n",
                argv[1], bytes.size(), width, height, readyMs, decoderMs, readyMs / decoderMs, rounds);
    return 0;
}
