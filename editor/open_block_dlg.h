// File, Open Compressed Block: the address where a compressed stream starts and its format.
#pragma once

#include "core/compress/compression.h"

#include <QDialog>

#include <cstdint>

class CHexField;
class QComboBox;
class QDialogButtonBox;

class COpenBlockDlg : public QDialog {
    Q_OBJECT
public:
    // Starts with address and format (the Graphics View's stream, or the editor's address).
    COpenBlockDlg(std::uint32_t address, const CompressionFormat& format,
                  QWidget* parent = nullptr);

    std::uint32_t Address() const;
    const CompressionFormat& Format() const;

    CHexField* AddressField() const { return m_address; }
    QComboBox* FormatCombo() const { return m_format; }
    QDialogButtonBox* Buttons() const { return m_buttons; }

private:
    CHexField* m_address = nullptr;
    QComboBox* m_format = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};
