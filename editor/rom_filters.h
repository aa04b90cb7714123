// The filter lines of Create Patch's dialog for the original ROM, the same on every system.
// (File, Open has none: it lists every file.)
#pragma once

#include <QStringList>

// "SNES ROM images (*.sfc *.smc *.swc *.fig)" first, then all files.
QStringList RomOpenFilters();
