#include "editor/palette_strip_view.h"

#include "controls/palette_strip.h"
#include "editor/rom_document.h"

#include <span>

void FollowDocument(CPaletteStrip& strip, const CRomDocument& doc) {
    // The bytes are asked for whenever words are read: a failed load releases them without
    // a new image to announce.
    strip.SetSource([d = &doc] {
        return d->HasBytes() ? std::span<const std::uint8_t>(d->Data(), d->Length())
                             : std::span<const std::uint8_t>();
    });
    // Direct connections: the swatches change inside the call that changed the bytes.
    QObject::connect(&doc, &CRomDocument::BytesChanged, &strip, &CPaletteStrip::BytesChanged);
    QObject::connect(&doc.Position(), &CEditPosition::AddressChanged, &strip,
                     &CPaletteStrip::ShowAddress);
    // A new image at the same address: the words are read again.
    QObject::connect(&doc, &CRomDocument::ImageReplaced, &strip,
                     [&strip, d = &doc] { strip.ShowAddress(d->Position().Address()); });
    if (doc.HasBytes()) {
        strip.ShowAddress(doc.Position().Address());
    }
}
