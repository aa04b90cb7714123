// The editor dialog's template: its size, caption and the 38 control rows.
#pragma once

#include "platform/dialog_template.h"

#include <span>

inline constexpr int kMainDlgWidthDu = 313;
inline constexpr int kMainDlgHeightDu = 286;
inline constexpr char kMainDlgCaption[] = "Tintara";

// In template order, which is also the tab order and the stacking order.
std::span<const DlgRow> MainDlgTemplate();
