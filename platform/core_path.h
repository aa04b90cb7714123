// File names between Qt and the core: the core's file layer takes a path as bytes, in the
// form each system's own calls want. Every path the window hands to the core, or gets back
// from it, goes through these two.
#pragma once

#include <QString>

#include <string>

// On Linux the bytes the file system names the file by (QFile::encodeName: UTF-8 in a
// UTF-8 locale); on Windows UTF-8, which the core turns into the UTF-16 of the system's
// wide calls. Windows' ANSI code page would lose every character it has no byte for.
std::string CorePath(const QString& path);

// A path the core gives back, as the window shows and opens it.
QString PathFromCore(const std::string& path);
