#include "app/about_dlg_template.h"

#include <iterator>

namespace {

// Positions are dialog units.
constexpr DlgRow kRows[] = {
    {-1, DlgKind::Icon, "", DS_NONE, 7, 7, 20, 20},
    {-1, DlgKind::Static, "Tintara v0.3 (03/19/2000)", DS_NOPREFIX | DS_GROUP, 40, 7, 142, 9},
    {-1, DlgKind::Static, "Coded by Brackwood", DS_GROUP, 40, 19, 119, 9},
    {IDOK, DlgKind::PushButton, "OK", DS_DEFPUSHBUTTON | DS_TABSTOP | DS_GROUP, 178, 85, 50, 14},
    // Two lines high, so the dialog lets it wrap at word breaks.
    {-1, DlgKind::Static,
     "Please refer to TINTARA.TXT for more information on how to use this utility.", DS_GROUP, 7,
     32, 221, 20},
    // Out to the right margin, like the lines above and below it: at 126 units
    // wide many desktop fonts cut off the end of the sentence.
    {-1, DlgKind::Static, "Updates and bug fixes can be found at:", DS_GROUP, 7, 54, 221, 9},
    {-1, DlgKind::Separator, "", DS_SUNKEN, 7, 78, 221, 1},
    // The label fits itself to its text when it attaches.
    {IDC_HYPERLINK, DlgKind::Static, kMakerPageUrl, DS_NOTIFY | DS_GROUP, 7, 64, 66, 9},
};

static_assert(std::size(kRows) == 8);

} // namespace

std::span<const DlgRow> AboutDlgTemplate() {
    return kRows;
}
