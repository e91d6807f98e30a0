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

// Every absolute folder that the file records as a game's or a plug-in's
// ("path" and "install_path" of the sections "game_N" and "plugin_N"), as
// written; none when the file cannot be read.
std::vector<std::wstring> RecordedItemFolders(const std::wstring& configIni);
