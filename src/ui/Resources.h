// The pictures and icons compiled into the windows library (resources/*.qrc). A static
// library's resources are linked in only when registered by hand, so each window registers
// what it shows. Calling these again does nothing.
#pragma once

// login.qrc: the application icon, the login and about backgrounds, the close glyph.
void InitLoginResources();

// main.qrc: the main window's menu and tray icons.
void InitMainResources();
