// The about box's template: its identifiers, size, caption and the eight rows.
#pragma once

#include "platform/dialog_template.h"

#include <span>

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDC_HYPERLINK = 1101;

inline constexpr int kAboutDlgWidthDu = 235;
inline constexpr int kAboutDlgHeightDu = 106;
inline constexpr char kAboutDlgCaption[] = "About Tintara";

// The maker's page: the link's text in the template and the target it opens.
inline constexpr char kMakerPageUrl[] = "https://brackwood.example/tintara/";

// The program's icon (resource 128), from the application's Qt resources.
inline constexpr char kAboutIconPath[] = ":/tintara/main_icon_32.xpm";

// In template order, which is also the tab order and the stacking order.
std::span<const DlgRow> AboutDlgTemplate();
