// Resource, control and command identifiers of the editor dialog.
#pragma once

#include "platform/win_defs.h"

// Resources.
inline constexpr int IDD_MAIN = 102;
inline constexpr int IDR_MAINICON = 128;
inline constexpr int IDR_MAINMENU = 131;
inline constexpr int IDR_TOOLBAR = 140;

// Where the application keeps the artwork of those resources (its Qt resource file).
inline constexpr char kMainIcon32Path[] = ":/tintara/main_icon_32.xpm";
inline constexpr char kMainIcon16Path[] = ":/tintara/main_icon_16.xpm";
inline constexpr char kToolbarStripPath[] = ":/tintara/toolbar.xpm";

// Controls of IDD_MAIN.
inline constexpr int IDC_TOOLBAR = 101;
inline constexpr int IDC_RED_SLIDER = 1000;
inline constexpr int IDC_MSB_CHECK = 1001;
inline constexpr int IDC_GREEN_SLIDER = 1002;
inline constexpr int IDC_BLUE_SLIDER = 1003;
inline constexpr int IDC_SEARCH_TOGGLE = 1007;
inline constexpr int IDC_RESULTS_LIST = 1008;
inline constexpr int IDC_EXPANDED_FRAME = 1009;
inline constexpr int IDC_COLLAPSED_FRAME = 1010;
inline constexpr int IDC_AUTOCONVERT = 1011;
inline constexpr int IDC_INDEX_EDIT = 1014;
inline constexpr int IDC_ADDRESS_SPIN = 1015;
inline constexpr int IDC_FIND_MATCHES = 1016;
inline constexpr int IDC_LIMIT_NONE = 1017;
inline constexpr int IDC_LIMIT_8 = 1018;
inline constexpr int IDC_LIMIT_16 = 1019;
inline constexpr int IDC_MATCH_COUNT = 1020;
inline constexpr int IDC_TOOLBAR_FRAME = 1023;
inline constexpr int IDC_GREEN_EDIT = 1024;
inline constexpr int IDC_BLUE_EDIT = 1025;
inline constexpr int IDC_SEARCH_GREEN = 1026;
inline constexpr int IDC_RED_EDIT = 1027;
inline constexpr int IDC_SEARCH_RED = 1028;
inline constexpr int IDC_SEARCH_BLUE = 1029;
inline constexpr int IDC_PALETTE_STRIP = 1050;
inline constexpr int IDC_ADDRESS = 1100;
inline constexpr int IDC_RAW_COLOR = 1101;

// Commands of the menu and the toolbar.
inline constexpr win::UINT ID_FILE_EXIT = 32774;
inline constexpr win::UINT ID_VIEW_SEARCH = 32775;
inline constexpr win::UINT ID_HELP_ABOUT = 32776;
inline constexpr win::UINT ID_FILE_OPEN = 57601;
inline constexpr win::UINT ID_FILE_SAVE = 57603;
inline constexpr win::UINT ID_HELP = 57670;

// Commands of the Edit menu.
inline constexpr win::UINT ID_EDIT_UNDO = 57643;
inline constexpr win::UINT ID_EDIT_REDO = 57644;
inline constexpr win::UINT ID_EDIT_COPY_COLOUR = 32780;
inline constexpr win::UINT ID_EDIT_COPY_16 = 32781;
inline constexpr win::UINT ID_EDIT_PASTE_COLOURS = 32782;
inline constexpr win::UINT ID_EDIT_GOTO_SNES = 32790;
inline constexpr win::UINT ID_EDIT_APPLY_PATCH = 32791;
inline constexpr win::UINT ID_EDIT_CREATE_PATCH = 32792;

// Commands of the Palette menu.
inline constexpr win::UINT ID_PALETTE_FIND = 32800;
inline constexpr win::UINT ID_PALETTE_IMPORT = 32801;
inline constexpr win::UINT ID_PALETTE_EXPORT = 32802;
// Recolouring a run of words (Palette menu).
inline constexpr win::UINT ID_PALETTE_ADJUST = 32810;
inline constexpr win::UINT ID_PALETTE_GRADIENT = 32811;
// The Graphics View window (Palette menu).
inline constexpr win::UINT ID_PALETTE_GRAPHICS = 32820;
// A compressed block in an editor window of its own (File menu).
inline constexpr win::UINT ID_FILE_OPEN_BLOCK = 32830;
// Bookmarks (Palette menu).
inline constexpr win::UINT ID_PALETTE_ADD_BOOKMARK = 32870;
inline constexpr win::UINT ID_PALETTE_BOOKMARKS = 32871;
inline constexpr win::UINT ID_PALETTE_IMPORT_BOOKMARKS = 32872;
inline constexpr win::UINT ID_PALETTE_EXPORT_BOOKMARKS = 32873;
// The Screenshot and CGRAM dump windows (Palette menu).
inline constexpr win::UINT ID_PALETTE_SCREENSHOT = 32840;
inline constexpr win::UINT ID_PALETTE_CGRAM = 32841;
