#pragma once
// The folders under TEMP that accelerator uninstallers ran from (see
// PrepareUninstallerCopy) stay when the client cannot remove them after the
// run: the client ended while the uninstaller ran, or nothing could wait for
// it. The uninstaller's copy runs from its folder, so the folder can go only
// once that run has ended.

// Removes every such folder of an earlier run of the client whose copy no
// longer runs; for the client's start.
void RemoveEndedUninstallerCopies();
