// Go to SNES Address: what the image says of its layout, the bus address of the current
// offset, and a field for the bus address to go to.
#pragma once

#include "core/snes_layout.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;

class CGotoSnesDlg : public QDialog {
    Q_OBJECT
public:
    // Reads what it shows from the file's bytes here and keeps no pointer to them.
    // fileOffset is the current address.
    CGotoSnesDlg(const std::uint8_t* file, std::uint32_t fileLength, std::uint32_t fileOffset,
                 QWidget* parent = nullptr);

    // Where OK went: the file offset of the typed bus address. Set once the box is accepted.
    std::uint32_t FileOffset() const { return m_nTarget; }

    QLabel* LayoutLabel() const { return m_pLayout; }
    QLabel* HeaderLabel() const { return m_pHeader; }
    QLabel* TitleLabel() const { return m_pTitle; }
    QLabel* CurrentLabel() const { return m_pCurrent; }
    QComboBox* MappingBox() const { return m_pMapping; }
    QLineEdit* AddressEdit() const { return m_pAddress; }
    QDialogButtonBox* Buttons() const { return m_pButtons; }

    // Takes only an address that reaches a colour word of the file; anything else is
    // refused with a message and the box stays open for a correction.
    void accept() override;

private:
    SnesMapping ChosenMapping() const;
    // The canonical bus address of a file offset in the chosen layout; none inside the
    // copier header or past what the layout reaches.
    std::optional<std::uint32_t> BusOf(std::uint32_t fileOffset) const;
    void ShowCurrentAddress();
    void Refuse(const QString& text);

    SnesLayout m_layout;
    std::uint32_t m_nFileLength = 0;
    std::uint32_t m_nCurrent = 0;
    std::uint32_t m_nTarget = 0;

    QLabel* m_pLayout = nullptr;
    QLabel* m_pHeader = nullptr;
    QLabel* m_pTitle = nullptr;
    QLabel* m_pCurrent = nullptr;
    QComboBox* m_pMapping = nullptr;
    QLineEdit* m_pAddress = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
};
