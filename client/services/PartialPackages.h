#pragma once
// The partial package that an item's download leaves when its transfer stops
// short, recorded in the item's section of config.ini (folder, name, size), so
// that a later start in another folder removes that file and nothing else: not
// a file of the same name that the download did not leave (the user's own,
// another item's package in a shared folder, this item's complete package),
// nor one that has changed since.

#include <string>

// After the download of the item's package into the folder (which carries its
// own trailing separator): a complete package is no partial one any more, a
// partial one is recorded with its current size.
void NoteFetchedPackage(const std::wstring& section, const std::wstring& folder, const std::wstring& localFile,
                        bool complete);

// Before a download of the item into newFolder: the recorded partial package
// goes when it lies in another, absolute folder and still has its recorded
// size; the record goes with the move to another folder either way.
void RemoveLeftPartialPackage(const std::wstring& section, const std::wstring& newFolder);
