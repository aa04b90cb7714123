// A palette strip as a view of a document: it shows the words around the document's edit
// position and follows the position, every change of the bytes and every new image, in
// whatever window it sits.
#pragma once

class CPaletteStrip;
class CRomDocument;

// Connects strip to doc for as long as both live, and shows doc's words now if it has any.
void FollowDocument(CPaletteStrip& strip, const CRomDocument& doc);
