#pragma once

// Names under which the file association places things in the user's XDG
// folders. The editor creates them and the uninstaller removes them, so both
// take them from here.
namespace InstallNames {

inline constexpr const char* kCardMimeType = "application/x-sovarel-card";
inline constexpr const char* kCardMimePackage = "sovarel-card";  // $XDG_DATA_HOME/mime/packages/<name>.xml
inline constexpr const char* kDesktopFileId = "sovarel.desktop"; // $XDG_DATA_HOME/applications/<id>

} // namespace InstallNames
