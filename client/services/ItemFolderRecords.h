#pragma once
// The client's settings file "config.ini" and the folders it records for the
// games and plug-ins the user installed: where the user put them is the
// user's choice, so anything else may lie around or inside them. The
// uninstaller reads them to keep what the user installed through the client.

#include <string>
#include <vector>

// "config.ini" in the folder "calverinapp" of the user's local application
// data (of the profile folder when the system names none). Nothing is made.
std::wstring ConfigIniPath();

// The folders that the file records for the client's items.
struct RecordedFolders
{
    bool readable = true;               // false: what the file records is unknown
    std::vector<std::wstring> folders;  // as written
};

// Every absolute folder that the file records as a game's or a plug-in's
// ("path" and "install_path" of the sections "game_N" and "plugin_N"), but
// those of the sections named in except (the items being removed). A missing
// file records none; one that exists but cannot be read whole (held open
// without sharing, a list of sections or a value too long to read) is not
// readable, never "nothing recorded".
RecordedFolders RecordedItemFolders(const std::wstring& configIni, const std::vector<std::wstring>& except = {});
