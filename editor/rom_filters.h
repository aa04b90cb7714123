// The filter lines of the dialogs that open a ROM image (File, Open and Create Patch's
// original ROM), the same on every system.
#pragma once

#include <QStringList>

// "SNES ROM images (*.sfc *.smc *.swc *.fig)" first, then all files.
QStringList RomOpenFilters();
