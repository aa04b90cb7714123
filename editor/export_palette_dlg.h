// CExportPaletteDlg: where the exported palette starts and how many colours it has.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CExportPaletteDlg : public QDialog {
    Q_OBJECT
public:
    // Starts at address with 16 colours, or as many as the image has from there.
    CExportPaletteDlg(QWidget* parent, std::uint32_t address, std::uint32_t imageLength);

    // The typed start when it is a word address of the image.
    std::optional<std::uint32_t> Address() const;
    int Count() const;

    QLineEdit* AddressEdit() const { return m_address; }
    QSpinBox* CountSpin() const { return m_count; }
    QLabel* RangeLabel() const { return m_range; }
    QPushButton* OkButton() const { return m_ok; }

private:
    // Fits the count to the words left from the typed start and says which bytes
    // will be written; OK only with a start inside the image.
    void OnChangeAddress();

    std::uint32_t m_length;
    int m_nWanted = 0;       // the count as the user last set it
    bool m_bFitting = false; // the count is being fitted, not set by the user
    QLineEdit* m_address = nullptr;
    QSpinBox* m_count = nullptr;
    QLabel* m_range = nullptr;
    QPushButton* m_ok = nullptr;
};
