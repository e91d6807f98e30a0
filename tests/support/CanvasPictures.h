#pragma once
// Small pictures that declare large canvases or costly decoding, for the
// tests of the picture limit: their bytes stay few whatever size they name.

#include <cstdint>
#include <string>

// A GIF of `frames` frames on a width x height canvas: the first covers the
// whole canvas but its data ends at once, each further one is one pixel.
std::string CanvasGif(uint16_t width, uint16_t height, int frames = 1);

// A grey 8-bit PNG, every row the same.
std::string GreyPng(uint32_t width, uint32_t height);

// A GIF of a width x height canvas whose one interlaced frame, at the
// canvas's corner, declares frameWidth x frameHeight; its data ends at once.
std::string OverhangingGif(uint16_t width, uint16_t height, uint16_t frameWidth, uint16_t frameHeight);

// A grey progressive JPEG of `scans` scans: the first gives every block its
// DC value, each further one is a refinement of every block's AC values in
// one byte, as cheap to send as it is dear to decode. Each refinement goes
// over the coefficients 1 to lastCoefficient.
std::string ProgressiveJpeg(uint16_t width, uint16_t height, int scans, int lastCoefficient = 63);

// A grey baseline JPEG whose one component is coded in `scans` scans, each
// coding every coefficient of every block from a byte of data.
std::string SequentialJpeg(uint16_t width, uint16_t height, int scans);
