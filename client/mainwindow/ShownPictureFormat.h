#pragma once
// The picture cache's check of a service's picture (SetPictureFormatCheck),
// answered by the framework that decodes it for the windows.

#include "services/ImageCache.h"

// The format of a picture that the windows would decode: a JPEG, PNG or GIF
// whose header names a shape within the picture limit; kNone for anything
// else. It decodes nothing, so a picture whose pixel data is damaged passes.
PictureFormat ShownPictureFormat(const unsigned char* data, int size);
