// Numeric values the program's logic carries over from its original platform:
// notification codes, message-box types, button states and control styles.
#pragma once

#include <cstdint>

using LRESULT = long;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using BOOL = int;

// Edit notifications (high word of WM_COMMAND's first parameter).
inline constexpr int EN_SETFOCUS = 0x0100;
inline constexpr int EN_KILLFOCUS = 0x0200;
inline constexpr int EN_CHANGE = 0x0300;
inline constexpr int EN_UPDATE = 0x0400;

inline constexpr int BN_CLICKED = 0;

inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Message boxes and beeps.
inline constexpr UINT MB_OK = 0x0000;
inline constexpr UINT MB_ICONEXCLAMATION = 0x0030;
inline constexpr UINT MB_SIMPLE_BEEP = 0xFFFFFFFF;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr int SW_SHOW = 5;

// Control styles as a dialog template row carries them. Only the ones whose
// effect the program relies on are listed; the builder maps each onto Qt.
enum DlgStyle : std::uint32_t {
    DS_NONE = 0,
    DS_HIDDEN = 1u << 0,       // not WS_VISIBLE
    DS_TABSTOP = 1u << 1,      // WS_TABSTOP
    DS_GROUP = 1u << 2,        // WS_GROUP
    DS_BORDER = 1u << 3,       // WS_BORDER
    DS_CLIENTEDGE = 1u << 4,   // WS_EX_CLIENTEDGE (sunken)
    DS_SUNKEN = 1u << 5,       // SS_SUNKEN
    DS_RIGHT = 1u << 6,        // SS_RIGHT
    DS_CENTER = 1u << 7,       // SS_CENTER
    DS_NOPREFIX = 1u << 8,     // SS_NOPREFIX: '&' is shown, not a mnemonic
    DS_NOTIFY = 1u << 9,       // SS_NOTIFY / LBS_NOTIFY
    DS_VSCROLL = 1u << 10,     // WS_VSCROLL
    DS_AUTOHSCROLL = 1u << 11, // ES_AUTOHSCROLL
    DS_AUTOTICKS = 1u << 12,   // TBS_AUTOTICKS
    DS_DEFPUSHBUTTON = 1u << 13,
    DS_CENTERIMAGE = 1u << 14, // SS_CENTERIMAGE
};
