#include "editor/main_strings.h"

#include "editor/resource.h"
#include "platform/string_table.h"

#include <QString>

namespace {

// The prompt before the newline is shown nowhere; the tip after it is the
// button's tool tip.
constexpr StringRow kStrings[] = {
    {ID_FILE_OPEN, "Opens a file\nOpen"},
    {ID_FILE_SAVE, "Saves the current file\nSave"},
    {ID_HELP_ABOUT, "Displays information about the application\nAbout"},
};

} // namespace

std::span<const StringRow> MainStringTable() {
    return kStrings;
}

void RegisterMainStrings() {
    static const bool s_bRegistered = [] {
        for (const StringRow& row : kStrings) {
            AfxRegisterString(row.id, QString::fromLatin1(row.text));
        }
        return true;
    }();
    (void)s_bRegistered;
}
