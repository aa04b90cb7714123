#include "editor/rom_filters.h"

QStringList RomOpenFilters() {
    return {QStringLiteral("SNES ROM images (*.sfc *.smc *.swc *.fig)"),
            QStringLiteral("All files (*)")};
}
