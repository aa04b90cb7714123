// CHexField: a "$" prefix and a borderless edit that takes hexadecimal digits only.
#pragma once

#include "platform/dialog_template.h"
#include "platform/spin_button.h"

#include <QLineEdit>
#include <QWidget>

#include <cstdint>

// The in-place edit: passes 0-9, A-F, a-f and backspace, beeps at anything else,
// and shows letters in upper case.
class CHexFieldEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CHexFieldEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override; // the character filter (OnChar)
};

class CHexField : public QWidget, public CPlaceholderControl, public IBuddyText {
    Q_OBJECT
public:
    explicit CHexField(QWidget* parent = nullptr);

    // "%0*X": digits is a minimum. Always notifies EN_CHANGE, even when the text
    // stays the same.
    void SetValue(std::uint32_t value, int digits);
    // strtoul base 16: leading hex digits; empty reads 0, overflow 0xFFFFFFFF.
    std::uint32_t GetValue() const;
    int DigitCount() const { return m_nDigits; }

    CHexFieldEdit* Edit() { return &m_edit; }

    // Creates and places the edit; the builder calls it once.
    void PreSubclassWindow() override;

    // Decimal text for the up-down control (WM_GETTEXT / WM_SETTEXT).
    QString GetBuddyText() const override;
    void SetBuddyText(const QString& text) override;

signals:
    // Every notification of the edit, under the field's own control id.
    void Notify(int id, int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override; // enabling and font changes
    void focusInEvent(QFocusEvent* event) override;

private:
    void PlaceEdit();

    CHexFieldEdit m_edit;
    int m_nDigits = 4;
};
