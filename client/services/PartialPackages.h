#pragma once
// The package files that an item's downloads leave, recorded in the item's
// section of config.ini (folder, name, size): the partial one that a transfer
// left short, and the complete one that a finished download left. The record
// is how the client knows a file of the package's name as its own: only such a
// file is resumed, replaced or removed; any other (the user's own, another
// item's package in a shared folder, one that has changed since) is not the
// client's to touch. A package is recorded from before its transfer's first
// byte on, as growing toward the size the service announced, so that what a
// kill leaves of it is known as the client's own; each record also keeps the
// digest that the service named for the package it holds.

#include <cstdint>
#include <string>

// Before the transfer of the item's package into the folder (which carries
// its own trailing separator) writes its first byte: the package is recorded
// as partial, of any size up to the remote one, and of the digest md5.
void NoteTransferStart(const std::wstring& section, const std::wstring& folder, const std::wstring& localFile,
                       int64_t remoteSize, const std::string& md5);

// After the download of the item's package into the folder: the package is
// recorded with its current size, as partial or as complete, and with the
// digest md5 where one is given. A transfer that ended before its first byte
// deletes the empty file it made and forgets it (or, when the file will not
// go, keeps it recorded as growing, to start from its beginning).
void NoteFetchedPackage(const std::wstring& section, const std::wstring& folder, const std::wstring& localFile,
                        bool complete, const std::string& md5 = std::string());

// True when the file is the one that the item's download left there, partial
// or complete, and has its recorded size still (or, while its transfer was
// under way, a size up to the remote one).
bool IsOwnPackage(const std::wstring& section, const std::wstring& localFile);

// True when the file is the item's own package but recorded for another
// package than the one the service now names (remote size and digest md5):
// a complete one of another size, or either kind recorded with another
// digest or toward another size. It is no start for the package named now.
bool IsOtherPackage(const std::wstring& section, const std::wstring& localFile, int64_t remoteSize,
                    const std::string& md5);

// Before a download of the item into newFolder: the recorded partial package
// goes when it lies in another, absolute folder and still has its recorded
// size; the record goes with the move to another folder either way.
void RemoveLeftPartialPackage(const std::wstring& section, const std::wstring& newFolder);
