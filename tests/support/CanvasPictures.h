#pragma once
// Small pictures that declare large canvases, for the tests of the picture
// limit: their bytes stay few whatever size they name.

#include <cstdint>
#include <string>

// A GIF of `frames` frames on a width x height canvas: the first covers the
// whole canvas but its data ends at once, each further one is one pixel.
std::string CanvasGif(uint16_t width, uint16_t height, int frames = 1);

// A grey 8-bit PNG, every row the same.
std::string GreyPng(uint32_t width, uint32_t height);
