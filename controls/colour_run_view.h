// CColourRunView: a run of colours as a grid of swatches, each showing the colour as it
// is (upper half) and as it would become (lower half).
#pragma once

#include "core/bgr555.h"

#include <QWidget>

#include <vector>

class CColourRunView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 16;

    explicit CColourRunView(QWidget* parent = nullptr);

    // before and after hold the same number of words.
    void SetColours(std::vector<Bgr555> before, std::vector<Bgr555> after);
    const std::vector<Bgr555>& Before() const { return m_before; }
    const std::vector<Bgr555>& After() const { return m_after; }

    // The swatch of colour index, in the widget's coordinates.
    QRect SwatchRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    int Cell() const;
    int Rows() const;

    std::vector<Bgr555> m_before;
    std::vector<Bgr555> m_after;
};
