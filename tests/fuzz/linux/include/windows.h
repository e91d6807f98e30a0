#pragma once
// The one name that the pictures' road (core/ReadyPicture.h) takes from
// windows.h, as Windows defines it. Only this host project sees this header:
// code that needed more of Windows would not build here, rather than build
// against a stand-in.
typedef unsigned char BYTE;
