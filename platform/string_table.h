// The string table and the AfxLoadString / AfxExtractSubString stand-ins.
#pragma once

#include <QString>

// Registers a string resource; the program does this once at start-up.
void AfxRegisterString(unsigned id, const QString& text);

// Copies the string into out (at most 255 characters) and returns its length,
// 0 when no such string exists.
int AfxLoadString(unsigned id, QString& out);

// Piece index of full, split at sep; false (and empty dest) when there is no such piece.
bool AfxExtractSubString(QString& dest, const QString& full, int index, QChar sep = u'\n');
