// The SVG that the tray draws at each size it asks for (resources/tray.qrc). A static library's
// resources are linked in only when registered by hand. Calling this again does nothing. The
// windows' other pictures are PNGs drawn while building (Pictures.h), registered by themselves.
#pragma once

void InitTrayResources();
