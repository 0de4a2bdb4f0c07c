#pragma once
// The application id, a build setting: the data folder's name, the lock
// file's, the bus names', the icon's and the desktop entry's.

namespace welm {

inline constexpr const char* app_identifier = WELM_APP_ID;

}  // namespace welm
