// CRecolourDlg: what Adjust Colors and Gradient share: a run of the image's words from
// one address, how many of them to change, and each colour shown as it is and as it
// would become.
#pragma once

#include "core/bgr555.h"

#include <QDialog>

#include <cstdint>
#include <span>
#include <vector>

class CColourRunView;
class QFormLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

class CRecolourDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMinCount = 2;
    static constexpr int kMaxCount = 256;
    static constexpr int kDefaultCount = 16;

    std::uint32_t Address() const { return m_address; }
    // The count asked for, 2-256.
    int Count() const;
    // As many of them as the image holds from the address.
    int Fitted() const;
    // The image's words from the address: up to 256, as many as there are.
    const std::vector<Bgr555>& Original() const { return m_original; }
    // The Fitted() words from the address as they would become.
    std::vector<Bgr555> Result() const;

    // Places the box below the editor window, else above it, else beside it, else at the
    // screen's foot, so that the editor's swatches stay in view while it is open.
    void PlaceBeside(const QWidget* editor);

    QSpinBox* CountSpin() const { return m_count; }
    QLabel* RangeLabel() const { return m_range; }
    CColourRunView* RunView() const { return m_view; }
    // The swatches' window: it scrolls when the screen has no room for all of them.
    QScrollArea* RunScroll() const { return m_scroll; }
    QPushButton* OkButton() const { return m_ok; }

signals:
    // The run or what becomes of it changed.
    void ResultChanged();

protected:
    // words: the image's words from address on, at least 2 and at most 256; imageLength
    // tells where the image ends when fewer are left than asked for.
    CRecolourDlg(QWidget* parent, const QString& title, std::uint32_t address,
                 std::vector<Bgr555> words, std::uint32_t imageLength);

    // The rows of the settings, below the count.
    QFormLayout* Form() const { return m_form; }
    // Shows the result again and tells it; each setting calls it when it changes, and the
    // subclass's constructor calls it once at its end.
    void Refresh();
    // Changes the words of the run in place.
    virtual void Recolour(std::span<Bgr555> run) const = 0;

private:
    // The swatches as tall as the screen leaves room for, the rest scrolled; a shown box
    // that grew past the screen's edge moved back onto it.
    void FitToScreen();
    // What the window manager adds around the box (the editor's stands in before it shows).
    QSize FrameMargins() const;

    std::uint32_t m_address;
    std::uint32_t m_length;
    std::vector<Bgr555> m_original;
    QSpinBox* m_count = nullptr;
    QLabel* m_range = nullptr;
    QFormLayout* m_form = nullptr;
    CColourRunView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_ok = nullptr;
};
