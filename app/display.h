// Whether the program has a desktop to show its window on: one implementation per system.
#pragma once

// On Linux an X11 or Wayland display, or a Qt platform chosen by hand
// (QT_QPA_PLATFORM); on Windows the desktop is always there.
bool HasDisplay();

// Whether a program can be started without any display at all (never on Windows).
bool DisplayCanBeMissing();

// Readies a run that only prints (help, the version, a wrong option) before the application
// object opens the window system: on Linux none is opened (Qt's offscreen platform), so that
// a terminal without a display can ask too; on Windows the desktop's own platform is used,
// the one the program ships, since a desktop is always there.
void PrepareTextOnlyRun();

// Where such a run's text goes. A Windows desktop program has no console: output that leads
// nowhere is sent to the console of the program that started it (a command prompt), and
// with none there Qt's option parser shows its text in a message box. Elsewhere output
// stays where it is.
void SendTextToParentConsole();
