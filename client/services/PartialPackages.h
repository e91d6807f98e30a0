#pragma once
// The package files that an item's downloads leave, recorded in the item's
// section of config.ini (folder, name, size): the partial one that a transfer
// left short, and the complete one that a finished download left. The record
// is how the client knows a file of the package's name as its own: only such a
// file is resumed, replaced or removed; any other (the user's own, another
// item's package in a shared folder, one that has changed since) is not the
// client's to touch.

#include <string>

// After the download of the item's package into the folder (which carries its
// own trailing separator): the package is recorded with its current size, as
// partial or as complete.
void NoteFetchedPackage(const std::wstring& section, const std::wstring& folder, const std::wstring& localFile,
                        bool complete);

// True when the file is the one that the item's download left there, partial
// or complete, and has its recorded size still.
bool IsOwnPackage(const std::wstring& section, const std::wstring& localFile);

// Before a download of the item into newFolder: the recorded partial package
// goes when it lies in another, absolute folder and still has its recorded
// size; the record goes with the move to another folder either way.
void RemoveLeftPartialPackage(const std::wstring& section, const std::wstring& newFolder);
