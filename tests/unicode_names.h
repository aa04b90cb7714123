// Folder and file names a user may keep ROM images under that are not ASCII: accented
// letters (in Windows' ANSI code page) and characters outside the Basic Multilingual Plane
// (surrogate pairs in UTF-16, in no ANSI code page). Shared by the Qt tests.
#pragma once

#include <QString>

#include <ostream>

struct UnicodeName {
    const char* name;
    const char* folder; // UTF-8
    const char* stem;   // the file name without its extension
};
inline void PrintTo(const UnicodeName& n, std::ostream* os) {
    *os << n.name;
}

inline constexpr UnicodeName kUnicodeNames[] = {
    {"Accented", "Spiele \xC3\x9C", "M\xC3\xA1rio W\xC3\xB6rld"},
    {"Emoji", "\xF0\x9F\x8E\xAE Spiele", "W\xC3\xB6rld \xF0\x9F\x8D\x84"},
    {"Japanese", "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", "\xE8\x89\xB2"},
};

inline QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}
