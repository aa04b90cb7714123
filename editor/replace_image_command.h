// One undo step that replaces the whole image, its length too (a patch).
#pragma once

#include <QString>
#include <QUndoCommand>

#include <cstdint>
#include <memory>

class CRomDocument;

class CReplaceImageCommand : public QUndoCommand {
public:
    // bytes: the image the step puts in place when it is pushed (its first redo() makes the
    // replacement). From then on it holds the other image: undo() and redo() each exchange
    // it with the document's, without a copy.
    CReplaceImageCommand(CRomDocument& doc, const QString& text,
                         std::unique_ptr<std::uint8_t[]> bytes, std::uint32_t length);

    void undo() override { Swap(); }
    void redo() override { Swap(); }

private:
    void Swap();

    CRomDocument& m_doc;
    std::unique_ptr<std::uint8_t[]> m_bytes;
    std::uint32_t m_length;
};
